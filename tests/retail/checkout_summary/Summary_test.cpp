/*
 * Drives the sales summary panel and its discount pad over real sale objects, then checks rows,
 * amounts, alerts and the fit of the texts. A test fills a sale, `show()` puts it on the panel,
 * and digits typed on the pad reach the sale when Done is tapped. Results are read back from the
 * sale and from the panel's three sections. The tests share one `panel` pointer, so a panel must
 * be deleted and the pointer cleared before `show()` runs again in the same test.
 */
#include "../checkout/CheckoutFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "retail/checkout/SalesSummaryRows.h"
#include "retail/checkout/ui/SalesSummaryViewController.h"
#include "transaction/GiftCardPaywayTran.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/NumPadViewController.h"

namespace {

class SummaryTest : public CheckoutTest {
protected:
    void TearDown() override
    {
        // The panel is a child of the fixture's window, and a Qt parent deletes its children. It
        // therefore goes before the base teardown; were the window destroyed first, this would be
        // a second delete. A null pointer is harmless here.
        delete panel;
        // The language is global state, and the fit test ends on English, so Greek is put back for
        // whichever test runs next.
        Language::setCurrentLanguage(QStringLiteral("el"));
        CheckoutTest::TearDown();
    }
    // The sale is loaded before the view exists, and the height must stay 0 until
    // `loadViewIfNeeded()` has run. Overwrites `panel` without deleting what it held.
    SalesSummaryViewController* show(const std::shared_ptr<SalesTransactionObject>& sale)
    {
        panel = newViewController<SalesSummaryViewController>(SalesCheckoutScreens::StoryboardName,
                                                              SalesCheckoutScreens::SummaryIdentifier);
        EXPECT_EQ(panel->getSalesSummaryViewControllerHeight(), 0);
        panel->loadWithTransactionObject(sale);
        EXPECT_EQ(panel->getSalesSummaryViewControllerHeight(), 0); // not loaded yet
        panel->setParent(window.get());
        panel->setGeometry(0, 0, 360, 400);
        panel->loadViewIfNeeded();
        panel->refreshView();
        panel->show();
        GuiTestApplication::processEvents();
        return panel;
    }
    // Compares translation keys, in row order, so the expectations do not depend on the current
    // language.
    static QStringList keys(const ModelDataPickerObjectList& rows)
    {
        QStringList out;
        for (const auto& row : rows)
            out << row->translationKey();
        return out;
    }
    SalesSummaryViewController* panel = nullptr;
};

} // namespace

TEST_F(SummaryTest, NoDiscountOneRateGivesThreeRows)
{
    auto sale = newSale();
    add(*sale, "A");
    show(sale);
    EXPECT_EQ(keys(panel->getSummarySubCategoriesArrayForSection(0)), QStringList({"buttonAddDiscount"}));
    EXPECT_EQ(keys(panel->getSummarySubCategoriesArrayForSection(1)), QStringList({"labelSalesSummaryTotalDiscounts"}));
    EXPECT_EQ(keys(panel->getSummarySubCategoriesArrayForSection(2)), QStringList({"labelTax"}));
    EXPECT_EQ(panel->getSummarySubCategoriesArrayForSection(2).first()->code(), "24");
    EXPECT_EQ(panel->getSalesSummaryViewControllerHeight(), 200);
    // A new sale's percent was never given: its pad starts on the percentage.
    EXPECT_EQ(SalesSummaryRows::discountPadStartMode(*sale), SalesSummaryRows::DiscountMode::Percent);

    // A gift card adds its row to the totals.
    auto entry = std::make_shared<GiftCardPaywayTran>();
    entry->setPayway_redeem("40");
    entry->setValue(3);
    sale->setGiftCardPaywayTranArray({entry});
    // The gift card was set on the sale directly, not through the panel, so the panel is refreshed
    // before its rows are read.
    panel->refreshView();
    EXPECT_EQ(keys(panel->getSummarySubCategoriesArrayForSection(1)),
              QStringList({"labelSalesSummaryTotalDiscounts", "labelGiftCardValue"}));
}

