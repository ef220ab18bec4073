/*
 * Checks how a document gets its number and its date between being opened and being finished.
 * Opening gives a printed code the stored number plus one in memory; finishing writes the document
 * and moves the stored sequence, taking a higher number if another document got there first.
 * Handwritten documents, code HW here, carry a typed series and number instead, which must outlive
 * renumbering and have their own duplicate check. The date is settled at the finish too, unless it
 * was set on purpose, typed, or shared with another document. Most results are read back by SQL,
 * because the object in memory and the stored row could differ.
 */
#include "SaleFixture.h"
#include "support/StoredMoment.h"

#include "core/DateTimeMethods.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include "records/Dt.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentSequence.h"
#include "sync/InitialPacket.h"
#include "transaction/TransactionConstants.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

// Searches the whole list, since validation may report other errors next to the expected one.
bool hasErrorKey(const QList<Error>& errors, const QString& key)
{
    return std::any_of(errors.cbegin(), errors.cend(), [&](const Error& e) { return e.messageTranslationKey() == key; });
}

} // namespace

TEST_F(SaleTest, NewDocumentIsStampedAndNumbered)
{
    struct Case {
        const char* doccode;
        bool registerOpen;
        std::optional<qint64> mapTranPos;
        QString seq;
        // Empty means the document must have no number; the tradecode is then not looked at.
        std::optional<qint64> seqNr;
    };
    // RCP appears with the register open and closed: map_tran_pos changes, the number does not.
    // NOSEQ still gets the series A but no number, and HW gets neither.
    const Case cases[] = {
        {"RCP", true, OpeningMap, "A", 42},
        {"RCP", false, std::nullopt, "A", 42},
        {"CRCP", true, OpeningMap, "A", 8},
        {"NOSEQ", true, OpeningMap, "A", std::nullopt},
        {"HW", true, OpeningMap, QString(), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doccode);
        if (c.registerOpen)
            openRegister();
        else
            closeRegister();
        // The second RCP document is given 42 again, because opening the first one used nothing
        // up.
        auto sale = newSale(c.doccode);
        ASSERT_TRUE(sale->dt());
        EXPECT_EQ(sale->dt()->cash_register(), "CR1");
        EXPECT_EQ(sale->dt()->map_tran_pos(), c.mapTranPos);
        EXPECT_EQ(sale->dt()->seq(), c.seq);
        EXPECT_EQ(sale->dt()->seq_nr(), c.seqNr);
        if (c.seqNr) {
            EXPECT_TRUE(sale->dt()->tradecode().contains(QString::number(*c.seqNr)));
        }
    }
    // Numbers live in memory until a document is finished.
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'RCP'"), 41);
}

TEST_F(SaleTest, CodeWithoutSequenceIsReportedByValidation)
{
    auto sale = newSale("NOSEQ");
    add(*sale, "A");
    // Run on its own first, so the key is seen to come from validation and not from the attempt to
    // finish.
    sale->validateTransaction();
    EXPECT_TRUE(hasErrorKey(sale->validationErrorsArray(), "alertMessageDocumentSequenceNotFound"));
    Error error;
    EXPECT_FALSE(sale->finalizeTransactionWithError(&error));
    // A refused finish must leave no row behind.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt"), 0);
}

TEST_F(SaleTest, ChangingTheCodeRenumbers)
{
    auto sale = newSale("RCP");
    ASSERT_EQ(sale->dt()->seq_nr(), 42);
    Error error;
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("INV"), QStringLiteral("doccode"), &error))
        << error.messageTranslationKey().toStdString();
    // INV is stored at 3, so the document goes from 42 to 4 and keeps nothing of its RCP number.
    EXPECT_EQ(sale->dt()->seq_nr(), 4);
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("NOSEQ"), QStringLiteral("doccode"), &error));
    // The number is cleared for a code without a sequence; a leftover 4 would belong to INV.
    EXPECT_EQ(sale->dt()->seq_nr(), std::nullopt);
}

