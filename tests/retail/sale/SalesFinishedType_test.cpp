// What follows from a document's type (its numbering, each payment row's type and sign) is taken from the type
// it has when it is finished. Every road below starts a receipt of 10,00 and walks changes of type (some
// refused while a card charge is held), takes payment rows under whichever type the sale had then, and
// finishes: the document carries its own type's next number, no other numbering moves, and every stored row
// takes money in or pays it out as the finished document does. The database holds the same rules on rows
// written past the sale object.

#include "SaleFixture.h"

#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "retail/sale/SharedDocumentNumbers.h"
#include "retail/shared/Ct.h"

#include <QMap>

namespace {

// Adds to the shop a return (RET, paid out under PR), an order (ORD, which has no payment type)
// and a card pay way, so that a sale can move between types that take money in, pay it out or take
// none.
class SalesFinishedTypeTest : public SaleTest {
protected:
    void SetUp() override
    {
        // The base goes first because it prepares the database that the inserts below write to.
        SaleTest::SetUp();
        db.exec("INSERT INTO document (code, descr, type, is_return, is_opposite, exp_val, imp_val, payway_doctype, "
                "handwritten, mydata_cancel_doc_success) VALUES "
                "('RET', 'Return', 3, 1, 0, 0, 1, 'PR', 0, 0), ('ORD', 'Order', 3, 0, 0, 0, 0, NULL, 0, 0)");
        db.exec("INSERT INTO payway (code, descr, type) VALUES ('CARD', 'Card', 2)");
        // Models may have been cached before these inserts; dropping them makes the new codes
        // visible to the sale.
        PersistentRecord::uncacheAllModels();
    }

