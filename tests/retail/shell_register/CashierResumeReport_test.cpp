/*
 * Checks the report of a closed register opening: its data as a dictionary, the PDF made from it,
 * the ways it is handed on, and the cells that draw it. Most tests close an opening, show its
 * resume in the container, and then either read the dictionary or open the preview and share from
 * there. The container and its preview work on one temporary file, whose name is built from the
 * store, the register and the closing time. The cell tests at the end need no container and load
 * preview objects directly.
 */
#include "RegisterContainerFixture.h"

#include "core/GlobalFormatters.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashierResumeFilePreviewCollectionViewCell.h"
#include "retail/shell/register/CashierResumeFilePreviewCollectionViewHeaderFooterView.h"
#include "retail/shell/register/CashierResumeFilePreviewReportCollectionViewCell.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/FilePreviewObject.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/FilePreviewViewController.h"

#include "peers/SmtpCatcher.h"
#include "support/MailRelay.h"
#include "support/Taps.h"
#include "ui/controls/ShareSheetViewController.h"

#include <QDir>
#include <QFile>
#include <QTest>
#include <QFileInfo>
#include <QPdfDocument>
#include <QUrl>

namespace {

// A codeid of nullopt means that the object must carry no amount at all, as in section headers,
// which is different from an amount of 0.
struct ExpectedObject {
    QString translationKey;
    std::optional<double> codeid;
    double height;
};

void expectObject(const std::shared_ptr<FilePreviewObject>& object, const ExpectedObject& expected)
{
    // Leaves only this helper when the object is null; the calling test goes on with its next
    // check.
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->translationKey(), expected.translationKey);
    // Presence is checked apart from the value, so a missing amount is reported as such and
    // neither optional is read while empty.
    EXPECT_EQ(object->codeid().has_value(), expected.codeid.has_value()) << expected.translationKey.toStdString();
    if (object->codeid() && expected.codeid) {
        EXPECT_DOUBLE_EQ(*object->codeid(), *expected.codeid) << expected.translationKey.toStdString();
    }
    EXPECT_DOUBLE_EQ(object->height(), expected.height);
}

// A missing section or key is expected to give an empty list. Callers take value(0) from it, which
// is then a null object that expectObject reports instead of crashing.
FilePreviewObjectList part(const QVariantMap& dictionary, const QString& section, const QString& key)
{
    return FilePreviewObject::objectsFromValue(dictionary.value(section).toMap().value(key));
}

} // namespace

class ResumeReportTest : public RegisterContainerTest {
protected:
    // Closes an opening with a transfer and shows its resume. Returns null when the resume did not
    // come up, so each caller asserts on the result before using it.
    CashRegisterContainerViewController* containerWithResume(const QString& store = "S1")
    {
        setRegisterSettings(100.0);
        // The milliseconds matter: the closing time goes into the report's name as 18:30:15.250.
        addClosedOpeningWithTransfer(QDateTime(QDate(2024, 5, 1), QTime(8, 0)),
                                     QDateTime(QDate(2024, 5, 1), QTime(18, 30, 15, 250)));
        // Changed after the opening is inserted but before loadOpening() reads it, so the loaded
        // object already has the other store code.
        if (store != "S1")
            db->exec("UPDATE pos_tran_master SET store = ? WHERE map = ?", {store, OpeningMap});
        auto* container = showContainer(1);
        if (!showResumeAfterClose(container, loadOpening()))
            return nullptr;
        return container;
    }
};

