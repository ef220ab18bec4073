/*
 * Turns maps of report elements into PDF files, shows them in a preview and shares them to a
 * folder, checking each stage. The helpers build reports of known heights and amounts and read a
 * PDF back as text without blanks, so that exact strings can be looked for. The first tests call
 * the writer directly; later ones go through the view controller, which writes a file, loads it
 * and copies it out. The last ones check that the preview and share sheet fit their window. The
 * cell registry and the share folder setting outlive a test, so the tests that fill them empty
 * them again.
 */
#include "ControlsTestSupport.h"
#include "support/FitCheck.h"
#include "ui/controls/ShareSheetViewController.h"
#include "support/MailRelay.h"

#include "core/SettingsBundle.h"
#include "ui/controls/FilePreviewCellRegistry.h"
#include "ui/controls/FilePreviewCollectionViewCell.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/FilePreviewViewController.h"

#include <QAbstractButton>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPdfDocument>
#include <QPdfView>
#include <QRegularExpression>
#include <QScrollBar>
#include <QScroller>
#include <QTemporaryDir>

namespace {

// Without an amount the codeid stays an empty optional, as for the block, headers and footers. The
// rows pass one, and it comes out in the PDF as money: 7.5 is printed as "7,50€".
std::shared_ptr<FilePreviewObject> object(const QString& code, double height, std::optional<double> amount = {})
{
    auto o = FilePreviewObject::create();
    o->setCode(code);
    o->setHeight(height);
    o->setCodeid(amount);
    return o;
}

// A report block, and sections "2" and "10" of `rows` rows each, with headers and footers.
QVariantMap report(int rows)
{
    using namespace FilePreviewKeys;
    QVariantMap dictionary;
    dictionary.insert(CollectionViewReport, QVariantMap{{MainCell, FilePreviewObject::entry(object("Block", 150))}});
    // QVariantMap sorts its keys as text, which puts "10" before "2". A writer that simply walked
    // the map would print the sections in the wrong order, so this pair shows up a missing natural
    // sort.
    for (const QString& section : {QStringLiteral("10"), QStringLiteral("2")}) {
        FilePreviewObjectList lines;
        // Code and amount both come from i: row 7 of section 2 is "Row 2-7" with 7.5, so a row
        // printed with the amount of another can be told.
        for (int i = 0; i < rows; ++i)
            lines.append(object(QStringLiteral("Row %1-%2").arg(section).arg(i), 30, i + 0.5));
        dictionary.insert(section, QVariantMap{{SectionHeader, FilePreviewObject::entry(object("Head " + section, 40))},
                                               {MainCell, FilePreviewObject::entries(lines)},
                                               {SectionFooter, FilePreviewObject::entry(object("Foot " + section, 40))}});
    }
    dictionary.insert(CollectionViewFooter, QVariantMap{{SectionFooter, FilePreviewObject::entry(object("Total", 40))}});
    return dictionary;
}

// The text of pages without blanks: the extraction breaks lines where a row has columns far apart.
QString pageText(QPdfDocument& pdf, int page)
{
    return pdf.getAllText(page).text().remove(QRegularExpression(QStringLiteral("\\s")));
}

QString allText(QPdfDocument& pdf)
{
    // The pages are joined in order with nothing between them, so positions in the text can be
    // compared even for rows on different pages.
    QString text;
    for (int page = 0; page < pdf.pageCount(); ++page)
        text += pageText(pdf, page);
    return text;
}

using FilePreviewTest = ControlsTest;

TEST(FilePreviewFileNameTest, NamesAreCleanedOfWhatAFileNameCannotHold)
{
    // Slashes become dashes before the dots at the ends are trimmed: "../../etc/passwd" turns into
    // "..-..-etc-passwd" and then loses its leading dots. Tabs and line breaks are dropped instead
    // of replaced, a ".PDF" ending is not doubled, and a name with nothing left falls back to
    // "report.pdf".
    const struct {
        QString given;
        QString cleaned;
    } cases[] = {
        {"Αναφορά_S1_R1_2024-05-01 10:15:00.000", "Αναφορά_S1_R1_2024-05-01 10-15-00.000.pdf"},
        {"a/b\\c*d?e\"f<g>h|i", "a-b-c-d-e-f-g-h-i.pdf"},
        {"../../etc/passwd", "-..-etc-passwd.pdf"},
        {"tab\there\nnewline", "tabherenewline.pdf"},
        {"  .hidden. ", "hidden.pdf"},
        {"Report.PDF", "Report.pdf"},
        {"", "report.pdf"},
        {"...", "report.pdf"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FilePreviewPdfWriter::cleanedFileName(c.given), c.cleaned) << c.given.toStdString();
    // The limit counts bytes, not characters: ω takes two in UTF-8, so the 400 letters are 800
    // bytes. The 204 leave 200 for the name and four for ".pdf".
    EXPECT_LE(FilePreviewPdfWriter::cleanedFileName(QString(400, QChar(u'ω'))).toUtf8().size(), 204);
}

TEST(FilePreviewOrderTest, ElementsFollowTheReportShapeWithSectionsInNaturalOrder)
{
    QStringList codes;
    // One row per section is enough to show the shape: header, row and footer within a section,
    // the block ahead of the sections and the total after them.
    for (const auto& element : FilePreviewPdfWriter::orderedElements(report(1)))
        codes << element.object->code();
    EXPECT_EQ(codes, (QStringList{"Block", "Head 2", "Row 2-0", "Foot 2", "Head 10", "Row 10-0", "Foot 10", "Total"}));
}

TEST_F(FilePreviewTest, ShortReportIsOnePageAndALongOneRunsOverSeveralWithNothingLost)
{
    QTemporaryDir dir;
    Error error;
    // File name and title are separate arguments: "short" names the file, while "Ταμείο S1" is
    // printed on the page and is looked for there without its blank.
    const QString shortPath = FilePreviewPdfWriter::writePdf(report(3), {}, "portrait", "short", "Ταμείο S1",
                                                             dir.path(), &error);
    ASSERT_FALSE(shortPath.isEmpty()) << error.errorMessage().toStdString();
    QPdfDocument shortPdf;
    ASSERT_EQ(shortPdf.load(shortPath), QPdfDocument::Error::None);
    EXPECT_EQ(shortPdf.pageCount(), 1);
    EXPECT_TRUE(pageText(shortPdf, 0).contains(QStringLiteral("ΤαμείοS1")));
    const QString longPath = FilePreviewPdfWriter::writePdf(report(60), {}, "portrait", "long", "Ταμείο S1",
                                                            dir.path(), &error);
    // The heights add up to 3950 points: 3600 for the rows, 150 for the block and five times 40
    // for the headers, footers and total. An A4 page is 842 points high, so two give 1684 at most
    // and five 4210.
    QPdfDocument longPdf;
    ASSERT_EQ(longPdf.load(longPath), QPdfDocument::Error::None);
    // 120 rows of 30 points and the rest do not fit on two A4 pages; they do on five.
    EXPECT_GE(longPdf.pageCount(), 3);
    EXPECT_LE(longPdf.pageCount(), 5);
    const QString text = allText(longPdf);
    // arg() fills both %1 marks with i, once as row number and once as euros: 12 looks for
    // "Row2-1212,50€". A row lost at a page break, or parted from its amount, fails with its
    // number.
    for (int i = 0; i < 60; ++i) {
        EXPECT_TRUE(text.contains(QStringLiteral("Row2-%1%1,50€").arg(i))) << i;
        EXPECT_TRUE(text.contains(QStringLiteral("Row10-%1%1,50€").arg(i))) << i;
    }
    EXPECT_TRUE(pageText(longPdf, longPdf.pageCount() - 1).contains(QStringLiteral("Total")));
    // indexOf gives -1 for a missing text, which would pass as "earlier" for Row2-59; the loop
    // above has already checked that this row is there.
    EXPECT_LT(text.indexOf(QStringLiteral("Row2-59")), text.indexOf(QStringLiteral("Head10")));

    // Landscape pages hold fewer rows.
    const QString widePath = FilePreviewPdfWriter::writePdf(report(60), {}, "landscape", "wide", "T", dir.path());
    QPdfDocument widePdf;
    ASSERT_EQ(widePdf.load(widePath), QPdfDocument::Error::None);
    EXPECT_GT(widePdf.pageCount(), longPdf.pageCount());
    // The page count alone would not show that the sheet itself was turned, so its sides are
    // compared too.
    EXPECT_GT(widePdf.pagePointSize(0).width(), widePdf.pagePointSize(0).height());
}

// A report layout of its own, registered under its prefix.
class TestReportCell : public FilePreviewCollectionViewCell {
public:
    // The base class fills the cell first and the title is replaced afterwards; the other way
    // round, the base could write over the custom text.
    void loadWithFilePreviewObject(const std::shared_ptr<FilePreviewObject>& o) override
    {
        FilePreviewCollectionViewCell::loadWithFilePreviewObject(o);
        titleLabel()->setText(QStringLiteral("Custom block of ") + o->code());
    }
};

TEST_F(FilePreviewTest, PreviewUsesTheRegisteredCellsAndOpensTheWrittenFile)
{
    // The key is the prefix "TestPreview", passed below as the xib name, followed by
    // "ReportCollectionViewCell". It must be registered before the load, which is when the cell is
    // looked up.
    FilePreviewCellRegistry::registerCellClass<TestReportCell>(QStringLiteral("TestPreviewReportCollectionViewCell"));
    auto* preview = newFromXib<FilePreviewViewController>();
    QVariantMap dictionary = report(2);
    // A signature image in a row of its own.
    QImage ink(120, 40, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so it is cleared before the one opaque black dot is
    // set.
    ink.fill(Qt::transparent);
    ink.setPixel(10, 10, qRgb(0, 0, 0));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ink.save(&buffer, "PNG");
    auto signature = object("Signature", 60);
    signature->setImageData(png);
    dictionary.insert("3", QVariantMap{{FilePreviewKeys::MainCell, FilePreviewObject::entry(signature)}});

    ASSERT_TRUE(preview->loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
        dictionary, "TestPreview", "portrait", "cashier/report: 1", "Κατάστημα"));
    // The registry is static, so a class left in it would be seen by later tests. It can go once
    // the load returns, as the file is written by then.
    FilePreviewCellRegistry::unregisterCellClass(QStringLiteral("TestPreviewReportCollectionViewCell"));

    EXPECT_EQ(QFileInfo(preview->tempFileURL()).fileName(), QStringLiteral("cashier-report- 1.pdf"));
    EXPECT_EQ(preview->pdfDocument()->status(), QPdfDocument::Status::Ready);
    EXPECT_EQ(preview->pdfView()->document(), preview->pdfDocument());
    // The pages are dragged like every list, with a thin indicator and no arrow bars.
    EXPECT_TRUE(QScroller::hasScroller(preview->pdfView()->viewport()));
    EXPECT_EQ(preview->pdfView()->verticalScrollBar()->styleSheet(), XLNTouch::thinScrollBarStyleSheet());
    const QString text = pageText(*preview->pdfDocument(), 0);
    EXPECT_TRUE(text.contains(QStringLiteral("CustomblockofBlock")));
    EXPECT_TRUE(text.contains(QStringLiteral("Signature")));
    EXPECT_TRUE(preview->xlnNavigationItem()->isRightBarButtonEnabled());
    // No parent is set on the preview in this test, so it is deleted by hand.
    delete preview;
}

TEST_F(FilePreviewTest, ShareCopiesIntoTheChosenFolderWithoutOverwriting)
{
    auto* preview = newFromXib<FilePreviewViewController>();
    ASSERT_TRUE(preview->loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
        report(1), {}, "portrait", "resume", "T"));
    QTemporaryDir target;
    Error error;
    // The second call finds "resume.pdf" taken and must choose a new name; the numbering starts at
    // 2, not 1.
    const QString first = preview->shareFileToFolder(target.path(), &error);
    const QString second = preview->shareFileToFolder(target.path(), &error);
    EXPECT_EQ(QFileInfo(first).fileName(), QStringLiteral("resume.pdf"));
    EXPECT_EQ(QFileInfo(second).fileName(), QStringLiteral("resume (2).pdf"));
    QFile original(preview->tempFileURL()), copy(second);
    ASSERT_TRUE(original.open(QIODevice::ReadOnly));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(original.readAll(), copy.readAll());

    EXPECT_TRUE(preview->shareFileToFolder(target.filePath("missing"), &error).isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageFileNotShared"));
    // Still the two copies from before: the failed share added no file here.
    EXPECT_EQ(QDir(target.path()).entryList(QDir::Files).size(), 2);
    delete preview;
}

TEST_F(FilePreviewTest, AFileThatCannotBeWrittenIsReportedAndNothingIsShared)
{
    QTemporaryDir dir;
    // An empty regular file stands where the folder should be. This makes the write fail for any
    // user, whereas a read-only folder would not stop root.
    QFile blocker(dir.filePath("taken"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    Error error;
    // A folder that is a file.
    EXPECT_TRUE(FilePreviewPdfWriter::writePdf(report(1), {}, "portrait", "r", "T", blocker.fileName(), &error)
                    .isEmpty());
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageFilePreviewNotWritten"));
}



TEST_F(FilePreviewTest, PreviewAndShareSheetReadWhole)
{
    expectFitsEverywhere(window.get(), QStringLiteral("filePreview"), [&]() -> QWidget* {
        auto* preview = newFromXib<FilePreviewViewController>();
        preview->loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
            report(2), {}, "portrait", "resume", QStringLiteral("Αναφορά ταμείου"));
        TopContainerViewController::presentVCWithSizeFromVC(preview, 2, window.get());
        return nullptr;
    });
    expectFitsEverywhere(window.get(), QStringLiteral("shareSheet"), [&]() -> QWidget* {
        auto host = newFromXib<XLNViewController>();
        host->setParent(window.get());
        ShareSheetViewController::presentFromViewController(host, [](const QString&) {});
        return nullptr;
    });
    // With mail offered, its address open and the refusal of an address shown.
    MailRelay::useRelay(QStringLiteral("smtp://127.0.0.1:9"));
    expectFitsEverywhere(window.get(), QStringLiteral("shareSheetMail"), [&]() -> QWidget* {
        auto host = newFromXib<XLNViewController>();
        host->setParent(window.get());
        auto* sheet = ShareSheetViewController::presentFromViewController(
            host, [](const QString&) {}, [](const QString&) {});
        // The order matters: the mail button opens the address field, and "maria@" has no domain,
        // so the send button brings up the refusal.
        sheet->mailButton()->click();
        sheet->mailAddressField()->setText(QStringLiteral("maria@"));
        sheet->mailSendButton()->click();
        return nullptr;
    });
    MailRelay::useRelay(QStringLiteral("smtp://127.0.0.1:9"), 0);
}
// A folder whose path is wider than the sheet (a long home folder, a deep share folder) shows both its ends
// with "…" between them, not its start cut off at the edge, and the sheet reads whole at every size.
TEST_F(FilePreviewTest, AFolderPathWiderThanTheSheetKeepsItsEnds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    // The six folders add 35 characters each and the last one 18, so the path is 228 characters
    // longer than the temporary folder's own.
    QString deep = root.path();
    for (int i = 0; i < 6; ++i)
        deep += QStringLiteral("/a-folder-with-a-rather-long-name-%1").arg(i);
    deep += QStringLiteral("/the-shops-reports");
    ASSERT_TRUE(QDir().mkpath(deep));
    SettingsBundle::writeToSettingsValueForKey(deep, QStringLiteral("shareFolder"));
    // Counts the rounds that get as far as comparing the path, two languages by two sizes. Without
    // it, a run that checked nothing would have no problems to report and would pass.
    int checked = 0;
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("shareSheetLongPath"),
        [&]() -> QWidget* {
            auto host = newFromXib<XLNViewController>();
            host->setParent(window.get());
            ShareSheetViewController::presentFromViewController(host, [](const QString&) {});
            return window.get();
        },
        [] {
            // Clears away the sheet of this round, since findChild in the check below returns the
            // first sheet it meets.
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
        },
        [&](QWidget* root) {
            // Inside this lambda root is the widget under check and hides the temporary folder of
            // the same name.
            QStringList out = FitCheck::clippedTexts(root);
            const auto* sheet = root->window()->findChild<ShareSheetViewController*>();
            const QList<ShareDestination> destinations = sheet ? sheet->destinations() : QList<ShareDestination>();
            if (destinations.isEmpty() || destinations.last().folder != deep)
                return out << QStringLiteral("the settings folder is not offered");
            auto* button = sheet->findChild<QAbstractButton*>(QStringLiteral("shareDestination%1").arg(destinations.size() - 1));
            // The path is what follows the first line break of the button's text. Without a button
            // it is empty, which the test below reports as a problem.
            const QString path = button ? button->text().section(QLatin1Char('\n'), 1) : QString();
            ++checked;
            // The part before "…" must be a real, non-empty beginning of the folder, and the end
            // must hold the whole last folder name. A path cut off at the edge has no "…" and
            // fails.
            if (!path.contains(QStringLiteral("…")) || !path.endsWith(QStringLiteral("/the-shops-reports"))
                || !deep.startsWith(path.section(QStringLiteral("…"), 0, 0)) || path.section(QStringLiteral("…"), 0, 0).isEmpty())
                out << QStringLiteral("the path reads \"%1\"").arg(path);
            return out;
        });
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("shareFolder"));
    EXPECT_EQ(checked, 4) << "both languages at both sizes";
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
