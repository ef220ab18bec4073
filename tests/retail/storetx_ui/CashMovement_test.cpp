/*
 * Drives the popup form for cash movements (cash in, cash out, transfer between registers) and
 * checks the ct rows it stores, the amounts it refuses and the register balance it shows. A test
 * first prepares what the back office will answer, then opens the form and chooses a register,
 * which starts the balance call. The choose() helper returns once that answer is handled, so the
 * checks after it see a settled form. Saving goes through saveCashMovement(), whose result is
 * compared with the alerts on screen and the rows in the database. Tests that loop over cases
 * close the form and run pending events before the next case.
 */
#include "StoreTxFixture.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "retail/storetx/StoreTransactionNotifications.h"
#include "retail/storetx/ui/TransactionDoctypeViewController.h"
#include "sync/BackOfficeSettings.h"
#include "sync/CheckConnection.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/EditTableViewItem.h"

#include <QRegularExpression>
#include <QSignalSpy>

namespace {

class CashMovementTest : public StoreTxFixture {
protected:
    // A new movement of that type, shown in its popup.
    TransactionDoctypeViewController* newMovement(const QString& type)
    {
        auto* form = newViewController<TransactionDoctypeViewController>();
        // The type is set before the form is shown, because the rows depend on it: which registers
        // are offered, whether one is preset and whether the payment way can be changed.
        form->setPaywayDoctype(PaywayDoctype::cachedPaywayDoctypeForCode(type));
        return present(form);
    }
    TransactionDoctypeViewController* present(TransactionDoctypeViewController* form)
    {
        TopContainerViewController::presentVCWithSizeFromVC(form, TopContainerViewController::Large, window.get());
        GuiTestApplication::processEvents();
        return form;
    }
    // Chooses a value in a row as a tap in its list would, and waits for a balance call it starts.
    void choose(TransactionDoctypeViewController* form, EditTableViewItem* item, const QVariant& value)
    {
        // A failed ASSERT leaves this helper but not the test that called it, so a missing row is
        // reported here and the test goes on to its next line.
        ASSERT_NE(item, nullptr);
        // The spy is attached before the value is applied, since the answer may be handled inside
        // that call. wait() sees only later signals, which is why the count is looked at first.
        QSignalSpy answered(form, &TransactionDoctypeViewController::balanceAnswerHandled);
        ASSERT_TRUE(form->applyColumnValueAndRefreshDisplayValue(item, value, true));
        // Other columns, and a register set to empty, are not expected to start a call; waiting
        // for one would hold the test for the full minute and then fail.
        if (item->columnName() == QLatin1String("cash_register") && !value.toString().isEmpty()) {
            ASSERT_TRUE(answered.count() > 0 || answered.wait(60000));
        }
    }
    // The messages shown, as the user reads them.
    static QStringList alertKeys()
    {
        // These are translated texts despite the name, so expectations must be built with tr_() or
        // Error::errorMessage(), not with bare translation keys.
        QStringList out;
        for (const auto& alert : AlertControllerMethods::visibleAlerts())
            out << alert.message;
        return out;
    }
    // Needed between cases: alertKeys() lists whatever is visible, so an alert left open would
    // show up in the next comparison.
    static void dismissAlerts()
    {
        for (AlertControllerMethods* alert : AlertControllerMethods::visibleAlertObjects())
            alert->dismissWithoutAnswer();
    }
    QString money(double value) const { return GlobalFormatters::currencyFormatter().stringFromNumber(value); }
};

TEST_F(CashMovementTest, TransferSavesBothLinesUnderOneKey)
{
    answerBalance("CR2", "20.00", "30.00");
    int posted = 0;
    QObject observer;
    NotificationCenter::defaultCenter().addObserver(&observer, TRANSACTION_STORE_DOCTYPE_NOTIF,
                                                    [&](const Notification&) { ++posted; });
    auto* form = newMovement("TRF");
    ASSERT_TRUE(form->ctTransfer());
    EditTableViewItem* target = itemForColumn(form, "cash_register");
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(target->titleText(), tr_("labelToCashRegister"));
    // In a transfer the register row edits the second line, ctTransfer(). The first line,
    // ctModel(), keeps the device's own register, seen as CR1 in the stored rows below.
    EXPECT_EQ(target->getMainModel(), form->ctTransfer());
    // The target list leaves out the device's own register.
    ASSERT_EQ(target->choices().size(), 1);
    EXPECT_EQ(target->choices().first()->code(), "CR2");
    // A type with one allowed payment way shows it, not to be changed.
    EXPECT_TRUE(itemForColumn(form, "payway")->isDisplayOnly());
    // Neither target nor amount is given yet, so the right bar button is off; the same check after
    // both choices finds it on.
    EXPECT_FALSE(form->xlnNavigationItem()->isRightBarButtonEnabled());

    choose(form, target, "CR2");
    ASSERT_TRUE(form->registerBalanceView()); // the target's balance
    choose(form, itemForColumn(form, "value"), 30.0);
    EXPECT_TRUE(form->xlnNavigationItem()->isRightBarButtonEnabled());
    ASSERT_TRUE(form->saveCashMovement());
    // One notification for the whole movement, not one for each stored row.
    EXPECT_EQ(posted, 1);

    const auto line1 = form->ctModel();
    const auto rows = Ct::fetchCtForMapAndPda(line1->map(), line1->pda()).value();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(ctCount(), 2);
    const auto& first = rows.at(0);
    EXPECT_EQ(first->line(), 1);
    EXPECT_EQ(first->payway_doctype(), "TRF");
    EXPECT_EQ(first->payway(), "01");
    EXPECT_EQ(first->sign(), -1);
    EXPECT_EQ(first->cash_register(), "CR1");
    EXPECT_EQ(first->to_cash_register(), "CR2");
    EXPECT_EQ(first->value(), 30.0);
    EXPECT_EQ(first->map_tran_pos(), 500);
    const auto& second = rows.at(1);
    EXPECT_EQ(second->map(), first->map());
    EXPECT_EQ(second->pda(), first->pda());
    EXPECT_EQ(second->line(), 2);
    EXPECT_EQ(second->payway_doctype(), "TIN");
    EXPECT_EQ(second->sign(), 1);
    EXPECT_EQ(second->cash_register(), "CR2");
    EXPECT_EQ(second->value(), 30.0);
}

// The type's sign gives the direction; a movement's amount is above zero and in cents.
TEST_F(CashMovementTest, ValueMustBePositiveAndIsSavedInCents)
{
    // The amounts are the subject here, but choose() waits for a balance answer, so one has to be
    // prepared all the same.
    answerBalance("CR1", "0", "0");
    // 0.004 is 0.00 in cents and is refused just like zero, while 10.005 is stored as 10.01. A
    // value never given is a separate case with its own message.
    const struct {
        QVariant typed;
        bool saved;
        double stored;
        const char* alertKey;
    } cases[] = {
        {0.0, false, 0, "alertMessageValueMustBePositive"},
        {-5.0, false, 0, "alertMessageValueMustBePositive"},
        {0.004, false, 0, "alertMessageValueMustBePositive"},
        {QVariant(), false, 0, "alertMessageEditValueRequired"},
        {10.005, true, 10.01, nullptr},
        {12.5, true, 12.5, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toString().toStdString());
        // The checks below count and read ct without a condition, so the row of an earlier case
        // would spoil them.
        db->exec("DELETE FROM ct");
        auto* form = newMovement("CIN");
        // The register is chosen first because a missing one is refused too, and its alert would
        // take the place of the one expected for the amount.
        choose(form, itemForColumn(form, "cash_register"), "CR1");
        // Written straight to the model, past the row's own input, so that saveCashMovement()
        // itself has to judge the value.
        form->ctModel()->setColumnValue("value", c.typed);
        EXPECT_EQ(form->saveCashMovement(), c.saved);
        if (c.saved) {
            EXPECT_TRUE(alertKeys().isEmpty());
            ASSERT_EQ(ctCount(), 1);
            // The amount is read as whole cents and divided back: 10.01 comes out of the query as
            // 1001.
            EXPECT_DOUBLE_EQ(db->scalar("select cast(value * 100 as integer) from ct") / 100.0, c.stored);
            EXPECT_EQ(db->scalar("select sign from ct"), 1);
        } else {
            EXPECT_EQ(ctCount(), 0);
            Error expected = Error::errorWithTranslationKey(QString::fromLatin1(c.alertKey));
            // This message names the field to fill in, so the expected text needs the amount's
            // label; the other message takes no argument.
            if (QString::fromLatin1(c.alertKey) == "alertMessageEditValueRequired")
                expected.withArguments({tr_("labelAmount")});
            // Comparing whole lists also proves that a refused save shows exactly one alert.
            EXPECT_EQ(alertKeys(), QStringList{expected.errorMessage()});
        }
        dismissAlerts();
        form->closeVC();
        GuiTestApplication::processEvents();
    }
}

TEST_F(CashMovementTest, RegisterIsAskedFirstAndTheFormCanTryAgain)
{
    answerBalance("CR2", "0", "0");
    auto* form = newMovement("CIN");
    EditTableViewItem* registerRow = itemForColumn(form, "cash_register");
    EXPECT_EQ(registerRow->titleText(), tr_("labelCashRegister"));
    EXPECT_TRUE(form->ctModel()->cash_register().isEmpty()); // the user chooses, even on the device's register
    EXPECT_EQ(registerRow->choices().size(), 2);
    EXPECT_FALSE(itemForColumn(form, "payway")->isDisplayOnly()); // cash or card
    // With an amount present, the register is the one thing left to ask for.
    form->ctModel()->setValue(5.0);
    EXPECT_FALSE(form->saveCashMovement());
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains(tr_("labelCashRegister")));
    EXPECT_EQ(ctCount(), 0);
    dismissAlerts();

