#include "TerminalFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/DataFolder.h"
#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/RefusedReads.h"
#include "records/Payway.h"
#include "records/Dt.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/ui/SalesCardRequestCell.h"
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

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLocale>
#include <QPixmap>
#include <QPointer>
#include <QTest>

#include <cmath>
#include <numeric>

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

// A sale whose finishing write runs `atFinishStart` first, inside its transaction.
class SaleFinishingSlowly : public SalesTransactionObject {
public:
    std::function<void()> atFinishStart;
    RecordList prepareFinalizationWithErrorAndOtherModels(Error* error, const RecordList& otherModels) override
    {
        if (atFinishStart)
            atFinishStart();
        return SalesTransactionObject::prepareFinalizationWithErrorAndOtherModels(error, otherModels);
    }
};

// The warnings logged while it lives.
class LoggedWarnings {
public:
    LoggedWarnings() { m_previous = qInstallMessageHandler(&LoggedWarnings::handle); }
    ~LoggedWarnings() { qInstallMessageHandler(m_previous); }
    static QStringList& lines()
    {
        static QStringList all;
        return all;
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtWarningMsg)
            lines() << text;
    }
    QtMessageHandler m_previous = nullptr;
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

    // A sale of 35.00 on the payment screen with no row yet (`made`: a new sale of that object).
    void showSaleOf35(const std::shared_ptr<SalesTransactionObject>& made = nullptr)
    {
        sale = made;
        if (sale) {
            Error error;
            ASSERT_TRUE(sale->createTransactionWithDocCode("RCP", &error)) << error.detail().toStdString();
        } else {
            sale = newSale();
        }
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

    // A sale of 35.00 charged 10.00 on a terminal that stays silent, and the cashier's "Approved on the
    // terminal" tapped on it: its row stands, the terminal has not answered.
    void approveTenByHandOnASilentTerminal()
    {
        useSimulator("1");
        terminal.setMode(EcrTerminalSimulator::Mode::Silence);
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle(5000));
        closeAlerts();
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
    }

    // The sale's card request as stored (the sale has one).
    std::shared_ptr<CardRequest> storedRequest()
    {
        return CardRequest::loadWithKey(
            {count("SELECT map FROM card_request WHERE dt_map = ?", {*sale->dt()->map()}), QStringLiteral("PDA1")});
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

    // The start's list of charges without a sale as a start shows it: its charges' texts, empty when it
    // lists nothing.
    static QString startListText()
    {
        if (!UnbookedCardApprovals::showIfAny(nullptr))
            return {};
        GuiTestApplication::processEvents();
        auto* list = Taps::shown<UnbookedCardApprovals>();
        QStringList texts;
        for (int i = 0; list && i < list->chargeCount(); ++i)
            texts << list->chargeLabel(i)->text();
        return texts.join(QLatin1Char('\n'));
    }

    // Taps an answer for every charge the list on screen shows.
    static void answerStartList(bool refunded)
    {
        for (auto* list = Taps::shown<UnbookedCardApprovals>(); list && list->chargeCount() > 0;
             list = Taps::shown<UnbookedCardApprovals>()) {
            ASSERT_TRUE(Taps::tap(refunded ? list->refundedButton(0) : list->enteredByHandButton(0)));
            GuiTestApplication::processEvents();
        }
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

    // The row of the payment list that shows the `i`th card request, below the payment rows.
    SalesCardRequestCell* requestCell(int i = 0)
    {
        GuiTestApplication::processEvents();
        const int row = int(screen->selectedPaywayMethodsArray().size()) + i;
        return qobject_cast<SalesCardRequestCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, row}));
    }

    qint64 requestState() { return count("SELECT state FROM card_request WHERE dt_map = ?", {*sale->dt()->map()}); }

    static bool padIsOpen()
    {
        for (QWidget* w : QApplication::allWidgets()) {
            if (qobject_cast<NumPadViewController*>(w) && w->isVisible())
                return true;
        }
        return false;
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
    // The cashier read "not approved" on the terminal, took cash instead and finished; then the terminal
    // approves after all.
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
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

    // The sale is finished; a charge sent from its screen is approved after the screen has gone: no open sale
    // takes it, so the cashier is told over the application.
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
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
    EXPECT_TRUE(startListText().contains("777"));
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

    // A restart: the stored approval brings its row back, once, wearing the card's image.
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    auto* cardRow = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cardRow, nullptr);
    EXPECT_EQ(cardRow->imageView()->imageName(), QStringLiteral("paywayCard"));
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
}

// After a restart the payment list with the card's row brought back stands whole, the row wearing the card's
// image, in both languages and sizes.
TEST_F(CardPaymentTest, TheCardRowAfterARestartStandsWhole)
{
    useSimulator();
    showSaleOf35();
    charge(10);
    ASSERT_TRUE(waitIdle());
    const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
        window.get(), QStringLiteral("payment-card-row-restarted"),
        [&]() -> QWidget* {
            restartWithParkedSale();
            auto* row = qobject_cast<SalesPaymentTableViewCell*>(screen->paywayTableView()->cellForRowAtIndexPath({0, 0}));
            EXPECT_TRUE(row && row->imageView()->imageName() == QStringLiteral("paywayCard"));
            return screen.data();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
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

    const QString listed = startListText();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(35))) << listed.toStdString();
    EXPECT_TRUE(listed.contains("600123456789")) << listed.toStdString();
    // Not answered (killed again): listed again.
    Taps::shown<UnbookedCardApprovals>()->topContainerViewController()->dismissWithReturnedObject();
    GuiTestApplication::processEvents();
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 1);
    ASSERT_FALSE(startListText().isEmpty());
    ASSERT_NO_FATAL_FAILURE(answerStartList(true));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 2 AND settled_as = 'refunded'"), 1);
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