// Sections are keyed by group number, 1 for cash and 2 for cards, next to the report block. Each
// has a header, rows and a footer, and the footer carries the total.
TEST_F(ResumeReportTest, DictionaryHoldsTheReportAndOneSectionPerGroup)
{
    auto* container = containerWithResume();
    ASSERT_NE(container, nullptr);
    const QVariantMap dictionary = container->getDictionaryForFilePreview();
    // QVariantMap keeps its keys sorted, so the order here does not depend on the order of
    // insertion.
    EXPECT_EQ(dictionary.keys(), (QStringList{"1", "2", "collectionViewReport"}));

    const FilePreviewObjectList report = part(dictionary, "collectionViewReport", "mainCell");
    ASSERT_EQ(report.size(), 1);
    EXPECT_DOUBLE_EQ(report.first()->height(), 235.0);
    // The report cell gets the opening itself through the object, so it must be the one the
    // container holds.
    const auto opening = CashierResumeFilePreviewReportCollectionViewCell::posTranMasterFromObject(report.first()->object());
    EXPECT_EQ(opening, container->posTranMaster());

    expectObject(part(dictionary, "1", "sectionHeader").value(0), {"labelCashResume", std::nullopt, 50});
    const FilePreviewObjectList cash = part(dictionary, "1", "mainCell");
    // The footer below follows from these rows: 30 + 180 + 100 - 210 = 100. The transfer is
    // negative because it leaves the drawer.
    const QList<ExpectedObject> cashRows{{"labelPreviousBalance", 30, 30}, {"labelCashPayments", 180, 30},
                                         {"labelStated", 100, 30}, {"labelPaymentsTransfered", -210, 30}};
    ASSERT_EQ(cash.size(), cashRows.size());
    for (qsizetype i = 0; i < cash.size(); ++i)
        expectObject(cash[i], cashRows[i]);
    expectObject(part(dictionary, "1", "sectionFooter").value(0), {"labelNewBalance", 100, 50});

    expectObject(part(dictionary, "2", "sectionHeader").value(0), {"labelCreditCards", std::nullopt, 50});
    // A payment way's own description passes as the caption, like the translation keys of the cash rows.
    expectObject(part(dictionary, "2", "mainCell").value(0), {"Visa", 45.5, 30});
    expectObject(part(dictionary, "2", "sectionFooter").value(0), {"labelTotals", 45.5, 50});

    // Without a resume on screen only the report block remains.
    container->didCloseButtonTapped(nullptr);
    // A new container that has not been given a resume, so nothing of the first one can show up in
    // its dictionary.
    auto* opener = showContainer(0);
    EXPECT_EQ(opener->getDictionaryForFilePreview().keys(), (QStringList{"collectionViewReport"}));
}

// Follows one file all the way: written when the preview opens, then offered unchanged to mail and
// to other activities.
TEST_F(ResumeReportTest, PreviewWritesAPdfThatSharingAndMailHandOver)
{
    auto* container = containerWithResume();
    ASSERT_NE(container, nullptr);
    // The name joins the caption, store, register and closing time. It still has colons here; they
    // are dealt with when the file is written.
    EXPECT_EQ(container->getFileNameForFilePreview(),
              Language::translate("labelCashierReport") + "_S1_CR1_2024-05-01 18:30:15.250");

    container->didImageButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    FilePreviewViewController* preview = container->filePreviewViewController();
    ASSERT_NE(preview, nullptr);
    TopContainerViewController* top = preview->topContainerViewController();
    ASSERT_NE(top, nullptr);
    EXPECT_TRUE(top->isFromBottom());
    EXPECT_EQ(top->sizeCode(), TopContainerViewController::BottomSheet);
    EXPECT_EQ(preview->xlnNavigationItem()->titleText(), "Main store");

    const QString file = container->tempFileURL();
    ASSERT_FALSE(file.isEmpty());
    // Both must name the same file, otherwise sharing would hand over something other than what is
    // on view.
    EXPECT_EQ(file, preview->tempFileURL());
    const QFileInfo info(file);
    EXPECT_EQ(info.absolutePath(), QFileInfo(FilePreviewPdfWriter::temporaryFolder()).absoluteFilePath());
    // On disk the name is the cleaned one, so the two are compared after the same cleaning.
    EXPECT_EQ(info.fileName(), FilePreviewPdfWriter::cleanedFileName(container->getFileNameForFilePreview()));
    QPdfDocument pdf;
    // Loading it back shows that the file is a complete PDF and not just a file with that name.
    ASSERT_EQ(pdf.load(file), QPdfDocument::Error::None);
    EXPECT_GE(pdf.pageCount(), 1);

    // A plain object is enough as the sheet, since the subject is passed to it as a dynamic
    // property.
    QObject mailSheet;
    const QVariantList mail = container->activityViewControllerItemsForActivityType(
        &mailSheet, CashRegisterContainerViewController::MailActivityType);
    EXPECT_EQ(mailSheet.property("subject").toString(), "Cashier Resume");
    // Mail gets two items in a fixed order, the text and then the file.
    ASSERT_EQ(mail.size(), 2);
    EXPECT_TRUE(mail[0].toString().startsWith("Cashier Resume printed on "));
    EXPECT_EQ(mail[1].toUrl(), QUrl::fromLocalFile(file));

    QObject otherSheet;
    // Any type other than mail gets the file alone, and the sheet is left without a subject.
    const QVariantList other = container->activityViewControllerItemsForActivityType(&otherSheet, "print");
    EXPECT_EQ(other, (QVariantList{QUrl::fromLocalFile(file)}));
    EXPECT_FALSE(otherSheet.property("subject").isValid());
}

