#include "DetailsFixture.h"
#include "support/PdfTools.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shell/Ct.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "ui/AlertControllerMethods.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// A finished document read back as the history loads it.
std::shared_ptr<SalesTransactionObject> loadedDocument(qint64 map)
{
    PersistentRecord::uncacheAllModels();
    auto tran = std::make_shared<SalesTransactionObject>();
    Error error;
    const auto dt = Dt::loadWithMapAndPda(map, QStringLiteral("PDA01"), &error);
    EXPECT_TRUE(dt && tran->loadTransaction(dt, &error)) << error.errorMessage().toStdString();
    return tran;
}

// The receipt of a document as its print job lays it out, read back from the PDF with runs of blanks made one.
QString printedReceipt(const std::shared_ptr<SalesTransactionObject>& tran)
{
    PrintTranFormObject job(tran, 0);
    PrintFormTableView view;
    view.loadWithTransactionObjectAndPrintFormForType(tran.get(), job.printForm(), 0);
    view.applyItems(job.itemsArray());
    const QByteArray pdf = PrintMethods::getPdfDataFromView(
        view, {79 * 96 / 25.4, 0}, {{QStringLiteral("leftMargin"), 10}, {QStringLiteral("rightMargin"), 10}});
    return PdfTools::layoutText(pdf).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

// The card terminal takes sales only: cancelling a sale paid partly by card books the card back in the
// register but refunds nothing on the terminal. The confirmation says so with the amount, the cancellation
// prints it, and the register's closing lists it beside the card totals without counting it again.
TEST_F(DetailsTest, ACancelledCardPaymentIsRefundedByHandAndSaysSoEverywhere)
{
    auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 5}},
                             {{QStringLiteral("01"), 10.00}, {QStringLiteral("10"), 21.00}}, QString(), 1401,
                             QDateTime::currentDateTime());
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_EQ(codeids(screen->menuObjectsArray()).value(0), 3);
    screen->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, screen->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleCancelTransaction"));
    const QString card = GlobalFormatters::currencyFormatter().stringFromNumber(21.00);
    const QString question = AlertControllerMethods::visibleAlerts().last().message;
    EXPECT_TRUE(question.contains(tr_(QStringLiteral("alertMessageCancelCardRefundByHand")).arg(card)))
        << question.toStdString();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    const qint64 opposite = count("SELECT map FROM dt WHERE mapcancel = 1401");
    ASSERT_NE(opposite, 0);

    const QString paper = printedReceipt(loadedDocument(opposite));
    const QString note = tr_(QStringLiteral("labelFormCardRefundByHand"))
                             .arg(GlobalFormatters::decimalFormatter().stringFromNumber(21.00));
    EXPECT_TRUE(paper.simplified().contains(note.simplified())) << note.toStdString() << "\n" << paper.toStdString();
    // The sale itself printed no such note: only a cancellation refunds.
    EXPECT_FALSE(printedReceipt(loadedDocument(1401)).contains(tr_(QStringLiteral("labelFormCardRefundByHand")).left(10)));

    EXPECT_DOUBLE_EQ(Ct::cardRefundsByHandForMap(500), 21.00);
    const QList<QVariantMap> cardSection = {
        {{QStringLiteral("code"), QStringLiteral("10")}, {QStringLiteral("sumValue"), 0.0}},
        {{QStringLiteral("code"), QStringLiteral("handRefund")}, {QStringLiteral("sumValue"), 21.00}}};
    EXPECT_DOUBLE_EQ(CashRegisterDetailTableViewCell::sumOfRows(cardSection), 0.0) << "listed, never counted again";
}
