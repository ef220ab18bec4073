#include "TerminalFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Payway.h"
#include "records/Dt.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/ui/SalesCardPaywayViewController.h"
#include "retail/checkout/ui/UnbookedCardApprovals.h"
#include "retail/checkout/ui/SalesPaymentCells.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/shell/Ct.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QPointer>
#include <QTest>

namespace {

class CardSaleScreenDouble : public TransactionsActionProtocol {
public:
    int calls = 0;
    QObject* sender = reinterpret_cast<QObject*>(1);
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* vc, QObject* button,
                                                              const QVariantMap& info) override
    {
        Q_UNUSED(vc); Q_UNUSED(info);
        ++calls;
        sender = button;
    }
};

class CardPaymentTest : public TerminalTest {
protected:
    void TearDown() override
    {
        closeAlerts();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        delete screen.data();
        Language::setCurrentLanguage(QStringLiteral("el"));
        TerminalTest::TearDown();
    }

    // A sale of 35.00 on the payment screen with no row yet.
    void showSaleOf35()
    {
        sale = newSale();
        add(*sale, "A", 3);
        add(*sale, "B", 2);
        screen = newViewController<SalesPaymentViewController>(SalesCheckoutScreens::StoryboardName,
                                                               SalesCheckoutScreens::PaymentIdentifier);
        screen->setTransactionDelegate(&saleScreen);
        screen->setTranObject(sale);
        screen->setParent(window.get());
        screen->resize(window->size());
        screen->show();
        GuiTestApplication::processEvents();
        auto* cell = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
        ASSERT_TRUE(cell);
        screen->salesPaymentTableViewCellDidClearButtonTapped(cell);
        GuiTestApplication::processEvents();
        ASSERT_DOUBLE_EQ(screen->remainingValue(), 35.0);
    }

    void charge(double amount)
    {
        screen->salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(
            nullptr, nullptr, amount, Payway::cachedPaywayForCode("02"));
    }

    bool waitIdle(int ms = 10000)
    {
        return QTest::qWaitFor([&] { return !screen->isWaitingForTerminal(); }, ms);
    }

    static QStringList alertTexts()
    {
        QStringList texts;
        for (const auto& alert : AlertControllerMethods::visibleAlerts())
            texts << alert.messageKey;
        return texts;
    }

    static void closeAlerts()
    {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK)) {
            GuiTestApplication::processEvents();
        }
    }

    // The payment screen of `sale` shown afresh (as after Back and Payment again, or after a restart).
    void showPaymentScreenAgain()
    {
        delete screen.data();
        screen = newViewController<SalesPaymentViewController>(SalesCheckoutScreens::StoryboardName,
                                                               SalesCheckoutScreens::PaymentIdentifier);
        screen->setTransactionDelegate(&saleScreen);
        screen->setTranObject(sale);
        screen->setParent(window.get());
        screen->resize(window->size());
        screen->show();
        GuiTestApplication::processEvents();
    }

    QList<double> rowValues()
    {
        QList<double> values;
        for (const auto& row : screen->selectedPaywayMethodsArray())
            values << *row->value();
        return values;
    }

    std::shared_ptr<SalesTransactionObject> sale;
    QPointer<SalesPaymentViewController> screen;
    CardSaleScreenDouble saleScreen;
};

} // namespace

TEST_F(CardPaymentTest, APartialCardPaymentLeavesTheRestAndAFullOneRunsDone)
{
    useSimulator();
    showSaleOf35();
    charge(20);
    EXPECT_TRUE(screen->isWaitingForTerminal());
    EXPECT_TRUE(XLNProgressHUD::HUDForView(screen));
    EXPECT_FALSE(screen->xlnNavigationItem()->isLeftBarButtonEnabled());
    ASSERT_TRUE(waitIdle());
    EXPECT_FALSE(XLNProgressHUD::HUDForView(screen));
    EXPECT_TRUE(screen->xlnNavigationItem()->isLeftBarButtonEnabled());
    ASSERT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), "02");
    EXPECT_DOUBLE_EQ(*screen->selectedPaywayMethodsArray().first()->value(), 20.0);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 15.0);
    EXPECT_EQ(saleScreen.calls, 0);
    EXPECT_TRUE(terminal.receivedFrames().last().contains("/F2000:978:0/"));

    // The terminal's row has no clear button while it is the only active terminal.
    GuiTestApplication::processEvents();
    auto* cell = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->clearButton()->isVisible());

    charge(15);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(screen->selectedPaywayMethodsArray().size(), 2);
    EXPECT_EQ(saleScreen.calls, 1);
    EXPECT_EQ(saleScreen.sender, nullptr);
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join("|").toStdString();
}