// Two open documents of one code both hold stored + 1; whichever finishes second moves past the first.
TEST_F(SaleTest, TwoDocumentsOfOneCodeGetIncreasingNumbersInEitherOrder)
{
    for (const bool firstFinishesFirst : {true, false}) {
        SCOPED_TRACE(firstFinishesFirst ? "first, second" : "second, first");
        // Both passes share one database, so the documents go and the sequence returns to 41
        // before the second order is tried.
        db.exec("DELETE FROM dt");
        db.exec("UPDATE document_sequence SET seq_nr = 41 WHERE doccode = 'RCP'");
        auto first = newSale("RCP");
        auto background = newSale("RCP", false);
        add(*first, "A");
        add(*background, "B");
        ASSERT_EQ(first->dt()->seq_nr(), 42);
        ASSERT_EQ(background->dt()->seq_nr(), 42);

        auto a = firstFinishesFirst ? first : background;
        auto b = firstFinishesFirst ? background : first;
        finalize(*a);
        finalize(*b);
        // The first to finish keeps 42 and stores it. The other still holds 42 at that point,
        // finds it taken and moves to 43, and its tradecode has to be rebuilt to match.
        EXPECT_EQ(a->dt()->seq_nr(), 42);
        EXPECT_EQ(b->dt()->seq_nr(), 43);
        EXPECT_TRUE(b->dt()->tradecode().contains("43"));
        EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'RCP'"), 43);
        EXPECT_EQ(count("SELECT COUNT(DISTINCT seq_nr) FROM dt WHERE doccode = 'RCP'"), 2);
        // Read from the table, since the header in memory could say 43 while the row was written
        // with 42.
        EXPECT_EQ(count("SELECT seq_nr FROM dt WHERE map = ?", {*b->dt()->map()}), 43);
    }
}

TEST_F(SaleTest, FinalizationListsSequenceThenEachPaymentRowOnce)
{
    auto sale = newSale("RCP");
    add(*sale, "A");
    add(*sale, "B");
    Error error;
    ASSERT_TRUE(sale->applyCtModelsWithError({cashRow(1, 10.00), cashRow(2, 2.50)}, &error))
        << error.detail().toStdString();
    // The host may already list a payment row among its own records.
    sale->appendOtherTransactionModels({sale->ctModelsArray().first()});

    const RecordList records = sale->prepareFinalizationWithError(&error);
    ASSERT_FALSE(error);
    // With at least 5 records, size - 4 is index 1 or higher, so something always stands before
    // the sequence.
    ASSERT_GE(records.size(), 5);
    const auto rows = sale->ctModelsArray();
    // Positions are counted from the end because the number of records in front is left open: the
    // sequence, the two payments in their order, then the trace.
    EXPECT_EQ(records.at(records.size() - 4), sale->documentSequence());
    EXPECT_EQ(records.at(records.size() - 3), rows.at(0));
    EXPECT_EQ(records.at(records.size() - 2), rows.at(1));
    // Then the e-invoicing trace of the code, "not sent", written with the document.
    EXPECT_EQ(records.last(), std::static_pointer_cast<PersistentRecord>(sale->myDataDocumentTrace()));
    // The row the host listed as well must not be written twice; it keeps its place after the
    // sequence.
    EXPECT_EQ(records.count(rows.at(0)), 1);

    sale->removeOtherTransactionModels({rows.first()});
    finalize(*sale);
    EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ?", {*sale->dt()->map()}), 2);
    // Preparing and then finishing moves the sequence once, from 41 to 42, not to 43.
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'RCP'"), 42);
}

TEST_F(SaleTest, HandwrittenDuplicateCheckFollowsCheckExists)
{
    // The stored document to collide with: series B, number 17.
    db.exec("INSERT INTO dt (map, pda, store, doccode, seq, seq_nr, status, canceled) "
            "VALUES (1, 'PDA1', 'S1', 'HW', 'B', 17, 1, 0)");
    struct Case {
        std::optional<qint64> checkExists;
        QString seq;
        const char* key;
        // Compared only when an error came back, so the 0 in the other rows is not tested.
        int type;
    };
    // Rows 2 to 4 differ only in check_exists: with 0 the duplicate passes in silence, with 1 it
    // gives a warning and with 2 a blocking error. An empty value acts like 0.
    const Case cases[] = {
        {std::nullopt, "B", "", 0},
        {0, "B", "", 0},
        {1, "B", "alertMessageWarningTransactionExistsWithSeqAndSeqNr", Error::Warning},
        {2, "B", "alertMessageErrorTransactionExistsWithSeqAndSeqNr", Error::Blocking},
        // Another series with the same number is no duplicate; a quote in it is data, not SQL.
        {2, "B' OR '1'='1", "", 0},
    };
    auto sale = newSale("HW");
    // The number stays at 17 for all rows; the series alone decides whether the stored document
    // matches.
    sale->dt()->setSeq_nr(17);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.checkExists ? int(*c.checkExists) : -1);
        sale->dt()->setSeq(c.seq);
        auto series = TestHandwrittenSeq::create();
        series->setCheck_exists(c.checkExists);
        // Made anew in each pass, so an error from the row before cannot satisfy or spoil this
        // one.
        Error error;
        sale->checkDocumentHandwrittenSeqWithError(series, &error);
        EXPECT_EQ(error.messageTranslationKey(), c.key);
        if (error) {
            EXPECT_EQ(error.errorType(), c.type);
            EXPECT_EQ(error.domain(), TRANSACTION_GENERAL_ERROR);
        }
    }
}