// Three pad entries on one sale of 20.00, each starting from the discount the one before it left.
TEST_F(SummaryTest, DiscountPadStartsInTheModeOfTheDiscountAndChecksWhatItImplies)
{
    auto sale = newSale();
    add(*sale, "A", 2); // 20.00
    show(sale);
    NumPadViewController* pad = panel->openDiscountPad();
    ASSERT_TRUE(pad);
    EXPECT_EQ(pad->selectedButtonCode(), NUMPAD_BUTTON_PERC);
    EXPECT_FALSE(pad->getNumberValue().has_value());
    // The final amount, chosen: empty, as a figure already there (the amount to pay) was read as a discount.
    pad->applySelectedButtonCode(NUMPAD_BUTTON_CUSTOM);

    // A final amount of 18 implies a discount of 2: allowed; of 25 a negative discount: refused.
    EXPECT_TRUE(SalesSummaryRows::shouldApplyNumberForMode(*sale, SalesSummaryRows::DiscountMode::FinalAmount, 18.0));
    EXPECT_FALSE(SalesSummaryRows::shouldApplyNumberForMode(*sale, SalesSummaryRows::DiscountMode::FinalAmount, 25.0));
    // Cleared first so that the entry is exactly the digits typed: 1 then 8 makes 18.
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(8);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    EXPECT_EQ(sale->totalPayValue(), 18.0);
    const auto subtotal = panel->getSummarySubCategoriesArrayForSection(0);
    ASSERT_EQ(keys(subtotal), QStringList({"labelDiscount"}));
    EXPECT_EQ(subtotal.first()->codeidValue(), 2.0);
    EXPECT_TRUE(subtotal.first()->code().isEmpty()); // an amount discount shows no "0%" beside it
    // A final amount is kept as the discount it implies, 20.00 - 18.00 = 2.00, so the pad next
    // starts on the amount and not on the final amount.
    EXPECT_EQ(SalesSummaryRows::discountPadStartMode(*sale), SalesSummaryRows::DiscountMode::Amount);

    // 10 % from the pad.
    pad = panel->openDiscountPad();
    // The pad would now start on the amount, where 10 would mean 10.00 off and leave 10.00 to pay.
    pad->applySelectedButtonCode(NUMPAD_BUTTON_PERC);
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(0);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    // 10 % of 20.00 is 2.00, so the total is the same 18.00 as before. The row's code and the
    // start mode below are what show that the percentage replaced the amount.
    EXPECT_EQ(sale->totalPayValue(), 18.0);
    EXPECT_EQ(panel->getSummarySubCategoriesArrayForSection(0).first()->code(), "10");
    EXPECT_EQ(SalesSummaryRows::discountPadStartMode(*sale), SalesSummaryRows::DiscountMode::Percent);

    // A refused percentage keeps the pad open and says why.
    pad = panel->openDiscountPad();
    // No mode is chosen: the 10 % discount makes the pad start on the percentage, so these digits
    // mean 150 %. The 18.00 to pay must survive it.
    pad->didClearTapped();
    pad->didDigitTapped(1);
    pad->didDigitTapped(5);
    pad->didDigitTapped(0);
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
    GuiTestApplication::processEvents();
    EXPECT_EQ(sale->totalPayValue(), 18.0);
}

