/*
 * Checks that record lists and date spans follow the stored moments, whatever text form the
 * database holds them in. One table of cases writes the same four moments into the tables of each
 * list and compares the keys read back with the expected order. Two further tests put documents
 * just inside and outside a span and check the document list and the count of unaccepted traces
 * against the same bounds. The rows are written by plain SQL, so the columns keep exactly the text
 * given.
 */
#include "ShellFixture.h"

#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Dt.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/checkout/CardRequest.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosTranMaster.h"

#include <functional>

// Lists of records as they happened, over rows whose stored moments took both forms ('T' or a blank, with or
// without milliseconds): the order is the moments', never the texts'. The keys run against the moments, so
// that an order by key shows too.
namespace {

// The text goes into the column unchanged, so each row fixes both its moment and its form.
struct StoredAt {
    qint64 map;
    const char* text;
};

// Earliest first; as text the blanks come first: 30, 10, 40, 20.
const StoredAt kMixedMoments[] = {{40, "2024-05-01T08:00:00"},
                                  {30, "2024-05-01 09:00:00.000"},
                                  {20, "2024-05-01T10:00:00.250"},
                                  {10, "2024-05-01 11:00:00"}};

class MomentOrderTest : public ShellTest {};

// Reduces a list to its keys so that an order can be compared in one go. A null record or one
// without a map becomes -1, which is not a key of any row, so it shows as a mismatch and does not
// shorten the list.
template <class T>
QList<qint64> mapsOf(const QList<std::shared_ptr<T>>& records)
{
    QList<qint64> maps;
    for (const auto& record : records)
        maps << (record ? record->map().value_or(-1) : -1);
    return maps;
}

TEST_F(MomentOrderTest, ListsOrderStoredMomentsOfEitherFormAsMoments)
{
    // store is called once for each of the four moments and read once after them. What read
    // returns has to be in terms of the keys in kMixedMoments, even where the list holds other
    // records.
    struct Case {
        const char* list;
        std::function<void(TempDatabase&, const StoredAt&)> store;
        std::function<QList<qint64>()> read;
        QList<qint64> expected;
    };
    const Case cases[] = {
        {"the open register opening, newest start",
         [](TempDatabase& db, const StoredAt& row) {
             db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, closed, curdate, "
                     "status, has_sign) VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', ?, 0, ?, 1, 0)",
                     {row.map, row.text, row.text});
         },
         [] {
             // This read gives a single opening, so it is wrapped as a list of one. The newest
             // start is 11:00, key 10; going by text, the 'T' rows would win and 20 would come
             // out.
             const auto read = PosTranMaster::fetchOpenedStorePosTranMaster();
             EXPECT_FALSE(read.failed());
             return QList<qint64>{read.valueOrEmpty() ? read.valueOrEmpty()->map().value_or(-1) : -1};
         },
         {10}},
        {"the last closed openings, newest first",
         [](TempDatabase& db, const StoredAt& row) {
             // Start, finish and curdate get the same text, so the expected order holds whichever
             // of them is sorted by.
             db.exec("INSERT INTO pos_tran_master (map, pda, store, cash_register, iuser, start, finish, closed, "
                     "curdate, status, has_sign) VALUES (?, 'PDA1', 'S1', 'CR1', 'U1', ?, ?, 1, ?, 1, 0)",
                     {row.map, row.text, row.text, row.text});
         },
         [] {
             const auto read = PosTranMaster::fetchLastClosedStorePosTranMaster();
             EXPECT_FALSE(read.failed());
             return mapsOf(read.valueOrEmpty());
         },
         {10, 20, 30, 40}},
        {"the cashier's attendances, newest first",
         [](TempDatabase& db, const StoredAt& row) {
             db.exec("INSERT INTO attendance (map, pda, attid, type, store, iuser, start) "
                     "VALUES (?, 'PDA1', ?, 2, 'S1', 'U1', ?)",
                     {row.map, row.map, row.text});
         },
         [] { return mapsOf(Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, "U1", "S1")); },
         {10, 20, 30, 40}},
        {"the salesmen at work, earliest first",
         [](TempDatabase& db, const StoredAt& row) {
             // No finish is stored, so all four count as still at work.
             db.exec("INSERT INTO attendance_salesman (map, pda, store, iuser, start) VALUES (?, 'PDA1', 'S1', 'U1', ?)",
                     {row.map, row.text});
         },
         [] { return mapsOf(AttendanceSalesman::fetchActiveAttendanceSalesman()); },
         {40, 30, 20, 10}},
        {"the card requests without an answer, oldest first",
         [](TempDatabase& db, const StoredAt& row) {
             // All four requests belong to sale 7, so that the reads by sale and the read over all
             // sales must return the same rows.
             db.exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, amount, state, curdate) "
                     "VALUES (?, 'PDA1', 7, 'PDA1', 1.0, ?, ?)",
                     {row.map, int(CardRequest::Sent), row.text});
         },
         [] {
             const auto all = CardRequest::fetchUnanswered();
             const auto ofSale = CardRequest::fetchUnansweredForSale(7, "PDA1");
             const auto listed = CardRequest::fetchListedForSale(7, "PDA1");
             // The three reads must agree in order too, so the one expected list covers them all.
             EXPECT_EQ(mapsOf(ofSale.valueOrEmpty()), mapsOf(all.valueOrEmpty()));
             EXPECT_EQ(mapsOf(listed.valueOrEmpty()), mapsOf(all.valueOrEmpty()));
             return mapsOf(all.valueOrEmpty());
         },
         {40, 30, 20, 10}},
        {"the contested card requests, oldest first",
         [](TempDatabase& db, const StoredAt& row) {
             // No sale is given here: the contested list has to find requests without one.
             db.exec("INSERT INTO card_request (map, pda, amount, state, curdate) VALUES (?, 'PDA1', 1.0, ?, ?)",
                     {row.map, int(CardRequest::Contested), row.text});
         },
         [] { return mapsOf(CardRequest::fetchContested().valueOrEmpty()); },
         {40, 30, 20, 10}},
        {"the documents to transform, earliest first",
         [](TempDatabase& db, const StoredAt& row) {
             db.exec("INSERT INTO dt (map, pda, store, doccode, canceled, insdate) VALUES (?, 'PDA1', 'S1', 'RCP', 0, ?)",
                     {row.map, row.text});
         },
         [] {
             Error error;
             // The span covers the whole day to its last millisecond, so none of the four falls
             // out and only the order is tested.
             const auto read = Dt::fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate(
                 "RCP", QDateTime(QDate(2024, 5, 1), QTime(0, 0)), QDateTime(QDate(2024, 5, 1), QTime(23, 59, 59, 999)),
                 &error);
             EXPECT_FALSE(error) << error.detail().toStdString();
             return mapsOf(read);
         },
         {40, 30, 20, 10}},
        {"the card approvals of a sale, booked or waiting, oldest first",
         [](TempDatabase& db, const StoredAt& row) {
             // Each moment is stored twice, once per state. The state shifts both the key and the
             // sale, so that the two rows do not collide and each read finds only its own four.
             for (int state : {int(CardApproval::Booked), int(CardApproval::Waiting)})
                 db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, amount, state, curdate) "
                         "VALUES (?, 'PDA1', ?, 'PDA1', 1.0, ?, ?)",
                         {row.map + state * 100, 7 + state, state, row.text});
         },
         [] {
             const auto booked = CardApproval::fetchBookedForSale(7 + int(CardApproval::Booked), "PDA1");
             const auto waiting = CardApproval::fetchWaitingForSale(7 + int(CardApproval::Waiting), "PDA1");
             EXPECT_FALSE(booked.failed());
             EXPECT_FALSE(waiting.failed());
             QList<qint64> bookedMaps;
             // Takes the shift off again to get back to the keys of the moments. The waiting keys
             // are compared without this step, which works only as long as Waiting is 0.
             for (qint64 map : mapsOf(booked.valueOrEmpty()))
                 bookedMaps << map - int(CardApproval::Booked) * 100;
             EXPECT_EQ(mapsOf(waiting.valueOrEmpty()), bookedMaps);
             return bookedMaps;
         },
         {40, 30, 20, 10}},
        {"the card approvals without their sale, oldest first",
         [](TempDatabase& db, const StoredAt& row) {
             // The approvals name sale 7, but this case stores no document with that key, so they
             // stand without their sale.
             db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, amount, state, curdate) "
                     "VALUES (?, 'PDA1', 7, 'PDA1', 1.0, ?, ?)",
                     {row.map, int(CardApproval::Waiting), row.text});
         },
         [] {
             const auto read = CardApproval::fetchUnbooked();
             EXPECT_FALSE(read.failed());
             return mapsOf(read.valueOrEmpty());
         },
         {40, 30, 20, 10}},
        {"the card charges a sale holds, approvals and requests as they were made",
         [](TempDatabase& db, const StoredAt& row) {
             // Approvals and requests in turn, each amount its key.
             if (row.map % 20 == 0)
                 db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, amount, state, curdate) "
                         "VALUES (?, 'PDA1', 7, 'PDA1', ?, ?, ?)",
                         {row.map, double(row.map), int(CardApproval::Waiting), row.text});
             else
                 db.exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, amount, state, curdate) "
                         "VALUES (?, 'PDA1', 7, 'PDA1', ?, ?, ?)",
                         {row.map, double(row.map), int(CardRequest::Sent), row.text});
         },
         [] {
             const auto read = CardChargesOfSale::of(7, "PDA1");
             EXPECT_FALSE(read.failed());
             QList<qint64> amounts;
             // A charge can come from either table, so its amount, set to the row's key, is used
             // to recognise it.
             for (const auto& charge : read.valueOrEmpty())
                 amounts << qint64(charge.amount);
             return amounts;
         },
         {40, 30, 20, 10}},
        {"the parked sales holding card charges, earliest first",
         [](TempDatabase& db, const StoredAt& row) {
             // Each parked sale gets a waiting approval of its own, linked by the same key,
             // because only sales that hold a charge are listed.
             db.exec("INSERT INTO dt_temp (map, pda, store, doccode, insdate) VALUES (?, 'PDA1', 'S1', 'RCP', ?)", {row.map, row.text});
             db.exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, amount, state, curdate) "
                     "VALUES (?, 'PDA1', ?, 'PDA1', 1.0, ?, ?)",
                     {row.map, row.map, int(CardApproval::Waiting), row.text});
         },
         [] {
             Error error;
             QList<qint64> maps;
             // The sales come as pairs of map and pda. All rows share one pda, so the map is
             // enough.
             for (const auto& [map, pda] : CardChargesOfSale::parkedSalesHoldingCharges(&error))
                 maps << map;
             EXPECT_FALSE(error) << error.detail().toStdString();
             return maps;
         },
         {40, 30, 20, 10}},
        {"the e-invoicing documents to send again, newest first",
         [](TempDatabase& db, const StoredAt& row) {
             // Status 0 together with stored send data makes a trace one to send again.
             db.exec("INSERT INTO mydata_document_trace (map, pda, status, canceled, send_data, curdate) "
                     "VALUES (?, 'PDA1', 0, 0, '{}', ?)",
                     {row.map, row.text});
         },
         [] {
             const auto read = MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(nullptr);
             EXPECT_FALSE(read.failed());
             return mapsOf(read.valueOrEmpty());
         },
         {10, 20, 30, 40}},
        {"the newest document the clock knows",
         [](TempDatabase& db, const StoredAt& row) {
             db.exec("INSERT INTO dt (map, pda, store, doccode, canceled, curdate) VALUES (?, 'PDA1', 'S1', 'RCP', 0, ?)",
                     {row.map, row.text});
         },
         [] {
             // This read gives a moment and not a record, so the rows are searched for the one it
             // belongs to.
             const auto read = DocumentClock::fetchNewestRecord();
             EXPECT_FALSE(read.failed()) << (read.failed() ? read.error().detail().toStdString() : std::string());
             QList<qint64> newest;
             for (const StoredAt& row : kMixedMoments) {
                 // Brings both forms to one: the first 19 characters reach to the seconds, and the
                 // 'T' becomes a blank. "2024-05-01T10:00:00.250" turns into "2024-05-01
                 // 10:00:00". Only key 10 gives 11:00:00, the newest.
                 const QString text = QString::fromLatin1(row.text).left(19).replace(u'T', u' ');
                 if (read.valueOrEmpty() == QDateTime::fromString(text, QStringLiteral("yyyy-MM-dd HH:mm:ss")))
                     newest << row.map;
             }
             return newest;
         },
         {10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        // Several cases write to the same tables with the same keys, so all are emptied before
        // each one.
        for (const char* table : {"pos_tran_master", "attendance", "attendance_salesman", "card_request", "card_approval",
                                  "dt", "dt_temp", "mydata_document_trace"})
            db.exec(QStringLiteral("DELETE FROM %1").arg(QString::fromLatin1(table)));
        for (const StoredAt& row : kMixedMoments)
            c.store(db, row);
        EXPECT_EQ(c.read(), c.expected);
    }
}