    // The numberings as every road starts them.
    void resetNumbering()
    {
        // Emptied on each road because some checks below count over whole tables and would
        // otherwise see the documents of the road before. The table name is put into the text, as
        // SQL cannot bind a name.
        for (const char* table : {"dt", "ct", "card_approval", "document_sequence"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (auto it = kStart.cbegin(); it != kStart.cend(); ++it)
            db.exec("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) VALUES ('S1', 'CR1', ?, ?)",
                    {it.key(), it.value()});
    }

    // A row of `way` as the payment screen of the sale's type at that moment makes it.
    static std::shared_ptr<Ct> rowUnderType(const SalesTransactionObject& sale, qint64 line, const QString& way,
                                            double value)
    {
        const auto document = sale.dt()->documentModel();
        const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(document ? document->payway_doctype() : QString());
        // A type without a payment type, such as ORD, gives no row, so callers must check for
        // null.
        if (!doctype)
            return nullptr;
        auto row = Ct::initWithDefaultValues();
        row->setLine(line);
        row->setPayway(way);
        row->setPayway_doctype(doctype->code());
        // Type and sign are copied now, from the type the sale has at this step. A row made under
        // RET carries PR and -1, and it keeps them until the sale itself changes them.
        row->setSign(doctype->sign());
        row->setValue(value);
        row->setCustomer(QStringLiteral("00001"));
        return row;
    }

    // With `keep` true this gives the rows of `way`, with false all the others. The steps below
    // pass false, to hold on to the card row while the cash row is replaced or dropped.
    static QList<std::shared_ptr<Ct>> rowsOfWay(SalesTransactionObject& sale, const QString& way, bool keep)
    {
        QList<std::shared_ptr<Ct>> out;
        for (const auto& row : sale.ctModelsArray()) {
            if ((row->payway() == way) == keep)
                out << row;
        }
        return out;
    }

    // The last number used in each numbering, so the next document gets one more: a receipt 42, a
    // return 3, an invoice 4, an order 8. A code used as `finishedAs` needs an entry here, or its
    // expected number would be worked out from 0.
    static inline const QMap<QString, qint64> kStart = {{"RCP", 41}, {"RET", 2}, {"INV", 3}, {"ORD", 7}, {"CRCP", 7}};
};

} // namespace

// Each road starts from fresh numberings with one item of 10.00, runs its steps, finishes, and is
// then checked for its number, the other numberings, its stored rows and the receipt that follows
// it.
TEST_F(SalesFinishedTypeTest, EveryRoadFinishesNumberedAndSignedAsItsFinalType)
{
    // Steps: a code (the change goes through), "!" and a code (refused: a card charge is held), "card" (the
    // terminal's 5,00 approved and its row), "cash" (a cash row for what remains, replacing an earlier one),
    // "nocash" (the cash row removed).
    const struct {
        const char* road;
        QStringList steps;
        const char* finishedAs;
    } roads[] = {
        {"return refused under a card charge, then cash", {"card", "!RET", "cash"}, "RCP"},
        {"order refused under a card charge, then cash", {"card", "!ORD", "cash"}, "RCP"},
        {"cash taken, then return refused", {"card", "cash", "!RET"}, "RCP"},
        {"return refused, nothing else paid", {"card", "!RET"}, "RCP"},
        {"invoice, then return refused", {"card", "INV", "!RET", "cash"}, "INV"},
        {"return and back, then a card charge and return refused", {"RET", "RCP", "card", "!RET", "cash"}, "RCP"},
        {"the refund taken as a return, then back to receipt", {"RET", "cash", "RCP"}, "RCP"},
        {"return, back to receipt, then paid", {"RET", "RCP", "cash"}, "RCP"},
        {"cash taken as a receipt, then a return", {"cash", "RET"}, "RET"},
        {"the refund taken as a return, then an invoice", {"RET", "cash", "INV"}, "INV"},
        {"invoice and back", {"INV", "RCP", "cash"}, "RCP"},
        {"cash taken and removed, then an order", {"cash", "nocash", "ORD"}, "ORD"},
        {"order, then back to receipt and paid", {"ORD", "RCP", "cash"}, "RCP"},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        resetNumbering();
        auto sale = newSale("RCP");
        add(*sale, "A");
        // Read before finishing and used for the checks afterwards, so they also rely on the
        // document keeping its map when it is finished.
        const qint64 map = *sale->dt()->map();
        Error error;
        for (const QString& step : road.steps) {
            SCOPED_TRACE(step.toStdString());
            if (step == QLatin1String("card")) {
                auto rows = sale->ctModelsArray();
                const auto card = rowUnderType(*sale, 10, QStringLiteral("CARD"), 5.00);
                ASSERT_TRUE(card);
                db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, ct_line, payway, amount, state) "
                        "VALUES (1, 'PDA1', ?, 'PDA1', 10, 'CARD', 5.00, 0)",
                        {map});
                ASSERT_TRUE(sale->applyCtModelsWithError(rows << card, &error)) << error.detail().toStdString();
            } else if (step == QLatin1String("cash")) {
                auto rows = rowsOfWay(*sale, QStringLiteral("CASH"), false);
                double taken = 0;
                for (const auto& row : rows)
                    taken += row->value().value_or(0);
                // What remains is the total less the other rows: 10.00 - 5.00 = 5.00 after a card
                // charge, or the full 10.00 without one.
                if (const auto cash = rowUnderType(*sale, 1, QStringLiteral("CASH"), sale->totalPayValue() - taken))
                    rows << cash;
                ASSERT_TRUE(sale->applyCtModelsWithError(rows, &error)) << error.detail().toStdString();
            } else if (step == QLatin1String("nocash")) {
                // In the road that uses this step cash was the only row, so an empty list is
                // applied and must clear the sale's payments before it becomes an order.
                ASSERT_TRUE(sale->applyCtModelsWithError(rowsOfWay(*sale, QStringLiteral("CASH"), false), &error));
            } else {
                const bool refused = step.startsWith(QLatin1Char('!'));
                const QString code = refused ? step.mid(1) : step;
                const QString before = sale->dt()->doccode();
                // A refusal has to show twice: the call returns false and the code stays what it
                // was. A change that goes through must return true and leave the new code in the
                // header.
                EXPECT_EQ(sale->refreshTransactionValueForColumn(code, QStringLiteral("doccode"), &error), !refused)
                    << error.messageTranslationKey().toStdString();
                EXPECT_EQ(sale->dt()->doccode(), refused ? before : code);
            }
        }
        // Not each road is paid in full: where the card is the only payment, the receipt of 10.00
        // finishes with 5.00 paid.
        finalize(*sale);

