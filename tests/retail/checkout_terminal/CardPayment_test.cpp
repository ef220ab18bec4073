#include "TerminalFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "core/Language.h"
#include "records/Payway.h"
#include "retail/checkout/ui/SalesCardPaywayViewController.h"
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
