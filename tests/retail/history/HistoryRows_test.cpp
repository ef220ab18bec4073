/*
 * Checks a single row of the sales history: the texts it derives from raw status fields, its
 * document type and customer texts, the colour of its type, filling it by column name and building
 * it from a dt header. Raw fields are set directly or through setValueForKey, and a derived text
 * is worked out when it is first read and then stays in the row. Tests that vary a field therefore
 * take a new row for each case. The fixture seeds document_setup because document type texts are
 * resolved through the roles it gives to codes.
 */
#include "support/TempDatabase.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/history/RetailTransactionsObject.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using Opt = std::optional<qint64>;

class HistoryRowsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The language is set by a static call and CustomerTextAndTypeColour changes it, so each
        // test starts by choosing it again.
        Language::setCurrentLanguage(QStringLiteral("en"));
        // INV has a role in document_setup but no row here, so its text has to come from that
        // role.
        db.exec("INSERT INTO document (code, descr) VALUES ('RCP', 'Receipt'), ('RET', 'Return'), ('WH', 'Transfer')");
        db.exec("INSERT INTO document_setup (store, doccode_sales, doccode_return, doccode_invoice) "
                "VALUES ('S1', 'RCP', 'RET', 'INV')");
    }
    // Expected texts pass through the same translation as the row's own, so the cases name keys
    // and do not depend on the wording.
    static QString t(const char* key) { return Language::translate(QString::fromLatin1(key)); }

    TempDatabase db;
};

