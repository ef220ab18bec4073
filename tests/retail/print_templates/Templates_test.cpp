/*
 * Checks how print form texts stored line by line become finished HTML and then a text document.
 * The tests put lines into a temporary database or hand HTML over directly, pass in-memory models
 * beside it, and compare the filled text with the dictionary of raw values collected on the way.
 * Rows and models are cached for the whole process, so the fixture empties the caches around each
 * test. The later tests turn the HTML into a document and check that its images are neither
 * fetched nor drawn.
 */
#include "support/GuiTestApplication.h"
#include "support/TempDatabase.h"

#include "core/GlobalFormatters.h"
#include "core/SettingsBundle.h"
#include "db/PersistentRecord.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "retail/print/templates/PrintFormSetupDetail.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QTcpServer>
#include <QTextDocument>

#include <gtest/gtest.h>

// Templates HDR and FTR, a header numbered 125 with net value 12.5, a customer Papadopoulos.
class TemplatesTest : public ::testing::Test {
protected:
    // The caches go first, so that no row read from an earlier test's database answers here. The
    // two models are filled in memory and passed to the calls by hand; the fixture does not insert
    // them.
    void SetUp() override
    {
        GuiTestApplication::ensure();
        PersistentRecord::uncacheAllModels();
        dt = Dt::create();
        dt->setSeq_nr(125);
        dt->setNetvalue(12.5);
        dt->setColumnValue(QStringLiteral("curdate"), QStringLiteral("2024-01-05 10:15:30.000"));
        customer = Customer::create();
        customer->setCode(QStringLiteral("C1"));
        customer->setLname(QStringLiteral("Papadopoulos"));
    }
    // Runs while db still exists; rows cached from it must not reach the next test.
    void TearDown() override { PersistentRecord::uncacheAllModels(); }

    // Numbers the lines from 1 on each call, so a second call for the same code would repeat line
    // numbers. An empty list inserts nothing.
    void addLines(const QString& code, const QStringList& notes)
    {
        for (qsizetype i = 0; i < notes.size(); ++i)
            db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES (?, ?, ?)",
                    {code, qint64(i + 1), notes[i]});
    }
    // Fills the given HTML directly, without the table and its line joining. A null columns means
    // the raw values are not wanted.
    QString render(const QString& html, const TemplateModels& models,
                   PrintFormSetupDetail::ColumnsDictionary* columns = nullptr)
    {
        return PrintFormSetupDetail::getHtmlStringFrom(html, models, columns);
    }

    // Declared first and so destroyed last, after the models below it.
    TempDatabase db;
    std::shared_ptr<Dt> dt;
    std::shared_ptr<Customer> customer;
};

