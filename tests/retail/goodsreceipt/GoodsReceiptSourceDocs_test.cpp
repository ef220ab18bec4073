/*
 * Follows source documents from the back office into a receipt: a statement is built and sent, the
 * answered rows of "number[:]value" cells become selection objects, and the chosen ones become
 * records for one receipt. A FakeBackOffice plays the server, answering with rows registered by
 * statement prefix or through a function. Its address must be in the settings under the report key
 * before ReceiptDocSelectionWork is called. Building the records stores nothing; the caller saves
 * the list as a whole, which is why an error has to leave that list empty.
 */
#include "GoodsReceiptFixture.h"

#include "core/GlobalFormatters.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "peers/DemoBackOfficeAnswers.h"
#include "peers/FakeBackOffice.h"
#include "retail/goodsreceipt/ReceiptTranBox.h"
#include "retail/goodsreceipt/ReceiptTranLines.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"
#include "retail/goodsreceipt/docs/ReceiptDocSelectionWork.h"
#include "sync/BackOfficeSettings.h"
#include "sync/JSON.h"

using SourceDocs = GoodsReceiptTest;
using Work = ReceiptDocSelectionWork::DocListResult;

namespace {

// The start of a statement as the server receives it, with a space after the procedure name. The
// text first built has a comma there, so rows registered under that form would match no request.
const QString kExec = QStringLiteral("EXEC spc_tavro_receipt_management @language = N'el',");

// The request for one document's rows, used as the key for canned answers, so it has to agree with
// the sent text character for character. The pda goes in without doubling quotes, which suits
// plain values such as BO.
QString dataPrefix(qint64 map, const QString& pda)
{
    return kExec + QStringLiteral("@layout = N'data',@doc_map = %1,@doc_pda = N'%2'").arg(map).arg(pda);
}

// Makes a list row without asking a server. The other values follow from map: 1001 gives trade
// code "T1001" and seq_nr 1. Map and pda together are the key by which the document's rows are
// requested.
ReceiptDocSelectionObjectPtr listed(qint64 map, const QString& pda, const QString& policy = QStringLiteral("DOCS"))
{
    auto doc = std::make_shared<ReceiptDocSelectionObject>();
    doc->map = map;
    doc->pda = pda;
    doc->policy = policy;
    doc->doccode = QStringLiteral("SUP");
    doc->customer = QStringLiteral("SUPP1");
    doc->tradecode = QStringLiteral("T%1").arg(map);
    doc->seq_nr = map - 1000;
    doc->insdate = QDateTime(QDate(2026, 12, 10), QTime(9, 30));
    return doc;
}

// The records as "class line/box item qty" texts, in order.
QStringList described(const RecordList& records)
{
    QStringList out;
    // The list mixes record classes, so the class name decides which columns are read. A record of
    // a class not named here adds no text, and a line without a box leaves the first part empty,
    // as in "line1 /A/1".
    for (const auto& r : records) {
        const QString cls = r->recordClass().className;
        if (cls == QLatin1String("ReceiptTranMaster"))
            out << QStringLiteral("header");
        else if (cls == QLatin1String("ReceiptTranDoc"))
            out << QStringLiteral("doc%1 %2").arg(r->columnValue("line").toLongLong()).arg(r->columnValue("doc_map").toLongLong());
        else if (cls == QLatin1String("ReceiptTranDetail"))
            out << QStringLiteral("line%1 %2/%3/%4")
                       .arg(r->columnValue("line").toLongLong())
                       .arg(r->columnValue("box_number").toString(), r->columnValue("item").toString())
                       .arg(r->columnValue("qty").toLongLong());
        else if (cls == QLatin1String("ReceiptTranBox"))
            out << QStringLiteral("box %1 %2").arg(r->columnValue("box_number").toString(),
                                                   r->columnValue("box_notes").toString());
    }
    return out;
}

} // namespace

