// Every paper the till prints, for every kind of document, read back as text: a template's tag never shows
// what it refers to ("customer.lname"), whether the document has that record or not.

#include "PrintFormsFixture.h"
#include "support/PdfTools.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "records/VoucherTran.h"
#include "retail/print/forms/PrintFormTableView.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QRegularExpression>

#include <functional>

namespace {

// A reference as templates write it: a table and a column, in lower case, joined by a point.
const QRegularExpression kTemplateReference(QStringLiteral("\\b[a-z_]+\\.[a-z_0-9]+\\b"));

} // namespace

// Adds to the print-forms fixture what the wider range of papers needs: the demo templates, a
// gift-card form and an expense document. Its helpers make documents through the sale classes
// instead of writing them by SQL. They carry on after a failed EXPECT and may return null, so the
// test checks their results before use.
class EveryPaperTest : public PrintFormsTest {
protected:
    void SetUp() override
    {
        // Comes first, because the templates and rows below are added to the database it prepares.
        PrintFormsTest::SetUp();
        useDemoTemplates();
        // Beside the demo's own lines, a reference to each record a paper may hold and some no record has.
        db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES "
                "('HDR', 20, 'Κωδ. <column table=store; name=sc>store.code</column> "
                "<column table=company; name=vat>company.afm</column> <column table=customer; name=cafm>customer.afm</column> "
                "<column name=nothing>dt.nothing</column> <column>storeName</column>'), "
                "('FTR', 20, '<column table=pt; name=q>pt.qty</column> <column table=giftcard_tran>giftcard_tran.code1</column>')");
        // Uses the same HDR and FTR, so the references added above print on the gift card as well.
        db.exec("INSERT INTO print_form (code, descr, xib_name, header_code, footer_code, type_of_paper, "
                "width_of_paper_roll) VALUES ('GCF', 'Gift cards', 'PrintGiftcard', 'HDR', 'FTR', 1, 79)");
        // The document allows variables of type EXP, which is the type E24 is given below; the two
        // belong together.
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, handwritten, "
                "allows_variable_type) VALUES ('EXO', 'Έξοδα ταμείου', 4, 0, 0, 1, 0, 0, 'EXP')");
        // There is no WHERE clause, so every setup row now lists EXO as its allowed variable
        // document.
        db.exec("UPDATE document_setup SET allowed_doccodes_variable = 'EXO'");
        db.exec("INSERT INTO variable (code, descr, variable_type, vat_category) VALUES ('E24', 'Καθαριότητα', 'EXP', 1)");
        // EXO gets a counter of its own for store S1 and register CR1, starting at 0.
        db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', 'EXO', 0)");
        // Comes last, so records already read during the base setup are fetched again with the new
        // rows in place.
        PersistentRecord::uncacheAllModels();
    }

    // Sells one R1, takes 12.40 in cash and finalizes. The order matters: the transaction must
    // exist before lines can be added, and line and payment must stand before it is closed.
    std::shared_ptr<SalesTransactionObject> saleFor(const QString& doccode, const QString& customer)
    {
        auto sale = std::make_shared<SalesTransactionObject>();
        sale->setShouldCreateTempTransaction(false);
        Error error;
        EXPECT_TRUE(sale->createTransactionWithDocCodeForCustomerCode(doccode, customer, &error))
            << error.errorMessage().toStdString();
        add(*sale, QStringLiteral("R1"), 1);
        sale->setCtModelsArray({cashRow(1, 12.40)});
        finalize(*sale);
        return sale;
    }
    // Reads the sale back from the database by map and pda and cancels that copy, so the sale must
    // have been stored first and its map must be set. The opposite document comes out through the
    // last argument.
    std::shared_ptr<SalesTransactionObject> cancellationOf(const std::shared_ptr<SalesTransactionObject>& sale)
    {
        Error error;
        auto loaded = std::make_shared<SalesTransactionObject>();
        EXPECT_TRUE(loaded->loadTransaction(Dt::loadWithMapAndPda(*sale->dt()->map(), sale->dt()->pda()), &error));
        std::shared_ptr<TransactionsObject> made;
        EXPECT_TRUE(loaded->cancelTransactionWithErrorAndOppositeTransaction(&error, &made))
            << error.messageTranslationKey().toStdString();
        // Null when no document was made or when it is of another class.
        return std::dynamic_pointer_cast<SalesTransactionObject>(made);
    }
    std::shared_ptr<SalesTransactionObject> tillExpense()
    {
        auto doc = newSale(QStringLiteral("EXO"));
        Error error;
        EXPECT_TRUE(doc->addVariableModels({Variable::cachedVariable(QStringLiteral("E24"))}, &error));
        const auto lines = doc->variableTranModelsArray();
        EXPECT_EQ(lines.size(), 1);
        // A failed EXPECT does not stop the method, so first() is guarded against an empty list.
        if (!lines.isEmpty()) {
            // The amount is set through the document, by column name, and has to be there before
            // finalize.
            EXPECT_TRUE(doc->refreshTransactionModelWithValueForColumn(lines.first(), 12.40, QStringLiteral("linevalue"), &error));
        }
        finalize(*doc);
        return doc;
    }
};

