/*
 * Runs the print paths end to end against loopback peers: content is laid out as PDF bytes, handed
 * to an address, and judged by what the peer stored and what the completion reported.
 * printDataArray answers twice, at once by its return value and error, later through the
 * completion, whereas sendJSONData has only the completion. Tests therefore record the outcome in
 * a Report and let the event loop run until it is done. Time-outs and the print assistant's
 * address are shared settings, so a test that changes one puts it back for those that follow.
 */
#include "peers/FakePrintServer.h"
#include "peers/MisbehavingPeer.h"
#include "peers/LoopbackIppPrinter.h"
#include "peers/LoopbackPrintAssistant.h"
#include "support/GuiTestApplication.h"

#include "concurrent/BackgroundWork.h"
#include "core/SettingsBundle.h"
#include "print/PrintMethods.h"

#include <QBuffer>
#include <QDir>
#include <QPdfDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The outcome of one print as its completion gave it. done starts false, so a completion that
// never ran can be told from one that reported a failure.
struct Report {
    bool done = false;
    bool success = false;
    Error error;
    bool onGuiThread = false;
};

// The returned completion holds a reference, not a copy: the Report must outlive the print, which
// is why tests wait for done before the Report leaves its scope.
PrintMethods::Completion recordInto(Report& report)
{
    return [&report](bool success, const Error& error) {
        report.done = true;
        report.success = success;
        report.error = error;
        // Taken inside the callback, because only there is the current thread the one that
        // delivers the result.
        report.onGuiThread = QThread::currentThread() == qApp->thread();
    };
}

QList<QStringList> rows(int count)
{
    QList<QStringList> out;
    // The number makes each row findable in the extracted text. Item0 is in the first row, so it
    // must show on the first page of any layout.
    for (int i = 0; i < count; ++i)
        out << QStringList{QStringLiteral("Item %1").arg(i), QStringLiteral("2 x 1,50"), QStringLiteral("3,00")};
    return out;
}

// Text as the PDF keeps it, without the line breaks and spaces an extractor puts between glyphs.
QString compact(QString text)
{
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Page count of the whole document, but size and text of its first page only. Data that does not
// load leaves pages at 0 and the rest empty.
struct PdfInfo {
    int pages = 0;
    QSizeF firstPage;
    QString text;
};

PdfInfo readPdf(const QByteArray& data)
{
    // The document reads from the buffer while it is in use, so the buffer is declared first and
    // is destroyed last.
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    PdfInfo info;
    info.pages = doc.pageCount();
    // Without a page there is no page 0 to measure or read.
    if (info.pages > 0) {
        info.firstPage = doc.pagePointSize(0);
        info.text = compact(doc.getAllText(0).text());
    }
    return info;
}

// Gives each test the application object that layout and event delivery need, and the same IPP
// time-outs whatever ran before.
class PrintMethodsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        GuiTestApplication::ensure();
        PrintMethods::setIppTimeouts(10000, 10000);
    }
};

} // namespace

TEST_F(PrintMethodsTest, PagesHaveTheRealPaperSizeAndKeepTextAsText)
{
    const TextRowsContent content(rows(30));
    // A height of 0 in units asks for a roll, whose length follows its content. The -1 in points
    // then means that there is no fixed height to compare.
    struct Case {
        QSizeF units;
        QSizeF points; // first page, rounded
        bool manyPages;
    };
    // Units are 96 per inch: 299 = 79 mm (224 pt), 794 x 1123 = A4, 794 x 559 = A5 landscape.
    const Case cases[] = {{{299, 0}, {224, -1}, false}, {{219, 0}, {164, -1}, false},
                          {{794, 559}, {595, 419}, false}, {{794, 1123}, {595, 842}, false},
                          {{794, 200}, {595, 150}, true}};
    // PDF points are 72 per inch, so units shrink by 72/96: 794 gives 595.5 and 200 gives 150. The
    // tolerances absorb the rounding in the table. Thirty rows fit one A5 landscape page but not a
    // sheet 150 pt high, which is the one case with several pages.
    for (const Case& c : cases) {
        const QByteArray pdf = PrintMethods::getPdfDataFromView(content, c.units, {{"leftMargin", 10}, {"rightMargin", 10}});
        const PdfInfo info = readPdf(pdf);
        ASSERT_GE(info.pages, 1) << c.units.width();
        EXPECT_NEAR(info.firstPage.width(), c.points.width(), 1.0) << c.units.width();
        if (c.points.height() > 0)
            EXPECT_NEAR(info.firstPage.height(), c.points.height(), 1.5) << c.units.width();
        else // a roll is one page as tall as its content
            EXPECT_GT(info.firstPage.height(), 100);
        EXPECT_EQ(info.pages > 1, c.manyPages) << c.units.width();
        EXPECT_TRUE(info.text.contains("Item0")) << c.units.width();
    }
    // A sheet breaks between rows: every row is on some page, whole.
    const QByteArray broken = PrintMethods::getPdfDataFromView(content, {794, 200});
    // Read here rather than through readPdf, which keeps the text of the first page only.
    QBuffer buffer;
    buffer.setData(broken);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument doc;
    doc.load(&buffer);
    QString all;
    for (int p = 0; p < doc.pageCount(); ++p)
        all += compact(doc.getAllText(p).text());
    for (int i = 0; i < 30; ++i)
        EXPECT_TRUE(all.contains(QStringLiteral("Item%1").arg(i))) << i;

    // A layout with no width to draw in gives no data instead of a blank page: first a width of 0,
    // then 20 units that the two margins of 10 use up completely.
    EXPECT_TRUE(PrintMethods::getPdfDataFromView(content, {0, 0}).isEmpty());
    EXPECT_TRUE(PrintMethods::getPdfDataFromView(content, {20, 0}, {{"leftMargin", 10}, {"rightMargin", 10}}).isEmpty());
}