TEST_F(SourceDocs, StatementsAreWrittenExactlyWithQuotesDoubledAndWholeNumbers)
{
    // The dates are given with a time of midnight but are written as plain dates.
    QVariantMap criteria{{"policy", "GR1"},
                         {"dateFrom", QDateTime(QDate(2024, 3, 1), QTime(0, 0))},
                         {"dateTo", QDateTime(QDate(2024, 3, 8), QTime(0, 0))}};
    const QString list = ReceiptDocSelectionObject::getDocListProcedureWithCriteria(criteria);
    EXPECT_EQ(list, "EXEC spc_tavro_receipt_management,@language = N'el',@layout = N'list',@receipt_policy = "
                    "N'GR1',@fdate = N'2024-03-01',@tdate = N'2024-03-08'");
    // Sending turns just the comma after the procedure name into a space; the commas between
    // parameters stay.
    EXPECT_EQ(JSON::statementForSending(list),
              "EXEC spc_tavro_receipt_management @language = N'el',@layout = N'list',@receipt_policy = N'GR1',"
              "@fdate = N'2024-03-01',@tdate = N'2024-03-08'");
    // Without dates the two date parameters are left out altogether, not sent empty. The quote in
    // O'B is doubled so that it does not end the text.
    criteria = {{"policy", "O'B"}};
    EXPECT_EQ(ReceiptDocSelectionObject::getDocListProcedureWithCriteria(criteria),
              "EXEC spc_tavro_receipt_management,@language = N'el',@layout = N'list',@receipt_policy = N'O''B'");
    // The policy is required: if it is absent or empty the result is an empty text, which means
    // there is nothing to send.
    EXPECT_TRUE(ReceiptDocSelectionObject::getDocListProcedureWithCriteria({}).isEmpty());
    EXPECT_TRUE(ReceiptDocSelectionObject::getDocListProcedureWithCriteria({{"policy", ""}}).isEmpty());

    // This map does not fit in 32 bits and must appear with all its digits, not rounded or in
    // exponent form.
    auto doc = listed(240305101500, "BO'1");
    EXPECT_EQ(ReceiptDocSelectionObject::getDocDetailDataProcedureFor(doc.get()),
              "EXEC spc_tavro_receipt_management,@language = N'el',@layout = N'data',@doc_map = 240305101500,"
              "@doc_pda = N'BO''1'");
    // A listed row without map or pda cannot be asked for, and so cannot be chosen.
    for (auto broken : {listed(0, "BO"), listed(1001, "")}) {
        EXPECT_TRUE(ReceiptDocSelectionObject::getDocDetailDataProcedureFor(broken.get()).isEmpty());
        EXPECT_FALSE(broken->isSelectable());
    }
    EXPECT_TRUE(ReceiptDocSelectionObject::getDocDetailDataProcedureFor(nullptr).isEmpty());
}