// From the preview's share sheet the resume goes by mail through the receipts' relay: the catcher receives
// "Cashier Resume" with its text and the report's own PDF under the report's name; an address the check
// refuses keeps the sheet open with its warning.
TEST_F(ResumeReportTest, TheResumeIsMailedFromTheShareSheet)
{
    // Has to be running before its address is given to the relay, and the relay has to be set
    // before the sheet opens, as the sheet shows its mail button only when mail is set up.
    SmtpCatcher catcher;
    ASSERT_TRUE(catcher.start()) << catcher.output().toStdString();
    MailRelay::useRelay(catcher.url());
    auto* container = containerWithResume();
    ASSERT_NE(container, nullptr);
    container->didImageButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    FilePreviewViewController* preview = container->filePreviewViewController();
    ASSERT_NE(preview, nullptr);
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonShare"), preview));
    Taps::settle();
    auto* sheet = qobject_cast<ShareSheetViewController*>(Taps::topSheet()->containerXLNViewController());
    ASSERT_NE(sheet, nullptr);
    ASSERT_TRUE(sheet->mailButton()->isVisible()) << "mail is set up and the resume says what mail gets";
    ASSERT_TRUE(Taps::tap(sheet->mailButton()));
    ASSERT_TRUE(sheet->mailAddressField()->isVisible());

    // An address without a domain: the send must be refused with a warning and the sheet must stay
    // on top.
    QTest::keyClicks(sheet->mailAddressField(), QStringLiteral("manager@"));
    ASSERT_TRUE(Taps::tap(sheet->mailSendButton()));
    EXPECT_TRUE(sheet->mailWarningLabel()->isVisible());
    EXPECT_EQ(Taps::topSheet()->containerXLNViewController(), sheet) << "still open, nothing sent";
    QTest::keyClicks(sheet->mailAddressField(), QStringLiteral("shop.gr"));
    EXPECT_FALSE(sheet->mailWarningLabel()->isVisible());
    // The Return key must send just as the button does.
    QTest::keyClick(sheet->mailAddressField(), Qt::Key_Return);

    // Sending does not block the screen, so the test waits first for the message to arrive and
    // then for the notice to the user.
    ASSERT_TRUE(QTest::qWaitFor([&] { return catcher.messages().size() == 1; }, QtWaitsForGtest::kDefaultWaitMs)) << catcher.output().toStdString();
    ASSERT_TRUE(QTest::qWaitFor([] { return Taps::findByText(QStringLiteral("alertTitleFileMailed")) != nullptr; }, 60000));
    const QByteArray mail = catcher.messages().first();
    EXPECT_TRUE(mail.contains("To: <manager@shop.gr>"));
    EXPECT_TRUE(mail.contains("Subject: Cashier Resume"));
    EXPECT_TRUE(MailRelay::text(mail).startsWith("Cashier Resume printed on ")) << MailRelay::text(mail).toStdString();
    QFile report(preview->tempFileURL());
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // Compared byte for byte with the file on disk, so the mailed report is the previewed one and
    // not a second rendering.
    EXPECT_EQ(MailRelay::pdfAttachment(mail), report.readAll());
    EXPECT_FALSE(mail.contains("receipt.pdf")) << "the report keeps its own name";
}

// Without a source of mail items, or with mail off, the sheet offers folders only.
TEST_F(ResumeReportTest, NoMailWhereNothingSaysWhatItGetsOrMailIsOff)
{
    // The 0 turns mail off although a relay address is set, so the address alone must not bring up
    // the button.
    MailRelay::useRelay(QStringLiteral("smtp://127.0.0.1:9"), 0);
    auto* container = containerWithResume();
    ASSERT_NE(container, nullptr);
    container->didImageButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonShare"), container->filePreviewViewController()));
    Taps::settle();
    auto* sheet = qobject_cast<ShareSheetViewController*>(Taps::topSheet()->containerXLNViewController());
    ASSERT_NE(sheet, nullptr);
    EXPECT_FALSE(sheet->mailButton()->isVisible());
}

// Store codes arrive by synchronisation: whatever they hold, the report stays inside the preview folder.
class ResumeReportNameTest : public ResumeReportTest, public ::testing::WithParamInterface<QString> {};

// The raw name contains the store code as it is; the written file must lie directly in the preview
// folder and have no path characters left in its name.
TEST_P(ResumeReportNameTest, FileNameCannotLeaveTheTemporaryFolder)
{
    auto* container = containerWithResume(GetParam());
    ASSERT_NE(container, nullptr);
    ASSERT_TRUE(container->getFileNameForFilePreview().contains(GetParam()));

    // Shared without opening the preview first: the file is written then.
    const QVariantList items = container->activityViewControllerItemsForActivityType(nullptr, "share");
    // A single item, as for every activity other than mail: the URL of the file that this call has
    // just written.
    ASSERT_EQ(items.size(), 1);
    const QFileInfo info(items.first().toUrl().toLocalFile());
    EXPECT_TRUE(info.exists());
    // Equality with the folder rules out both a climb above it and a subfolder inside it.
    EXPECT_EQ(info.absolutePath(), QFileInfo(FilePreviewPdfWriter::temporaryFolder()).absoluteFilePath());
    for (const QChar c : QStringLiteral("/\\:"))
        EXPECT_FALSE(info.fileName().contains(c)) << info.fileName().toStdString();
}