TEST_F(TemplatesTest, JoinsTheLinesAndFillsTheirTagsFromTheModels)
{
    // The empty second line leaves no trace in the joined text: one break stands between the first
    // and the third line, not two. The two tags differ in letter case and in quoting, and both
    // must be understood.
    addLines(QStringLiteral("HDR"), {QStringLiteral("<COLUMN table=dt; name=b>seq_nr</COLUMN>"), QStringLiteral(""),
                                     QStringLiteral("Customer: <column table=\"customer\"; name=\"cust\">customer.lname</column>")});
    PrintFormSetupDetail::ColumnsDictionary columns;
    // The tag's name becomes the element around the value, so name=b gives <b>125</b>. The bare
    // seq_nr is found through table=dt, while customer.lname carries its table itself.
    const QString html = PrintFormSetupDetail::getHtmlStringForPrintFormSetup(QStringLiteral("HDR"), {{dt, customer}}, &columns);
    EXPECT_EQ(html, QStringLiteral("<b>125</b><br>\nCustomer: <cust>Papadopoulos</cust>"));
    // Each tag name keys a list of values, because several tags may share one name.
    EXPECT_EQ(columns, (PrintFormSetupDetail::ColumnsDictionary{{QStringLiteral("b"), {QStringLiteral("125")}},
                                                                 {QStringLiteral("cust"), {QStringLiteral("Papadopoulos")}}}));

    // Rows are read once: a row added later is not seen until the cache is emptied.
    addLines(QStringLiteral("HDR"), {});
    db.exec("INSERT INTO print_form_setup_detail (print_form_setup, line, note) VALUES ('HDR', 9, 'late')");
    EXPECT_EQ(PrintFormSetupDetail::getJoinedHtmlForPrintFormSetup(QStringLiteral("HDR")),
              QStringLiteral("<COLUMN table=dt; name=b>seq_nr</COLUMN><br>\nCustomer: <column table=\"customer\"; "
                             "name=\"cust\">customer.lname</column>"));
    // With the rows forgotten, the next call reads the table again and the text ends in the late
    // line.
    PrintFormSetupDetail::uncacheClassModelDictionary();
    EXPECT_TRUE(PrintFormSetupDetail::getJoinedHtmlForPrintFormSetup(QStringLiteral("HDR")).endsWith(QStringLiteral("late")));

    // A table row joins without "<br>"; no rows, no code or no models give the text as it is.
    addLines(QStringLiteral("FTR"), {QStringLiteral("Thank you"), QStringLiteral("<tr><td>x</td></tr>")});
    EXPECT_EQ(PrintFormSetupDetail::getJoinedHtmlForPrintFormSetup(QStringLiteral("FTR")),
              QStringLiteral("Thank you\n<tr><td>x</td></tr>"));
    // columns still holds two entries from the first call, so the emptiness checked next shows
    // that a call clears what the dictionary held, even when there are no rows to fill.
    EXPECT_EQ(PrintFormSetupDetail::getHtmlStringForPrintFormSetup(QStringLiteral("NONE"), {{dt}}, &columns), QString());
    EXPECT_TRUE(columns.isEmpty());
    EXPECT_EQ(PrintFormSetupDetail::getHtmlStringForPrintFormSetup(QString(), {{dt}}), QString());
    // Without models the text comes back as joined; it has no tags to fill.
    EXPECT_EQ(PrintFormSetupDetail::getHtmlStringForPrintFormSetup(QStringLiteral("FTR"), {}),
              QStringLiteral("Thank you\n<tr><td>x</td></tr>"));
}

