// Numbers and words at the counter, walked in both languages and at both sizes: a new sale's document
// discount pad starts on the percentage (5 is 5 %, not a final amount of 5,00); a till expense offers no
// customer and no discount limit, counts no items on its payment button, says the expense is recorded and
// reads as money out (negative) in the store's list; a sale of one item parked says "one item"; the history
// calls a parked document parked.

#include "WalkFixture.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Variable.h"
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/variables/TransactionVariablesTableViewCell.h"
#include "retail/variables/TransactionVariablesViewController.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/NumPadButtonCodes.h"
#include "ui/controls/NumPadViewController.h"

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace {

// One run's language and window size. GoogleTest finds PrintTo by the argument's type, so a
// failure names its case as "el 1024x768" instead of dumping bytes.
struct CounterCase {
    QString language;
    QSize size;
    friend void PrintTo(const CounterCase& c, std::ostream* os)
    {
        *os << c.language.toStdString() << " " << c.size.width() << "x" << c.size.height();
    }
};

// Each test starts on the main screen, logged in, with the shift and the register open, in the
// language and size of its case.
class CounterNumbersWalk : public WalkTest, public ::testing::WithParamInterface<CounterCase> {
protected:
    void SetUp() override
    {
        WalkTest::SetUp();
        start(GetParam().size);
        // Set before the login, so that the screens opened from there on are built in the case's
        // language.
        Language::setCurrentLanguage(GetParam().language);
        login(QStringLiteral("cashier"), QStringLiteral("1234"));
        openShiftAndRegister();
        tiles = mainTiles();
    }
    SalesContainerViewController* openSale()
    {
        if (tiles.isEmpty() || !Taps::tapText(tiles.first()))
            return nullptr;
        // From here closeEverySheet() stops at the sale's sheet, until a test sets `base` back to
        // null.
        base = Taps::topSheet();
        return Taps::shown<SalesContainerViewController>();
    }
    QString tag() const
    {
        // Gives "el-1024" for example, which keeps the screenshots of the four cases apart; the
        // width is enough, as the two sizes differ in it.
        return GetParam().language + QLatin1Char('-') + QString::number(GetParam().size.width());
    }
    // Expected amounts go through the application's own formatter, so the tests do not fix the
    // separators or the place of the minus sign.
    static QString money(double value) { return GlobalFormatters::currencyFormatter().stringFromNumber(value); }

    QStringList tiles;
};

} // namespace

TEST_P(CounterNumbersWalk, ANewSalesDiscountPadStartsOnThePercentage)
{
    SalesContainerViewController* sale = openSale();
    ASSERT_NE(sale, nullptr);
    Taps::scan(QStringLiteral("5201234000018"));
    ASSERT_TRUE(sale->tranObject());
    const double price = sale->tranObject()->totalPayValue();
    // Taken as a final amount, 5 lowers only a dearer sale. From 10.00, five per cent leaves 9.50,
    // while a final amount would leave 5.00.
    ASSERT_GT(price, 5.0);

    ASSERT_TRUE(Taps::tapName(QStringLiteral("summaryButton")));
    XLNButton* add = nullptr;
    for (XLNButton* button : sale->findChildren<XLNButton*>()) {
        // findChildren also returns hidden buttons, so only one on the screen counts; with
        // several, the last one found is tapped.
        if (button->isVisible() && button->accessibleName() == QLatin1String("addDiscount"))
            add = button;
    }
    ASSERT_NE(add, nullptr) << "no add-discount row";
    ASSERT_TRUE(Taps::tap(add));
    Taps::settle();
    auto* pad = Taps::shown<NumPadViewController>();
    ASSERT_NE(pad, nullptr);
    shot(QStringLiteral("discount-pad-") + tag());
    // Looked at before any key is tapped, so it is the pad's starting mode and not one the test
    // chose.
    EXPECT_EQ(pad->selectedButtonCode(), NUMPAD_BUTTON_PERC) << "a new sale's discount is a percentage";
    ASSERT_TRUE(Taps::tapText(QStringLiteral("5"), pad));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("numPadDone")));
    Taps::settle();
    // The expected total is rounded because the product can carry more decimals than money has:
    // 10.99 * 0.95 is 10.4405.
    EXPECT_DOUBLE_EQ(sale->tranObject()->totalPayValue(), withRoundedDouble(price * 0.95))
        << "5 is five per cent of the sale, not its final amount";
    closeEverySheet();
}