        const QString finishedAs = QString::fromLatin1(road.finishedAs);
        const qint64 number = kStart.value(finishedAs) + 1;
        // The number must come from the final type's numbering, which seq_doccode records. A
        // receipt that ended as a return carries 3 with RET, not 42 with RCP.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE map = ? AND doccode = ? AND seq = 'A' AND seq_nr = ? "
                        "AND seq_doccode = ?",
                        {map, finishedAs, number, finishedAs}),
                  1);
        // Types the sale only passed through must not have used up a number. After RET, cash, INV
        // the invoices stand at 4, while returns stay at 2 and receipts at 41.
        for (auto it = kStart.cbegin(); it != kStart.cend(); ++it) {
            EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = ?", {it.key()}),
                      it.value() + (it.key() == finishedAs ? 1 : 0))
                << it.key().toStdString();
        }
        // Every stored row takes money in or pays it out as the finished document does.
        const auto document = Document::cachedDocument(finishedAs);
        const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(document->payway_doctype());
        // An order has no payment type to compare with, so only the row count below applies to it.
        if (doctype) {
            // Covers rows taken under another type: cash taken as a receipt with PS and +1 must be
            // stored as PR and -1 once the sale finishes as a return.
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND (payway_doctype <> ? OR sign <> ?)",
                            {map, doctype->code(), qint64(doctype->sign().value_or(0))}),
                      0);
        }
        // Without this, rows lost on finishing would pass the check above, since a missing row
        // disagrees with nothing.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {map}), qint64(sale->ctModelsArray().size()));

        // The next receipt never shares the number.
        auto next = newSale("RCP");
        add(*next, "B");
        ASSERT_TRUE(next->applyCtModelsWithError({cashRow(1, 2.50)}, &error));
        finalize(*next);
        // Sorted by group size, the first group is the largest, so 1 means that no two receipts
        // share a series and number.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE doccode = 'RCP' GROUP BY seq, seq_nr ORDER BY 1 DESC LIMIT 1"), 1);
        // 43 when the road itself finished as a receipt and took 42, otherwise 42.
        EXPECT_EQ(count("SELECT seq_nr FROM dt WHERE map = ?", {*next->dt()->map()}),
                  kStart.value("RCP") + (finishedAs == QLatin1String("RCP") ? 2 : 1));
    }
}