// 12.99 of a sale of 35.00 sent, and the terminal falls silent: the screen times out, the exchange keeps
// listening, and later the till is killed. Through all of it the charge is a row of the payment list with its
// amount, reference and time (in the till's language), "outcome unknown" and the two answers; Escape, a tap
// beside, Back and Pay again and the restart change nothing, and the cash offered is the rest after it. Only
// a tap on an answer settles it; "Not approved" can be undone while the sale is open.
TEST_F(CardPaymentTest, ACardPaymentWithoutAnAnswerIsAPendingRowUntilAnAnswerIsTapped)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    showSaleOf35();
    charge(12.99);
    ASSERT_TRUE(waitIdle(5000)) << "the screen's own time-out";
    closeAlerts();
    ASSERT_TRUE(screen->socketConnectionMethods()) << "the exchange still listens";
    EXPECT_EQ(requestState(), CardRequest::Sent);
    const qint64 reference = count("SELECT session_number FROM card_request WHERE dt_map = ?", {*sale->dt()->map()});
    const QDateTime sent = CardRequest::fetchUnansweredForSale(sale->dt()->map(), sale->dt()->pda()).value(0)->curdate();
    const QString cardA = Payway::getDescrForPayway(Payway::cachedPaywayForCode("02"));

    const auto expectPending = [&](const char* where, QList<double> rows) {
        SCOPED_TRACE(where);
        GuiTestApplication::processEvents();
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << alertTexts().join(" / ").toStdString();
        EXPECT_EQ(requestState(), CardRequest::Sent);
        EXPECT_EQ(rowValues(), rows);
        EXPECT_DOUBLE_EQ(screen->remainingValue(), withRoundedDouble(22.01 - std::accumulate(rows.begin(), rows.end(), 0.0)));
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        SalesCardRequestCell* cell = requestCell();
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isVisible());
        EXPECT_EQ(cell->valueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(12.99));
        EXPECT_EQ(cell->titleLabel()->text(), Language::translate("labelCardRequestOutcomeUnknown").arg(cardA));
        const QString detail = cell->detailLabel()->text();
        EXPECT_TRUE(detail.contains(QString::number(reference))) << detail.toStdString();
        // The Greek till says the month in Greek.
        EXPECT_TRUE(detail.contains(QLocale(QLocale::Greek).toString(sent, "MMM yyyy"))) << detail.toStdString();
        EXPECT_FALSE(detail.contains(QLocale(QLocale::English).toString(sent, "MMM"))) << detail.toStdString();
        EXPECT_TRUE(cell->approvedButton()->isVisible());
        EXPECT_TRUE(cell->notApprovedButton()->isVisible());
        EXPECT_FALSE(cell->undoButton()->isVisible());
    };
    ASSERT_NO_FATAL_FAILURE(expectPending("after the time-out", {}));

    // Escape and a tap beside the row: nothing changes.
    Taps::pressKey(Qt::Key_Escape, window.get());
    const QWidget* list = screen->paywayTableView()->viewport();
    Taps::tap(screen->paywayTableView()->viewport(), QPoint(list->width() / 2, list->height() - 8));
    Taps::tap(screen->footerLabel()->isVisible() ? static_cast<QWidget*>(screen->footerLabel()) : screen->bottomView());
    ASSERT_NO_FATAL_FAILURE(expectPending("after Escape and a tap beside", {}));

    // Back and Pay again: the same screen shown again, then a new one (its rows kept with the sale).
    screen->hide();
    GuiTestApplication::processEvents();
    screen->show();
    ASSERT_NO_FATAL_FAILURE(expectPending("shown again", {}));
    showPaymentScreenAgain();
    ASSERT_NO_FATAL_FAILURE(expectPending("a new payment screen", {22.01}));

    // kill -9: the exchange and the screen vanish; the parked sale is read back without its kept rows. What
    // the screen offers is the cash after the pending charge.
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    ASSERT_NO_FATAL_FAILURE(expectPending("after a restart", {22.01}));
    Taps::pressKey(Qt::Key_Escape, window.get());
    ASSERT_NO_FATAL_FAILURE(expectPending("Escape after the restart", {22.01}));

    // "Not approved", then undone.
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    EXPECT_EQ(requestState(), CardRequest::ConfirmedNotApproved);
    EXPECT_EQ(rowValues(), QList<double>{22.01});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 12.99);
    ASSERT_TRUE(requestCell());
    EXPECT_EQ(requestCell()->titleLabel()->text(), Language::translate("labelCardRequestNotApproved").arg(cardA));
    EXPECT_TRUE(requestCell()->undoButton()->isVisible());
    EXPECT_FALSE(requestCell()->approvedButton()->isVisible());
    ASSERT_TRUE(Taps::tap(requestCell()->undoButton()));
    ASSERT_NO_FATAL_FAILURE(expectPending("undone", {22.01}));

    // "Approved on the terminal": one card row with its reference, stored; Done can finish the sale.
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_EQ(requestState(), CardRequest::ConfirmedApproved);
    ASSERT_EQ(rowValues(), (QList<double>{22.01, 12.99}));
    EXPECT_EQ(screen->selectedPaywayMethodsArray().last()->payway(), "02");
    EXPECT_EQ(screen->selectedPaywayMethodsArray().last()->notes(), QString::number(reference));
    EXPECT_FALSE(screen->hasUnansweredCardRequest());
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND amount = 12.99 AND reference = ?",
                    {*sale->dt()->map(), QString::number(reference)}),
              1);

    // Another restart holds the approved payment once and asks nothing.
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_EQ(rowValues(), QList<double>{12.99});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 22.01);
    EXPECT_EQ(requestCell(), nullptr);
}

// The payment screen with card payments in its list (one whose outcome is unknown with what the terminal
// said, one said not approved, one approved but not yet a row) reads whole at both sizes in both languages. With TAMEIO_SCREENSHOT_DIR set,
// its pictures are left there.
TEST_F(CardPaymentTest, ThePaymentListWithPendingCardPaymentsFitsInGreekAndEnglish)
{
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("payment-card-pending"),
        [&]() -> QWidget* {
            sale = newSale();
            add(*sale, "A", 3);
            add(*sale, "B", 2);
            const QString now = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz");
            for (const int state : {int(CardRequest::Sent), int(CardRequest::ConfirmedNotApproved)}) {
                db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, session_number, state, "
                         "curdate) VALUES (?, 'PDA1', ?, 'PDA1', '02', ?, ?, ?, ?)",
                         {GlobalMethods::keydate(), *sale->dt()->map(), state == 0 ? 12.99 : 1234.56,
                          state == 0 ? 654321 : 654322, state, now});
            }
            TcpSocketConnectionObject answer;
            answer.amount = 12.99;
            answer.cardpanMasked = "****1234";
            answer.authCode = 123456;
            CardRequest::noteUnstoredAnswer(*CardRequest::fetchUnansweredForSale(sale->dt()->map(), "PDA1").first(), answer);
            // An approval stored without its row; the device refuses writes meanwhile, so all three stay pending.
            db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, auth_code, "
                     "rrn, state) VALUES (?, 'PDA1', ?, 'PDA1', '02', 9.99, '4321', '654321', '600123456789', 0)",
                     {GlobalMethods::keydate(), *sale->dt()->map()});
            db->exec("CREATE TRIGGER fit_refuse_approval BEFORE INSERT ON card_approval "
                     "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
            db->exec("CREATE TRIGGER fit_refuse_link BEFORE UPDATE OF ct_line ON card_approval "
                     "BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
            showPaymentScreenAgain();
            EXPECT_TRUE(requestCell(0) && requestCell(1) && requestCell(2));
            return screen.data();
        },
        [&] {
            delete screen.data();
            db->exec("DROP TRIGGER IF EXISTS fit_refuse_approval");
            db->exec("DROP TRIGGER IF EXISTS fit_refuse_link");
        },
        // Readable, and every icon the rows name by their way's type is in the theme.
        [](QWidget* root) { return FitCheck::unreadableTexts(root) + FitCheck::unknownThemeNames(); });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