// The documents of a span of days are those stored within it in either form: a 'T' on the last day is no
// later than the day, a text on the first second without milliseconds no earlier.
TEST_F(MomentOrderTest, TheDocumentsOfASpanOfDaysAreTheMomentsWithinIt)
{
    // The rows lie close to both ends of 1 and 2 May. Rows 3 and 9 are one millisecond too early,
    // rows 4 and 5 are the first moment after the span, and each pair has both forms.
    const StoredAt rows[] = {{1, "2024-05-01 00:00:00"},      {2, "2024-05-02T23:59:59"},
                             {3, "2024-04-30T23:59:59.999"},  {4, "2024-05-03 00:00:00"},
                             {5, "2024-05-03T00:00:00.000"},  {6, "2024-05-02 08:00:00.000"},
                             {7, "2024-05-01T09:00:00"},      {8, "2024-05-01 10:00:00.000"},
                             {9, "2024-04-30 23:59:59.999"}};
    for (const StoredAt& row : rows) {
        db.exec("INSERT INTO dt (map, pda, store, doccode, canceled, insdate, curdate, map_tran_pos) "
                "VALUES (?, 'PDA1', 'S1', 'RCP', 0, ?, ?, 9)",
                {row.map, row.text, row.text});
        // The trace has no date of its own here. It shares map and pda with its document, which
        // supplies the date and opening 9. Status 0 makes every trace count as unaccepted.
        db.exec("INSERT INTO mydata_document_trace (map, pda, status, canceled) VALUES (?, 'PDA1', 0, 0)", {row.map});
    }
    const QDateTime from(QDate(2024, 5, 1), QTime(0, 0));
    const QDateTime to(QDate(2024, 5, 2), QTime(23, 59, 59, 999));
    Error error;
    const auto read = Dt::fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate("RCP", from, to, &error);
    EXPECT_FALSE(error) << error.detail().toStdString();
    // In order of time: 1 at midnight, 7 at 09:00, 8 at 10:00, then 6 and 2 on the second day. The
    // first moment of the span belongs to it.
    EXPECT_EQ(mapsOf(read), (QList<qint64>{1, 7, 8, 6, 2}));
    // The opening's documents the platform has not accepted, counted over the same span.
    const auto unaccepted = MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
        from, to, 9);
    EXPECT_FALSE(unaccepted.failed());
    // The same five documents, since each has one trace with status 0.
    EXPECT_EQ(unaccepted.valueOrEmpty(), 5);
}