// Rows written past the sale object, each checked against its finished document by the database itself.
TEST_F(SalesFinishedTypeTest, TheDatabaseRefusesARowThatDisagreesWithItsFinishedDocument)
{
    // The map doubles as the number. Status 1 makes it a finished document, the kind the rows are
    // checked against.
    const auto header = [](qint64 map, const char* doccode) {
        return QStringLiteral("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, status) "
                              "VALUES (%1, 'PDA1', 'S1', 'CR1', '%2', 'A', %1, 1)")
            .arg(map)
            .arg(QLatin1String(doccode));
    };
    // Each arg call fills the lowest placeholder left, so the calls follow the numbers and not the
    // text: `fromDocument` is last although %6 stands in the middle.
    const auto row = [](qint64 map, qint64 line, const char* doctype, int sign, int canceled = 0, int fromDocument = 1) {
        return QStringLiteral("INSERT INTO ct (map, pda, line, store, cash_register, iuser, from_document, insdate, "
                              "curdate, payway_doctype, payway, sign, value, canceled) VALUES (%1, 'PDA1', %2, 'S1', "
                              "'CR1', 'U1', %6, '2026-12-17', '2026-12-17', '%3', 'CASH', %4, 10, %5)")
            .arg(map)
            .arg(line)
            .arg(QLatin1String(doctype))
            .arg(sign)
            .arg(canceled)
            .arg(fromDocument);
    };
    // The statements in `before` set the scene and must succeed; only `write` is under test. The
    // accepted cases mark the limits of the rule: cancelled rows, register movements, documents
    // without a payment type, and rows whose document does not exist yet. Those last are checked
    // when the document is written.
    const struct {
        const char* name;
        QStringList before;
        QString write;
        bool refused;
    } cases[] = {
        {"a receipt's row taking money in", {header(1, "RCP")}, row(1, 1, "PS", 1), false},
        {"a receipt's row under the refund's type", {header(1, "RCP")}, row(1, 1, "PR", -1), true},
        {"a receipt's row of its type signed -1", {header(1, "RCP")}, row(1, 1, "PS", -1), true},
        {"a return's row paying out", {header(1, "RET")}, row(1, 1, "PR", -1), false},
        {"a return's row of its type signed +1", {header(1, "RET")}, row(1, 1, "PR", 1), true},
        {"a return's row under the sale's type", {header(1, "RET")}, row(1, 1, "PS", 1), true},
        {"a receipt's row turned round", {header(1, "RCP"), row(1, 1, "PS", 1)},
         "UPDATE ct SET payway_doctype = 'PR', sign = -1 WHERE map = 1", true},
        {"a receipt's row's note changed", {header(1, "RCP"), row(1, 1, "PS", 1)},
         "UPDATE ct SET notes = 'checked' WHERE map = 1", false},
        {"a receipt's row cancelled", {header(1, "RCP"), row(1, 1, "PS", 1)}, "UPDATE ct SET canceled = 1 WHERE map = 1",
         false},
        {"a cancellation's row as it was cancelled", {header(1, "CRCP")}, row(1, 1, "PS", 1, 1), false},
        {"a cash movement of the register", {header(1, "RCP")}, row(1, 1, "PR", -1, 0, 0), false},
        {"a row of a document that takes no payment", {header(1, "ORD")}, row(1, 1, "PR", -1), false},
        {"a row before its document exists", {}, row(1, 1, "PR", -1), false},
        {"the document written after a row that disagrees", {row(1, 1, "PR", -1)}, header(1, "RCP"), true},
        {"the document written after a row that agrees", {row(1, 1, "PS", 1)}, header(1, "RCP"), false},
    };
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM ct");
        db.exec("DELETE FROM dt");
        for (const QString& statement : c.before)
            db.exec(statement);
        // Folds documents, rows, signs and cancelled flags into one number. A receipt with one row
        // of +1 gives 100000 + 1000 + 10 = 101010; the same row turned to -1 would give 100990.
        const qint64 before = count("SELECT COUNT(*) * 1000 + IFNULL(SUM(sign * 10 + canceled), 0) FROM ct")
            + count("SELECT COUNT(*) FROM dt") * 100000;
        Error error;
        const int written = conn.execute(c.write, {}, &error);
        if (c.refused) {
            EXPECT_LT(written, 0);
            // The wording ties the refusal to this rule, so a write that fails for some other
            // reason does not pass as one.
            EXPECT_TRUE(error.detail().contains(QStringLiteral("as its document does"))) << error.detail().toStdString();
            EXPECT_EQ(count("SELECT COUNT(*) * 1000 + IFNULL(SUM(sign * 10 + canceled), 0) FROM ct")
                          + count("SELECT COUNT(*) FROM dt") * 100000,
                      before);
        } else {
            EXPECT_GE(written, 0) << error.detail().toStdString();
        }
    }
}

// A number this device handed out is refused to a second finished document of its numbering; a number typed or
// taken from elsewhere, another series or another numbering is not.
TEST_F(SalesFinishedTypeTest, TheDatabaseRefusesANumberGivenTwice)
{
    // A null `seq` or `numbering` is written as SQL NULL, without quotes. A null numbering marks a
    // number that was not handed out by one of the device's sequences.
    const auto header = [](qint64 map, const char* doccode, const char* seq, qint64 number, const char* numbering) {
        return QStringLiteral("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, seq_doccode, status) "
                              "VALUES (%1, 'PDA1', 'S1', 'CR1', '%2', %3, %4, %5, 1)")
            .arg(map)
            .arg(QLatin1String(doccode))
            .arg(seq ? QStringLiteral("'%1'").arg(QLatin1String(seq)) : QStringLiteral("NULL"))
            .arg(number)
            .arg(numbering ? QStringLiteral("'%1'").arg(QLatin1String(numbering)) : QStringLiteral("NULL"));
    };
    const QString first = header(1, "RCP", "A", 60, "RCP");
    // What counts is series, number and numbering together, not the document's code: an INV
    // numbered from the receipts is refused A 60, while a RET with its own numbering may have it.
    const struct {
        const char* name;
        QString write;
        bool refused;
    } cases[] = {
        {"a second receipt A 60", header(2, "RCP", "A", 60, "RCP"), true},
        {"a document of a code sharing the receipts' numbering", header(2, "INV", "A", 60, "RCP"), true},
        {"the next number", header(2, "RCP", "A", 61, "RCP"), false},
        {"another series", header(2, "RCP", "B", 60, "RCP"), false},
        {"another numbering", header(2, "RET", "A", 60, "RET"), false},
        {"a number typed by hand", header(2, "HW", "A", 60, nullptr), false},
        {"a number moved onto the first's", "UPDATE dt SET seq_nr = 60 WHERE map = 3", true},
    };
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec("DELETE FROM dt");
        db.exec(first);
        // Gives the last case a receipt to move: A 59 is free to exist, but an update to 60 must
        // be refused just as an insert is.
        db.exec(header(3, "RCP", "A", 59, "RCP"));
        Error error;
        const int written = conn.execute(c.write, {}, &error);
        EXPECT_EQ(written < 0, c.refused) << error.detail().toStdString();
        // The first document remains the one holder of A 60, whether the write was refused or
        // accepted. The number typed by hand is not counted, as its numbering is NULL.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE seq = 'A' AND seq_nr = 60 AND seq_doccode = 'RCP'"), 1);
    }
}