TEST_F(SourceDocs, ListRowsAreReadByCellNumberAndLocalReceiptsDecideTheStatus)
{
    // 1001 is in an open local receipt, 1003 in a completed one; 1002 is in one only under another pda.
    auto open = makeReceipt("DOCS", {}, {}, {});
    addSourceDocument(*open, 1, 1001, "T1", 1, "2026-12-10 09:00:00.000");
    auto closed = makeReceipt("DOCS", {}, {}, {});
    addSourceDocument(*closed, 1, 1003, "T3", 3, "2026-12-10 09:00:00.000");
    // Set directly, so that the receipt counts as completed without going through the finalising
    // step.
    db.exec("UPDATE receipt_tran_master SET is_closed = 1 WHERE map = ?", {*closed->map()});
    auto other = makeReceipt("DOCS", {}, {}, {});
    // Written by SQL because addSourceDocument has no parameter for the document's pda, and here
    // the pda has to differ from BO.
    db.exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate) "
            "VALUES (?, ?, 1, 'SUP', 1002, 'OTHER', '2026-12-10 09:00:00.000')",
            {*other->map(), other->pda()});

    // The status cell comes before the map in one row: the local receipt still wins.
    const QList<QStringList> rows = {
        {"1[:]1001", "2[:]BO", "3[:]0", "4[:]SUP", "5[:]2026-12-09 10:15:00.000", "6[:]11", "7[:]TR'1",
         "8[:]SUPP1", "9[:]", "10[:]Delivery"},
        {"1[:]1002", "2[:]BO", "3[:]0", "6[:]9007199254740993", "garbage", "[:]x", "12[:]unknown", "5[:]10/12/2026"},
        {"3[:]0", "1[:]1003", "2[:]BO", "9[:]Fragile"},
        {"1[:]1004", "2[:]BO", "3[:]-1"},
        {"99[:]nothing"},
    };
    Error error;
    // Each cell is recognised by the number before "[:]", so the order within a row is free. Cells
    // that cannot be placed, such as "garbage", "[:]x" or number 12, are skipped and the rest of
    // the row is still read. Cell 1 is the map, 2 the pda, 3 the status, 5 the date, 6 the
    // sequence number, 7 the trade code, 9 the notes and 10 the type.
    const auto docs = ReceiptDocSelectionObject::getReceiptDocSelectionOjectsFromArrayForPolicy(
        rows, "DOCS", DatabaseConnection::forCurrentThread(), &error);
    ASSERT_FALSE(error) << error.detail().toStdString();
    ASSERT_EQ(docs.size(), 5);
    QList<qint64> pending;
    for (const auto& d : docs)
        pending << d->pending;
    // 1001 was sent as 0 but is in an open local receipt, so it becomes -1. 1002 has no local
    // match under BO and stays 0. 1003 becomes 1 through the completed receipt. 1004 keeps the -1
    // that was sent, and the row without a status cell gets 0.
    EXPECT_EQ(pending, (QList<qint64>{-1, 0, 1, -1, 0}));
    EXPECT_EQ(docs[0]->insdate, QDateTime(QDate(2026, 12, 9), QTime(10, 15)));
    EXPECT_EQ(docs[0]->tradecode, "TR'1");
    EXPECT_EQ(docs[0]->seq_nr, 11);
    EXPECT_EQ(docs[0]->doctype, "Delivery");
    EXPECT_TRUE(docs[0]->notes.isNull()); // "9[:]": an empty value is null
    EXPECT_EQ(docs[1]->seq_nr, 9007199254740993LL); // whole, beyond a double's precision
    EXPECT_FALSE(docs[1]->insdate.isValid());        // another date format leaves it null
    EXPECT_EQ(docs[2]->notes, "Fragile");
    EXPECT_FALSE(docs[4]->map.has_value());
    EXPECT_EQ(docs[4]->policy, "DOCS");
    QStringList selectable;
    for (const auto& d : docs)
        selectable << (d->isSelectable() ? "yes" : "no");
    // A row can be chosen when its status is 0 and it has both map and pda. The last row has
    // status 0 but no key, so 1002 is the one that remains.
    EXPECT_EQ(selectable, (QStringList{"no", "yes", "no", "no", "no"}));

    // No rows is an ordinary answer, not a failure, and the error argument may be left out.
    EXPECT_TRUE(ReceiptDocSelectionObject::getReceiptDocSelectionOjectsFromArrayForPolicy(
                    {}, "DOCS", DatabaseConnection::forCurrentThread())
                    .isEmpty());
}

TEST_F(SourceDocs, ListComesFromTheReportAddressAndAnErrorGivesNoDocuments)
{
    FakeBackOffice reports;
    ASSERT_TRUE(reports.start());
    // The ordinary address is closed: the list must use the report address.
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("http://127.0.0.1:9"), BackOfficeSettings::UrlKey);
    SettingsBundle::writeToSettingsValueForKey(reports.url(), BackOfficeSettings::ReportUrlKey);
    // The prefix stops before the policy, so this row answers a list request for any policy.
    reports.setRowsForStatementPrefix(kExec + "@layout = N'list'", {{"1[:]1002", "2[:]BO", "3[:]0"}});

    const QVariantMap criteria{{"policy", "DOCS"}};
    Work work = ReceiptDocSelectionWork::loadDocList(criteria);
    ASSERT_FALSE(work.error) << work.error.detail().toStdString();
    ASSERT_EQ(work.documents.size(), 1);
    EXPECT_TRUE(work.documents[0]->isSelectable());
    EXPECT_EQ(reports.receivedStatements(),
              QStringList{"EXEC spc_tavro_receipt_management @language = N'el',@layout = N'list',"
                          "@receipt_policy = N'DOCS'"});

    // The row registered above is not withdrawn, so the empty list below is due to the error.
    reports.setError(QStringLiteral("Procedure failed"));
    work = ReceiptDocSelectionWork::loadDocList(criteria);
    EXPECT_TRUE(work.error);
    EXPECT_TRUE(work.documents.isEmpty());
}