TEST_P(CounterNumbersWalk, ATillExpenseIsNoSaleAndReadsAsMoneyOut)
{
    SalesContainerViewController* sale = openSale();
    ASSERT_NE(sale, nullptr);
    // The document type is applied directly, without the walk through the sale's menu, which is
    // not what this test is about.
    sale->applyDocCode(QStringLiteral("EXO"));
    Taps::settle();
    auto* list = Taps::shown<TransactionVariablesViewController>();
    ASSERT_NE(list, nullptr) << "the expense's variable lines";
    // No customer to choose, no discount to limit.
    QWidget* customer = Taps::findByName(QStringLiteral("customerSearchContainerView"));
    // A container that was not built and one that is hidden both pass: what counts is that the
    // cashier does not see it.
    EXPECT_TRUE(!customer || !customer->isVisible()) << "a till expense offers a customer";
    QWidget* limit = Taps::findByName(QStringLiteral("customerDiscountContainerView"));
    EXPECT_TRUE(!limit || !limit->isVisible()) << "a till expense offers a discount limit";

    ModelDataPickerObjectList entries{ModelDataPickerObject::initWithRecord(Variable::cachedVariable(QStringLiteral("EXP01")))};
    // Stands in for the picker's Done: the list gets the chosen entry as its delegate call, with
    // no picker behind it.
    list->didModelDataPickerDoneButtonTappedWithSelectedItemsArray(nullptr, entries);
    Taps::settle();
    // The entry just added is expected as the first row of the first section;
    // cellForRowAtIndexPath gives a general cell, so a cell of another type ends the test at the
    // assert.
    auto* cell = qobject_cast<TransactionVariablesTableViewCell*>(list->searchResultsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_NE(cell, nullptr);
    cell->presentNumPad();
    Taps::settle();
    auto* pad = Taps::shown<NumPadViewController>();
    ASSERT_NE(pad, nullptr);
    for (const char* key : {"1", "2", ",", "4"}) {
        QWidget* k = Taps::findByText(QString::fromLatin1(key), pad);
        // The decimal key may be labelled with a comma or a point, so the point is tried when
        // there is no comma. The keys 1, 2, the separator and 4 make 12.4, checked below as 12.40.
        if (!k && QLatin1String(key) == QLatin1String(","))
            k = Taps::findByText(QStringLiteral("."), pad);
        ASSERT_NE(k, nullptr) << key;
        ASSERT_TRUE(Taps::tap(k));
    }
    ASSERT_TRUE(Taps::tapName(QStringLiteral("numPadDone")));
    Taps::settle();
    ASSERT_DOUBLE_EQ(sale->tranObject()->totalPayValue(), 12.40);
    auto* qty = qobject_cast<QLabel*>(Taps::findByName(QStringLiteral("paymentButtonQtyLabel"), sale));
    ASSERT_NE(qty, nullptr);
    // The payment button counts the document's items, as on every document: none here.
    EXPECT_EQ(qty->text(), GlobalFormatters::numFormatter().stringFromNumber(sale->tranObject()->totalQty()));
    // The comparison above would still hold if the document itself counted the expense as an item;
    // this one fixes the count at none.
    EXPECT_EQ(qty->text(), QStringLiteral("0"));
    shot(QStringLiteral("till-expense-") + tag());

    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    auto* payment = Taps::shown<SalesPaymentViewController>();
    ASSERT_NE(payment, nullptr);
    ASSERT_TRUE(payment->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(payment->doneButton()));
    SalesCompletionViewController* completion = nullptr;
    // The assignment sits inside the condition, so each try looks the page up again and the
    // pointer is set once the wait succeeds.
    QTRY_VERIFY((completion = Taps::shown<SalesCompletionViewController>()) != nullptr);
    EXPECT_EQ(completion->saleCompletedLabel()->translationKey(), QStringLiteral("labelExpenseRecorded"));
    // What the completion asks (print the paper?) is left unanswered, as the cashier may; then Done.
    for (int guard = 0; guard < 4 && Taps::topSheet() != completion->topContainerViewController(); ++guard) {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        // Only alerts are expected over the completion. Any other sheet ends the test here instead
        // of being closed unnoticed.
        ASSERT_FALSE(alerts.isEmpty()) << "something unknown over the completion";
        ASSERT_TRUE(leaveTopSheet(Way::Cross)) << alerts.last().titleKey.toStdString();
    }
    // Done may come on a little after the page does, so it is waited for and not just read.
    QTRY_VERIFY(completion->doneButton()->isEnabled());
    ASSERT_TRUE(Taps::tap(completion->doneButton()));
    Taps::settle();
    // With `base` cleared the sale's own sheet is closed too, which brings back the main screen
    // and its tile for the store's list.
    base = nullptr;
    closeEverySheet();

    // The store's list: the expense is money out.
    ASSERT_TRUE(Taps::tapText(QStringLiteral("menuLabelStoreTransactions")));
    Taps::settle();
    shot(QStringLiteral("till-expense-list-") + tag());
    EXPECT_NE(Taps::findByText(money(-12.40)), nullptr) << "the expense reads " << money(-12.40).toStdString();
    // The negative amount alone would not be enough: the same expense could still stand somewhere
    // on the page as a positive one.
    EXPECT_EQ(Taps::findByText(money(12.40)), nullptr) << "the expense reads as money in";
}

TEST_P(CounterNumbersWalk, OneItemParkedIsOneAndTheHistoryCallsItParked)
{
    ASSERT_NE(openSale(), nullptr);
    Taps::scan(QStringLiteral("5201234000018"));
    ASSERT_TRUE(Taps::tapName(QStringLiteral("salesCloseButton")));
    // The sale has been left, so its sheet must no longer be the one closeEverySheet() stops at.
    base = nullptr;
    Taps::settle();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts.last().message, Language::translate(QStringLiteral("alertMessageSaleParkedOnLeavingOne")));
    // The singular has its own message, with the number as a word. A text such as "with 1 item"
    // would show that the counting form was used.
    EXPECT_FALSE(alerts.last().message.contains(QStringLiteral(" 1 "))) << alerts.last().message.toStdString();
    closeEverySheet();

    // The sales history's state of the parked sale: "Parked", not the button's verb.
    ASSERT_TRUE(Taps::tapText(QStringLiteral("menuLabelUserTransactions")));
    Taps::settle();
    shot(QStringLiteral("history-parked-") + tag());
    EXPECT_NE(Taps::findByText(Language::translate(QStringLiteral("labelSalesBottomMenuPark"))), nullptr);
    // Keeps the check above meaningful: if state and button read the same, finding the text would
    // not tell which of the two the history shows.
    EXPECT_NE(Language::translate(QStringLiteral("labelSalesBottomMenuPark")),
              Language::translate(QStringLiteral("labelBottomMenuPark")));
    closeEverySheet();
}

// Three tests in four cases make twelve runs.
INSTANTIATE_TEST_SUITE_P(
    EveryLanguageAndSize, CounterNumbersWalk,
    ::testing::Values(CounterCase{QStringLiteral("el"), QSize(1024, 768)}, CounterCase{QStringLiteral("en"), QSize(1024, 768)},
                      CounterCase{QStringLiteral("el"), QSize(1920, 1080)},
                      CounterCase{QStringLiteral("en"), QSize(1920, 1080)}),
    [](const ::testing::TestParamInfo<CounterCase>& info) {
        // Gives "el_1024" for example. GoogleTest takes only letters, digits and underscores in
        // these names and needs them unique, so tag() with its hyphen would not do.
        return info.param.language.toStdString() + "_" + std::to_string(info.param.size.width());
    });