// The terminal's late answer and the cashier's answer make one row: the terminal's word counts over the
// cashier's either way, and its approval of the same amount takes the cashier's row.
TEST_F(CardPaymentTest, TheCashiersAnswerAndTheTerminalsLateAnswerMakeOneRow)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(2500);
    // What the screen showed and the terminal's answer differ only after "Not approved": that is told at once.
    const struct {
        const char* name;
        bool approved;
        qint64 state;
        QStringList told;
    } cases[] = {{"approved on the terminal, then its approval", true, CardRequest::Answered, {}},
                 {"not approved, then its approval", false, CardRequest::Answered,
                  {Language::translate("alertMessageCardTerminalApprovedNotApproved")
                       .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10), "1234", "123456")}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle(5000));
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(client);
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(c.approved ? requestCell()->approvedButton() : requestCell()->notApprovedButton()));
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000)) << "the terminal's late answer";
        GuiTestApplication::processEvents();
        EXPECT_EQ(alertTexts(), c.told);
        closeAlerts();
        EXPECT_EQ(requestState(), c.state);
        EXPECT_EQ(rowValues(), QList<double>{10.0});
        // The terminal's own approval, with its card data, is the one the row stands for.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND auth_code = '123456'",
                        {*sale->dt()->map()}),
                  1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state <> 0 AND state <> 4",
                        {*sale->dt()->map()}),
                  0);
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), QList<double>{10.0});
        EXPECT_EQ(requestCell(), nullptr);
        delete screen.data();
    }
}

// The terminal approves, but the approval cannot be written (the disk refuses it): no row is made of it. The
// charge stays pending with what the terminal said; settled once the disk takes writes again, it is stored
// and makes exactly one row.
TEST_F(CardPaymentTest, AnApprovalThatCouldNotBeStoredStaysPendingAndMakesOneRowWhenSettled)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty()) << "a row without a stored approval";
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval"), 0);
    EXPECT_EQ(requestState(), CardRequest::Sent);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
    EXPECT_EQ(saleScreen.calls, 0);
    ASSERT_TRUE(requestCell());
    const QString detail = requestCell()->detailLabel()->text();
    EXPECT_TRUE(detail.contains("1234")) << detail.toStdString();
    EXPECT_TRUE(detail.contains("123456")) << detail.toStdString();

    // Still refused: the answer fails, the row stays as it was.
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(AlertControllerMethods::visibleAlerts().isEmpty());
    closeAlerts();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(requestState(), CardRequest::Sent);

    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_EQ(requestState(), CardRequest::Answered);
    // Stored with the terminal's own data.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND cardpan_masked = '1234' "
                    "AND auth_code = '123456'"),
              1);
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    EXPECT_EQ(rowValues(), QList<double>{10.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 25.0);
    EXPECT_EQ(requestCell(), nullptr);
}

// A finished sale's payments opened from the history: the row of a booked approval takes no pad and has
// no clear button (even with the terminal set up otherwise now), and the alert names nothing it cannot do.
TEST_F(CardPaymentTest, AFinishedSalesApprovedRowTakesNoPadAndNoClearButton)
{
    useSimulator();
    showSaleOf35();
    charge(10.99);
    ASSERT_TRUE(waitIdle());
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    screen->didDoneButtonTapped(screen->doneButton());
    ASSERT_EQ(saleScreen.calls, 1);
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    const qint64 map = *sale->dt()->map();
    delete screen.data();
    // The terminal was taken out of service since: the row's way is no longer the active terminal's.
    writeTerminals({});
    auto finished = std::make_shared<SalesTransactionObject>();
    ASSERT_TRUE(finished->loadTransaction(Dt::loadWithMapAndPda(map, "PDA1"), &error));

    auto* edit = newViewController<SalesPaymentViewController>();
    edit->setTranObject(finished);
    TopContainerViewController::presentVCWithSizeFromVC(edit, TopContainerViewController::Medium, window.get());
    GuiTestApplication::processEvents();
    int cardIndex = -1;
    for (int i = 0; i < edit->selectedPaywayMethodsArray().size(); ++i) {
        if (edit->selectedPaywayMethodsArray().at(i)->payway() == "02")
            cardIndex = i;
    }
    ASSERT_GE(cardIndex, 0);
    auto* cardCell = qobject_cast<SalesPaymentTableViewCell*>(edit->paywayTableView()->cellForRowAtIndexPath({0, cardIndex}));
    auto* cashCell = qobject_cast<SalesPaymentTableViewCell*>(edit->paywayTableView()->cellForRowAtIndexPath({0, 1 - cardIndex}));
    ASSERT_TRUE(cardCell && cashCell);
    EXPECT_FALSE(cardCell->clearButton()->isVisible());
    EXPECT_TRUE(cashCell->clearButton()->isVisible());
    ASSERT_TRUE(Taps::tap(cardCell));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(padIsOpen());
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message,
              Language::translate("alertMessageCardRowAmountFixed")
                  .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10.99)));
    closeAlerts();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '02' AND value = 10.99", {map}), 1);
    for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
        container->dismissWithReturnedObject();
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

    // The terminal closes the link without an answer: the exchange is over, the charge stays pending.
    terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Pause, {}, 200},
                            EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Close, {}, 0}});
    charge(5);
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000));
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_TRUE(screen->hasUnansweredCardRequest());
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    EXPECT_FALSE(screen->hasUnansweredCardRequest());
    EXPECT_EQ(rowValues(), QList<double>{12.34});

    db->exec("DROP TABLE card_request");
    const int framesBefore = int(terminal.receivedFrames().size());
    charge(5);
    ASSERT_TRUE(waitIdle());
    // Refused before any exchange began: no client is left that could still send.
    QTRY_VERIFY_WITH_TIMEOUT(!AlertControllerMethods::visibleAlerts().isEmpty(), 10000);
    QPointer<TcpSocketConnectionMethods> refused = screen->socketConnectionMethods();
    ASSERT_TRUE(QTest::qWaitFor([&] { return refused.isNull(); }, 10000)) << "an exchange is still running";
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
    const QString listed = startListText();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(35000))) << listed.toStdString();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(15))) << listed.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerStartList(true));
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

    const QString listed = startListText();
    EXPECT_TRUE(listed.contains(GlobalFormatters::currencyFormatter().stringFromNumber(12.99))) << listed.toStdString();
    ASSERT_NO_FATAL_FAILURE(answerStartList(false));
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE state = 5 AND settled_as = 'by_hand'"), 1);
}

