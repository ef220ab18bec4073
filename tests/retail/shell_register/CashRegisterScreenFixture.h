#pragma once

#include "RegisterRows.h"

#include "support/RetailScreenTest.h"

#include "retail/shell/register/CashRegisterViewController.h"

#include <QDateTime>
#include <QPointer>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

// Names parameterised cases after their `name` field.
struct CashRegisterCaseName {
    template <class P>
    std::string operator()(const ::testing::TestParamInfo<P>& info) const
    {
        return info.param.name;
    }
};

// What the register screen told its container.
struct CashRegisterDelegateRecorder : CashRegisterViewControllerDelegate {
    QList<bool> resumeFlags;
    QList<bool> unlockFlags;
    void cashRegisterViewControllerShouldLoadCashierResumeVC(CashRegisterViewController* vc, bool load) override
    {
        Q_UNUSED(vc);
        resumeFlags << load;
    }
    void cashRegisterViewControllerLoadCashierResumeWithUnlockButton(CashRegisterViewController* vc,
                                                                     bool unlockButton) override
    {
        Q_UNUSED(vc);
        unlockFlags << unlockButton;
    }
};

// The register screen on a fresh database: store "S1", device "PDA1", user "U1" ("Maria"), register "CR1"
// with its settings (opening type OPEN, closing type CLOSE whose counterpart TRIN enters register "CR2"),
// payment ways 01 and 05 (cash) and 10 (card), besides what RetailScreenTest sets up.
// Every insert into pos_tran_master, pos_tran_detail and ct, and every update of pos_tran_master, is
// recorded in `write_order` in the order it happened.
class CashRegisterScreenTest : public RetailScreenTest {
protected:
    void SetUp() override;
    void TearDown() override;

    struct RegisterSettings {
        std::optional<double> initialValue = 100.0;
        QString openDoctype = QStringLiteral("OPEN");
        QString openPayway = QStringLiteral("01");
        QString closeDoctype = QStringLiteral("CLOSE");
        QString closePayway = QStringLiteral("01");
    };
    void addRegisterSettings(const RegisterSettings& settings);
    void addRegisterSettings() { addRegisterSettings(RegisterSettings()); }

    // Dated (curdate) at its finish when it has one, else at its start.
    void addOpening(qint64 map, const QDateTime& start, const QDateTime& finish = {}, int closed = 0,
                    std::optional<int> status = 1, const QString& notes = {}, int hasSign = 0)
    {
        RegisterRows::insertOpening(*db, {.map = map, .start = start, .finish = finish, .closed = closed,
                                          .status = status, .hasSign = hasSign, .notes = notes,
                                          .curdate = finish.isValid() ? finish : start});
    }
    // An open opening held by GlobalsRetail as the active one.
    void addActiveOpening(qint64 map, const QDateTime& start);
    void addDetail(qint64 map, int line, int type, int sign, double amount, std::optional<qint64> mapCt = {})
    {
        RegisterRows::insertDetail(*db, map, line, type, sign, amount, mapCt);
    }
    void addCt(qint64 map, int line, const QString& doctype, const QString& payway, int sign, double value,
               std::optional<qint64> mapTranPos, const QString& cashRegister = QStringLiteral("CR1"))
    {
        RegisterRows::insertCt(*db, map, line, doctype, payway, sign, value, mapTranPos, cashRegister);
    }
    void addSignature(qint64 map) { RegisterRows::insertSignature(*db, map, QByteArray::fromHex("89504e47")); }
    // A parked sale of the device.
    void addParkedSale(qint64 map);

    // The screen in the window, with the recorder as its delegate; deleted after the test.
    CashRegisterViewController* showScreen(int viewType);
    // Hides and shows the screen again (the next appearance).
    void reappear(CashRegisterViewController* vc);
    // States the amount on the number pad the amount field opens.
    void stateAmount(CashRegisterViewController* vc, double amount);
    // The screen of class T shown in a top container now, or nullptr.
    template <class T>
    T* presented() const;

    qint64 count(const QString& sql, const QVariantList& binds = {}) { return db->scalar(sql, binds); }
    double number(const QString& sql, const QVariantList& binds = {});
    // Plain strings print readably when an expectation fails.
    using Strings = std::vector<std::string>;
    Strings writeOrder();
    Strings alertTitles() const;

    CashRegisterDelegateRecorder recorder;
    QPointer<CashRegisterViewController> screen;
};

#include "ui/TopContainerViewController.h"

template <class T>
T* CashRegisterScreenTest::presented() const
{
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers()) {
        if (T* vc = qobject_cast<T*>(container->containerXLNViewController()))
            return vc;
    }
    return nullptr;
}