TEST_F(SourceDocs, TwoDocumentsMakeOneReceiptWithOneBoxPerNumberSavedTogether)
{
    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::ReportUrlKey);
    // In a document's answer cell 1 names the kind of row. An item row has box, item and quantity
    // in cells 2 to 4; a box row has the box number and its notes in cells 2 and 3.
    office.setRowsForStatementPrefix(dataPrefix(1001, "BO"),
                                     {{"1[:]item", "2[:]B1", "3[:]A", "4[:]6"},
                                      {"1[:]item", "2[:]B1", "3[:]B", "4[:]2"},
                                      {"1[:]box", "2[:]B1", "3[:]Front door"}});
    // Collects the uneven cases: ITEM and Box count despite their letter case, a box without notes
    // is still a box, B1 was already made by the first document, and a row of the unknown kind
    // "pallet" is passed over.
    office.setRowsForStatementPrefix(dataPrefix(1002, "BO"),
                                     {{"1[:]ITEM", "2[:]B2", "3[:]A", "4[:]4"},
                                      {"1[:]box", "2[:]B2", "3[:]"},
                                      {"1[:]Box", "2[:]B1", "3[:]Repeated"},
                                      {"2[:]B9", "1[:]pallet", "3[:]X"}});
    auto d1 = listed(1001, "BO");
    auto d2 = listed(1002, "BO");
    d2->customer = QStringLiteral("SUPP1");
    d2->tradecode = QStringLiteral("TR-2");

    const auto result = ReceiptDocSelectionWork::buildReceiptModels({d1, d2});
    ASSERT_FALSE(result.error) << result.error.detail().toStdString();
    // The header comes first, then each document followed by its lines and boxes. B1 appears once
    // with the notes that came first, so "Repeated" is dropped, and the line numbers go on from 2
    // to 3 instead of starting again.
    EXPECT_EQ(described(result.records),
              (QStringList{"header", "doc1 1001", "line1 B1/A/6", "line2 B1/B/2", "box B1 Front door", "doc2 1002",
                           "line3 B2/A/4", "box B2 "}));
    // The listed documents are left as they were (a failed attempt can be made again).
    EXPECT_FALSE(d1->receiptTranMaster);
    EXPECT_TRUE(d1->dataArray.isEmpty());

    Error error;
    // Up to here the records exist in memory alone; this one call stores the whole list.
    ASSERT_TRUE(PersistentRecord::saveModelsArray(result.records, &error)) << error.detail().toStdString();
    // The unchecked cast relies on the header being the first record, as the order compared above
    // shows.
    const auto header = std::static_pointer_cast<ReceiptTranMaster>(result.records.first());
    EXPECT_EQ(header->receipt_policy(), "DOCS");
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_box WHERE map = ?", {*header->map()}), 2);

    ReceiptTranDetailMethods engine;
    // Reads from the tables, not from result.records, and so shows that the saved rows belong
    // together as one receipt.
    load(engine, header);
    EXPECT_EQ(engine.receiptTranDocsArray().size(), 2);
    EXPECT_EQ(boxNumbers(engine.receiptTranBoxArray()), (QStringList{"B1", "B2"}));
    EXPECT_EQ(engine.lastReceiptTranDoc()->doc_tradecode(), "TR-2");
}

