// A change to a long sale writes only the lines it changed, and its totals still equal a full
// recalculation of every line.
#include "TransactionFixture.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Pt.h"
#include "records/TransactionPricing.h"

using namespace TransactionPricing;

namespace {

// Every write of a line row, noted by triggers of the test: "I61" an insert of line 61, "U10" an update,
// "D30" a delete.
void noteLineWrites(TempDatabase& db)
{
    // The triggers sit on pt_temp itself, so they note what reaches the table, whichever method
    // wrote it.
    db.exec("CREATE TABLE line_writes (line INTEGER, action TEXT)");
    db.exec("CREATE TRIGGER note_insert AFTER INSERT ON pt_temp BEGIN INSERT INTO line_writes VALUES (NEW.line, 'I'); END");
    db.exec("CREATE TRIGGER note_update AFTER UPDATE ON pt_temp BEGIN INSERT INTO line_writes VALUES (NEW.line, 'U'); END");
    db.exec("CREATE TRIGGER note_delete AFTER DELETE ON pt_temp BEGIN INSERT INTO line_writes VALUES (OLD.line, 'D'); END");
}

// The writes noted since the last call.
QStringList takeLineWrites()
{
    // Rows come back in the order they were written, which lets a caller check what was written
    // first.
    auto& db = DatabaseConnection::forCurrentThread();
    QStringList out;
    for (const auto& row : db.query(QStringLiteral("SELECT action, line FROM line_writes ORDER BY rowid")))
        out << row.value(QStringLiteral("action")).toString() + row.value(QStringLiteral("line")).toString();
    // Emptying the table here is what limits the next call to newer writes.
    db.execute(QStringLiteral("DELETE FROM line_writes"));
    return out;
}

// An empty value counts as zero, and amounts are compared as whole cents, so 2.60 is compared as
// 260 without floating point noise.
qint64 c(std::optional<double> v)
{
    return toCents(v.value_or(0));
}

// One change to a sale; the Doc kinds act on the header and the others on a line.
enum Kind { Scan, Qty, DiscPerc, DiscValue, Remove, DocPerc, DocValue };
struct Step {
    Kind kind;
    QString code;  // Scan: the item
    // Counted from 0 among the lines present when the step runs, so it shifts after a Remove and
    // is not the stored line number.
    int index = 0; // Qty, DiscPerc, DiscValue, Remove: the line's place in the sale
    // Line changes dereference this and must set it; for DocPerc an empty value takes the discount
    // off.
    std::optional<double> value = std::nullopt;
};

struct Case {
    // Shown with any failure through SCOPED_TRACE.
    const char* name;
    QList<Step> steps;
};

// The items of the catalogue (24 %, 13 %, 0 %) one after the other.
QList<Step> scans(int n)
{
    // B stands twice in the cycle, so longer sales repeat items: scans(7) gives A, B, C, Z, B, A,
    // B.
    static const QStringList codes = {"A", "B", "C", "Z", "B"};
    QList<Step> out;
    for (int i = 0; i < n; ++i)
        out.append({Scan, codes.at(i % codes.size())});
    return out;
}

} // namespace

