/*
 * Drives finished documents through the details screen and checks that each channel tells the same
 * figures: the receipt read back from its PDF, the history rows and cells, the JSON posted to the
 * provider, and the register's closing sums. Each test seeds the fixture's database, finalizes a
 * document under a fixed map and reloads it from storage by that map, so the paper is checked
 * against what was saved and not against the object in memory. Cancellations go through the
 * screen's own menu and confirmation alert, and the document they create is found by its
 * mapcancel. Models are cached between reads, so the caches are dropped after rows are inserted by
 * hand and before each reload.
 */
#include "DetailsFixture.h"
#include "support/PdfTools.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "print/PrintMethods.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/history/ui/details/TransactionHistoryItemTableViewCell.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "ui/AlertControllerMethods.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <tuple>

#include <gtest/gtest.h>

namespace {

// A finished document read back as the history loads it.
std::shared_ptr<SalesTransactionObject> loadedDocument(qint64 map)
{
    // Without this the load could be served from models cached while the document was being built,
    // and the receipt would not prove what the database holds.
    PersistentRecord::uncacheAllModels();
    auto tran = std::make_shared<SalesTransactionObject>();
    Error error;
    const auto dt = Dt::loadWithMapAndPda(map, QStringLiteral("PDA01"), &error);
    // EXPECT and not ASSERT, because ASSERT returns without a value and this function has one to
    // give. After a failure the caller still gets a transaction object, only not a properly loaded
    // one. The && keeps a null dt away from loadTransaction.
    EXPECT_TRUE(dt && tran->loadTransaction(dt, &error)) << error.errorMessage().toStdString();
    return tran;
}

// The receipt of a document as its print job lays it out, read back from the PDF with runs of blanks made one.
QString printedReceipt(const std::shared_ptr<SalesTransactionObject>& tran)
{
    // The job supplies both the form and the items; the view takes the form first and then the
    // items, and only then is it rendered.
    PrintTranFormObject job(tran, 0);
    PrintFormTableView view;
    view.loadWithTransactionObjectAndPrintFormForType(tran.get(), job.printForm(), 0);
    view.applyItems(job.itemsArray());
    // The page width is 79 mm turned into pixels at 96 per inch: 79 * 96 / 25.4 is about 298.6.
    const QByteArray pdf = PrintMethods::getPdfDataFromView(
        view, {79 * 96 / 25.4, 0}, {{QStringLiteral("leftMargin"), 10}, {QStringLiteral("rightMargin"), 10}});
    // Only spaces and tabs are collapsed. Line breaks stay, so a text that may wrap on the paper
    // has to be compared through simplified() on both sides.
    return PdfTools::layoutText(pdf).replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
}

} // namespace

// The card terminal takes sales only: cancelling a sale paid partly by card books the card back in the
// register but refunds nothing on the terminal. The confirmation says so with the amount, the cancellation
// prints it, and the register's closing lists it beside the card totals without counting it again.
TEST_F(DetailsTest, ACancelledCardPaymentIsRefundedByHandAndSaysSoEverywhere)
{
    // Five X at 6.20 come to 31.00, paid 10.00 with payway 01 and 21.00 with payway 10. Only the
    // 21.00 may show up as a refund by hand below.
    auto sale = finishedSale(QStringLiteral("ALP"), {{QStringLiteral("X"), 5}},
                             {{QStringLiteral("01"), 10.00}, {QStringLiteral("10"), 21.00}}, QString(), 1401,
                             QDateTime::currentDateTime());
    auto* screen = showDetails(rowFor(*sale));
    // The next line picks the first menu entry, so this pins that entry to the cancel action. On
    // an empty menu value(0) gives 0, and the test stops here before first() is called on an empty
    // list.
    ASSERT_EQ(codeids(screen->menuObjectsArray()).value(0), 3);
    screen->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, screen->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleCancelTransaction"));
    const QString card = GlobalFormatters::currencyFormatter().stringFromNumber(21.00);
    const QString question = AlertControllerMethods::visibleAlerts().last().message;
    // The alert states the amount through the currency formatter, while the receipt note further
    // down uses the plain decimal one, so the two texts are built separately.
    EXPECT_TRUE(question.contains(tr_(QStringLiteral("alertMessageCancelCardRefundByHand")).arg(card)))
        << question.toStdString();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    // The query selects the map of the cancelling document, not a tally; 0 is taken as no such
    // document. It is read straight after the answer, with no waiting in between.
    const qint64 opposite = count("SELECT map FROM dt WHERE mapcancel = 1401");
    ASSERT_NE(opposite, 0);

    const QString paper = printedReceipt(loadedDocument(opposite));
    const QString note = tr_(QStringLiteral("labelFormCardRefundByHand"))
                             .arg(GlobalFormatters::decimalFormatter().stringFromNumber(21.00));
    // The note may break over several lines of the narrow receipt, and simplified() turns those
    // breaks into single spaces before the search.
    EXPECT_TRUE(paper.simplified().contains(note.simplified())) << note.toStdString() << "\n" << paper.toStdString();
    // The sale itself printed no such note: only a cancellation refunds.
    EXPECT_FALSE(printedReceipt(loadedDocument(1401)).contains(tr_(QStringLiteral("labelFormCardRefundByHand")).left(10)));

    // The 10.00 paid with payway 01 stays out of this sum: 21.00, not 31.00.
    EXPECT_DOUBLE_EQ(Ct::cardRefundsByHandForMap(500).value(), 21.00);
    // Built by hand as a closing would show it: the card total is 0.00 because the sale's 21.00
    // and its cancellation cancel out, and the refund by hand is a row of its own. Adding both
    // rows plainly would give 21.00; the sum must leave the handRefund row out and give 0.00.
    const QList<QVariantMap> cardSection = {
        {{QStringLiteral("code"), QStringLiteral("10")}, {QStringLiteral("sumValue"), 0.0}},
        {{QStringLiteral("code"), QStringLiteral("handRefund")}, {QStringLiteral("sumValue"), 21.00}}};
    EXPECT_DOUBLE_EQ(CashRegisterDetailTableViewCell::sumOfRows(cardSection), 0.0) << "listed, never counted again";
}