    // The same form is used again: the refused save must have kept the 5.0 in the model, as the
    // stored row shows.
    choose(form, registerRow, "CR2");
    ASSERT_TRUE(form->saveCashMovement());
    EXPECT_EQ(db->scalar("select count(1) from ct where cash_register = 'CR2' and value = 5"), 1);
}

TEST_F(CashMovementTest, BalanceBandShowsBalanceAndAvailable)
{
    // Available is the balance less the initial amount, held at zero: 100.00 - 30.00 gives 70.00,
    // and 20.00 - 30.00 gives 0.00 instead of -10.00. An initial amount of zero or an empty one
    // leaves the available part out. A zero balance shows no band, even with an initial amount of
    // 30.00.
    const struct {
        const char* balance;
        const char* initial;
        bool band;
        double shownBalance;
        std::optional<double> available;
    } cases[] = {
        {"100.00", "30.00", true, 100.0, 70.0},
        {"20.00", "30.00", true, 20.0, 0.0}, // never below zero
        {"45.50", "0", true, 45.5, std::nullopt},
        {"45.50", "", true, 45.5, std::nullopt},
        {"0", "30.00", false, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.balance);
        answerBalance("CR1", c.balance, c.initial);
        auto* form = newMovement("CIN");
        choose(form, itemForColumn(form, "cash_register"), "CR1");
        // choose() came back on the answer's signal, so the waiting state and the progress display
        // must already be gone by then.
        EXPECT_FALSE(form->isWaitingForBalance());
        EXPECT_EQ(XLNProgressHUD::HUDForView(form->view()), nullptr);
        ASSERT_EQ(bool(form->registerBalanceView()), c.band);
        // The form's content moves down by the height of the band and sits at the top when there
        // is none.
        EXPECT_EQ(form->mainContainerViewTopConstraint(),
                  c.band ? TransactionDoctypeViewController::RegisterBalanceViewHeight : 0);
        EXPECT_FALSE(form->registerNoticeLabel()->isVisible());
        if (c.band) {
            QString expected = tr_("labelBalance") + ": " + money(c.shownBalance);
            if (c.available)
                expected += " (" + tr_("labelAvailable") + ": " + money(*c.available) + ")";
            EXPECT_EQ(form->registerBalanceLabel()->text(), expected);
        }
        form->closeVC();
        GuiTestApplication::processEvents();
    }
}