// The terminal answers after the cashier went Back and opened Payment again: the new screen takes the
// approval up as a row, nobody is told to refund it, and the sale books it once.
TEST_F(CardPaymentTest, ALateApprovalAfterBackAndPayAgainIsBookedOnceWithoutARefundAlert)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(2500);
    showSaleOf35();
    charge(20.99);
    ASSERT_TRUE(waitIdle(5000));
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    showPaymentScreenAgain();
    ASSERT_EQ(rowValues(), QList<double>{14.01}) << "the cash after the pending charge";
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000)) << "the terminal's late answer";
    ASSERT_TRUE(QTest::qWaitFor([&] { return rowValues().size() == 2; }, 2000)) << "shown on the open screen";
    GuiTestApplication::processEvents();
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
    EXPECT_EQ(rowValues(), (QList<double>{14.01, 20.99}));
    EXPECT_EQ(requestCell(), nullptr);
    ASSERT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02'", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02' AND value = 20.99", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 1 AND amount = 20.99"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state <> 1"), 0);
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
}

// The cashier taps "Approved on the terminal" for 10.00 while the exchange still listens; then the terminal
// answers otherwise. Its answer is stored and stands: the row follows it, and the cashier is told how.
TEST_F(CardPaymentTest, TheTerminalsLateAnswerOverridesTheCashiersApprovedWhileTheSaleIsOpen)
{
    useSimulator("1");
    const struct {
        const char* name;
        QByteArray answer;
        QList<double> rows;
        QList<double> rowsAgain; // on the payment screen opened again
        QString told;
    } cases[] = {
        {"a late decline", EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), {}, {35.0},
         Language::translate("alertMessageCardTerminalDeclinedApproved")
             .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10))},
        {"a late approval of 5.00", EcrTerminalSimulator::frame(EcrTerminalSimulator::approvalMessage("1", 500)), {5.0},
         {5.0},
         Language::translate("alertMessageCardTerminalApprovedOther")
             .arg(GlobalFormatters::currencyFormatter().stringFromNumber(5),
                  GlobalFormatters::currencyFormatter().stringFromNumber(10))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Pause, {}, 2500},
                                EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Write, c.answer, 0}});
        showSaleOf35();
        const qint64 saleMap = *sale->dt()->map();
        charge(10);
        ASSERT_TRUE(waitIdle(5000));
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(client);
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
        ASSERT_EQ(rowValues(), QList<double>{10.0});
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000)) << "the terminal's late answer";
        ASSERT_TRUE(QTest::qWaitFor([] { return !AlertControllerMethods::visibleAlerts().isEmpty(); }, 2000));
        GuiTestApplication::processEvents();
        EXPECT_EQ(alertTexts(), QStringList{c.told});
        closeAlerts();
        EXPECT_EQ(rowValues(), c.rows);
        EXPECT_DOUBLE_EQ(screen->remainingValue(), 35.0 - std::accumulate(c.rows.begin(), c.rows.end(), 0.0));
        EXPECT_EQ(requestState(), CardRequest::Answered);
        // The cashier's approval gave way; the terminal's, with its own card data, holds the row.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 4 AND amount = 10 "
                        "AND reference IS NOT NULL", {saleMap}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 0 AND auth_code = '123456' "
                        "AND ct_line IS NOT NULL", {saleMap}),
                  c.rows.isEmpty() ? 0 : 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), c.rows.size());
        // The request names the answer that stands (none for a decline), never the approval it replaced.
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request r JOIN card_approval a ON a.map = r.approval_map "
                        "AND a.pda = r.approval_pda WHERE r.dt_map = ? AND a.state = 4", {saleMap}), 0);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE dt_map = ? AND approval_map IS NULL", {saleMap}),
                  c.rows.isEmpty() ? 1 : 0);
        showPaymentScreenAgain();
        EXPECT_EQ(rowValues(), c.rowsAgain);
        EXPECT_EQ(requestCell(), nullptr);
        EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
        delete screen.data();
    }
}

