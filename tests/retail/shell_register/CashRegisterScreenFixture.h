#pragma once

#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/register/CashRegisterViewController.h"

#include <QDateTime>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>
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
// payment ways 01 and 05 (cash) and 10 (card), a GlobalsRetail installed, a window to present over.
// Every insert into pos_tran_master, pos_tran_detail and ct, and every update of pos_tran_master, is
// recorded in `write_order` in the order it happened.
class CashRegisterScreenTest : public ::testing::Test {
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

    void addOpening(qint64 map, const QDateTime& start, const QDateTime& finish = {}, int closed = 0,
                    std::optional<int> status = 1, const QString& notes = {}, int hasSign = 0);
    // An open opening held by GlobalsRetail as the active one.
    void addActiveOpening(qint64 map, const QDateTime& start);
    void addDetail(qint64 map, int line, int type, int sign, double amount, std::optional<qint64> mapCt = {});
    void addCt(qint64 map, int line, const QString& doctype, const QString& payway, int sign, double value,
               std::optional<qint64> mapTranPos, const QString& cashRegister = QStringLiteral("CR1"));
    void addSignature(qint64 map);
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

    std::unique_ptr<TempDatabase> db;
    std::unique_ptr<QWidget> window;
    std::unique_ptr<GlobalsRetail> globals;
    CashRegisterDelegateRecorder recorder;
    QPointer<CashRegisterViewController> screen;

private:
    QByteArray m_previousDataDir;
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