TEST_F(PrintMethodsTest, LoopbackPrinterReceivesEveryPdfWhole)
{
    LoopbackIppPrinter printer;
    ASSERT_TRUE(printer.start());
    // A short roll and a long A4 document, so that both a small and a larger body have to arrive
    // unchanged.
    const QByteArray first = PrintMethods::getPdfDataFromView(TextRowsContent(rows(3)), {299, 0});
    const QByteArray second = PrintMethods::getPdfDataFromView(TextRowsContent(rows(200)), {794, 1123});
    Report report;
    Error error;
    ASSERT_TRUE(PrintMethods::printDataArray({first, second}, QUrl(printer.url()), &error, recordInto(report)));
    EXPECT_TRUE(error.isNull());
    // The wait runs the event loop, without which a completion meant for the GUI thread could not
    // be delivered.
    QTRY_VERIFY(report.done);
    EXPECT_TRUE(report.success) << report.error.errorMessage().toStdString();
    EXPECT_TRUE(report.onGuiThread);
    const auto files = printer.spooledFiles();
    ASSERT_EQ(files.size(), 2);
    // Compared byte for byte and by position, so a cut, altered or swapped document fails.
    EXPECT_TRUE(files.at(0) == first);
    EXPECT_TRUE(files.at(1) == second);
}

// The demo's printer files into a folder kept between runs: a second run numbers on from what the folder
// holds, and the first run's paper stays as it was.
TEST_F(PrintMethodsTest, ASecondRunOnOneFolderReplacesNoFile)
{
    QTemporaryDir kept;
    ASSERT_TRUE(kept.isValid());
    QList<QByteArray> printed;
    // Each run starts a new printer on the same folder, so nothing but the files themselves can
    // tell the second one where to go on.
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        LoopbackIppPrinter printer;
        printer.setSpoolFolder(kept.path());
        ASSERT_TRUE(printer.start());
        // Row counts are 2 and 5 in the first run, 3 and 6 in the second. All four documents
        // differ, so a replaced file would show in the comparison.
        const QByteArray a = PrintMethods::getPdfDataFromView(TextRowsContent(rows(2 + run)), {299, 0});
        const QByteArray b = PrintMethods::getPdfDataFromView(TextRowsContent(rows(5 + run)), {299, 0});
        Report report;
        Error error;
        ASSERT_TRUE(PrintMethods::printDataArray({a, b}, QUrl(printer.url()), &error, recordInto(report)));
        QTRY_VERIFY(report.done);
        ASSERT_TRUE(report.success) << report.error.errorMessage().toStdString();
        printed << a << b;
        // The second printer must list the first run's files as well, ahead of its own: two files
        // after run 0, four after run 1.
        EXPECT_EQ(printer.spooledFiles(), printed);
    }
    const QStringList names = QDir(kept.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files);
    QStringList numbers;
    for (const QString& name : names)
        numbers << name.section(QLatin1Char('-'), 0, 0);
    // A sort as text, which agrees with number order here because the numbers have one digit.
    numbers.sort();
    EXPECT_EQ(numbers, (QStringList{"1", "2", "3", "4"})) << names.join(u' ').toStdString();
}

TEST_F(PrintMethodsTest, ABusyPrinterIsAskedAgainUntilItIsFree)
{
    LoopbackIppPrinter printer(LoopbackIppPrinter::Busy);
    ASSERT_TRUE(printer.start());
    const QByteArray pdf = PrintMethods::getPdfDataFromView(TextRowsContent(rows(2)), {299, 0});
    Report first, second;
    Error error;
    // Both jobs are started before either is waited for, so they are under way together at a
    // printer that reports itself busy. Each must still end in success and leave one file.
    ASSERT_TRUE(PrintMethods::printDataArray({pdf}, QUrl(printer.url()), &error, recordInto(first)));
    ASSERT_TRUE(PrintMethods::printDataArray({pdf}, QUrl(printer.url()), &error, recordInto(second)));
    QTRY_VERIFY(first.done && second.done);
    EXPECT_TRUE(first.success) << first.error.errorMessage().toStdString();
    EXPECT_TRUE(second.success) << second.error.errorMessage().toStdString();
    EXPECT_EQ(printer.spooledFiles().size(), 2);
}