// A database an earlier build left with a number given twice is upgraded all the same: the first document keeps
// the number in the index, the later one is named once at the start.
TEST_F(SalesFinishedTypeTest, AnUpgradeOverANumberGivenTwiceNamesItAndGoesOn)
{
    // Written without seq_doccode, so the duplicates can be stored. Receipts 1 and 2 share A 60,
    // receipt 3 has A 61 alone, and the handwritten 4 and 5 repeat 61, which is no clash because
    // their numbers are typed.
    db.exec("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, status) VALUES "
            "(1, 'PDA1', 'S1', 'CR1', 'RCP', 'A', 60, 1), (2, 'PDA1', 'S1', 'CR1', 'RCP', 'A', 60, 1), "
            "(3, 'PDA1', 'S1', 'CR1', 'RCP', 'A', 61, 1), (4, 'PDA1', 'S1', 'CR1', 'HW', 'A', 61, 1), "
            "(5, 'PDA1', 'S1', 'CR1', 'HW', 'A', 61, 1)");
    // As an earlier build left it: the numbering's step not yet run.
    db.exec("DELETE FROM schema_migration WHERE library = 'retail' AND number = 48");
    Error error;
    SchemaUpgrade report;
    ASSERT_TRUE(Schema::apply(DatabaseConnection::forCurrentThread(), &error, &report)) << error.detail().toStdString();
    EXPECT_TRUE(report.upgraded);
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE seq_doccode = 'RCP' AND map IN (1, 3)"), 2);
    // Receipt 2 loses the clash to the lower map and is left out of the numbering, as are both
    // handwritten documents. It stays stored with its number unchanged.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt WHERE seq_doccode IS NULL AND map IN (2, 4, 5)"), 3);
    QStringList named;
    ASSERT_TRUE(SharedDocumentNumbers::takeUntold(&named, &error));
    // The handwritten pair is not named, only the receipts' number.
    EXPECT_EQ(named, QStringList{QStringLiteral("RCP A 60")});
    EXPECT_TRUE(SharedDocumentNumbers::noticeText(named).contains(QStringLiteral("RCP A 60")));
    // Taking the names also marks them as told, so a second call succeeds with an empty list and
    // the notice is not repeated.
    ASSERT_TRUE(SharedDocumentNumbers::takeUntold(&named, &error));
    EXPECT_TRUE(named.isEmpty());
    // From now on the number is held.
    Error refused;
    // The upgrade gave A 61 to receipt 3, so a new receipt asking for the same number is now
    // refused by the database.
    EXPECT_LT(DatabaseConnection::forCurrentThread().execute(
                  QStringLiteral("INSERT INTO dt (map, pda, store, cash_register, doccode, seq, seq_nr, seq_doccode, "
                                 "status) VALUES (6, 'PDA1', 'S1', 'CR1', 'RCP', 'A', 61, 'RCP', 1)"),
                  {}, &refused),
              0);
}