// After the sale was finished with the cashier's "approved", the terminal answers otherwise: the sale keeps
// its rows, the terminal's answer is stored and the difference is told at once and listed at every start,
// with the answers that fit it, until the cashier gives one; the answer settles the request and the
// terminal's own approval together.
TEST_F(CardPaymentTest, ATerminalAnswerThatDiffersAfterTheSaleIsListedAtEveryStartUntilAnswered)
{
    useSimulator("1");
    Language::setCurrentLanguage(QStringLiteral("en"));
    const auto money = [](double v) { return GlobalFormatters::currencyFormatter().stringFromNumber(v); };
    const struct {
        const char* name;
        QByteArray answer;
        QString listed;      // the heading of its line in the start's list (English)
        bool refundable;     // a decline took nothing to refund
        bool refunded;       // the answer tapped
        QString settledAs;
        qint64 disputed;     // the terminal's own approvals stored (5 while listed, then settled)
    } cases[] = {
        {"approved 7.00", EcrTerminalSimulator::frame(EcrTerminalSimulator::approvalMessage("1", 700)),
         QStringLiteral("The terminal approved %1 (").arg(money(7)), true, true, "refunded", 1},
        {"declined", EcrTerminalSimulator::frame("ECR0101A/S1/C05/"), QStringLiteral("The terminal declined ("), false,
         false, "by_hand", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        terminal.setSaleScript({EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Pause, {}, 2500},
                                EcrTerminalSimulator::Step{EcrTerminalSimulator::Step::Write, c.answer, 0}});
        showSaleOf35();
        charge(10);
        ASSERT_TRUE(waitIdle(5000));
        closeAlerts();
        QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
        ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
        GuiTestApplication::processEvents();
        screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        Error error;
        ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
        const qint64 map = *sale->dt()->map();
        delete screen.data();
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000));
        GuiTestApplication::processEvents();
        ASSERT_EQ(alertTexts().size(), 1);
        EXPECT_TRUE(alertTexts().first().contains(money(10))) << alertTexts().first().toStdString();
        closeAlerts();
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND payway = '02' AND value = 10", {map}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 1 AND amount = 10", {map}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 5 AND amount = 7 "
                        "AND auth_code = '123456'", {map}), c.disputed);
        ASSERT_EQ(CardRequest::fetchContested().value().size(), 1);

        // Closing the list answers nothing: the next start lists it again, as the terminal and the sale say.
        for (int start = 0; start < 2; ++start) {
            const QString listed = startListText();
            EXPECT_TRUE(listed.startsWith(c.listed)) << listed.toStdString();
            EXPECT_TRUE(listed.contains(QStringLiteral("the finished sale booked %1 by card").arg(money(10))))
                << listed.toStdString();
            auto* list = Taps::shown<UnbookedCardApprovals>();
            ASSERT_TRUE(list);
            ASSERT_EQ(list->chargeCount(), 1);
            EXPECT_EQ(list->refundedButton(0) != nullptr, c.refundable);
            EXPECT_EQ(list->enteredByHandButton(0)->text(), QStringLiteral("Settled with the customer"));
            if (start == 0) {
                ASSERT_TRUE(Taps::tap(list->leftBarButton()));
                GuiTestApplication::processEvents();
            }
        }
        ASSERT_NO_FATAL_FAILURE(answerStartList(c.refunded));
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_request WHERE dt_map = ? AND state = 5 AND settled_as = ?",
                        {map, c.settledAs}), 1);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 2 AND settled_as = ?",
                        {map, c.settledAs}), c.disputed);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE dt_map = ? AND state = 1", {map}), 1)
            << "the sale's own booking stands";
        EXPECT_TRUE(CardRequest::fetchContested().value().isEmpty());
        EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "answered: not listed again";
    }
}

// The approval is stored, but the write of its row with its link is refused (a lock held too long): nothing
// is appended, the charge stays pending with the terminal's data and holds its amount; once writes go
// through again it becomes exactly one row, however often the screen is opened again.
TEST_F(CardPaymentTest, ARefusedWriteOfACardRowAndItsLinkLeavesOnePendingChargeAndLaterOneRow)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_link BEFORE UPDATE OF ct_line ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database is locked'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    const QString cardA = Payway::getDescrForPayway(Payway::cachedPaywayForCode("02"));
    const auto expectPending = [&](const char* where, QList<double> rows) {
        SCOPED_TRACE(where);
        GuiTestApplication::processEvents();
        EXPECT_EQ(rowValues(), rows);
        EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND ct_line IS NULL"), 1);
        EXPECT_DOUBLE_EQ(screen->remainingValue(), withRoundedDouble(25.0 - std::accumulate(rows.begin(), rows.end(), 0.0)));
        EXPECT_FALSE(screen->doneButton()->isEnabled());
        SalesCardRequestCell* cell = requestCell();
        ASSERT_TRUE(cell);
        EXPECT_EQ(requestCell(1), nullptr);
        EXPECT_EQ(cell->titleLabel()->text(), Language::translate("labelCardApprovalNotYetARow").arg(cardA));
        EXPECT_EQ(cell->valueLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(10));
        EXPECT_TRUE(cell->detailLabel()->text().contains("1234")) << cell->detailLabel()->text().toStdString();
        EXPECT_TRUE(cell->detailLabel()->text().contains("123456")) << cell->detailLabel()->text().toStdString();
        EXPECT_FALSE(cell->approvedButton()->isVisible());
    };
    ASSERT_NO_FATAL_FAILURE(expectPending("refused", {}));
    EXPECT_EQ(saleScreen.calls, 0);
    showPaymentScreenAgain();
    ASSERT_NO_FATAL_FAILURE(expectPending("Back and Pay again", {25.0}));
    closeAlerts();

    db->exec("DROP TRIGGER refuse_link");
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), (QList<double>{25.0, 10.0}));
    EXPECT_EQ(requestCell(), nullptr);
    EXPECT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    QList<double> cards;
    for (const auto& row : screen->selectedPaywayMethodsArray()) {
        if (row->payway() == "02")
            cards << *row->value();
    }
    EXPECT_EQ(cards, QList<double>{10.0});
    EXPECT_EQ(requestCell(), nullptr);
}

// An approval of a way this till does not know cannot be a row: it is kept for a refund and the cashier told,
// not left waiting without a word.
TEST_F(CardPaymentTest, AnApprovalOfAnUnknownWayIsListedForARefundNotSkipped)
{
    useSimulator();
    sale = newSale();
    add(*sale, "A", 3);
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, cardpan_masked, auth_code, state) "
             "VALUES (?, 'PDA1', ?, 'PDA1', '99', 12.5, '4321', '555', 0)",
             {GlobalMethods::keydate(), *sale->dt()->map()});
    showPaymentScreenAgain();
    GuiTestApplication::processEvents();
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_EQ(alertTexts().first(), Language::translate("alertMessageCardApprovalUnknownWay")
                                        .arg(GlobalFormatters::currencyFormatter().stringFromNumber(12.5), "4321", "555"));
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND refusal = ?", {CardApproval::UnknownWay}), 1);
    EXPECT_EQ(requestCell(), nullptr);
    closeAlerts();
    EXPECT_TRUE(startListText().contains("555")) << "listed at the start for an answer";
}

// The terminal approved more than was asked, but the approval could not be stored then; the cashier's
// "Approved on the terminal" stores the terminal's own answer (kept for a refund), never an approval of the
// amount asked.
TEST_F(CardPaymentTest, AnUnstoredApprovalAboveTheAmountAskedStaysARefundWhenTheCashierAnswers)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    terminal.setPartialCents(1500);
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    closeAlerts();
    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->approvedButton()));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 15 AND refusal = ?",
                    {CardApproval::AboveRequest}),
              1);
    EXPECT_EQ(requestState(), CardRequest::Answered);
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().contains(GlobalFormatters::currencyFormatter().stringFromNumber(15)));
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 35.0);
}