// A printer that takes the job and never answers: the quit (which cancels background work) ends the print
// within a moment rather than after the printer's silence limit, and the report says it was stopped.
TEST_F(PrintMethodsTest, AQuitDuringAStalledPrintEndsItWithinAMoment)
{
    MisbehavingPeer printer;
    printer.holdWithoutAnswer();
    ASSERT_TRUE(printer.start());
    // The peer gives an http address, which printDataArray refuses unless it is the print
    // assistant's, so the scheme is changed to ipp and a printer path added.
    const QUrl url(printer.url().replace(QStringLiteral("http://"), QStringLiteral("ipp://")) + QStringLiteral("/ipp/print"));
    const QByteArray pdf = PrintMethods::getPdfDataFromView(TextRowsContent(rows(2)), {299, 0});
    Report report;
    Error error;
    ASSERT_TRUE(PrintMethods::printDataArray({pdf}, url, &error, recordInto(report)));
    // The cancel must meet a print that is already waiting for its answer. Cancelling before the
    // request arrived would test a different moment.
    ASSERT_TRUE(QTest::qWaitFor([&] { return printer.requestsTaken() > 0; }, QtWaitsForGtest::kDefaultWaitMs));
    ASSERT_FALSE(report.done) << "the printer answered: " << report.error.errorMessage().toStdString();

    BackgroundWork::cancelAll();
    // Well before the printer's silence limit of 15 s: the cancel ended it (its error says so below).
    EXPECT_TRUE(BackgroundWork::waitForAll(10000)) << "the print still waits for the printer";
    // The background work can be over while its completion is still queued for the GUI thread, so
    // the event loop has to run once more.
    QTRY_VERIFY_WITH_TIMEOUT(report.done, 60000);
    EXPECT_FALSE(report.success);
    // The key tells a cancelled print from one that failed or timed out, which would also report
    // success as false.
    EXPECT_EQ(report.error.messageTranslationKey(), QStringLiteral("messagePrintCancelled"));
    EXPECT_TRUE(report.onGuiThread);
}

TEST_F(PrintMethodsTest, FailuresReachTheCompletionWithThePrintersWords)
{
    const QByteArray pdf = PrintMethods::getPdfDataFromView(TextRowsContent(rows(2)), {299, 0});
    struct Case {
        LoopbackIppPrinter::Mode mode;
        bool running;
    };
    // A printer that fails the job, one in Pwg mode, and one no longer listening. In all three the
    // print is accepted at first, so the failure can only come through the completion.
    for (const Case& c : {Case{LoopbackIppPrinter::Fail, true}, Case{LoopbackIppPrinter::Pwg, true},
                          Case{LoopbackIppPrinter::Ok, false}}) {
        LoopbackIppPrinter printer(c.mode);
        ASSERT_TRUE(printer.start());
        // Read while the printer still runs, so the last case aims at a port that really was open.
        const QString url = printer.url();
        if (!c.running)
            printer.stop(); // a closed port
        Report report;
        Error error;
        ASSERT_TRUE(PrintMethods::printDataArray({pdf}, QUrl(url), &error, recordInto(report)));
        QTRY_VERIFY(report.done);
        EXPECT_FALSE(report.success) << int(c.mode);
        EXPECT_EQ(report.error.domain(), PrintMethods::PrintErrorDomain);
        EXPECT_FALSE(report.error.errorMessage().isEmpty());
    }
}

TEST_F(PrintMethodsTest, OnlyIppAddressesAreSentTo)
{
    const QByteArray pdf = PrintMethods::getPdfDataFromView(TextRowsContent(rows(1)), {299, 0});
    // Refusal happens inside the call: it returns false, sets the error and never uses the
    // completion. The plain http address is refused too, since no print assistant is set at this
    // point.
    for (const char* url : {"file:///x", "javascript:x", "ipp://", "http://127.0.0.1:9/print", ""}) {
        Report report;
        Error error;
        EXPECT_FALSE(PrintMethods::printDataArray({pdf}, QUrl(url), &error, recordInto(report))) << url;
        EXPECT_FALSE(error.isNull());
        // Gives a wrongly queued completion the chance to run. Without it done would be false
        // whether or not one was waiting.
        QCoreApplication::processEvents();
        EXPECT_FALSE(report.done);
    }
}