namespace {

// The e-invoice the provider received last, as JSON.
QJsonObject lastReceived(const FakeEInvoicingProvider& provider)
{
    const auto requests = provider.receivedRequests();
    // With nothing received the result is an empty object, which callers can test with isEmpty().
    return requests.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(requests.last().body).object();
}

// Looks a line up by its lineNo and not by its place in the array, so the checks don't depend on
// the order of the details. A missing line gives an empty object, whose amounts read as empty
// strings and fail the comparison.
QJsonObject detailOfLine(const QJsonObject& document, int lineNo)
{
    for (const QJsonValue& d : document.value("details").toArray())
        if (d.toObject().value("lineNo").toInt() == lineNo)
            return d.toObject();
    return {};
}

// Amounts by payment type code, kept as the strings that were sent so that the two decimals are
// checked as well. If a code came twice, the later amount would replace the earlier one.
QMap<int, QString> paymentAmounts(const QJsonObject& document)
{
    QMap<int, QString> out;
    for (const QJsonValue& p : document.value("paymentDetails").toObject().value("paymentMethods").toArray())
        out.insert(p.toObject().value("PaymentMethodTypeCode").toInt(), p.toObject().value("amount").toString());
    return out;
}

} // namespace

// One sale told three ways, then cancelled. Worked by hand:
//   X 3 x 6,20 = 18,60 less 2,60 (an amount)   = 16,00 at 24 %
//   Y 2 x 2,50 =  5,00 less 20 % (1,00)        =  4,00 at 13 %
//   line discounts 3,60; lines 20,00; document discount 1,00 and voucher 1,50 spread 4:1 over the lines:
//   X 16,00 - 2,00 = 14,00: VAT 14,00 x 24/124 = 2,71, net 11,29
//   Y  4,00 - 0,50 =  3,50: VAT  3,50 x 13/113 = 0,40, net  3,10
//   total 17,50 (net 14,39, VAT 3,11), paid 7,50 in cash and 10,00 by card.
// The cancellation carries the same lines, VAT and payments back, and the 10,00 of card is refunded by hand.
TEST_F(DetailsTest, OneSaleTellsTheSameStoryOnPaperInTheHistoryAndToTheProvider)
{
    db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_return) VALUES ('001', 'ALP', 'PEP')");
    // The voucher to redeem, worth 1.50. It has to be in the table before its code is added to the
    // sale below.
    db.exec("INSERT INTO voucher_tran (map, pda, line, code2, type_of_calc, value, sign, canceled) "
            "VALUES (99, 'BO', 1, 'V150', 1, 1.50, 1, 0)");
    // Receipts accepted by the platform may be cancelled; the cancellation is e-invoiced too.
    db.exec("UPDATE document SET mydata_cancel_doc_success = 1 WHERE code = 'ALP'");
    // The rows above were written past the models, so anything cached earlier would hide them.
    PersistentRecord::uncacheAllModels();

    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    Error error;
    ASSERT_TRUE(sale->createTransactionWithDocCode(QStringLiteral("ALP"), &error));
    // A fixed map lets the later queries, the reload for the receipt and the mapcancel lookup name
    // this sale directly.
    sale->dt()->setMap(1501);
    // The two lines take their discounts in different ways. X passes no price, so the item's own
    // 6.20 applies, and gives its discount as an amount of 2.60; Y passes a price of 2.50 and a
    // discount of 20 percent.
    ASSERT_TRUE(sale->addPtModels({sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("X")), 3, std::nullopt,
                                                           std::nullopt, 2.60),
                                   sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("Y")), 2, 2.50, 20.0)},
                                  &error))
        << error.errorMessage().toStdString();
    ASSERT_TRUE(sale->applyDiscValue(1.00, &error)) << error.errorMessage().toStdString();
    ASSERT_TRUE(sale->addRedeemVoucherWithCode(QStringLiteral("V150"), &error)) << error.errorMessage().toStdString();
    // 20.00 less 1.00 less 1.50. The payments below are written to add up to exactly this, so a
    // different total makes the rest pointless.
    ASSERT_DOUBLE_EQ(sale->totalPayValue(), 17.50);
    QList<std::shared_ptr<Ct>> rows;
    // Cash first, then card: 7.50 + 10.00 = 17.50. The history is later expected to list the
    // payments in this same order.
    for (const auto& [line, payway, value] : {std::tuple{1, "01", 7.50}, std::tuple{2, "10", 10.00}}) {
        auto row = Ct::initWithDefaultValues();
        row->setLine(line);
        row->setPayway(QString::fromLatin1(payway));
        row->setPayway_doctype(QStringLiteral("SC"));
        row->setSign(1);
        row->setValue(value);
        rows << row;
    }
    ASSERT_TRUE(sale->applyCtModelsWithError(rows, &error));
    ASSERT_TRUE(sale->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();

    // ---- To the provider
    bool sent = false;
    // The callback only marks that an answer came and ignores the success flag; what was sent is
    // judged from the request body the provider kept. It writes to a local by reference, so the
    // test has to wait for it before going on.
    EInvoicingMethods::sendInvoicingDataForTranObject(
        sale, [&sent](bool, const Error&, const std::shared_ptr<MyDataDocumentTrace>&) { sent = true; });
    QTRY_VERIFY(sent);
    const QJsonObject invoice = lastReceived(provider);
    ASSERT_FALSE(invoice.isEmpty());
    const QJsonObject summaries = invoice.value("summaries").toObject();
    // Totals are the sums of the rounded lines: net 11.29 + 3.10 = 14.39, VAT 2.71 + 0.40 = 3.11,
    // together 17.50.
    EXPECT_EQ(summaries.value("totalNetAmount").toString(), "14.39");
    EXPECT_EQ(summaries.value("totalVATAmount").toString(), "3.11");
    EXPECT_EQ(summaries.value("totalGrossValue").toString(), "17.50");
    EXPECT_EQ(detailOfLine(invoice, 1).value("netTotal").toString(), "11.29");
    EXPECT_EQ(detailOfLine(invoice, 1).value("vatTotal").toString(), "2.71");
    EXPECT_EQ(detailOfLine(invoice, 2).value("netTotal").toString(), "3.10");
    EXPECT_EQ(detailOfLine(invoice, 2).value("vatTotal").toString(), "0.40");
    // The cash amount travels under code 3 and the card amount under code 7.
    EXPECT_EQ(paymentAmounts(invoice), (QMap<int, QString>{{3, "7.50"}, {7, "10.00"}}));
    EXPECT_EQ(invoice.value("dateIssued").toString(), EInvoicingMethods::dateIssuedText(sale->dt()->curdate()));

    // ---- On paper
    const auto decimal = [](double v) { return GlobalFormatters::decimalFormatter().stringFromNumber(v); };
    // Joins caption and value with one blank, which matches because printedReceipt has already
    // reduced the gap between the columns to one.
    const auto captioned = [](const char* key, const QString& value) { return tr_(QString::fromLatin1(key)) + " " + value; };
    const QString paper = printedReceipt(loadedDocument(1501));
    // The item lines show values after their own discount but before the document discount and the
    // voucher, 16.00 and 4.00, while the VAT rows are worked on what is left after both, 14.00 and
    // 3.50. X prints its discount as an amount, Y as a percentage.
    const QStringList onPaper = {
        "X 3 " + decimal(6.20) + " " + decimal(2.60) + " 24% " + decimal(16.00),
        "Y 2 " + decimal(2.50) + " 20% 13% " + decimal(4.00),
        "24% " + decimal(2.71) + " " + decimal(11.29),
        "13% " + decimal(0.40) + " " + decimal(3.10),
        captioned("labelFormLineDiscounts", decimal(3.60)),
        captioned("labelFormTotal", decimal(20.00)),
        captioned("labelFormVoucherDiscounts", decimal(1.50)),
        captioned("labelFormDiscountOnTotal", decimal(1.00)),
        captioned("labelFormFinalValue", decimal(17.50)),
        "Cash " + decimal(7.50),
        "Card " + decimal(10.00),
        "V150 " + decimal(1.50),
        GlobalFormatters::displayDateTimeFormatter().stringFromDate(sale->dt()->curdate()),
    };
    for (const QString& expected : onPaper)
        EXPECT_TRUE(paper.contains(expected)) << expected.toStdString() << "\n" << paper.toStdString();

    // ---- In the history, the same figures in money
    auto* screen = showDetails(rowFor(*sale));
    ASSERT_EQ(screen->itemsArray().size(), 2);
    const auto money = [](double v) { return GlobalFormatters::currencyFormatter().stringFromNumber(v); };
    // The discount cell follows the way the discount was given: an amount appears as negative
    // money, a percentage through a formatter that takes a fraction, so 20 percent is passed as
    // 0.20.
    const struct {
        QString qty, price, discount, value;
    } lines[] = {{"3", money(6.20), money(-2.60), money(16.00)},
                 {"2", money(2.50), GlobalFormatters::percentFormatter().stringFromNumber(0.20), money(4.00)}};
    for (int i = 0; i < 2; ++i) {
        // The cast gives null if the row holds another kind of cell, and the assertion then stops
        // the test before the labels are read.
        auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
            screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, i}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->itemQuantityLabel()->text(), lines[i].qty) << i;
        EXPECT_EQ(cell->itemPriceLabel()->text(), lines[i].price) << i;
        EXPECT_EQ(cell->itemDiscountLabel()->text(), lines[i].discount) << i;
        EXPECT_EQ(cell->itemValueLabel()->text(), lines[i].value) << i;
    }
    QMap<int, QString> amounts;
    QList<double> paid;
    // Totals sit on the rows themselves, keyed by codeid with the amount as text in code; payments
    // are nested in a row's picker objects with the amount in codeidValue. A nested object without
    // a value counts as 0 and so breaks the comparison of the list below.
    for (const auto& row : screen->detailsTransactionInfoArray()) {
        if (row->hasCodeid())
            amounts.insert(row->codeid(), row->code());
        for (const auto& payment : row->modelDataPickerObjectsArray())
            paid << payment->codeidValue().value_or(0);
    }
    EXPECT_EQ(amounts.value(25), "1.50") << "voucher";
    EXPECT_EQ(amounts.value(26), "1.00") << "document discount";
    EXPECT_EQ(amounts.value(27), "17.50") << "total";
    EXPECT_EQ(paid, (QList<double>{7.50, 10.00}));

    // ---- Cancelled
    const int postsBefore = provider.postCount();
    ASSERT_EQ(codeids(screen->menuObjectsArray()).value(0), 3);
    screen->modelDataPickerObjectSenderDidSelectModelDataPickerObject(nullptr, screen->menuObjectsArray().first());
    ASSERT_EQ(topAlertTitle(), QStringLiteral("alertTitleCancelTransaction"));
    // Only the 10.00 paid by card is named in the question, not the full 17.50.
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().last().message.contains(
        GlobalFormatters::currencyFormatter().stringFromNumber(10.00)));
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    const qint64 opposite = count("SELECT map FROM dt WHERE mapcancel = 1501");
    ASSERT_NE(opposite, 0);
    // The cancellation is posted asynchronously. Reading the last request before the count has
    // risen by one would return the sale's own invoice again.
    QTRY_COMPARE(provider.postCount(), postsBefore + 1);
    const QJsonObject cancellation = lastReceived(provider);
    EXPECT_EQ(cancellation.value("invoiceTypeCode").toString(), "11.4");
    // Compared as a whole object, so the amounts must be equal to the sale's in sign too: they are
    // sent positive, not negated.
    EXPECT_EQ(cancellation.value("summaries").toObject(), summaries) << "the same amounts, taken back";
    EXPECT_EQ(paymentAmounts(cancellation), (QMap<int, QString>{{3, "7.50"}, {7, "10.00"}}));

    const QString cancelPaper = printedReceipt(loadedDocument(opposite));
    // The VAT rows, total, card payment and voucher print with the same positive figures as on the
    // sale; the refund note is the one addition.
    for (const QString& expected : {"24% " + decimal(2.71) + " " + decimal(11.29), "13% " + decimal(0.40) + " " + decimal(3.10),
                                    captioned("labelFormFinalValue", decimal(17.50)), "Card " + decimal(10.00),
                                    "V150 " + decimal(1.50), captioned("labelFormVoucherDiscounts", decimal(1.50)),
                                    tr_(QStringLiteral("labelFormCardRefundByHand")).arg(decimal(10.00))})
        EXPECT_TRUE(cancelPaper.simplified().contains(expected.simplified()))
            << expected.toStdString() << "\n" << cancelPaper.toStdString();
    EXPECT_DOUBLE_EQ(Ct::cardRefundsByHandForMap(500).value(), 10.00);
    // The voucher goes back to the customer: its code may be redeemed again.
    EXPECT_FALSE(VoucherTran::isRedeemedCode(QStringLiteral("V150")));
}