// 12.99 of a sale of 35.00 goes unanswered; the cashier reads "Not approved" and takes the whole sale in cash;
// before Done the terminal approves after all. The approval pays nothing of the sale: it is told and kept for a
// refund, and the sale waits for the cashier's Done, which hands it over once however often it is tapped.
TEST_F(CardPaymentTest, ALateApprovalKeptForARefundLeavesTheSaleToOneDoneOfTheCashier)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(2500);
    showSaleOf35();
    charge(12.99);
    ASSERT_TRUE(waitIdle(5000));
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    GuiTestApplication::processEvents();
    ASSERT_EQ(rowValues(), QList<double>{35.0});
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 5000)) << "the terminal's late answer";
    GuiTestApplication::processEvents();
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(12.99);
    // One word, saying what is true now: "charged after all" went when the sale could not take it.
    EXPECT_EQ(alertTexts(), QStringList{Language::translate(CardApproval::NotRecorded).arg(amount, "1234", "123456")});
    // With TAMEIO_SCREENSHOT_DIR set, the alerts as they show are left there for a look by eye.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grab().save(dir + "/card-approved-after-not-approved.png");
    closeAlerts();
    EXPECT_EQ(saleScreen.calls, 0) << "only the cashier's Done finishes a sale";
    EXPECT_EQ(rowValues(), QList<double>{35.0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 12.99 AND refusal = ?",
                    {CardApproval::NotRecorded}),
              1);

    ASSERT_TRUE(screen->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(saleScreen.calls, 1);
    EXPECT_FALSE(screen->doneButton()->isEnabled()) << "handed over";
    // A second tap that got through before the button faded.
    screen->didDoneButtonTapped(screen->doneButton());
    EXPECT_EQ(saleScreen.calls, 1);
}

// The terminal's approval arrives while the sale's finishing write is under way (after "Not approved" and a
// cash payment of the whole sale; the payment screen already gone): no row of the finished sale stands for it,
// so it is kept for a refund and the cashier told as the write ends, not at the next start.
TEST_F(CardPaymentTest, AnApprovalThatCrossesTheFinishingWriteIsToldAtOnce)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::LateAnswer);
    terminal.setLateAnswerMs(2500);
    auto finishing = std::make_shared<SaleFinishingSlowly>();
    ASSERT_NO_FATAL_FAILURE(showSaleOf35(finishing));
    charge(10);
    ASSERT_TRUE(waitIdle(5000));
    closeAlerts();
    QPointer<TcpSocketConnectionMethods> client = screen->socketConnectionMethods();
    ASSERT_TRUE(client);
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    delete screen.data();

    bool answeredDuringTheWrite = false;
    finishing->atFinishStart = [&] { answeredDuringTheWrite = QTest::qWaitFor([&] { return client.isNull(); }, 5000); };
    Error error;
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    ASSERT_TRUE(answeredDuringTheWrite);
    GuiTestApplication::processEvents();
    const QString refusal = Language::translate(CardApproval::NotRecorded)
                                .arg(GlobalFormatters::currencyFormatter().stringFromNumber(10), "1234", "123456");
    EXPECT_TRUE(alertTexts().contains(refusal)) << alertTexts().join(" / ").toStdString();
    closeAlerts();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02'", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND amount = 10 AND refusal = ?",
                    {CardApproval::NotRecorded}),
              1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 0) << "nothing waits for a finished sale";
    EXPECT_TRUE(startListText().contains("123456")) << "and it is listed for an answer";
}

// The terminal approves 10.00 but the device refuses its write, and the till is killed before any later
// write. The approval was kept on the disk: the next start stores it, and the parked sale's payment screen
// shows its row with the terminal's amount and card data. The log named the charge, not the card number.
TEST_F(CardPaymentTest, AnApprovalWhoseWriteFailedSurvivesAKillAndIsStoredAtTheStart)
{
    useSimulator();
    showSaleOf35();
    db->exec("CREATE TRIGGER refuse_approval BEFORE INSERT ON card_approval "
             "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    {
        LoggedWarnings logged;
        LoggedWarnings::lines().clear();
        charge(10);
        ASSERT_TRUE(waitIdle());
        GuiTestApplication::processEvents();
        const QStringList lines = LoggedWarnings::lines().filter("card approval not stored");
        ASSERT_EQ(lines.size(), 1) << LoggedWarnings::lines().join("\n").toStdString();
        for (const char* part : {"10.00", "…1234", "123456", "600123456789", "journal"})
            EXPECT_TRUE(lines.first().contains(QString::fromUtf8(part))) << part << ": " << lines.first().toStdString();
        EXPECT_FALSE(lines.first().contains("*1234")) << lines.first().toStdString();
    }
    closeAlerts();
    ASSERT_TRUE(requestCell());
    EXPECT_EQ(requestState(), CardRequest::Sent);
    EXPECT_EQ(QFile(QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName)).size(), CardAnswerJournal::FileBytes)
        << "its room is taken while there is some";

    // kill -9: what the process held goes; the next start finds a disk that takes writes again.
    delete screen.data();
    CardAnswerJournal::close();
    db->exec("DROP TRIGGER refuse_approval");
    ASSERT_TRUE(CardCharges::shared().storeJournaledAnswers());
    ASSERT_NO_FATAL_FAILURE(restartWithParkedSale());
    QList<double> cards;
    for (const auto& row : screen->selectedPaywayMethodsArray()) {
        if (row->payway() == "02")
            cards << *row->value();
    }
    EXPECT_EQ(cards, QList<double>{10.0});
    EXPECT_EQ(requestCell(), nullptr);
    EXPECT_EQ(requestState(), CardRequest::Answered);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10 AND cardpan_masked = '1234' "
                    "AND auth_code = '123456' AND rrn = '600123456789' AND ct_line IS NOT NULL"),
              1);
    EXPECT_TRUE(CardAnswerJournal::entries().isEmpty());

    // Another start stores nothing twice.
    CardAnswerJournal::close();
    ASSERT_TRUE(CardCharges::shared().storeJournaledAnswers());
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval"), 1);
}