// The print assistant of the settings takes each PDF whole, in order, one request each; a refusal ends the
// print there with the assistant's words, and nothing after it is sent.
TEST_F(PrintMethodsTest, ThePrintAssistantTakesEachPdfInOrderAndARefusalStopsThePrint)
{
    LoopbackPrintAssistant assistant;
    ASSERT_TRUE(assistant.start());
    // The address as typed by hand: a capital scheme and a trailing slash name the same assistant.
    SettingsBundle::writeToSettingsValueForKey("HTTP" + assistant.url().mid(4) + "/", PrintMethods::PrintAssistantUrlKey);
    // Different row counts make the two documents distinguishable, so the comparison below also
    // proves their order.
    const QList<QByteArray> pdfs{PrintMethods::getPdfDataFromView(TextRowsContent(rows(1)), {299, 0}),
                                 PrintMethods::getPdfDataFromView(TextRowsContent(rows(3)), {299, 0})};
    {
        Report report;
        Error error;
        ASSERT_TRUE(PrintMethods::printDataArray(pdfs, QUrl(assistant.url()), &error, recordInto(report)));
        EXPECT_FALSE(report.done) << "the end is reported later, never from inside the call";
        QTRY_VERIFY_WITH_TIMEOUT(report.done, 60000);
        EXPECT_TRUE(report.success) << report.error.errorMessage().toStdString();
        EXPECT_TRUE(report.onGuiThread);
        EXPECT_TRUE(assistant.printedPdfs() == pdfs) << "each PDF whole, in order";
    }
    {
        assistant.setMode(LoopbackPrintAssistant::Refuse);
        // The assistant keeps the requests of the first print, so the refusal is measured as a
        // difference: one more request means that the second PDF was not sent.
        const qsizetype before = assistant.requests().size();
        Report report;
        Error error;
        ASSERT_TRUE(PrintMethods::printDataArray(pdfs, QUrl(assistant.url()), &error, recordInto(report)));
        QTRY_VERIFY_WITH_TIMEOUT(report.done, 60000);
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.error.domain(), PrintMethods::PrintErrorDomain);
        EXPECT_EQ(report.error.code(), 500);
        EXPECT_TRUE(report.error.errorMessage().contains("out of paper")) << report.error.errorMessage().toStdString();
        EXPECT_EQ(assistant.requests().size(), before + 1);
    }
    // While the key is set, an http address can pass as the assistant's, so it is removed before
    // other tests run.
    SettingsBundle::removeSettingsValueForKey(PrintMethods::PrintAssistantUrlKey);
}

TEST_F(PrintMethodsTest, PrintServerAnswersAreSuccessErrorTextOrTimeout)
{
    FakePrintServer server;
    ASSERT_TRUE(server.start());
    const QByteArray json = R"({"datawindow":"d_receipt"})";
    {
        Report report;
        PrintMethods::sendJSONData(json, QUrl(server.url()), recordInto(report));
        QTRY_VERIFY_WITH_TIMEOUT(report.done, 60000);
        EXPECT_TRUE(report.success);
        ASSERT_EQ(server.bodies().size(), 1);
        EXPECT_EQ(server.bodies().first(), json);
    }
    {
        // The answer is longer than what is kept: of 300 characters the error carries the first
        // 200 as its second argument.
        server.setMode(FakePrintServer::Answer500, QByteArray(300, 'x'));
        Report report;
        PrintMethods::sendJSONData(json, QUrl(server.url()), recordInto(report));
        QTRY_VERIFY_WITH_TIMEOUT(report.done, 60000);
        EXPECT_FALSE(report.success);
        EXPECT_EQ(report.error.domain(), PrintMethods::PrintServerErrorDomain);
        EXPECT_EQ(report.error.code(), 500);
        EXPECT_EQ(report.error.arguments().value(1), QString(200, 'x'));
    }
    {
        server.setMode(FakePrintServer::Silent);
        // Half a second, so the silent server costs little time. The value outlives this print,
        // hence the return to 15000 below.
        PrintMethods::setJsonTimeout(500);
        Report report;
        PrintMethods::sendJSONData(json, QUrl(server.url()), recordInto(report));
        // Below the default time-out of 15 s: the one set is the one kept.
        QTRY_VERIFY(report.done);
        EXPECT_FALSE(report.success);
        PrintMethods::setJsonTimeout(15000);
    }
    // Unlike printDataArray, sendJSONData has no return value to refuse with, so a bad address is
    // reported through the completion. An ipp address is refused here as well: the JSON goes over
    // http.
    for (const char* url : {"file:///x", "javascript:x", "ipp://localhost/ipp/print"}) {
        Report report;
        PrintMethods::sendJSONData(json, QUrl(url), recordInto(report));
        QTRY_VERIFY(report.done);
        EXPECT_FALSE(report.success) << url;
    }
}
