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

#include <QImage>
#include <QPixmap>
#include <QPointer>
#include <QTest>

#include <cmath>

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

    // A restart: the parked sale is read back from the device, its kept rows gone (as in a kill before they
    // were kept), and its payment screen shown afresh.
    void restartWithParkedSale()
    {
        delete screen.data();
        const auto header = sale->dt();
        db->exec("DELETE FROM ct_temp");
        sale = std::make_shared<SalesTransactionObject>();
        Error error;
        ASSERT_TRUE(sale->loadTransaction(DtTemp::loadWithMapAndPda(*header->map(), header->pda()), &error))
            << error.detail().toStdString();
        showPaymentScreenAgain();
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
    // Stored all the same, with its card, for a refund; listed, never a row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND cardpan_masked = '1234' AND auth_code = '777' "
                    "AND refusal = ?", {CardApproval::UnreadableAmount}),
              1);
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), QList<double>{35.0}) << "only the cash the screen offers";
    EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), "01");
    closeAlerts();
    ASSERT_TRUE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("777"));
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

// The card amount is a flat field (one fill from top to bottom, not the platform's shaded button) whose
// amount reads at its right edge.
TEST_F(CardPaymentTest, TheCardAmountIsAFlatFieldWithItsAmountAtTheRight)
{
    auto* card = newFromXib<SalesCardPaywayViewController>();
    card->loadWithRemainingValueAndPayway(12.5, Payway::cachedPaywayForCode("02"));
    auto* container = TopContainerViewController::presentVCWithSizeFromVC(card, TopContainerViewController::NarrowTall,
                                                                          window.get());
    GuiTestApplication::processEvents();
    auto* amount = container->panel()->findChild<XLNButton*>(QStringLiteral("remainingValueTextField"));
    ASSERT_TRUE(amount);
    const QImage shown = amount->grab().toImage();
    const int x = shown.width() / 8;
    const QColor top = shown.pixelColor(x, shown.height() / 4);
    const QColor bottom = shown.pixelColor(x, shown.height() * 3 / 4);
    EXPECT_LE(std::abs(top.lightness() - bottom.lightness()), 2) << "a shaded fill";
    // The text's ink lies in the right half.
    int leftmostInk = shown.width();
    for (int px = 0; px < shown.width(); ++px)
        for (int py = shown.height() / 4; py < shown.height() * 3 / 4 && leftmostInk == shown.width(); ++py)
            if (std::abs(shown.pixelColor(px, py).lightness() - top.lightness()) > 60)
                leftmostInk = px;
    EXPECT_GT(leftmostInk, shown.width() / 2);
    container->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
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

    // A restart: the stored approval brings its row back, once.
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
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
    // The card was charged all the same: stored for a refund, never a row of this sale.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE amount = 50 AND state = 3"), 1);
}

// Killed while the terminal worked on 12.99 of a sale of 35.00: after the restart the payment screen says
// that the payment was sent without an answer, offers and takes nothing until the cashier says what the
// terminal shows, and then holds the payment once (approved, with its reference) or drops it.
TEST_F(CardPaymentTest, ACardPaymentInFlightAtAKillIsHeldUntilTheCashierSaysWhatTheTerminalShows)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    for (const bool approved : {true, false}) {
        SCOPED_TRACE(approved ? "the terminal shows it approved" : "the terminal shows it not approved");
        showSaleOf35();
        const QVariantList saleKey = {*sale->dt()->map(), sale->dt()->pda()};
        const int framesBefore = int(terminal.receivedFrames().size());
        charge(12.99);
        ASSERT_TRUE(QTest::qWaitFor([&] { return terminal.receivedFrames().size() > framesBefore; }, 5000));
        // Written down before it went out.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state = 0 "
                        "AND amount = 12.99 AND payway = '02' AND terminal LIKE '127.0.0.1:%' AND curdate IS NOT NULL",
                        saleKey),
                  1);
        const qint64 reference = count("SELECT session_number FROM card_request WHERE dt_map = ?", {saleKey.first()});

        // kill -9: the exchange and the screen vanish without a word; the parked sale is read back.
        delete screen->socketConnectionMethods();
        ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());

        ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
        const auto question = AlertControllerMethods::visibleAlerts().first();
        EXPECT_EQ(question.kind, int(AlertControllerMethods::KindQuestion));
        EXPECT_TRUE(question.message.startsWith(Language::translate("alertMessageNoConnectionWithPOS")));
        EXPECT_TRUE(question.message.contains(GlobalFormatters::currencyFormatter().stringFromNumber(12.99)))
            << question.message.toStdString();
        EXPECT_TRUE(question.message.contains(QString::number(reference))) << question.message.toStdString();
        // Nothing is offered or taken in the meantime: no cash row for 35.00, a tapped tile adds nothing.
        EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        auto* cashTile = qobject_cast<SalesPaywayCollectionViewCell*>(
            screen->paywayCollectionView()->cellForItemAtIndexPath({0, 0}));
        ASSERT_TRUE(cashTile);
        QTest::mouseClick(cashTile, Qt::LeftButton);
        GuiTestApplication::processEvents();
        EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
        EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "asked once, not once per tap";

        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(approved ? AlertControllerMethods::ActionYes
                                                                    : AlertControllerMethods::ActionNo));
        GuiTestApplication::processEvents();
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        if (approved) {
            ASSERT_EQ(rowValues(), QList<double>{12.99});
            EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), "02");
            EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->notes(), QString::number(reference));
            EXPECT_DOUBLE_EQ(screen->remainingValue(), 22.01);
            EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = 0 "
                            "AND amount = 12.99 AND reference = ?",
                            {saleKey.at(0), saleKey.at(1), QString::number(reference)}),
                      1);
        } else {
            EXPECT_EQ(rowValues(), QList<double>{35.0}) << "the whole amount is offered again";
            EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ?", {saleKey.first()}), 0);
        }
        EXPECT_EQ(count("SELECT state FROM card_request WHERE dt_map = ?", {saleKey.first()}), approved ? 2 : 3);

        // Another restart asks nothing more and holds the approved payment once.
        ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
        EXPECT_EQ(rowValues(), approved ? QList<double>{12.99} : QList<double>{35.0});
        delete screen.data();
        closeAlerts();
    }
}

