// What the terminal approved for a sale stays paid: back on the sale screen, no road that lowers the total
// (the row's quantity pad, the line editor's quantity, price and discount) takes it under the card charges.

#include "SalesLinesFixture.h"

#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/NumPadViewController.h"

#include <QPointer>

namespace {

void typeDigits(NumPadViewController* pad, const QString& digits, const QString& mode)
{
    if (!mode.isEmpty())
        pad->didButtonTappedWithCode(mode);
    pad->didClearTapped();
    for (QChar c : digits)
        pad->didDigitTapped(c.digitValue());
    pad->didButtonTappedWithCode(NUMPAD_BUTTON_DONE);
}

} // namespace

// Three honey jars (37.20) with a card payment of 30.00 approved. Each road is tried in turn; a refused
// change leaves the line, the total and the stored line as they were, and the alert says why. Changes that
// stay at or above 30.00 go through, lowering ones included.
TEST_F(SalesLinesTest, NoLineChangeTakesTheTotalUnderTheApprovedCardPayment)
{
    openLines();
    auto pt = addLine(QStringLiteral("HON"), 3);
    const auto header = tran()->dt();
    db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state) VALUES (1, 'PDA1', ?, ?, '02', 30.00, 0)",
             {*header->map(), header->pda()});
    ASSERT_DOUBLE_EQ(tran()->totalPayValue(), 37.20);
    const QString why = Language::translate(QStringLiteral("alertMessageTotalBelowCardCharges"))
                            .arg(GlobalFormatters::currencyFormatter().stringFromNumber(30.00));

    const struct {
        const char* road; // "row": the row's quantity pad; else the editor's field of that code
        const char* digits;
        QString mode; // the pad's mode for a discount
        double totalAfter; // the total before it when refused
    } cases[] = {
        {"row", "2", {}, 37.20},
        {"qty", "2", {}, 37.20},
        {"price", "9", {}, 37.20},
        {"disc_perc", "20", NUMPAD_BUTTON_PERC, 37.20},
        {"disc_perc", "8", NUMPAD_BUTTON_AMOUNT, 37.20},
        {"disc_perc", "10", NUMPAD_BUTTON_PERC, 33.48}, // 37.20 less 10%
        {"row", "4", {}, 44.64},
        {"row", "3", {}, 33.48},
        {"price", "11", {}, 33.48}, // 3 x 11.00 less 10% is 29.70: refused
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.road) + " " + c.digits);
        const double totalBefore = tran()->totalPayValue();
        const double qtyBefore = pt->qty().value_or(0);
        const double priceBefore = pt->price().value_or(0);
        QPointer<SalesItemDetailsViewController> editor; // gone with an accepted Update
        if (QString::fromLatin1(c.road) == QLatin1String("row")) {
            ASSERT_TRUE(Taps::tap(rowAt(0)->quantityChangeButton()));
            settle();
            ASSERT_NE(lines->lastNumPad(), nullptr);
            typeDigits(lines->lastNumPad(), QString::fromLatin1(c.digits), {});
        } else {
            editor = openEditor(0);
            ASSERT_NE(editor, nullptr);
            auto* pad = editor->presentNumPadViewControllerForCell(editor->cellForCode(QString::fromLatin1(c.road)));
            ASSERT_NE(pad, nullptr);
            typeDigits(pad, QString::fromLatin1(c.digits), c.mode);
            settle();
            ASSERT_TRUE(Taps::tap(editor->rightBarButton()));
        }
        settle();
        EXPECT_NEAR(tran()->totalPayValue(), c.totalAfter, 0.001);
        const auto alerts = AlertControllerMethods::visibleAlerts();
        if (qRound64(c.totalAfter * 100) == qRound64(totalBefore * 100)) {
            ASSERT_EQ(alerts.size(), 1);
            EXPECT_EQ(alerts.first().message, why);
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
            EXPECT_EQ(pt->qty().value_or(0), qtyBefore);
            EXPECT_EQ(pt->price().value_or(0), priceBefore);
            EXPECT_EQ(tran()->ptModelsArray().size(), 1);
            EXPECT_EQ(count("SELECT qty FROM pt_temp WHERE item = 'HON'"), qRound64(qtyBefore));
            EXPECT_EQ(count("SELECT round(price * 100) FROM pt_temp WHERE item = 'HON'"), qRound64(priceBefore * 100));
        } else {
            for (const auto& a : alerts)
                ADD_FAILURE() << a.message.toStdString();
        }
        if (editor)
            editor->closeVC();
        if (lines->lastNumPad() && lines->lastNumPad()->isVisible())
            lines->lastNumPad()->didCancelTapped();
        settle();
    }
}
