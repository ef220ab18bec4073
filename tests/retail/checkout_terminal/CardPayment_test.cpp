// A card payment on the payment screen: the exchange with the terminal, the card amount screen, and the
// payment list with its card rows and pending charges.

#include "CardPaymentFixture.h"

#include "support/FitCheck.h"

#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/NumberMethods.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/ui/SalesCardPaywayViewController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/ModelDataPickerObject.h"

#include <QImage>
#include <QLocale>

#include <cmath>
#include <numeric>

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
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(12.34);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(alertTexts().size(), 1);
    EXPECT_TRUE(alertTexts().first().startsWith(Language::translate("alertMessageNoConnectionWithPOS")));
    EXPECT_TRUE(alertTexts().first().contains(Language::translate("alertMessageCardOutcomeUnknown")));
    EXPECT_TRUE(screen->selectedPaywayMethodsArray().isEmpty());
    closeAlerts();
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 30000));
    EXPECT_DOUBLE_EQ(*screen->selectedPaywayMethodsArray().first()->value(), 12.34);
    EXPECT_DOUBLE_EQ(screen->remainingValue(), 22.66);
}

// The cashier leaves the no-answer alert up; the late approval ends the exchange, and its alert goes with it
// instead of waiting under the next screen for the next customer.
TEST_F(CardPaymentTest, TheNoAnswerAlertGoesWhenTheLateApprovalEndsTheExchange)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(alertTexts().size(), 1);
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !screen->selectedPaywayMethodsArray().isEmpty(); }, 30000));
    EXPECT_TRUE(QTest::qWaitFor([] { return AlertControllerMethods::visibleAlerts().isEmpty(); }, 30000))
        << alertTexts().join(" / ").toStdString();
    EXPECT_EQ(saleScreen.calls, 1) << "the approval paid the whole sale";
}

TEST_F(CardPaymentTest, AnApprovalThatCanNoLongerBeARowIsShownWithItsCard)
{
    useSimulator("1");
    terminal.setMode(EcrTerminalSimulator::Mode::HeldAnswer);
    showSaleOf35();
    charge(35);
    ASSERT_TRUE(waitIdle());
    closeAlerts();
    // The cashier read "not approved" on the terminal, took cash instead and finished; then the terminal
    // approves after all.
    ASSERT_TRUE(requestCell());
    ASSERT_TRUE(Taps::tap(requestCell()->notApprovedButton()));
    GuiTestApplication::processEvents();
    screen->createCtAndAddToArrayForPayway(Payway::cachedPaywayForCode("01"));
    screen->didDoneButtonTapped(screen->doneButton());
    ASSERT_EQ(saleScreen.calls, 1);
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([] { return !AlertControllerMethods::visibleAlerts().isEmpty(); }, 30000));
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
    terminal.releaseHeldAnswer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return client.isNull(); }, 30000));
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
    ASSERT_TRUE(waitIdle(30000)) << "the screen's own time-out";
    closeAlerts();
    ASSERT_TRUE(screen->socketConnectionMethods()) << "the exchange still listens";
    EXPECT_EQ(requestState(), CardRequest::Sent);
    const qint64 reference = count("SELECT session_number FROM card_request WHERE dt_map = ?", {*sale->dt()->map()});
    const QDateTime sent = CardRequest::fetchUnansweredForSale(sale->dt()->map(), sale->dt()->pda()).value().value(0)->curdate();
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
            CardRequest::noteUnstoredAnswer(*CardRequest::fetchUnansweredForSale(sale->dt()->map(), "PDA1").value().first(), answer);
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