// The terminal's late decline withdraws the row of the cashier's "Approved on the terminal" while the payment
// screen still holds its copy, and the screen goes before it hears of it: what it leaves with the sale has no
// card row, and Payment again finds the whole amount to pay.
TEST_F(CardPaymentTest, APaymentScreenLeavingWritesBackNoCardRowTheTerminalWithdrew)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    ASSERT_EQ(rowValues(), QList<double>{10.0});
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    EXPECT_TRUE(CardCharges::shared().terminalDeclined(request));
    delete screen.data();
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 0);
    showPaymentScreenAgain();
    for (const auto& row : screen->selectedPaywayMethodsArray())
        EXPECT_NE(row->payway(), "02");
    const QList<double> rows = rowValues();
    EXPECT_DOUBLE_EQ(screen->remainingValue() + std::accumulate(rows.begin(), rows.end(), 0.0), 35.0);
}

// The terminal's late approval of 5.00 changes the row of the cashier's "Approved on the terminal" of 10.00
// while the payment screen still holds its copy beside the cash the cashier took, and the screen goes before
// it hears of it: the sale keeps the terminal's amount, never the copy's, and the cash row with it.
TEST_F(CardPaymentTest, APaymentScreenLeavingKeepsTheTerminalsAmountAndTheCashiersRow)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    ASSERT_EQ(rowValues(), QList<double>{10.0});
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0}));
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    TcpSocketConnectionObject answer;
    answer.amount = 5.0;
    answer.cardpanMasked = "****1234";
    answer.authCode = 123456;
    EXPECT_TRUE(CardCharges::shared().terminalApproved(request, answer));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0})) << "the screen has not heard of it yet";
    delete screen.data();
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02' AND value = 5", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '01' AND value = 25", {saleMap}), 1);
    showPaymentScreenAgain();
    EXPECT_EQ(rowValues(), (QList<double>{5.0, 25.0}));
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 5.0);
    EXPECT_TRUE(alertTexts().isEmpty()) << alertTexts().join(" / ").toStdString();
}

// The terminal's late decline withdraws the card row while the device refuses to write the sale's rows again:
// the screen cannot store its list, yet it shows and hands over no card row the store does not hold. Done
// waits for the 10.00 the decline left to pay; the cash row stays.
TEST_F(CardPaymentTest, DoneHandsOverNoCardRowTheTerminalWithdrewWhenTheRowsCannotBeWritten)
{
    ASSERT_NO_FATAL_FAILURE(approveTenByHandOnASilentTerminal());
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_EQ(rowValues(), (QList<double>{10.0, 25.0}));
    const qint64 saleMap = *sale->dt()->map();
    const auto request = storedRequest();
    ASSERT_TRUE(request);
    db->exec("CREATE TRIGGER refuse_rows BEFORE INSERT ON ct_temp BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    EXPECT_TRUE(CardCharges::shared().terminalDeclined(request));
    GuiTestApplication::processEvents();
    closeAlerts();
    Taps::tap(screen->doneButton());
    GuiTestApplication::processEvents();
    closeAlerts();
    EXPECT_EQ(saleScreen.calls, 0) << "the decline left 10.00 to pay";
    EXPECT_EQ(rowValues(), QList<double>{25.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 10.0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '02'", {saleMap}), 0);
    // Once the device takes writes again, leaving keeps the cash with the sale.
    db->exec("DROP TRIGGER refuse_rows");
    delete screen.data();
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ?", {saleMap}), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE map = ? AND payway = '01' AND value = 25", {saleMap}), 1);
}

// "Not approved", then the sale turned into a refund (allowed: a request said not approved holds nothing) or
// left a receipt, then the terminal's approval of 10.00, then back. Whenever it comes, the approval is money
// taken in: on a refund it is kept for a refund and told, never a card row paid out; on the receipt it is a row
// taking money in, and the refund is then refused. Back on the receipt, no row of the finished sale pays out.
TEST_F(CardPaymentTest, ALateApprovalIsMoneyTakenInWhicheverDocumentTheSaleIsWhenItComes)
{
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(10);
    const struct {
        const char* name;
        bool refundBeforeTheAnswer;
        QString told;
        qint64 approvalState;
        QList<double> cardRows;
    } cases[] = {
        {"the refund, then the approval", true, Language::translate(CardApproval::PaysOut).arg(amount, "1234", "123456"),
         CardApproval::Refund, {}},
        {"the approval on the receipt, then the refund tried", false,
         Language::translate("alertMessageCardTerminalApprovedNotApproved").arg(amount, "1234", "123456"),
         CardApproval::Booked, {10.0}},
    };
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::Silence);
    // No row booked to an approval waiting or booked pays out, open or finished.
    const auto paidOutForAnApproval = [&] {
        return count("SELECT COUNT(*) FROM card_approval a JOIN (SELECT * FROM ct UNION ALL SELECT * FROM ct_temp) r "
                     "ON r.map = a.dt_map AND r.pda = a.dt_pda AND r.line = a.ct_line AND r.payway = a.payway "
                     "JOIN payway_doctype p ON p.code = r.payway_doctype "
                     "WHERE a.state IN (0, 1) AND (r.sign < 0 OR p.sign < 0)");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(showSaleOf35());
        charge(10);
        ASSERT_TRUE(waitIdle(5000));
        closeAlerts();
        ASSERT_TRUE(requestCell());
        ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
        GuiTestApplication::processEvents();
        Error error;
        // The document changed as the sale screen changes it: its payment screen takes the new payment type.
        const auto changeDocument = [&](const QString& doccode, const QString& paywayDoctype) {
            if (!sale->refreshTransactionValueForColumn(doccode, QStringLiteral("doccode"), &error))
                return false;
            screen->setTranObject(sale);
            screen->refreshSelectedPaywaysWithNewPaywayDoctype(paywayDoctype);
            GuiTestApplication::processEvents();
            return true;
        };
        if (c.refundBeforeTheAnswer)
            ASSERT_TRUE(changeDocument(QStringLiteral("CRCP"), QStringLiteral("PR"))) << error.errorMessage().toStdString();

        TcpSocketConnectionObject answer;
        answer.amount = 10;
        answer.cardpanMasked = QStringLiteral("************1234");
        answer.authCode = 123456;
        answer.rrn = 600123456789;
        EXPECT_TRUE(CardCharges::shared().terminalApproved(storedRequest(), answer));
        GuiTestApplication::processEvents();
        GuiTestApplication::processEvents();
        EXPECT_EQ(alertTexts(), QStringList{c.told});
        closeAlerts();
        EXPECT_EQ(paidOutForAnApproval(), 0);
        QList<double> cards;
        for (const auto& row : screen->selectedPaywayMethodsArray()) {
            if (row->payway() == "02")
                cards << *row->value() * *row->sign();
        }
        EXPECT_EQ(cards, c.cardRows);

        if (c.refundBeforeTheAnswer) {
            // Back to the receipt: the payment screen shows no card row of the approval kept for a refund.
            ASSERT_TRUE(changeDocument(QStringLiteral("RCP"), QStringLiteral("PS"))) << error.errorMessage().toStdString();
        } else {
            EXPECT_FALSE(changeDocument(QStringLiteral("CRCP"), QStringLiteral("PR")));
            EXPECT_EQ(sale->dt()->doccode(), QStringLiteral("RCP"));
        }
        EXPECT_EQ(paidOutForAnApproval(), 0);
        screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
        GuiTestApplication::processEvents();
        ASSERT_TRUE(Taps::tap(screen->doneButton()));
        ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
        const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND (sign < 0 OR payway_doctype <> 'PS')", key), 0);
        EXPECT_EQ(count("SELECT CAST(round(SUM(value * sign) * 100) AS INTEGER) FROM ct WHERE map = ? AND pda = ?", key), 3500);
        EXPECT_EQ(count("SELECT state FROM card_approval WHERE auth_code = '123456' AND dt_map = ?", {key.first()}),
                  c.approvalState);
        EXPECT_EQ(paidOutForAnApproval(), 0);
        delete screen.data();
        saleScreen.calls = 0;
    }
}

