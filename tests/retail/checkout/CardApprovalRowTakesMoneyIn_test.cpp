// The database itself holds that a card approval is money taken in: whatever writes the rows, a payment row an
// approval stands for (waiting for its sale or booked with it) is never a row of money paid out. Each wrong row
// is written directly, past every screen and owner.

#include "CheckoutFixture.h"

#include "db/DatabaseConnection.h"

namespace {

// Builds the statements as text, so the same row or approval can serve as a case's starting point
// or as the write under test. An approval names a payment row by four values together: sale 500,
// device PDA1, the line and the way. A row that differs in line or way is therefore not the
// approval's, whatever its sign.
class CardApprovalRowTest : public CheckoutTest {
protected:
    // A payment row of sale 500 (type "PS" takes money in, "PR" pays out) of `value`.
    static QString row(const QString& table, qint64 line, const QString& way, const QString& doctype, int sign,
                       int canceled = 0, int value = 10)
    {
        // The markers are filled in number order, not in the order they stand: value is %7 and
        // comes before canceled, %6. The type also goes in before the way, the reverse of the
        // parameters. So row("ct_temp", 1, "02", "PS", 1, 0, -10) writes type PS, way 02, sign 1,
        // value -10, canceled 0.
        return QStringLiteral("INSERT INTO %1 (map, pda, line, store, cash_register, iuser, from_document, insdate, "
                              "curdate, payway_doctype, payway, sign, value, canceled) VALUES (500, 'PDA1', %2, 'S1', "
                              "'CR1', 'U1', 0, '2026-12-17', '2026-12-17', '%3', '%4', %5, %7, %6)")
            .arg(table)
            .arg(line)
            .arg(doctype, way)
            .arg(sign)
            .arg(canceled)
            .arg(value);
    }
    // The approval of 10.00 for sale 500, standing for its line 1 of way "02", in `state`.
    static QString approval(int state, qint64 line = 1)
    {
        return QStringLiteral("INSERT INTO card_approval (map, pda, dt_map, dt_pda, ct_line, payway, amount, state) "
                              "VALUES (7, 'PDA1', 500, 'PDA1', %1, '02', 10, %2)")
            .arg(line)
            .arg(state);
    }
};

} // namespace

