#pragma once

#include "RegisterRows.h"

#include "support/RetailScreenTest.h"

#include "core/NotificationCenter.h"

#include <QDateTime>
#include <QObject>

#include <memory>
#include <optional>

class CashRegisterContainerViewController;
class CashierResumeViewController;
class PosTranMaster;
class XLNViewController;

// The notifications of some names, in the order they were posted.
class RegisterNotificationLog : public QObject {
public:
    explicit RegisterNotificationLog(const QStringList& names);
    QStringList names;
};

// A register container on a fresh database: store "S1" ("Main store"), device "PDA1", cashier "U1"
// ("Maria"), register "CR1", the register's settings row, cash ("01", type 1) and card ("CARD", type 2)
// payment ways, besides what RetailScreenTest sets up.
class RegisterContainerTest : public RetailScreenTest {
protected:
    static constexpr qint64 OpeningMap = 5001;

    void SetUp() override;

    // The register's settings; call before anything reads them (they are cached on first read).
    void setRegisterSettings(std::optional<double> initialValue, int closeCrReqSign = 0, const QString& passKey = {});
    // Dated (curdate) at its start.
    void addOpening(qint64 map, const QDateTime& start, const QDateTime& finish, int closed = 1,
                    std::optional<int> status = 1, std::optional<int> hasSign = 0, const QString& store = "S1",
                    const QString& notes = {})
    {
        RegisterRows::insertOpening(*db, {.map = map, .start = start, .finish = finish, .closed = closed,
                                          .status = status, .hasSign = hasSign, .notes = notes, .store = store,
                                          .curdate = start});
    }
    void addDetail(qint64 map, int line, int type, int sign, double amount, std::optional<qint64> mapCt = {})
    {
        RegisterRows::insertDetail(*db, map, line, type, sign, amount, mapCt);
    }
    // A payment row of a document ("PD").
    void addCt(qint64 map, int line, const QString& payway, int sign, double value, std::optional<qint64> mapTranPos,
               const QString& cashRegister = "CR1")
    {
        RegisterRows::insertCt(*db, map, line, QStringLiteral("PD"), payway, sign, value, mapTranPos, cashRegister, 1);
    }
    void addSignature(qint64 map) { RegisterRows::insertSignature(*db, map, QByteArray("PNG")); }
    std::shared_ptr<PosTranMaster> loadOpening(qint64 map = OpeningMap);

    // The opening of the worked case, closed with a transfer: 130 stated at opening against a float of 100,
    // 180 of cash sales and 45.50 of card sales, 180 counted, 210 transferred to register CR2.
    void addClosedOpeningWithTransfer(const QDateTime& start, const QDateTime& finish);

    // A container of the type, presented centred over the window as the start-up screen shows it.
    CashRegisterContainerViewController* showContainer(int type, XLNViewController* parentVC = nullptr);
    // The container's resume of the opening, reached as the register screen reaches it.
    CashierResumeViewController* showResumeAfterClose(CashRegisterContainerViewController* container,
                                                      const std::shared_ptr<PosTranMaster>& opening);
    CashierResumeViewController* showPastClosing(CashRegisterContainerViewController* container,
                                                 const std::shared_ptr<PosTranMaster>& opening, bool unlockButton);

    static QDateTime today(int hour, int minute = 0);
};