// Works on one sale of 60 lines and empties the notes after each change, so every expectation
// covers a single change.
TEST_F(TransactionTest, ScanIntoALongSaleWritesOnlyTheLinesItChanged)
{
    auto tran = newReceipt();
    for (int i = 0; i < 60; ++i)
        add(*tran, i % 2 ? "A" : "B");
    // Set up after the 60 scans, so their inserts are not noted.
    noteLineWrites(*db);

    add(*tran, "Z");
    EXPECT_EQ(takeLineWrites(), QStringList{"I61"});
    const auto lines = tran->ptModelsArray();
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(lines.at(9), 3.0, QStringLiteral("qty")));
    EXPECT_EQ(takeLineWrites(), QStringList{"U10"});
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(lines.at(19), 10.0, QStringLiteral("disc_perc")));
    EXPECT_EQ(takeLineWrites(), QStringList{"U20"});
    ASSERT_TRUE(tran->removePtModels({lines.at(29)}));
    EXPECT_EQ(takeLineWrites(), QStringList{"D30"});

    // A document discount is spread over every line: each takes its share, and the next scan moves only
    // the shares that change.
    ASSERT_TRUE(tran->applyDiscPerc(10));
    // 60 lines are left: 60 scanned, one added and one deleted.
    EXPECT_EQ(takeLineWrites().size(), 60);
    add(*tran, "B");
    const QStringList afterScan = takeLineWrites();
    // The new line takes 62, one above the highest number, although 30 is free, and it is inserted
    // before the other shares are updated.
    EXPECT_EQ(afterScan.first(), QStringLiteral("I62"));
    EXPECT_LT(afterScan.size(), 10) << afterScan.join(' ').toStdString();
    ASSERT_TRUE(tran->applyDiscPerc(std::nullopt));
    // All 61 lines lose their share of the discount, the one just scanned included.
    EXPECT_EQ(takeLineWrites().size(), 61);

    // A line a screen changed directly and asked to recompute is written, alone.
    tran->ptModelsArray().at(4)->setPrice(2.00);
    ASSERT_TRUE(tran->refreshValuesForTransactionModel(tran->ptModelsArray().at(4)));
    EXPECT_EQ(takeLineWrites(), QStringList{"U5"});
}