TEST_F(SaleTest, HandwrittenNumberSurvivesCodeChange)
{
    auto sale = newSale("HW");
    Error error;
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(17, QStringLiteral("seq_nr"), &error))
        << error.messageTranslationKey().toStdString();
    // Applying the sequence again must not replace or clear the typed 17.
    sale->applyDocumentSequence();
    EXPECT_EQ(sale->dt()->seq_nr(), 17);
}

// A typed series stays through a resume and a change of code; the register's series a printed code gave
// the header does not become a handwritten document's series.
TEST_F(SaleTest, HandwrittenSeriesSurvivesResumeAndCodeChange)
{
    auto sale = newSale("RCP");
    EXPECT_EQ(sale->dt()->seq(), QStringLiteral("A"));
    Error error;
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("HW"), QStringLiteral("doccode"), &error));
    // The A came with the printed code and nobody typed it, so it goes when the code becomes a
    // handwritten one.
    EXPECT_TRUE(sale->dt()->seq().isEmpty());
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("XB"), QStringLiteral("seq"), &error));
    sale->applyDocumentSequence(); // as a resume does
    EXPECT_EQ(sale->dt()->seq(), QStringLiteral("XB"));
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("HW"), QStringLiteral("doccode"), &error));
    EXPECT_EQ(sale->dt()->seq(), QStringLiteral("XB"));
    // Back on a printed code the register's series wins over the typed XB, which lasts only while
    // the code is handwritten.
    ASSERT_TRUE(sale->refreshTransactionValueForColumn(QStringLiteral("RCP"), QStringLiteral("doccode"), &error));
    EXPECT_EQ(sale->dt()->seq(), QStringLiteral("A"));
}

TEST_F(SaleTest, PacketNeverMovesADocumentSequenceBack)
{
    // The four rows take different paths: RCP offers 0, below the stored 41; CRCP offers 50, above
    // what is stored; INV offers null; NEW offers 3.
    const QJsonObject packet = QJsonDocument::fromJson(R"({"packet": "initial", "device": {"pda": "PDA1", "store": "S1"},
        "tables": {"document_sequence": [
            {"store": "S1", "cash_register": "CR1", "doccode": "RCP", "seq_nr": 0},
            {"store": "S1", "cash_register": "CR1", "doccode": "CRCP", "seq_nr": 50},
            {"store": "S1", "cash_register": "CR1", "doccode": "INV", "seq_nr": null},
            {"store": "S1", "cash_register": "CR1", "doccode": "NEW", "seq_nr": 3}]}})")
                                   .object();
    Error error;
    ASSERT_TRUE(InitialPacket::apply(packet, DatabaseConnection::forCurrentThread(), nullptr, &error))
        << error.detail().toStdString();
    // A lower number or a null leaves the stored one alone, so RCP stays at 41 and INV at 3.
    // Taking the packet's 0 would hand out receipt numbers a second time.
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'RCP'"), 41);
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'CRCP'"), 50);
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'INV'"), 3);
    EXPECT_EQ(count("SELECT seq_nr FROM document_sequence WHERE doccode = 'NEW'"), 3);
    // The next receipt follows the numbers issued, not the packet's.
    auto sale = newSale("RCP");
    EXPECT_EQ(sale->dt()->seq_nr(), 42);
}

namespace {
// The parked document's dates put back to `at`, as if it had been parked then.
void dateParked(TempDatabase& db, qint64 map, const QDateTime& at)
{
    // The columns are compared and read back as text, so the moment is written through the same
    // formatter the checks below use.
    const QString stored = DateTimeMethods::getDateTimeStringFromDate(at);
    db.exec("UPDATE dt_temp SET curdate = ?, insdate = ? WHERE map = ?", {stored, stored, map});
}
} // namespace