TEST_F(CardPaymentTest, ADeclineShowsTheTerminalsMessageAndAddsNothing)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::Decline);
    showSaleOf35();
    charge(35);
    // With TAMEIO_SCREENSHOT_DIR set, the waiting screen and the decline are left there for a look by eye.
    const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        GuiTestApplication::processEvents();
        window->grab().save(dir + "/card-waiting.png");
    }
    ASSERT_TRUE(waitIdle());
    if (!dir.isEmpty()) {
        GuiTestApplication::processEvents();
        window->grab().save(dir + "/card-declined.png");
    }
    EXPECT_EQ(alertTexts(), QStringList{Language::translate("alertMessageDeclinedByTheHost")});
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_FALSE(XLNProgressHUD::HUDForView(screen));
    EXPECT_TRUE(screen->xlnNavigationItem()->isLeftBarButtonEnabled());
}

TEST_F(CardPaymentTest, SilenceSaysTheOutcomeIsUnknownAndALateApprovalStillAddsItsRow)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(1500);
    showSaleOf35();
    charge(12.34);
    ASSERT_TRUE(waitIdle(5000));
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().startsWith(Language::translate("alertMessageNoConnectionWithPOS")));
    EXPECT_TRUE(alertTexts().first().contains(Language::translate("alertMessageCardOutcomeUnknown")));
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    closeAlerts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 5000));
    EXPECT_DOUBLE_EQ(*screen->selectedPaywayMethodsArray().first()->value(), 12.34);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 22.66);
}

// The cashier leaves the no-answer alert up; the late approval ends the exchange, and its alert goes with it
// instead of waiting under the next screen for the next customer.
TEST_F(CardPaymentTest, TheNoAnswerAlertGoesWhenTheLateApprovalEndsTheExchange)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(1500);
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle(5000));
    ASSERT_EQ(alertTexts().size(), 1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([] { return AlertControllerMethods::visibleAlerts().isEmpty(); }, 1000))
        << alertTexts().join(" / ").toStdString();
    EXPECT_EQ(saleScreen.calls, 1) << "the approval paid the whole sale";
}

TEST_F(CardPaymentTest, AnApprovalThatCanNoLongerBeARowIsShownWithItsCard)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(1500);
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle(5000));
    closeAlerts();
    // The cashier took cash instead and finished; then the terminal approves after all.
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    screen->didDoneButtonTapped(screen->doneButton());
    ASSERT_EQ(saleScreen.calls, 1);
    ASSERT_TRUE(QTest::qWaitFor([] { return !AlertControllerMethods::visibleAlerts().isEmpty(); }, 5000));
    const QString text = alertTexts().first();
    EXPECT_TRUE(text.contains("1234")) << text.toStdString();
    EXPECT_TRUE(text.contains("123456")) << text.toStdString();
    EXPECT_EQ(screen->selectedPaywayMethodsArray().size(), 1);
    EXPECT_EQ(saleScreen.calls, 1);
    closeAlerts();

    // The screen has gone when the approval comes: it is still shown, over the application.
    charge(35);
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    delete screen.data();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000));
    GuiTestApplication::processEvents();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleCardPayment");
    EXPECT_TRUE(alerts.first().messageKey.contains("1234"));
}

TEST_F(CardPaymentTest, AnApprovalWithoutAReadableAmountIsShownNotGuessed)
{
    useSimulator();
    terminal.setSaleScript({EcrTerminalSimulator::Step{
        EcrTerminalSimulator::Step::Write, EcrTerminalSimulator::frame("ECR0101A/S1/C00/RVISA:****1234:::1:2:3:4:5:777"), 0}});
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().contains("1234"));
    EXPECT_TRUE(alertTexts().first().contains("777"));
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(saleScreen.calls, 0);
}