// The terminal's answer settles the request as it arrives, even after the reply time-out; an exchange
// that ends in silence is asked about at once; nothing is sent when the request cannot be written down.
TEST_F(CardPaymentTest, TheTerminalsAnswerSettlesTheRequestAndAnUnwrittenRequestIsNotSent)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(1500);
    showSaleOf35();
    charge(12.34);
    ASSERT_TRUE(waitIdle(5000));
    closeAlerts();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 5000));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE state = 1 AND approval_map IS NOT NULL"), 1);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_FALSE(screen->hasUnansweredCardRequest());

    // The terminal closes the link without an answer: the exchange is over, the screen asks.
    terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Pause, {}, 200},
                            EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Close, {}, 0}});
    charge(5);
    ASSERT_TRUE(QTest::qWaitFor([&] { return screen->hasUnansweredCardRequest(); }, 5000));
    GuiTestApplication::processEvents();
    ASSERT_FALSE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().kind, int(AlertControllerMethods::KindQuestion));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_FALSE(screen->hasUnansweredCardRequest());
    EXPECT_EQ(rowValues(), QList<double>{12.34});

    db->exec("DROP TABLE card_request");
    const int framesBefore = int(terminal.receivedFrames().size());
    charge(5);
    ASSERT_TRUE(waitIdle());
    QTest::qWait(300);
    EXPECT_EQ(terminal.receivedFrames().size(), framesBefore) << "sent without its trace";
    ASSERT_FALSE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().last().message.startsWith(
        Language::translate("alertMessageCardRequestNotStored")))
        << AlertControllerMethods::visibleAlerts().last().message.toStdString();
}

// An approval above the amount asked is refused: kept for a refund and listed, never a row, however the
// screen is opened again. A row the terminal approved keeps the amount it approved.
TEST_F(CardPaymentTest, AnApprovalRefusedAsAboveTheAmountAskedNeverBecomesARow)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    const struct {
        double asked;
        qint64 approvedCents;
    } cases[] = {{35.0, 3500000}, {10.0, 1500}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.approvedCents);
        terminal.setPartialCents(c.approvedCents);
        showSaleOf35();
        const qint64 saleMap = *sale->dt()->map();
        charge(c.asked);
        ASSERT_TRUE(waitIdle());
        ASSERT_EQ(alertTexts().size(), 1);
        EXPECT_TRUE(alertTexts().first().contains(GlobalFormatters::currencyFormatter().stringFromNumber(c.approvedCents / 100.0)));
        closeAlerts();
        // Back and Pay again.
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), QList<double>{35.0}) << "only the cash the screen offers";
        EXPECT_EQ(screen->selectedPaywayMethodsArray().first()->payway(), "01");
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 3 AND amount = ? "
                        "AND refusal = 'alertMessageCardApprovalAboveRequest'",
                        {saleMap, c.approvedCents / 100.0}),
                  1);
        delete screen.data();
    }
    // Listed for a refund until the cashier confirms.
    ASSERT_TRUE(UnbookedCardApprovals::showIfAny(nullptr));
    const QString listed = AlertControllerMethods::visibleAlerts().first().message;
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(35000))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(15))) << listed.toStdString();
    closeAlerts();
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3"), 0);

    // An approved row cannot be edited to another amount.
    terminal.setMode(EcrTerminalSimulator::Mode::Approve);
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rowValues(), QList<double>{20.0});
    EXPECT_EQ(screen->editRowAtIndex(0), nullptr);
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains(
        GlobalFormatters::currencyFormatter().stringFromNumber(20)));
    EXPECT_EQ(rowValues(), QList<double>{20.0});
}

// Killed while the terminal worked, and the sale was not kept: no payment screen will ask, so the next start
// lists the payment sent without an answer until the cashier confirms.
TEST_F(CardPaymentTest, ACardPaymentInFlightWhoseSaleIsGoneIsListedAtTheStart)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    showSaleOf35();
    charge(12.99);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !terminal.receivedFrames().isEmpty(); }, 5000));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "its sale is still there to ask";
    delete screen->socketConnectionMethods();
    delete screen.data();
    Error error;
    ASSERT_TRUE(SalesTransactionObject::deleteTempTransactionWithError(sale->dt(), &error));
    sale.reset();
    closeAlerts();

    ASSERT_TRUE(UnbookedCardApprovals::showIfAny(nullptr));
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_TRUE(alerts.first().message.contains(GlobalFormatters::currencyFormatter().stringFromNumber(12.99)))
        << alerts.first().message.toStdString();
    closeAlerts();
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE state = 5"), 1);
}