TEST_F(SourceDocs, LinesRunOnAcrossDocumentsAndAfterStoredOnes)
{
    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::ReportUrlKey);
    // Item rows without cell 2 have no box number, and no box record is made for them.
    office.setRowsForStatementPrefix(dataPrefix(1001, "BO"), {{"1[:]item", "3[:]A", "4[:]1"}, {"1[:]item", "3[:]B", "4[:]2"}});
    office.setRowsForStatementPrefix(dataPrefix(1002, "BO"), {});
    office.setRowsForStatementPrefix(dataPrefix(1003, "BO"),
                                     {{"1[:]item", "3[:]C", "4[:]3"}, {"1[:]item", "3[:]D", "4[:]4"},
                                      {"1[:]item", "3[:]E", "4[:]5"}});
    auto result = ReceiptDocSelectionWork::buildReceiptModels({listed(1001, "BO"), listed(1002, "BO"), listed(1003, "BO")});
    ASSERT_FALSE(result.error);
    // Document 1002 has no rows and is left out without a gap: 1003 becomes doc2, not doc3, and
    // its lines run from 3 to 5.
    EXPECT_EQ(described(result.records),
              (QStringList{"header", "doc1 1001", "line1 /A/1", "line2 /B/2", "doc2 1003", "line3 /C/3", "line4 /D/4",
                           "line5 /E/5"}));

    // A document with no data rows at all gives nothing to save.
    result = ReceiptDocSelectionWork::buildReceiptModels({listed(1002, "BO")});
    EXPECT_FALSE(result.error);
    EXPECT_TRUE(result.records.isEmpty());

    // Added to a stored receipt holding documents up to line 3 and lines up to line 40.
    auto header = makeReceipt("DOCS", {}, {}, {});
    for (int line = 1; line <= 3; ++line)
        addSourceDocument(*header, line, 500 + line, "T", line, "2026-12-10 09:00:00.000");
    // A single line with number 40 separates the highest number from the row count: the next line
    // must be 41, not 2.
    db.exec("INSERT INTO receipt_tran_detail (map, pda, line, item, qty) VALUES (?, ?, 40, 'A', 1)",
            {*header->map(), header->pda()});
    auto doc = listed(1001, "BO");
    // With a header already set, the new records join that receipt and the list contains no header
    // of its own.
    doc->receiptTranMaster = header;
    doc->dataArray = {{"1[:]item", "3[:]A", "4[:]1"}};
    Error error;
    const RecordList more = ReceiptDocSelectionObject::getModelsForReceiptDoc(*doc, DatabaseConnection::forCurrentThread(), &error);
    // Documents and lines are numbered apart, each after its own highest stored number: 3 gives
    // doc4 and 40 gives line41.
    EXPECT_EQ(described(more), (QStringList{"doc4 1001", "line41 /A/1"}));
    // Only the two line tables may be asked for their last line.
    EXPECT_EQ(ReceiptDocSelectionObject::getLastLineForTnameWithMapAndPda("receipt_tran_master", header->map(),
                                                                         header->pda(), DatabaseConnection::forCurrentThread()),
              0);
}

TEST_F(SourceDocs, AnErrorOnTheSecondOfThreeDocumentsGivesNothingToSave)
{
    FakeBackOffice office;
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::ReportUrlKey);
    office.setRowsForStatementPrefix(dataPrefix(1001, "BO"), {{"1[:]item", "3[:]A", "4[:]1"}});
    // A run without errors first, to show that these documents do give records when each request
    // is answered.
    auto result = ReceiptDocSelectionWork::buildReceiptModels({listed(1001, "BO"), listed(1002, "BO")});
    ASSERT_EQ(result.records.size(), 3); // header, doc, line: 1002 answered no rows

    // The second document fails; the first gave records, which must not be saved either.
    office.setAnswerer([](const QString& statement, QList<QStringList>*, QString* error) {
        // Returning false leaves the statement to the registered rows, so 1001 still gets its
        // line; true means that it has been dealt with, here by an error. The comma after 1002
        // ends the number, so a longer map beginning with the same digits does not match.
        if (!statement.contains("@doc_map = 1002,"))
            return false;
        *error = QStringLiteral("Document locked");
        return true;
    });
    // 1003 has a row ready, so its absence from the result cannot come from an empty answer.
    office.setRowsForStatementPrefix(dataPrefix(1003, "BO"), {{"1[:]item", "3[:]C", "4[:]1"}});
    result = ReceiptDocSelectionWork::buildReceiptModels({listed(1001, "BO"), listed(1002, "BO"), listed(1003, "BO")});
    EXPECT_EQ(result.error.errorMessage(), "Document locked");
    // Two statements from the first run, then 1001 and the failing 1002.
    EXPECT_EQ(office.receivedStatements().size(), 4); // 1003 was not asked for
    EXPECT_TRUE(result.error);
    EXPECT_TRUE(result.records.isEmpty());
    // Holds for the successful run as well, since its records were built but not saved.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_master"), 0);
}