// The sale holds an approved card payment of 20.99 (and a card payment of 5.00 the terminal has not answered):
// no mode of the pad brings the amount to pay below 25.99, and the pad says why; down to it is allowed.
TEST_F(SummaryTest, TheAmountToPayCannotGoBelowTheCardPaymentsTheSaleHolds)
{
    auto sale = newSale();
    add(*sale, "A", 3); // 30.00
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (1, 'PDA1', ?, ?, '02', 20.99, 0)",
             {*sale->dt()->map(), sale->dt()->pda()});
    db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (1, 'PDA1', ?, ?, '02', 5.00, 0)",
             {*sale->dt()->map(), sale->dt()->pda()});
    show(sale);
    // The refused cases would leave 10.00, 25.00, 25.00 and 15.00, all below 25.99. They come
    // first, while the sale is still at its full 30.00. The allowed ones follow without a reset,
    // as each discount replaces the last: 4.00 off gives 26.00 from 30.00, not 23.00 from 27.00.
    const struct {
        QString mode;
        QList<int> digits;
        double payAfter; // 30.00 when refused
    } cases[] = {
        {NUMPAD_BUTTON_CUSTOM, {1, 0}, 30.0},
        {NUMPAD_BUTTON_CUSTOM, {2, 5}, 30.0},
        {NUMPAD_BUTTON_AMOUNT, {5}, 30.0},
        {NUMPAD_BUTTON_PERC, {5, 0}, 30.0},
        {NUMPAD_BUTTON_PERC, {1, 0}, 27.0},
        {NUMPAD_BUTTON_AMOUNT, {4}, 26.0},
        {NUMPAD_BUTTON_CUSTOM, {2, 6}, 26.0},
    };
    const QString why = Language::translate("alertMessageTotalBelowCardCharges")
                            .arg(GlobalFormatters::currencyFormatter().stringFromNumber(25.99));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode.toStdString() + " " + std::to_string(c.digits.size()));
        NumPadViewController* pad = panel->openDiscountPad();
        ASSERT_TRUE(pad);
        pad->applySelectedButtonCode(c.mode);
        pad->didClearTapped();
        for (const int digit : c.digits)
            pad->didDigitTapped(digit);
        pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
        GuiTestApplication::processEvents();
        EXPECT_DOUBLE_EQ(sale->totalPayValue(), c.payAfter);
        const auto alerts = AlertControllerMethods::visibleAlerts();
        // 30.00 doubles as the mark of a refusal, so an allowed case must change the total.
        if (c.payAfter == 30.0) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, why);
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            // A refusal leaves the pad open under its alert, so both are closed before the next
            // case opens a pad.
            pad->didCancelTapped();
        } else {
            EXPECT_TRUE(alerts.isEmpty());
        }
        GuiTestApplication::processEvents();
    }
}

TEST_F(SummaryTest, PanelFitsInGreekAndEnglish)
{
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        for (const QSize& size : FitCheck::screenSizes()) {
            auto sale = newSale();
            add(*sale, "A", 2);
            Error error;
            // Applied straight to the sale, so the panel is measured with a discount row and its
            // percentage, without going through the pad.
            ASSERT_TRUE(sale->applyDiscPerc(10.0, &error));
            show(sale);
            // The sale screen gives the panel a side column: a third of the width, its own height.
            const QSize area(size.width() / 3, panel->getSalesSummaryViewControllerHeight());
            const QStringList clipped = FitCheck::clippedTextsAt(panel, area);
            EXPECT_TRUE(clipped.isEmpty()) << language.toStdString() << " " << clipped.join("\n").toStdString();
            // `show()` will overwrite the pointer for the next size, and teardown would delete
            // only the last panel. Clearing it keeps teardown from deleting this one again.
            delete panel;
            panel = nullptr;
        }
    }
}

// The document discount pad stands whole as it opens and with the word of a refused percentage over it.
TEST_F(SummaryTest, TheDiscountPadAndItsRefusalStandWhole)
{
    auto sale = newSale();
    add(*sale, "A", 2);
    // Undoes one build: alerts first, answered until none is left, then the open containers, and
    // the panel last, once pending events have run.
    const auto closeAll = [this] {
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            GuiTestApplication::processEvents();
        for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
            c->dismissWithReturnedObject();
        GuiTestApplication::processEvents();
        delete panel;
        panel = nullptr;
    };
    for (const bool refused : {false, true}) {
        SCOPED_TRACE(refused ? "a percentage refused" : "as it opens");
        // The same sale serves every build, since opening the pad or having 150 % refused leaves
        // it undiscounted. Each build counts on `closeAll` having cleared the previous panel.
        const QStringList problems = FitCheck::notWholeInEveryLanguageAndSize(
            window.get(), refused ? QStringLiteral("discount-pad-refused") : QStringLiteral("discount-pad"),
            [&]() -> QWidget* {
                show(sale);
                NumPadViewController* pad = panel->openDiscountPad();
                // `ASSERT_TRUE` returns void and cannot be used in a lambda that returns a widget,
                // hence the separate check of `pad` below.
                EXPECT_TRUE(pad);
                if (pad && refused) {
                    for (const int digit : {1, 5, 0})
                        pad->didDigitTapped(digit);
                    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
                    GuiTestApplication::processEvents();
                    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
                }
                // The window is returned rather than the pad, so that the alert over the pad is
                // looked at too.
                return window.get();
            },
            closeAll);
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}