TEST_F(TemplatesTest, ChoosesTheModelByTableAndReference)
{
    // A plain model is a map of names to values with no table behind it, so it can answer a bare
    // name.
    const QVariantMap plain{{QStringLiteral("storeName"), QStringLiteral("Kentro")}, {QStringLiteral("x"), 24}};
    // The order of the models is part of a case: the first one that fits the tag's table or
    // reference gives the value.
    struct Case {
        const char* what;
        QString html;
        TemplateModels models;
        QString expected;
    };
    // The expected texts come from the formatters themselves, so the cases hold for whatever
    // currency and percent style these are set to. A value of 24 must print as the formatter
    // writes 0.24.
    const QString currency = GlobalFormatters::currencyFormatter().stringFromNumber(12.5);
    const QString percent = GlobalFormatters::percentFormatter().stringFromNumber(0.24);
    // A tag without a name keeps the element name column. A reference fits a model when the
    // model's table name and a dot occur in it: pt_dt.seq_nr contains "dt." and prints 125,
    // customer.seq_nr does not and prints an empty element. A tag whose inner text is empty is
    // left exactly as written, unlike one whose value is not found.
    const Case cases[] = {
        {"the customer is passed over; the header's value in currency",
         QStringLiteral("<column name=total; format = currency>dt.netvalue</column>"), {customer, dt},
         QStringLiteral("<total>%1</total>").arg(currency)},
        {"a bare name without table: only plain models answer", QStringLiteral("<column name=n>seq_nr</column>"),
         {dt, plain}, QStringLiteral("<n></n>")},
        {"a bare name of a plain model", QStringLiteral("<column>storeName</column>"), {dt, plain},
         QStringLiteral("<column>Kentro</column>")},
        {"literal keeps its HTML", QStringLiteral("<column table=CUSTOM; name=title><b>Receipt</b></column>"), {dt},
         QStringLiteral("<title><b>Receipt</b></title>")},
        {"empty inner text stays", QStringLiteral("<column table=dt></column>"), {dt},
         QStringLiteral("<column table=dt></column>")},
        {"24 as percent", QStringLiteral("<column name=p; format=percent>x</column>"), {plain},
         QStringLiteral("<p>%1</p>").arg(percent)},
        {"dt.x on a pt_dt-like table finds nothing; pt.x on dt: 'dt.' occurs inside",
         QStringLiteral("<column>pt_dt.seq_nr</column>|<column>customer.seq_nr</column>"), {dt},
         QStringLiteral("<column>125</column>|<column></column>")},
        {"a column nobody has prints an empty value", QStringLiteral("A <column table=dt>dt.nothing</column> B"), {dt},
         QStringLiteral("A <column></column> B")},
        {"a customer on a document without one", QStringLiteral("Customer: <column table=customer; name=c>customer.lname</column>"),
         {dt}, QStringLiteral("Customer: <c></c>")},
        {"no models at all", QStringLiteral("<column name=c>customer.lname</column>|<column table=custom>Hi</column>"), {},
         QStringLiteral("<c></c>|<column>Hi</column>")},
        {"a date in the database's text, by format",
         QStringLiteral("<column name=d; format=date>dt.curdate</column> <column name=t; format=time>dt.curdate</column>"),
         {dt}, QStringLiteral("<d>05/01/2024</d> <t>10:15</t>")},
        {"an unclosed tag ends the work; the rest stays",
         QStringLiteral("<column>dt.seq_nr</column> <column name=x>dt.seq_nr"), {dt},
         QStringLiteral("<column>125</column> <column name=x>dt.seq_nr")},
        {"no '>' after '<column'", QStringLiteral("<column name=x"), {dt}, QStringLiteral("<column name=x")},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, as every case fails on the same line.
        SCOPED_TRACE(c.what);
        EXPECT_EQ(render(c.html, c.models), c.expected);
    }
}

TEST_F(TemplatesTest, ValuesAreEscapedInThePageAndRawForTheServerAndNeverScannedAgain)
{
    // The name itself holds a tag that would print 125 if filled text were searched again. The
    // accented letters, the character outside the basic plane and the control character must come
    // through unchanged.
    customer->setLname(QStringLiteral("A&B <column>dt.seq_nr</column> \u00e9\u03b1 \U0001F600\x01"));
    PrintFormSetupDetail::ColumnsDictionary columns;
    // Two tags share the name c, so their values must gather in one list in the order of the tags.
    const QString html = render(QStringLiteral("<column name=c>customer.lname</column>,<column name=c>dt.seq_nr</column>,"
                                               "<column name=none>dt.zzz</column>"),
                                {customer, dt}, &columns);
    EXPECT_EQ(html, QStringLiteral("<c>A&amp;B &lt;column&gt;dt.seq_nr&lt;/column&gt; \u00e9\u03b1 \U0001F600\x01</c>,"
                                   "<c>125</c>,<none></none>"));
    // The dictionary keeps the ampersand and the angle brackets as they were; only the HTML above
    // has them escaped.
    EXPECT_EQ(columns.value(QStringLiteral("c")),
              (QStringList{QStringLiteral("A&B <column>dt.seq_nr</column> \u00e9\u03b1 \U0001F600\x01"),
                           QStringLiteral("125")}));
    // value() gives an empty list for a missing key too, so contains() is what shows that a tag
    // without a value is still recorded.
    EXPECT_TRUE(columns.contains(QStringLiteral("none")));
    EXPECT_TRUE(columns.value(QStringLiteral("none")).isEmpty());

    // A literal's list holds its text without markup.
    render(QStringLiteral("<column table=custom; name=t><b>Bold</b> title</column>"), {dt}, &columns);
    // The list has one entry: the markup is gone and the words stay joined as they read.
    EXPECT_EQ(columns.value(QStringLiteral("t")), QStringList{QStringLiteral("Bold title")});
}