// The terminal approves 8.00 of the 10.00 asked: the cashier is told, as every other amount is, and the rest
// stays to pay.
TEST_F(CardPaymentTest, APartialApprovalIsTold)
{
    useSimulator();
    terminal.setMode(EcrTerminalSimulator::Mode::PartialApproval);
    terminal.setPartialCents(800);
    showSaleOf35();
    charge(10);
    ASSERT_TRUE(waitIdle());
    GuiTestApplication::processEvents();
    const auto money = [](double v) { return GlobalFormatters::currencyFormatter().stringFromNumber(v); };
    EXPECT_EQ(alertTexts(),
              QStringList{Language::translate("alertMessageCardTerminalApprovedPartly").arg(money(8), money(10), "1234", "123456")});
    EXPECT_EQ(rowValues(), QList<double>{8.0});
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 27.0);
    EXPECT_EQ(saleScreen.calls, 0);
}

// The sale's finishing write cannot read which approvals wait for it: it is refused with words and finishes
// nothing, the approval still waiting with its row; once the read works, the sale is finished once and the
// approval booked.
TEST_F(CardPaymentTest, AFinishThatCannotReadItsWaitingApprovalsIsRefused)
{
    useSimulator();
    auto finishing = std::make_shared<SaleFinishingSlowly>();
    ASSERT_NO_FATAL_FAILURE(showSaleOf35(finishing));
    charge(20);
    ASSERT_TRUE(waitIdle());
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    ASSERT_EQ(saleScreen.calls, 1);
    delete screen.data();
    const QVariantList key = {*sale->dt()->map(), sale->dt()->pda()};

    finishing->atFinishStart = [] {
        RefusedReads::refuse(QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ?"));
    };
    Error error;
    EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND pda = ?", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ?", key), 0);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 20 AND ct_line IS NOT NULL"), 1);
    EXPECT_FALSE(UnbookedCardApprovals::showIfAny(nullptr)) << "nothing offered for a refund";

    finishing->atFinishStart = {};
    RefusedReads::clear();
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND pda = ?", key), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 1 AND amount = 20"), 1);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND pda = ? AND payway = '02' AND value = 20 AND sign = 1", key), 1);
}

// The payment screen's reads of the card charges, refused by the database: a card row is not taken off, the
// approvals waiting are not taken up, and the rows are not kept over what the store holds; each says why and
// changes nothing, and works once the read does.
TEST_F(CardPaymentTest, ThePaymentScreensCardRoadsRefuseWhenTheirReadFails)
{
    useSimulator();
    showSaleOf35();
    charge(20);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(rowValues(), QList<double>{20.0});
    const QString waiting = QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ?");
    // The screen's rows as its owner takes them.
    SalesPaymentRows rows;
    rows.setHeader(sale->dt());
    rows.setPaywayDoctype(QStringLiteral("PS"));
    rows.setTotalPayValue(35);
    rows.setRows(screen->selectedPaywayMethodsArray());
    const auto values = [&] {
        QList<double> out;
        for (const auto& row : rows.rows())
            out << *row->value();
        return out;
    };
    Error error;

    RefusedReads::refuse(waiting);
    EXPECT_FALSE(CardCharges::shared().takeRowOff(*sale, rows, rows.rows().first(), &error));
    EXPECT_FALSE(error.errorMessage().isEmpty());
    EXPECT_EQ(values(), QList<double>{20.0});
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0"), 1);

    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "kept with the sale" : "taken up");
        error = Error();
        RefusedReads::refuse(waiting);
        EXPECT_FALSE(keep ? CardCharges::shared().keepCashierRows(*sale, rows, &error)
                          : CardCharges::shared().takeUp(*sale, rows, false, &error));
        EXPECT_EQ(RefusedReads::refusedCount(), 1);
        EXPECT_FALSE(error.errorMessage().isEmpty());
        EXPECT_EQ(values(), QList<double>{20.0});
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct_temp WHERE payway = '02' AND value = 20"), 1);
    }
    RefusedReads::clear();
    EXPECT_TRUE(CardCharges::shared().keepCashierRows(*sale, rows, &error)) << error.detail().toStdString();
    EXPECT_EQ(values(), QList<double>{20.0});

    // Done, the rest paid in cash, while the sale's card requests cannot be read: not handed over as paid.
    showPaymentScreenAgain();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    GuiTestApplication::processEvents();
    ASSERT_TRUE(screen->doneButton()->isEnabled());
    RefusedReads::refuse(QStringLiteral("FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state IN (?, ?)"));
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
    RefusedReads::clear();
    EXPECT_EQ(saleScreen.calls, 0);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    closeAlerts();
    ASSERT_TRUE(Taps::tap(screen->doneButton()));
    EXPECT_EQ(saleScreen.calls, 1) << "handed over once the read works";
}