TEST_F(HistoryRowsTest, StatusTextsFollowTheRawFields)
{
    struct Case {
        const char* name;
        Opt canceled, status, printed, mydata, canTransform, transformedTo;
        const char* doc;
        const char* print;       // nullptr: no text
        const char* einvoice;    // nullptr: no text
        const char* transform;   // nullptr: no text
        bool outcomeUnknown = false; // the stored reason says "sent, outcome unknown"
    };
    const Opt none;
    // Cancelled wins over parked: canceled 1 with status 0 reads labelCanceled. A missing status
    // reads as complete, and 0 as parked. The transformation text needs can_be_transformed 1;
    // transformedTo then chooses between labelTransformed (1) and labelPending (0).
    const Case cases[] = {
        {"cancelled parked", 1, 0, 0, none, none, none, "labelCanceled", "labelNotPrinted", nullptr, nullptr},
        {"parked", 0, 0, none, none, none, none, "labelSalesBottomMenuPark", nullptr, nullptr, nullptr},
        {"finished, sent", 0, 1, 1, 1, 1, 1, "labelActionComplete", "labelPrinted", "labelAuthenticationSuccess",
         "labelTransformed"},
        {"failed -2, pending", 0, 1, 0, -2, 1, 0, "labelActionComplete", "labelNotPrinted",
         "labelAuthenticationError", "labelPending"},
        // 2: a print sent without its answer kept counts as printed; a document the platform already holds.
        {"attempted print, held by the platform", none, none, 2, 2, 0, 0, "labelActionComplete", "labelPrinted",
         "labelAuthenticationHeldByPlatform", nullptr},
        {"unknown trace 3", none, none, 3, 3, 0, 0, "labelActionComplete", nullptr, nullptr, nullptr},
        {"trace 0 / -1 fail", 0, 1, 1, 0, 0, 0, "labelActionComplete", "labelPrinted", "labelAuthenticationError",
         nullptr},
        {"cash movement", 0, 1, 0, none, 0, 0, "labelActionComplete", "labelNotPrinted", nullptr, nullptr},
        // Sent without an answer saying yes or no (0 or -1 with that reason): whether the platform holds it is
        // not known. The same codes with another reason are failures.
        {"answer unreadable", 0, 1, 1, 0, 0, 0, "labelActionComplete", "labelPrinted", "labelAuthenticationUnknown",
         nullptr, true},
        {"no answer in time", 0, 1, 1, -1, 0, 0, "labelActionComplete", "labelPrinted", "labelAuthenticationUnknown",
         nullptr, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RetailTransactionsObject row;
        row.canceled = c.canceled;
        row.status = c.status;
        row.printed = c.printed;
        row.mydata_status = c.mydata;
        row.can_be_transformed = c.canTransform;
        row.transformedTo = c.transformedTo;
        // The reason text alone makes the difference: code 0 with it reads
        // labelAuthenticationUnknown, while the case with a bare 0 reads labelAuthenticationError.
        if (c.outcomeUnknown)
            row.mydata_message = EInvoicingMethods::outcomeUnknownText(t("alertMessageEInvoicingAnswerNotRead"));
        EXPECT_EQ(row.doc_status_descr(), t(c.doc));
        EXPECT_EQ(row.print_status_descr(), c.print ? t(c.print) : QString());
        // QString compares a null text equal to an empty one, so the comparison above cannot tell
        // "no text" from an empty text.
        EXPECT_EQ(row.print_status_descr().isNull(), c.print == nullptr);
        EXPECT_EQ(row.mydata_status_descr(), c.einvoice ? t(c.einvoice) : QString());
        EXPECT_EQ(row.transformation_status_descr(), c.transform ? t(c.transform) : QString());
        // Reading by name goes through the same derivation.
        EXPECT_EQ(row.valueForKey("doc_status_descr").toString(), t(c.doc));
    }
}

// The derived text is cached in the row, so raw fields have to be set before the first read;
// afterwards the text changes here only by assigning it.
TEST_F(HistoryRowsTest, DerivedTextsAreKeptOnceReadAndReplacedWhenAssigned)
{
    RetailTransactionsObject row;
    row.status = 0;
    EXPECT_EQ(row.doc_status_descr(), t("labelSalesBottomMenuPark"));
    row.status = 1; // kept: the first read stands
    EXPECT_EQ(row.doc_status_descr(), t("labelSalesBottomMenuPark"));
    row.setValueForKey("doc_status_descr", QStringLiteral("X"));
    EXPECT_EQ(row.doc_status_descr(), QStringLiteral("X"));

    // No text is not kept: the next read derives again.
    EXPECT_TRUE(row.print_status_descr().isNull());
    row.printed = 1;
    EXPECT_EQ(row.print_status_descr(), t("labelPrinted"));
}

TEST_F(HistoryRowsTest, DocumentTypeTextResolvesSaleCodesOnce)
{
    struct Case {
        const char* code;
        const char* stored; // nullptr: none
        QString expected;
    };
    // The stored marker asks for the label of the role that document_setup gives the code. Other
    // stored text is used as it stands, and with none the code answers: WH without a text gives
    // "WH", not the "Transfer" seeded in document.
    const Case cases[] = {
        {"RET", "get_doc_translation", t("labelDocCodeReturn")},
        {"RCP", "get_doc_translation", t("labelDocCodeSales")},
        {"INV", "get_doc_translation", t("labelDocCodeInvoice")},
        {"WH", "Transfer of goods", QStringLiteral("Transfer of goods")},
        {"WH", nullptr, QStringLiteral("WH")},
        {"", "get_doc_translation", QStringLiteral("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        RetailTransactionsObject row;
        row.transaction_code = QString::fromLatin1(c.code);
        if (c.stored)
            row.transaction_descr = QString::fromLatin1(c.stored);
        EXPECT_EQ(row.transactionDescr(), c.expected);
        // Reading by name has to resolve the marker too, instead of handing out the raw stored
        // text.
        EXPECT_EQ(row.valueForKey("transaction_descr").toString(), c.expected);
    }

    // Resolved once: with the setup gone the stored text still answers.
    RetailTransactionsObject row;
    row.transaction_code = QStringLiteral("RET");
    row.transaction_descr = RetailTransactionsObject::DocTranslationMarker;
    EXPECT_EQ(row.transactionDescr(), t("labelDocCodeReturn"));
    db.exec("DELETE FROM document_setup");
    // Setup records are cached per class. If the cache stayed, a second lookup could still be
    // answered from memory and the test would not show that the row kept its text.
    DocumentSetup::uncacheClassModelDictionary();
    EXPECT_EQ(row.transactionDescr(), t("labelDocCodeReturn"));

    // A new row has nothing resolved yet, and without a setup the marker has no role to turn into.
    // It answers an empty text that is not null, so the marker itself is not shown to the user.
    RetailTransactionsObject noSetup;
    noSetup.transaction_code = QStringLiteral("RET");
    noSetup.transaction_descr = RetailTransactionsObject::DocTranslationMarker;
    EXPECT_EQ(noSetup.transactionDescr(), QStringLiteral(""));
    EXPECT_FALSE(noSetup.transactionDescr().isNull());
}

TEST_F(HistoryRowsTest, CustomerTextAndTypeColour)
{
    Language::setCurrentLanguage(QStringLiteral("el")); // the translated word, with the nationality after it
    struct Case {
        const char* type; // nullptr: missing
        QString expected;
    };
    // Only the type word is translated: "Tourist (France)" becomes the word for labelTourist with
    // " (France)" kept behind it. A text that is no known type word passes unchanged, and a
    // missing one becomes empty.
    const Case cases[] = {
        {"Tourist", t("labelTourist")},
        {"Tourist (France)", t("labelTourist") + QStringLiteral(" (France)")},
        {"Anonymous", t("labelRetailDefCustomer")},
        {"NewAnonymous", t("labelNewAnonymous")},
        {"Maria Papadopoulou", QStringLiteral("Maria Papadopoulou")},
        {"", QStringLiteral("")},
        {nullptr, QStringLiteral("")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type ? c.type : "missing");
        RetailTransactionsObject row;
        if (c.type)
            row.customer_type = QString::fromUtf8(c.type);
        // This read must come before the check of customer_type below, because it is the read that
        // turns a missing type into an empty one.
        EXPECT_EQ(row.customer_descr(), c.expected);
        EXPECT_FALSE(row.customer_descr().isNull());
        EXPECT_FALSE(row.customer_type.isNull()); // normalised and stored back
    }

    struct Colour {
        const char* code;
        const char* colour;
    };
    // The codes with a role in document_setup have colours of their own. The others tried here, a
    // cash movement and an empty code included, share one colour.
    const Colour colours[] = {
        {"RCP", "salesReceiptBackgroundColor"},
        {"RET", "salesReturnBackgroundColor"},
        {"INV", "salesInvoiceBackgroundColor"},
        {"WH", "salesReturnGiftCardBackgroundColor"},
        {"CASHIN", "salesReturnGiftCardBackgroundColor"},
        {"", "salesReturnGiftCardBackgroundColor"},
    };
    for (const Colour& c : colours) {
        SCOPED_TRACE(c.code);
        RetailTransactionsObject row;
        row.transaction_code = QString::fromLatin1(c.code);
        EXPECT_EQ(row.getRetailTranTypeColorName(), QString::fromLatin1(c.colour));
    }
}

TEST_F(HistoryRowsTest, ResultColumnsFillFieldsByName)
{
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    // The values come from a real query, so the fields are filled with the types the database
    // layer delivers. The column without a matching field must be passed over without disturbing
    // the rest.
    const Rows rows = conn.query(QStringLiteral(
        "SELECT '2026-12-14 09:05:00.000' AS curdate, 7 AS map, 'PDA1' AS pda, 0 AS seq_nr, 12.5 AS final_value, "
        "NULL AS mydata_status, NULL AS printed, 'CASH,CARD' AS payway, 'dt' AS tbname, 3 AS unknown_column"));
    ASSERT_EQ(rows.size(), 1);
    RetailTransactionsObject row;
    for (auto it = rows.first().constBegin(); it != rows.first().constEnd(); ++it)
        row.setValueForKey(it.key(), it.value());
    EXPECT_EQ(row.curdate, QDateTime(QDate(2026, 12, 14), QTime(9, 5)));
    EXPECT_EQ(row.map, 7);
    // 0 is a stored value and must not be taken for a missing one, while the NULL columns below
    // leave their fields unset.
    EXPECT_EQ(row.seq_nr, Opt(0));
    EXPECT_EQ(row.final_value, std::optional<double>(12.5));
    EXPECT_FALSE(row.mydata_status);
    EXPECT_FALSE(row.printed);
    EXPECT_EQ(row.valueForKey("payway").toString(), QStringLiteral("CASH,CARD"));
    EXPECT_TRUE(row.valueForKey("final_value").canConvert<double>());
    // An unset optional is read by name as an invalid QVariant, which lets a caller tell it from
    // 0.
    EXPECT_FALSE(row.valueForKey("mydata_status").isValid());
}

TEST_F(HistoryRowsTest, RowForHeader)
{
    // A null header gives no row, so callers have to test the result before using it.
    EXPECT_FALSE(RetailTransactionsObject::getRetailTransactionsObjectForDt(nullptr));

    auto header = std::make_shared<Dt>();
    header->setMap(11);
    header->setPda(QStringLiteral("PDA1"));
    header->setDoccode(QStringLiteral("WH"));
    header->setSeq_nr(5);
    header->setStatus(0);
    header->setCanceled(0);
    header->setCustomer(QStringLiteral("C9"));
    header->setIuser(QStringLiteral("U1"));
    header->setMap_tran_pos(1000);
    header->setCurdate(QDateTime(QDate(2026, 12, 1), QTime(10, 0)));
    const auto row = RetailTransactionsObject::getRetailTransactionsObjectForDt(header);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->seq_nr, Opt(5)); // the stored number, though not finalised
    // C9 is not among the rows the fixture inserts; the type reads Anonymous and the customer code
    // is kept beside it.
    EXPECT_EQ(row->customer_type, QStringLiteral("Anonymous"));
    EXPECT_EQ(row->customer, QStringLiteral("C9"));
    EXPECT_EQ(row->transaction_code, QStringLiteral("WH"));
    EXPECT_EQ(row->transactionDescr(), QStringLiteral("Transfer"));
    EXPECT_EQ(row->map_tran_pos, Opt(1000));
    // A row built from a header names no table, and printed, which was not set on the header,
    // stays unset instead of becoming 0.
    EXPECT_TRUE(row->tbname.isEmpty());
    EXPECT_FALSE(row->printed);
    ASSERT_TRUE(row->dtModel());
    // The row holds its own copy of the header. Sharing the pointer would let the edits below
    // change a row that is already listed.
    EXPECT_NE(row->dtModel().get(), header.get());

    // Later edits of the caller's header do not reach the row.
    header->setDoccode(QStringLiteral("RCP"));
    header->setSeq_nr(99);
    EXPECT_EQ(row->dtModel()->doccode(), QStringLiteral("WH"));
    EXPECT_EQ(row->dtModel()->seq_nr(), Opt(5));
}

} // namespace