// A till expense of one line: its details count the line as the paper does and name the line by its
// variable's description beside its code.
TEST_F(DetailsTest, ATillExpenseCountsAndNamesItsLineAsThePaperDoes)
{
    // The expense needs several rows that agree: the document allows variables of type EXP, the
    // setup lists EXO for them, and the variable E24 carries that same type. The number sequence
    // and print setup are stored for the same store and register.
    db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten, "
            "allows_variable_type) VALUES ('EXO', 'Till expenses', 4, 0, 0, 1, 0, 0, 'EXP')");
    db.exec("INSERT INTO document_setup (store, doccode_sales, allowed_doccodes_variable) VALUES ('001', 'ALP', 'EXO')");
    db.exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES ('E24', 'Καθαριότητα', 'EXP', NULL)");
    db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('001', '02', 'EXO', 0)");
    db.exec("INSERT INTO document_print_setup (store, cash_register, doccode) VALUES ('001', '02', 'EXO')");
    setPrintWay(2);
    PersistentRecord::uncacheAllModels();

    auto expense = std::make_shared<SalesTransactionObject>();
    expense->setShouldCreateTempTransaction(false);
    Error error;
    ASSERT_TRUE(expense->createTransactionWithDocCode(QStringLiteral("EXO"), &error)) << error.errorMessage().toStdString();
    expense->dt()->setMap(1601);
    ASSERT_TRUE(expense->addVariableModels({Variable::cachedVariable(QStringLiteral("E24"))}, &error));
    // Guards the first() call in the next statement.
    ASSERT_EQ(expense->variableTranModelsArray().size(), 1);
    // The variable is added without an amount; its value of 12.40 is entered afterwards through
    // the linevalue column, and only then is the document finalized.
    ASSERT_TRUE(expense->refreshTransactionModelWithValueForColumn(expense->variableTranModelsArray().first(), 12.40,
                                                                   QStringLiteral("linevalue"), &error));
    ASSERT_TRUE(expense->finalizeTransactionWithError(&error)) << error.errorMessage().toStdString();

    const QString paper = printedReceipt(loadedDocument(1601));
    // The blank after the 1 matters: without it a count such as 10 or 12 would match too.
    EXPECT_TRUE(paper.contains(tr_(QStringLiteral("labelFormTotalQty")) + QStringLiteral(" 1 "))) << paper.toStdString();
    EXPECT_TRUE(paper.contains(QStringLiteral("Καθαριότητα"))) << paper.toStdString();

    auto* screen = showDetails(rowFor(*expense));
    ASSERT_EQ(screen->itemsArray().size(), 1);
    // Stays null if the screen has no totals row, and then the comparison with "1" fails instead
    // of passing by accident.
    QString counted;
    for (const auto& row : screen->detailsTransactionInfoArray())
        if (row->hasCodeid() && row->codeid() == TransactionHistoryDetailsViewController::TotalsRow)
            counted = row->descr();
    EXPECT_EQ(counted, QStringLiteral("1"));
    auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
        screen->tranHistoryItemDetailsTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    // Code and description are checked in separate labels, so a cell that showed the code in both
    // places would fail.
    EXPECT_EQ(cell->itemCodeLabel()->text(), QStringLiteral("E24"));
    EXPECT_EQ(cell->itemDescriptionLabel()->text(), QStringLiteral("Καθαριότητα"));
}