TEST_F(TemplatesTest, HtmlBecomesTextInTheThemeFontAndFetchesNothing)
{
    QTcpServer peer;
    // Port 0 lets the system choose a free port. The server just listens, so that a fetch of the
    // image would show as a pending connection.
    ASSERT_TRUE(peer.listen(QHostAddress::LocalHost, 0));
    const QString url = QStringLiteral("http://127.0.0.1:%1/logo.png").arg(peer.serverPort());
    const auto document = PrintFormSetupDetail::getAttributedStringFromHTMLString(
        QStringLiteral("<b>Kentro</b><br>\u039a\u03b1\u03bb\u03ae \u03bc\u03ad\u03c1\u03b1 <img src=\"%1\">"
                       "<img src=\"file:///etc/passwd\">")
            .arg(url));
    ASSERT_TRUE(document);
    // The line break element becomes a newline in the plain text, and the Greek letters survive
    // the parsing.
    EXPECT_TRUE(document->toPlainText().startsWith(QStringLiteral("Kentro\n\u039a\u03b1\u03bb\u03ae")));
    document->size(); // lays out, which is when images are asked for
    QElapsedTimer timer;
    timer.start();
    // A request would be made through the event loop, so the loop runs for 200 ms before the
    // server is asked whether somebody connected.
    while (timer.elapsed() < 200)
        QCoreApplication::processEvents();
    EXPECT_FALSE(peer.hasPendingConnections());
    // A null string gives no document at all, not an empty one.
    EXPECT_FALSE(PrintFormSetupDetail::getAttributedStringFromHTMLString(QString()));

    addLines(QStringLiteral("HDR"), {QStringLiteral("No <column table=dt>seq_nr</column>")});
    // The whole path in one call: the stored line is read, its tag filled from dt, and the HTML
    // turned into a document.
    const auto filled = PrintFormSetupDetail::getAttributedStringForPrintFormSetup(QStringLiteral("HDR"), {dt});
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->toPlainText().trimmed(), QStringLiteral("No 125"));
    EXPECT_FALSE(PrintFormSetupDetail::getAttributedStringForPrintFormSetupCodes({QStringLiteral("HDR")}, {}));
}

// An image a synchronised template names cannot be had (nothing is fetched): it prints nothing, not a
// "missing image" mark, and the text around it stays.
TEST_F(TemplatesTest, AnImageThatCannotBeHadPrintsNothing)
{
    // An empty text marks the case with nothing but a picture, which is the one also drawn and
    // examined pixel by pixel.
    const struct {
        const char* what;
        QString html;
        QString text;
    } cases[] = {
        {"a picture alone", QStringLiteral("<img src=\"http://backoffice.example/logo.png\" width=\"64\" height=\"64\">"),
         QString()},
        {"a picture between words", QStringLiteral("Kentro <img src=\"storeLogo\"> store"), QStringLiteral("Kentro  store")},
    };
    for (const auto& c : cases) {
        const auto document = PrintFormSetupDetail::getAttributedStringFromHTMLString(c.html);
        ASSERT_TRUE(document) << c.what;
        // The second case keeps both spaces that stood around the picture, so two stand between
        // the words.
        EXPECT_EQ(document->toPlainText().trimmed(), c.text) << c.what;
        // Words would leave dark pixels, so the page is drawn just for the picture without text.
        if (!c.text.isEmpty())
            continue;
        // Drawn on white, the page stays white.
        QImage page(200, 120, QImage::Format_RGB32);
        // A new QImage has undefined contents, so it is filled before anything is drawn.
        page.fill(Qt::white);
        QPainter painter(&page);
        document->drawContents(&painter);
        // Ends the drawing before the pixels are read.
        painter.end();
        bool blank = true;
        // Both loops stop at the first pixel that is not white.
        for (int y = 0; y < page.height() && blank; ++y)
            for (int x = 0; x < page.width() && blank; ++x)
                blank = page.pixel(x, y) == qRgb(255, 255, 255);
        EXPECT_TRUE(blank) << c.what;
    }
}