TEST_F(CardPaymentTest, TheCardAmountScreenOffersWhatRemainsAndRefusesNothing)
{
    useSimulator();
    showSaleOf35();
    // The terminal's way from the picker opens the card amount screen; another card way adds a row.
    auto entry = ModelDataPickerObject::create();
    entry->setObjectRecord(Payway::cachedPaywayForCode("02"));
    screen->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, entry);
    GuiTestApplication::processEvents();
    ASSERT_FALSE(TopContainerViewController::visibleContainers().isEmpty());
    auto* card = qobject_cast<SalesCardPaywayViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_TRUE(card);
    EXPECT_EQ(card->cardPayValue(), 35.0);
    NumPadViewController* pad = card->openNumPad();
    EXPECT_EQ(pad->maxValue(), 35.0);
    EXPECT_EQ(pad->getNumberValue(), 35.0);
    pad->applySelectedNumber(0);
    card->numPadViewControllerDidTappedButtonCode(pad, NUMPAD_BUTTON_DONE);
    card->didDoneButtonTapped(nullptr);
    EXPECT_EQ(alertTexts(), QStringList{Language::translate("alertMessageCardAmountRequired")});
    EXPECT_FALSE(screen->isWaitingForTerminal());
    EXPECT_TRUE(terminal.receivedFrames().isEmpty());
    closeAlerts();
    pad->applySelectedNumber(20);
    card->numPadViewControllerDidTappedButtonCode(pad, NUMPAD_BUTTON_DONE);
    card->didDoneButtonTapped(nullptr);
    EXPECT_TRUE(screen->isWaitingForTerminal());
    ASSERT_TRUE(waitIdle());
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 15.0);

    auto other = ModelDataPickerObject::create();
    other->setObjectRecord(Payway::cachedPaywayForCode("03"));
    screen->didModelDataPickerDoneButtonTappedWithSelectedItem(nullptr, other);
    EXPECT_EQ(screen->selectedPaywayMethodsArray().size(), 2);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 0.0);
}

TEST_F(CardPaymentTest, CardAmountScreenFitsInGreekAndEnglish)
{
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("card-amount"),
        [this]() -> QWidget* {
            auto* card = newFromXib<SalesCardPaywayViewController>();
            card->loadWithRemainingValueAndPayway(1234.56, Payway::cachedPaywayForCode("02"));
            auto* container = TopContainerViewController::presentVCWithSizeFromVC(card, TopContainerViewController::NarrowTall,
                                                                                  window.get());
            GuiTestApplication::processEvents();
            return container->panel();
        },
        [] {
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST_F(CardPaymentTest, AnApprovalIsStoredAsItArrivesAndBookedWithItsSale)
{
    useSimulator();
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    const QVariantList saleKey = {*sale->dt()->map(), sale->dt()->pda()};
    // Stored before the row was shown, with what the cashier needs to settle it by hand.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = 0 AND amount = 20 "
                    "AND ct_line = 1 AND payway = '02' AND cardpan_masked = '1234' AND auth_code = '123456' "
                    "AND rrn = '600123456789'", saleKey), 1);
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    screen->didDoneButtonTapped(screen->doneButton());
    ASSERT_EQ(saleScreen.calls, 1);
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 1 AND ct_line = 1"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02' AND value = 20", saleKey), 1);
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
}

TEST_F(CardPaymentTest, CardRowsBelongToTheSaleNotToThePaymentScreen)
{
    useSimulator();
    showSaleOf35();
    charge(10);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rowValues(), QList<double>{10.0});
    // Back to the sale and to Payment again: a new screen.
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);

    // A restart: the parked sale is read back from the device; its kept rows are gone (as in a kill before
    // they were kept), the stored approval brings its row back, once.
    const auto header = sale->dt();
    db->exec("DELETE FROM ct_temp");
    sale = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(sale->loadTransaction(DtTemp::loadWithMapAndPda(*header->map(), header->pda()), &error))
        << error.detail().toStdString();
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
}

TEST_F(CardPaymentTest, AnApprovalWhoseSaleIsGoneIsListedUntilTheCashierConfirms)
{
    useSimulator();
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle());
    // Killed before the sale was finished; the sale is not parked (kept in memory only), so it is gone.
    delete screen.data();
    Error error;
    ASSERT_TRUE(SalesTransactionObject::deleteTempTransactionWithError(sale->dt(), &error));
    sale.reset();
    closeAlerts();

    ASSERT_TRUE(UnbookedCardApprovals::showIfAny(nullptr));
    auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, "alertTitleCardApprovalsUnbooked");
    EXPECT_TRUE(alerts.first().message.contains("35")) << alerts.first().message.toStdString();
    EXPECT_TRUE(alerts.first().message.contains("600123456789")) << alerts.first().message.toStdString();
    // Not confirmed (killed again): listed again.
    AlertControllerMethods::visibleAlertObjects().first()->dismissWithoutAnswer();
    ASSERT_TRUE(UnbookedCardApprovals::showIfAny(nullptr));
    closeAlerts();
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 2"), 1);
}

TEST_F(CardPaymentTest, AnApprovalAboveTheAmountAskedIsATerminalErrorNotChange)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    terminal.setPartialCents(5000);
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().contains("50")) << alertTexts().first().toStdString();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(screen->changeDataLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(0));
    // The card was charged all the same: stored, and listed once this sale cannot take it.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE amount = 50 AND state = 0"), 1);
}