TEST_F(SourceDocs, TheDemoBackOfficeListsFiveDeliveryNotesOfTheLastWeekAndTheirLines)
{
    DemoBackOfficeAnswers answers;
    QString problem;
    ASSERT_TRUE(answers.loadFile(":/demo/backoffice.json", &problem)) << problem.toStdString();
    // Declared after answers and so destroyed before it: the answering function below keeps a
    // reference to answers and must not outlive it.
    FakeBackOffice office;
    office.setAnswerer([&answers](const QString& statement, QList<QStringList>* rows, QString*) {
        return answers.answer(statement, QDate::currentDate(), rows);
    });
    ASSERT_TRUE(office.start());
    SettingsBundle::writeToSettingsValueForKey(office.url(), BackOfficeSettings::ReportUrlKey);

    const QDate today = QDate::currentDate();
    // QTime() is an invalid time, which QDateTime turns into midnight when the date is valid. Just
    // the date part reaches the statement.
    QVariantMap criteria{{"policy", "GR1"}, {"dateFrom", QDateTime(today.addDays(-7), QTime())},
                         {"dateTo", QDateTime(today, QTime())}};
    Work work = ReceiptDocSelectionWork::loadDocList(criteria);
    ASSERT_FALSE(work.error) << work.error.detail().toStdString();
    QList<qint64> pending;
    for (const auto& d : work.documents) {
        pending << d->pending;
        // Counted from the document's date to today, so a past document gives a positive number.
        // The demo dates move with the current day, which is why a range is checked and not fixed
        // dates.
        const qint64 age = d->insdate.date().daysTo(today);
        EXPECT_TRUE(age >= 1 && age <= 6) << age;
    }
    // No local receipts exist in this test, so the -1 and the 1 come from the demo answers
    // themselves.
    EXPECT_EQ(pending, (QList<qint64>{0, 0, 0, -1, 1}));
    // The period narrows the list; another policy has none.
    criteria["dateFrom"] = QDateTime(today.addDays(-2), QTime());
    EXPECT_EQ(ReceiptDocSelectionWork::loadDocList(criteria).documents.size(), 2);
    EXPECT_TRUE(ReceiptDocSelectionWork::loadDocList({{"policy", "FREE"}}).documents.isEmpty());

    // Two boxes with notes and a line without a box; one in a box the document does not list; one empty.
    auto result = ReceiptDocSelectionWork::buildReceiptModels({work.documents[0], work.documents[1]});
    ASSERT_FALSE(result.error);
    QStringList boxes;
    for (const auto& r : result.records)
        if (r->recordClass().className == QLatin1String("ReceiptTranBox"))
            boxes << r->columnValue("box_number").toString();
    // Boxes come from box rows alone. A line that names a box its document does not list keeps the
    // number but adds no box record.
    EXPECT_EQ(boxes, (QStringList{"B1", "B2"}));
    // One header, two documents, seven lines and two boxes: twelve records.
    EXPECT_EQ(result.records.size(), 1 + 2 + 4 + 3 + 2);
    result = ReceiptDocSelectionWork::buildReceiptModels({work.documents[2]});
    EXPECT_TRUE(result.records.isEmpty());
    // Undoes the quoting of a statement: the doubled quote becomes a single one again, and a bare
    // number is returned as text.
    EXPECT_EQ(DemoBackOfficeAnswers::namedParameters("EXEC p @a = N'O''B',@b = 12"),
              (QMap<QString, QString>{{"a", "O'B"}, {"b", "12"}}));
}