// Runs each list of steps through the object, which updates its amounts change by change, then
// prices the final lines once from scratch and compares the two in memory, in the stored rows and
// in a resumed sale.
TEST_F(TransactionTest, TotalsAfterChangesEqualAFullRecalculation)
{
    // The cases lean on rounding and order: fractional quantities, discounts of a few cents,
    // deletions that shift the indexes, and scans made while a document discount is in force.
    const QList<Case> cases = {
        {"scans", scans(23)},
        {"quantity changes", scans(9) + QList<Step>{{Qty, {}, 1, 3.0}, {Qty, {}, 4, 0.5}, {Qty, {}, 8, 2.125}}},
        {"line discounts", scans(7) + QList<Step>{{DiscPerc, {}, 0, 12.5}, {DiscValue, {}, 1, 0.07}, {DiscPerc, {}, 0, 0.0}}},
        {"a line deleted", scans(8) + QList<Step>{{Remove, {}, 3}, {Remove, {}, 0}} + scans(2)},
        {"document percent then changes",
         scans(11) + QList<Step>{{DocPerc, {}, 0, 10.0}, {Scan, "C"}, {Qty, {}, 2, 4.0}, {Remove, {}, 5}, {Scan, "A"}}},
        {"document amount then changes",
         scans(13) + QList<Step>{{DocValue, {}, 0, 1.03}, {Scan, "B"}, {DiscPerc, {}, 1, 5.0}, {Remove, {}, 0}}},
        {"document discount taken off", scans(6) + QList<Step>{{DocPerc, {}, 0, 15.0}, {Scan, "Z"}, {DocPerc, {}, 0, std::nullopt}}},
    };
    for (const Case& tc : cases) {
        SCOPED_TRACE(tc.name);
        auto tran = newReceipt();
        for (const Step& step : tc.steps) {
            // Read again for each step, because earlier steps may have added or removed lines.
            const auto lines = tran->ptModelsArray();
            Error error;
            bool ok = true;
            switch (step.kind) {
            case Scan:
                ok = bool(tran->addItemWithCode(step.code, 1, &error));
                break;
            case Qty:
                ok = tran->refreshTransactionModelWithValueForColumn(lines.at(step.index), *step.value, "qty", &error);
                break;
            case DiscPerc:
                ok = tran->refreshTransactionModelWithValueForColumn(lines.at(step.index), *step.value, "disc_perc", &error);
                break;
            case DiscValue:
                ok = tran->refreshTransactionModelWithValueForColumn(lines.at(step.index), *step.value, "disc_value", &error);
                break;
            case Remove:
                ok = tran->removePtModels({lines.at(step.index)}, &error);
                break;
            case DocPerc:
                ok = tran->applyDiscPerc(step.value, &error);
                break;
            case DocValue:
                ok = tran->applyDiscValue(step.value, &error);
                break;
            }
            // Stops at a refused step, since the later ones would run on a different sale.
            ASSERT_TRUE(ok) << error.messageTranslationKey().toStdString();
        }

        // The whole document priced again from its lines' own values.
        const auto lines = tran->ptModelsArray();
        // Only what defines a line goes in: quantity, price, VAT rate and its own discount. The
        // share of the document discount is left out, so the full pricing has to work it out
        // itself.
        QList<LineInput> inputs;
        for (const auto& line : lines)
            inputs.append({*line->qty(), *line->price(), *line->vat(), line->disc_perc(), line->disc_value()});
        // (A percentage wins over the amount the header keeps beside it.)
        const DocumentAmounts full = priceDocument(inputs, tran->dt()->disc_perc(), tran->dt()->disc_value());
        // Ordered by line so that row i belongs to lines.at(i).
        const auto stored = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT linevalue, disc_value, dt_disc_value, netvalue, vat_value FROM pt_temp "
                           "WHERE map = ? ORDER BY line"),
            {*tran->dt()->map()});
        // The loop reads both lists by the same index, so their sizes must agree first.
        ASSERT_EQ(stored.size(), lines.size());
        for (int i = 0; i < lines.size(); ++i) {
            SCOPED_TRACE(i);
            const LineAmounts& a = full.lines.at(i);
            const auto& line = lines.at(i);
            EXPECT_EQ(c(line->linevalue()), a.initial);
            EXPECT_EQ(c(line->disc_value()), a.disc);
            EXPECT_EQ(c(line->dt_disc_value()), a.dtDisc);
            EXPECT_EQ(c(line->netvalue()), a.net);
            EXPECT_EQ(c(line->vat_value()), a.vat);
            // What a restarted till resumes: the stored row holds the same.
            QList<qint64> row;
            for (const char* column : {"linevalue", "disc_value", "dt_disc_value", "netvalue", "vat_value"})
                row << toCents(stored.at(i).value(QLatin1String(column)).toDouble());
            EXPECT_EQ(row, (QList<qint64>{a.initial, a.disc, a.dtDisc, a.net, a.vat}));
        }
        // The totals are kept apart from the lines, so correct lines alone do not prove them.
        const auto& va = *tran->valueAnalysis();
        EXPECT_EQ(c(va.initial_value()), full.totalInitial);
        EXPECT_EQ(c(va.product_disc_value()), full.totalLineDisc);
        EXPECT_EQ(c(va.line_value()), full.totalLineValue);
        EXPECT_EQ(c(va.disc_value()), full.docDisc);
        EXPECT_EQ(c(va.netvalue()), full.net);
        EXPECT_EQ(c(va.vatvalue()), full.vat);
        EXPECT_EQ(c(va.totalvalue()), full.total());
        // The header, the analysis and the amount to pay each give the total, and all three must
        // agree.
        EXPECT_EQ(c(tran->dt()->totalvalue()), full.total());
        EXPECT_EQ(toCents(tran->totalPayValue()), full.total());
        const auto vat = tran->vatAnalysisArray();
        ASSERT_EQ(vat.size(), full.vatAnalysis.size());
        for (int i = 0; i < vat.size(); ++i) {
            // Rates are compared as scaled whole numbers for the same reason as the amounts. The
            // groups must also come in the same order as in the full pricing.
            EXPECT_EQ(toScaled(*vat.at(i)->vat_perc(), 2), toScaled(full.vatAnalysis.at(i).vatPerc, 2));
            EXPECT_EQ(c(vat.at(i)->netvalue()), full.vatAnalysis.at(i).net);
            EXPECT_EQ(c(vat.at(i)->vatvalue()), full.vatAnalysis.at(i).vat);
        }
        EXPECT_EQ(toCents(number("SELECT totalvalue FROM dt_temp WHERE map = ?", {*tran->dt()->map()})), full.total());

        // The sale resumed from what is stored comes to the same.
        RecordingTransaction resumed;
        // A new object has to rebuild the sale from the temporary header and its lines, with
        // nothing carried over from the first.
        ASSERT_TRUE(resumed.editTransaction(DtTemp::loadWithMapAndPda(*tran->dt()->map(), QStringLiteral("PDA1"))));
        EXPECT_EQ(toCents(resumed.totalPayValue()), full.total());
        EXPECT_EQ(resumed.ptModelsArray().size(), lines.size());
    }
}