// Receipts, an invoice, a cancellation and a till expense, each on the roll, on A4 and on a form without a
// layout of its own; a sale's voucher, change card and gift card; in both languages. The customer's name
// prints where there is one; where there is none the line keeps its caption and no value.
TEST_F(EveryPaperTest, NoPaperPrintsATemplatesReference)
{
    // The pointer is null, yet shared_ptr still runs its deleter at the end of the scope, also
    // when an ASSERT returns early. The language is shared by the whole process and must not leak
    // into the next test.
    const std::shared_ptr<void> greekAfter(nullptr, [](void*) { Language::setCurrentLanguage(QStringLiteral("el")); });
    // The documents are made once, ahead of the language loop, so the same data is printed in both
    // languages.
    const auto toCustomer = saleFor(QStringLiteral("RCP"), QStringLiteral("C0001"));
    const auto anonymous = workedSale();
    const auto invoice = saleFor(QStringLiteral("INV"), QStringLiteral("C0002"));
    // The original can still be printed as a receipt afterwards, because the cancellation works on
    // a copy loaded from the database.
    const auto cancellation = cancellationOf(anonymous);
    const auto expense = tillExpense();
    // Each of these is dereferenced below, so a helper that failed ends the test here.
    ASSERT_TRUE(toCustomer && anonymous && invoice && cancellation && expense);

    // Sale lines stand in ptModelsArray and those of a till expense in variableTranModelsArray;
    // taking both lets one loop serve every document.
    const auto linesOf = [](SalesTransactionObject& doc) {
        RecordList out;
        for (const auto& line : doc.ptModelsArray())
            out << line;
        for (const auto& line : doc.variableTranModelsArray())
            out << line;
        return out;
    };
    // Voucher and gift card are built in memory and handed over as items; the sale they are
    // printed with supplies the customer and the rest of the header.
    auto voucher = VoucherTran::create();
    voucher->setCode2(QStringLiteral("V7"));
    voucher->setType_of_calc(1);
    voucher->setValue(7.5);
    auto card = GiftcardTran::create();
    card->setCode1(QStringLiteral("9000000000018"));
    card->setType(GiftcardTran::Issue);
    card->setValue(15);

    struct Paper {
        QString what;
        std::shared_ptr<SalesTransactionObject> doc;
        QString form;
        quint64 formType;
        RecordList items;
        QString customer; // printed when not empty
    };
    QList<Paper> papers;
    const struct {
        const char* what;
        std::shared_ptr<SalesTransactionObject> doc;
        QString customer;
    } documents[] = {
        {"a receipt to a customer", toCustomer, QStringLiteral("Παππά")},
        {"a receipt without a customer", anonymous, QString()},
        {"an invoice to a customer without an address", invoice, QStringLiteral("Δήμου")},
        {"a cancellation", cancellation, QString()},
        {"a till expense", expense, QString()},
    };
    // Five documents on three forms give 15 papers; with the three special ones below that makes
    // 18, or 36 PDFs over both languages. No customer is expected on BARE, whichever document it
    // prints.
    for (const auto& d : documents)
        for (const QString& form : {QStringLiteral("RCP79"), QStringLiteral("INVA4"), QStringLiteral("BARE")})
            papers << Paper{QStringLiteral("%1 on %2").arg(QString::fromLatin1(d.what), form), d.doc, form, 0,
                            linesOf(*d.doc), form == QStringLiteral("BARE") ? QString() : d.customer};
    papers << Paper{QStringLiteral("a voucher"), toCustomer, QStringLiteral("VCH"), 2, {voucher}, QStringLiteral("Παππά")};
    papers << Paper{QStringLiteral("a change card"), toCustomer, QStringLiteral("CCARD"), 1, linesOf(*toCustomer),
                    QStringLiteral("Παππά")};
    // Printed with the sale that has no customer, so the customer references in the header have no
    // record to read from.
    papers << Paper{QStringLiteral("a gift card"), anonymous, QStringLiteral("GCF"), 0, {card}, QString()};

    for (const char* language : {"el", "en"}) {
        Language::setCurrentLanguage(QString::fromLatin1(language));
        for (const Paper& paper : papers) {
            SCOPED_TRACE(QStringLiteral("%1, %2").arg(paper.what, QString::fromLatin1(language)).toStdString());
            PrintFormTableView view;
            view.loadWithTransactionObjectAndPrintFormForType(paper.doc.get(), form(paper.form), paper.formType);
            view.applyItems(paper.items);
            // A4 at 96 units to the inch is about 794 by 1123; the other forms are printed on the
            // roll.
            const QString text = PdfTools::layoutText(pdfOf(view, paper.form == QStringLiteral("INVA4") ? QSizeF(794, 1123)
                                                                                                       : rollPage()));
            // An empty page would pass the checks for absent text below, so it stops the test
            // first.
            ASSERT_FALSE(text.trimmed().isEmpty());
            // The pattern wants a lower-case Latin letter or an underscore before the point, so
            // customer.afm matches while an amount such as 12.40 does not.
            EXPECT_FALSE(text.contains(kTemplateReference)) << kTemplateReference.match(text).captured().toStdString()
                                                            << "\n" << text.toStdString();
            // Catches remains of the tag itself, in upper or lower case, which the pattern above
            // would not see.
            EXPECT_FALSE(text.contains(QStringLiteral("column"), Qt::CaseInsensitive)) << text.toStdString();
            // The checks that follow look for template text, which is not expected on this form.
            if (paper.form == QStringLiteral("BARE"))
                continue;
            // The templates did print: the store's name, and its code on the added line.
            EXPECT_TRUE(text.contains(QStringLiteral("Κεντρικό κατάστημα"))) << text.toStdString();
            // The added header line refers to store.code; S1 right after the caption shows that
            // the reference was replaced by its value and not merely dropped.
            EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Κωδ\\. S1\\b")))) << text.toStdString();
            // An empty name is skipped because contains() finds an empty string in any text, so
            // the check would say nothing.
            if (!paper.customer.isEmpty()) {
                EXPECT_TRUE(text.contains(paper.customer)) << text.toStdString();
            }
        }
    }
}