// A numbered document is issued when it is finished: a sale parked the evening before and paid in the
// morning carries the morning's day and time, and so do its payments. A date its maker set on purpose and a
// handwritten document's typed day stay.
TEST_F(SaleTest, ADocumentIsDatedTheMomentItIsFinished)
{
    // On the day before, so a date that was wrongly kept cannot pass for the moment of finishing.
    const QDateTime lastEvening(QDate::currentDate().addDays(-1), QTime(23, 58, 1));
    // Differs from both last evening and now, so a match shows that this date and no other
    // survived.
    const QDateTime chosen(QDate::currentDate().addDays(-3), QTime(12, 0));
    struct Case {
        const char* what;
        const char* doccode;
        bool datedOnPurpose;
        bool issuedNow;
    };
    const Case cases[] = {
        {"parked sale paid the next day", "RCP", false, true},
        {"a date set on purpose", "RCP", true, false},
        {"handwritten document", "HW", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto parked = newSale(c.doccode);
        // HW gets no number by itself, so series and number are set as if typed, and the tradecode
        // is rebuilt from them before the document is parked.
        if (QString(c.doccode) == "HW") {
            parked->dt()->setSeq(QStringLiteral("B"));
            parked->dt()->setSeq_nr(17);
            parked->dt()->refreshTradecode();
        }
        const qint64 map = park(parked);
        // Lets go of the sale before its row is changed, so the test goes on with the resumed
        // document alone.
        parked.reset();
        dateParked(db, map, lastEvening);
        const auto resumed = resume(map);
        ASSERT_TRUE(resumed);
        if (c.datedOnPurpose) {
            resumed->dt()->setCurdate(chosen);
            resumed->dt()->setInsdate(chosen);
        }
        // The exact moment of finishing is not known from outside, so it is bracketed by the clock
        // before and after.
        const QDateTime before = QDateTime::currentDateTime();
        finalize(*resumed);
        const QDateTime after = QDateTime::currentDateTime();

        // Without this the load could return the object already in memory and prove nothing about
        // the stored row.
        PersistentRecord::uncacheAllModels();
        const auto stored = Dt::loadWithMapAndPda(map, "PDA1");
        ASSERT_TRUE(stored);
        const QDateTime expected = c.datedOnPurpose ? chosen : lastEvening;
        // The resumed header is checked next to the stored row, because a screen or printout using
        // it must show the same day.
        for (const QDateTime& date : {stored->curdate(), stored->insdate(), resumed->dt()->curdate()}) {
            if (c.issuedNow) {
                // The bounds go through the same conversion as the date, and a millisecond on
                // either side leaves room for rounding.
                EXPECT_GE(asStored(date), asStored(before).addMSecs(-1));
                EXPECT_LE(asStored(date), asStored(after).addMSecs(1));
            } else {
                EXPECT_EQ(date, expected);
            }
        }
        // Matched on the exact stored text: a payment stamped even slightly apart from the
        // document would give 0 instead of 1.
        EXPECT_EQ(count("SELECT COUNT(*) FROM ct WHERE map = ? AND insdate = ?",
                        {map, DateTimeMethods::getDateTimeStringFromDate(stored->insdate())}),
                  1)
            << "the payment counts on the document's day";
        // The VAT rows are tied to curdate, while the payments above are tied to insdate.
        EXPECT_EQ(count("SELECT COUNT(*) FROM dt_vat_analysis WHERE map = ? AND curdate = ?",
                        {map, DateTimeMethods::getDateTimeStringFromDate(stored->curdate())}),
                  1);
    }
}

// Documents finalised together (a goods receipt's receipt and difference notes) share one date of issue,
// also when it falls in the very millisecond the second one was taken up with.
TEST_F(SaleTest, ADocumentIssuedTogetherKeepsTheOthersDateEvenWhenItEqualsItsOwn)
{
    const QDateTime lastEvening(QDate::currentDate().addDays(-1), QTime(23, 58, 1));
    const qint64 map = park(newSale("RCP"));
    dateParked(db, map, lastEvening);
    const auto resumed = resume(map);
    ASSERT_TRUE(resumed);

    // Carries the very date the resumed document already has. A check for a changed date would see
    // 23:58:01 on both sides and take it that none was given, so the request itself has to be
    // remembered.
    Dt other;
    other.setInsdate(lastEvening);
    // Has to come before the finish, which would otherwise date this document to the present
    // moment as it does any parked RCP sale.
    resumed->issueTogetherWith(other);
    finalize(*resumed);
    PersistentRecord::uncacheAllModels();
    const auto stored = Dt::loadWithMapAndPda(map, "PDA1");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->insdate(), lastEvening);
}