// Each case starts from empty tables, makes its starting rows, then tries one write. A refusal
// must leave everything as it was; the writes that must pass show that the rule reaches no further
// than the approval's own row.
TEST_F(CardApprovalRowTest, TheDatabaseRefusesARowOfMoneyPaidOutForAnApproval)
{
    // States 0 and 1 are the two in which an approval names a row; the cases with 2 and 3 show
    // that a settled approval, or one kept for a refund, leaves the row free to pay out.
    const QString waiting = approval(0);
    const QString booked = approval(1);
    const struct {
        const char* name;
        // Run in order, and each must be acceptable by itself. That is why a row paying out is
        // paired with an approval on another line or in state 3: only the write under test brings
        // the two together.
        QStringList before;
        QString write;
        bool refused;
    } cases[] = {
        {"the open sale's card row taking money in", {waiting}, row("ct_temp", 1, "02", "PS", 1), false},
        {"the open sale's card row signed -1", {waiting}, row("ct_temp", 1, "02", "PS", -1), true},
        {"the open sale's card row under a refund's type", {waiting}, row("ct_temp", 1, "02", "PR", 1), true},
        {"the open sale's card row turned round", {waiting, row("ct_temp", 1, "02", "PS", 1)},
         "UPDATE ct_temp SET payway_doctype = 'PR', sign = -1 WHERE map = 500 AND line = 1", true},
        {"a finished sale's booked card row signed -1", {booked}, row("ct", 1, "02", "PR", -1), true},
        {"a finished sale's booked card row turned round", {booked, row("ct", 1, "02", "PS", 1)},
         "UPDATE ct SET sign = -1 WHERE map = 500 AND line = 1", true},
        {"a finished sale's booked card row cancelled", {booked, row("ct", 1, "02", "PS", 1)},
         "UPDATE ct SET canceled = 1 WHERE map = 500 AND line = 1", false},
        {"cash paid out beside the approval's row", {waiting}, row("ct_temp", 2, "01", "PR", -1), false},
        {"another way on the approval's line", {waiting}, row("ct_temp", 1, "01", "PR", -1), false},
        {"an approval kept for a refund names no row", {approval(3)}, row("ct_temp", 1, "02", "PR", -1), false},
        {"an approval settled names no row", {approval(2)}, row("ct", 1, "02", "PR", -1), false},
        {"an approval linked to a row paying out", {row("ct_temp", 1, "02", "PR", -1), approval(0, 9)},
         "UPDATE card_approval SET ct_line = 1 WHERE map = 7", true},
        {"an approval booked onto a row paying out", {row("ct", 1, "02", "PS", -1), approval(3)},
         "UPDATE card_approval SET state = 1 WHERE map = 7", true},
        {"an approval written with a row paying out", {row("ct_temp", 1, "02", "PR", -1)}, waiting, true},
        {"an approval written with a row taking money in", {row("ct_temp", 1, "02", "PS", 1)}, waiting, false},
        // A negative amount under sign +1 is money paid out as surely as sign -1 is.
        {"the open sale's card row of a negative amount", {waiting}, row("ct_temp", 1, "02", "PS", 1, 0, -10), true},
        {"a finished sale's booked card row of a negative amount", {booked}, row("ct", 1, "02", "PS", 1, 0, -10), true},
        {"a finished sale's booked card row's amount turned negative", {booked, row("ct", 1, "02", "PS", 1)},
         "UPDATE ct SET value = -10 WHERE map = 500 AND line = 1", true},
        {"an approval booked onto a row of a negative amount", {row("ct", 1, "02", "PS", 1, 0, -10), approval(3)},
         "UPDATE card_approval SET state = 1 WHERE map = 7", true},
        {"an approval written with a row of a negative amount", {row("ct_temp", 1, "02", "PS", 1, 0, -10)}, waiting, true},
        {"a negative amount on a row no approval names", {waiting}, row("ct_temp", 2, "01", "PS", 1, 0, -10), false},
    };
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases reuse the same sale and approval keys, so anything left over would clash with
        // the next case or change its outcome. A table name cannot be a bound value, so it is put
        // into the text.
        for (const char* table : {"ct", "ct_temp", "card_approval"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        for (const QString& statement : c.before)
            db->exec(statement);
        const qint64 rowsBefore = count("SELECT COUNT(*) FROM ct") + count("SELECT COUNT(*) FROM ct_temp");
        // A sum that moves when a sign, an amount or a cancellation does: a row of 10 gives 10,
        // turned round it gives -10, cancelled it gives 11. IFNULL covers empty tables, where SUM
        // is null.
        const qint64 sumBefore = count("SELECT IFNULL(SUM(sign * value), 0) + IFNULL(SUM(canceled), 0) FROM "
                                       "(SELECT sign, value, canceled FROM ct UNION ALL SELECT sign, value, canceled FROM ct_temp)");
        const qint64 linkBefore = count("SELECT IFNULL(SUM(ct_line * 10 + state), -1) FROM card_approval");
        Error error;
        // The write takes an Error so that the reason for a refusal can be checked, not just the
        // failure.
        const int written = conn.execute(c.write, {}, &error);
        if (c.refused) {
            EXPECT_LT(written, 0);
            // The text ties the failure to this rule. A duplicate key or a mistyped column would
            // also give a negative result and must not pass for a refusal.
            EXPECT_TRUE(error.detail().contains(QStringLiteral("money taken in"))) << error.detail().toStdString();
            // Refused whole: the rows and the approval as they were.
            EXPECT_EQ(count("SELECT COUNT(*) FROM ct") + count("SELECT COUNT(*) FROM ct_temp"), rowsBefore);
            // The row count alone would miss a refused update that still changed its row, so the
            // sum is compared as well.
            EXPECT_EQ(count("SELECT IFNULL(SUM(sign * value), 0) + IFNULL(SUM(canceled), 0) FROM "
                            "(SELECT sign, value, canceled FROM ct UNION ALL SELECT sign, value, canceled FROM ct_temp)"),
                      sumBefore);
            EXPECT_EQ(count("SELECT IFNULL(SUM(ct_line * 10 + state), -1) FROM card_approval"), linkBefore);
        } else {
            EXPECT_GE(written, 0) << error.detail().toStdString();
        }
    }
    // Whatever stands now, no approval waiting or booked names a row of money paid out.
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval a JOIN (SELECT * FROM ct UNION ALL SELECT * FROM ct_temp) r "
                    "ON r.map = a.dt_map AND r.pda = a.dt_pda AND r.line = a.ct_line AND r.payway = a.payway "
                    "WHERE a.state IN (0, 1) AND r.canceled = 0 AND (r.sign < 0 OR r.value < 0)"),
              0);
}