// A span that starts and ends within a day (a register opening's, say) takes the moments within it alone:
// a 'T' early on its first day and a blank late on its last stay out, whatever their texts sort like.
TEST_F(MomentOrderTest, ASpanWithinDaysEndsAtItsMomentsInEitherForm)
{
    // Rows 3 and 4 are the start itself and rows 6 and 7 the end itself, each in both forms. Rows
    // 2 and 9 miss by one millisecond. Row 1 as text sorts after a start written with a blank, and
    // row 8 before an end written with a 'T', though both lie outside.
    const StoredAt rows[] = {{1, "2024-05-01T09:00:00"},     {2, "2024-05-01 09:29:59.999"},
                             {3, "2024-05-01 09:30:00"},     {4, "2024-05-01T09:30:00.000"},
                             {5, "2024-05-01T23:00:00"},     {6, "2024-05-02 08:30:00"},
                             {7, "2024-05-02T08:30:00.000"}, {8, "2024-05-02 10:00:00"},
                             {9, "2024-05-02T08:30:00.001"}};
    for (const StoredAt& row : rows) {
        db.exec("INSERT INTO dt (map, pda, store, doccode, canceled, insdate, curdate, map_tran_pos) "
                "VALUES (?, 'PDA1', 'S1', 'RCP', 0, ?, ?, 9)",
                {row.map, row.text, row.text});
        db.exec("INSERT INTO mydata_document_trace (map, pda, status, canceled) VALUES (?, 'PDA1', 0, 0)", {row.map});
    }
    const QDateTime from(QDate(2024, 5, 1), QTime(9, 30));
    const QDateTime to(QDate(2024, 5, 2), QTime(8, 30));
    Error error;
    const auto read = Dt::fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate("RCP", from, to, &error);
    EXPECT_FALSE(error) << error.detail().toStdString();
    // Both ends are included. Rows 3 and 4 are the same moment, as are 6 and 7, and in each pair
    // the lower key is expected first.
    EXPECT_EQ(mapsOf(read), (QList<qint64>{3, 4, 5, 6, 7}));
    const auto unaccepted = MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
        from, to, 9);
    EXPECT_FALSE(unaccepted.failed());
    // The count keeps the same bounds as the list: five of the nine traces.
    EXPECT_EQ(unaccepted.valueOrEmpty(), 5);
}

} // namespace