// One code that climbs a level, one that adds a subfolder and a colon, and one that climbs with
// backslashes, which are separators on Windows only.
INSTANTIATE_TEST_SUITE_P(StoreCodes, ResumeReportNameTest,
                         ::testing::Values(QStringLiteral("../x"), QStringLiteral("a/b:c"),
                                           QStringLiteral("..\\..\\evil")));

// Only the status and the notes differ between the cases; the cashier, the title and the fixed
// captions must be the same each time.
TEST_F(RegisterContainerTest, ReportCellShowsTheOpeningItCarries)
{
    setRegisterSettings(100.0);
    struct Case {
        std::optional<int> status;
        QString notes;
        QString statusKey;
    };
    // Status 1 reads as a successful closing and 2 as one with doubt, while 0 leaves the label
    // empty.
    const QList<Case> cases{{1, "Counted twice", "labelSuccessClosing"}, {2, QString(), "labelWithDoubt"},
                            {0, QString(), QString()}};
    // Counted up at the end of each pass, so every case stores and loads an opening under its own
    // key.
    qint64 map = OpeningMap;
    for (const Case& c : cases) {
        addOpening(map, today(8), today(9), 1, c.status, 1, "S1", c.notes);
        auto object = FilePreviewObject::create();
        // The opening travels as a shared pointer inside a QVariant, the form in which the cell
        // looks for it.
        object->setObject(QVariant::fromValue(loadOpening(map)));
        auto* cell = newFromXib<CashierResumeFilePreviewReportCollectionViewCell>();
        cell->loadWithFilePreviewObject(object);
        EXPECT_EQ(cell->titleLabel()->text(), Language::translate("labelCashResume") + " - Front desk");
        EXPECT_EQ(cell->cashierNameLabel()->text(), "Maria");
        EXPECT_EQ(cell->notesLabel()->text(), c.notes);
        EXPECT_EQ(cell->statusLabel()->text(), c.statusKey.isEmpty() ? QString() : Language::translate(c.statusKey));
        EXPECT_EQ(cell->hasSignLabel()->text(), Language::translate("labelHasSigned"));
        EXPECT_EQ(cell->cashierNameTitleLabel()->text(), Language::translate("labelCashier"));
        // The cell was never placed in a view, so nothing else deletes it.
        delete cell;
        ++map;
    }

    // Anything but an opening leaves the cell as it was.
    auto* cell = newFromXib<CashierResumeFilePreviewReportCollectionViewCell>();
    // An object without an opening inside: the cell must skip it and not fail on it.
    cell->loadWithFilePreviewObject(FilePreviewObject::create());
    EXPECT_TRUE(cell->titleLabel()->text().isEmpty());
    delete cell;
}

// An object can be filled in two ways, with a translation key and an amount or with a code and a
// description. The cells must put either pair in the same two labels.
TEST_F(RegisterContainerTest, RowsAndTotalsShowCaptionAndAmount)
{
    auto footerObject = FilePreviewObject::create();
    footerObject->setTranslationKey("labelNewBalance");
    footerObject->setCodeid(-210);
    // No translation key and no amount, so the texts are shown as given, with no translation or
    // currency format.
    auto codeObject = FilePreviewObject::create();
    codeObject->setCode("CARD");
    codeObject->setDescr("Visa");

    auto* footer = newFromXib<CashierResumeFilePreviewCollectionViewHeaderFooterView>();
    footer->loadWithFilePreviewObject(footerObject);
    // Called after loading: the object fills the labels, and this call then arranges them as a
    // total, with the caption to the right.
    footer->loadAsFooter();
    EXPECT_EQ(footer->titleLabel()->text(), Language::translate("labelNewBalance"));
    EXPECT_EQ(footer->descrLabel()->text(), GlobalFormatters::currencyFormatter().stringFromNumber(-210));
    // Tests the one flag, as the alignment may also have a vertical part.
    EXPECT_TRUE(footer->titleLabel()->alignment() & Qt::AlignRight);

    auto* header = newFromXib<CashierResumeFilePreviewCollectionViewHeaderFooterView>();
    // The same object as the footer, amount included, so the label is hidden because of the header
    // role and not for lack of a value.
    header->loadWithFilePreviewObject(footerObject);
    header->loadAsHeader();
    EXPECT_TRUE(header->descrLabel()->isHidden());

    auto* row = newFromXib<CashierResumeFilePreviewCollectionViewCell>();
    row->loadWithFilePreviewObject(codeObject);
    EXPECT_EQ(row->titleLabel()->text(), "CARD");
    EXPECT_EQ(row->descrLabel()->text(), "Visa");
    delete footer;
    delete header;
    delete row;
}