TEST_F(CashMovementTest, ZeroBalanceRemovesTheBandOfAnEarlierChoice)
{
    // Both answers are prepared at the start because one form switches from CR1 to CR2 and back.
    answerBalance("CR1", "100.00", "30.00");
    answerBalance("CR2", "0", "0");
    auto* form = newMovement("CIN");
    choose(form, itemForColumn(form, "cash_register"), "CR1");
    ASSERT_TRUE(form->registerBalanceView());
    choose(form, itemForColumn(form, "cash_register"), "CR2");
    GuiTestApplication::processEvents();
    EXPECT_FALSE(form->registerBalanceView());
    EXPECT_EQ(form->mainContainerViewTopConstraint(), 0);
    choose(form, itemForColumn(form, "cash_register"), "CR1");
    EXPECT_TRUE(form->registerBalanceView()); // a new band
}

// A query error or a time-out is told in a line under the bar; an unreachable back office is not (the
// form is usable offline); neither blocks the form with an alert.
TEST_F(CashMovementTest, FailedBalanceCallShowsNoBand)
{
    const struct {
        const char* name;
        std::function<void(FakeBackOffice&)> setup;
        bool notice;
    } cases[] = {
        {"query error", [](FakeBackOffice& o) { o.setError("procedure failed"); }, true},
        {"time-out",
         [](FakeBackOffice& o) {
             // Reached (its ping answered), then silent on the query.
             ASSERT_TRUE(CheckConnection::sharedCheckConnection().isConnectionEnabledForSynchroUrl());
             // Silenced only after the ping has succeeded and its answer is cached. In the other
             // order the back office would count as unreachable, which is the next case and shows
             // no notice.
             o.setSilent(true);
             // A short time-out lets the call give up long before choose() stops waiting.
             SettingsBundle::writeToSettingsValueForKey(QStringLiteral("0.5"), BackOfficeSettings::TimeoutKey);
         },
         true},
        {"unreachable",
         [](FakeBackOffice&) {
             SettingsBundle::writeToSettingsValueForKey(QStringLiteral("http://127.0.0.1:1"), BackOfficeSettings::UrlKey);
         },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeBackOffice peer;
        ASSERT_TRUE(peer.start());
        SettingsBundle::writeToSettingsValueForKey(peer.url(), BackOfficeSettings::UrlKey);
        // The cached answer belongs to the server of the previous case and would otherwise decide
        // for this one.
        CheckConnection::sharedCheckConnection().resetCachedAnswer();
        // Runs after the address of this peer is written, because the unreachable case replaces
        // that address with one where no server is expected.
        c.setup(peer);
        auto* form = newMovement("CIN");
        // This returns only if balanceAnswerHandled is emitted for failed calls as well, so the
        // signal means the call is over, not that a balance arrived.
        choose(form, itemForColumn(form, "cash_register"), "CR1");
        EXPECT_FALSE(form->registerBalanceView());
        EXPECT_EQ(form->registerNoticeLabel()->isVisible(), c.notice);
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        form->closeVC();
        GuiTestApplication::processEvents();
        peer.setSilent(false);
    }
}

TEST_F(CashMovementTest, AnswerForARegisterNoLongerChosenIsDropped)
{
    answerBalance("CR1", "100.00", "30.00");
    auto* form = newMovement("CIN");
    QSignalSpy answered(form, &TransactionDoctypeViewController::balanceAnswerHandled);
    form->ctModel()->setCash_register("CR1");
    // Called directly, since choose() would wait for the answer and leave no moment in which to
    // change the register.
    form->callProcedureForCashRegister("CR1");
    EXPECT_TRUE(form->isWaitingForBalance());
    // Only the model changes, with no call for CR2, so the one answer that arrives is for CR1. Its
    // 100.00 would show a band if it were not dropped.
    form->ctModel()->setCash_register("CR2"); // chosen again before the answer came
    ASSERT_TRUE(answered.wait(60000));
    EXPECT_FALSE(form->registerBalanceView());
}

TEST_F(CashMovementTest, SingleRegisterIsPresetAndItsBalanceShown)
{
    answerBalance("CR1", "100.00", "30.00");
    auto* form = newViewController<TransactionDoctypeViewController>();
    // The form is built by hand instead of with newMovement(), so that the spy is in place before
    // present(): with a single register the balance call starts without any choice.
    QSignalSpy answered(form, &TransactionDoctypeViewController::balanceAnswerHandled);
    form->setPaywayDoctype(PaywayDoctype::cachedPaywayDoctypeForCode("COUT")); // main registers only
    present(form);
    EditTableViewItem* registerRow = itemForColumn(form, "cash_register");
    EXPECT_TRUE(registerRow->isDisplayOnly());
    EXPECT_EQ(form->ctModel()->cash_register(), "CR1");
    ASSERT_TRUE(answered.count() > 0 || answered.wait(60000));
    EXPECT_TRUE(form->registerBalanceView());
}

TEST_F(CashMovementTest, StoredTransferOpensReadOnly)
{
    answerBalance("CR2", "0", "0");
    auto* entry = newMovement("TRF");
    choose(entry, itemForColumn(entry, "cash_register"), "CR2");
    entry->ctModel()->setValue(30.0);
    entry->ctModel()->setNotes("To the second till");
    ASSERT_TRUE(entry->saveCashMovement());
    // The key is copied out before the entry form closes, as that form is not used again.
    const qint64 map = *entry->ctModel()->map();
    entry->closeVC();
    GuiTestApplication::processEvents();

    RetailTransactionsObject row;
    row.map = map;
    row.pda = "PDA1";
    row.tbname = "ct";
    row.transaction_code = "TRF";
    auto* form = newViewController<TransactionDoctypeViewController>();
    form->setRetailTranObject(row);
    present(form);
    EXPECT_TRUE(form->isViewingMode());
    ASSERT_TRUE(form->ctTransfer());
    // The list is compared as a whole, so the order of the rows counts as well as their presence.
    const QStringList expected{"cash_register", "payway", "insdate", "value", "notes"};
    QStringList columns;
    for (const auto& item : form->cellItems()) {
        columns << item->columnName();
        EXPECT_TRUE(item->isDisplayOnly()) << item->columnName().toStdString();
    }
    EXPECT_EQ(columns, expected);
    EXPECT_EQ(itemForColumn(form, "cash_register")->titleText(), tr_("labelToCashRegister"));
    // The register's name is shown, not its code CR2.
    EXPECT_EQ(itemForColumn(form, "cash_register")->displayValue(), "Register 2");
    EXPECT_EQ(itemForColumn(form, "value")->columnValue().toDouble(), 30.0);
    EXPECT_EQ(itemForColumn(form, "notes")->displayValue(), "To the second till");
    // The day and time of the movement as every other date shows, not the stored text.
    const QString shownDate = itemForColumn(form, "insdate")->displayValue();
    // Only the shape is checked, because the value is the moment at which the test saved the
    // movement.
    EXPECT_TRUE(QRegularExpression("^\\d{2}/\\d{2}/\\d{4} \\d{2}:\\d{2}$").match(shownDate).hasMatch())
        << shownDate.toStdString();
    EXPECT_NE(form->xlnNavigationItem()->rightNavigationItemType(), XLNNavigationItem::Right);
    // Saving from the viewing form must fail and leave the two stored rows as they are.
    EXPECT_FALSE(form->saveCashMovement());
    EXPECT_EQ(ctCount(), 2);

    // Rows gone from the device: only the register row.
    db->exec("DELETE FROM ct");
    auto* gone = newViewController<TransactionDoctypeViewController>();
    gone->setRetailTranObject(row);
    present(gone);
    ASSERT_EQ(gone->cellItems().size(), 1);
    EXPECT_EQ(gone->cellItems().first()->columnName(), "cash_register");
}

} // namespace

// A new movement's Done is faded until a value is given: a tap on it says what to fill in, in the screen's
// language, and records nothing.
TEST_F(CashMovementTest, TheFadedDoneSaysWhatToFillIn)
{
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        // Set before the form is built, so that its texts and the tr_() in the expectation use the
        // same language.
        Language::setCurrentLanguage(QString::fromLatin1(language));
        auto* form = newMovement("COUT");
        XLNButton* done = form->rightBarButton();
        ASSERT_NE(done, nullptr);
        ASSERT_FALSE(done->isEnabled());
        // The button is disabled, yet the tap has to get through and bring up the alert.
        ASSERT_TRUE(Taps::tap(done));
        EXPECT_EQ(alertKeys(), QStringList{tr_("alertMessageCashMovementFillFirst")});
        EXPECT_EQ(ctCount(), 0);
        dismissAlerts();
        form->closeVC();
        GuiTestApplication::processEvents();
    }
    // The language is set for the whole program, not for one form, so it would otherwise stay
    // English for the tests that follow.
    Language::setCurrentLanguage(QStringLiteral("el"));
}
