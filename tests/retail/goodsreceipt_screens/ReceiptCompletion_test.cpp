/*
 * Works the completion, delivery and report screens of a goods receipt through their view
 * controllers and checks both the texts shown and the rows stored. Completion is reached from the
 * receipt screen by its Done button. Done on the completion screen either closes the receipt at
 * once or first presents an editor, whose own Done does the closing. Alerts and visible containers
 * are looked up program-wide, so a test has to answer one alert before it counts the next, and the
 * newest container is taken as the current screen.
 */
#include "ReceiptScreenFixture.h"

#include "support/FitCheck.h"

#include "core/Language.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ui/ReceiptManagementFilePreviewCells.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailCompletionViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailDeliveryViewController.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/controls/FilePreviewObject.h"
#include "ui/controls/FilePreviewViewController.h"

#include <QPdfDocument>
#include <QTest>

namespace {

// Adds the way into the completion screen and helpers that turn its cells into short texts, so
// that a whole table can be compared at once.
class ReceiptCompletion : public ReceiptScreenTest {
protected:
    // Goes through the receipt screen, as a user does, and takes the content of the topmost
    // container. The result is null if some other screen is on top; EXPECT_NE reports that but
    // does not stop the test, so the pointer has to be checked before use.
    ReceiptTranDetailCompletionViewController* openCompletion(const std::shared_ptr<ReceiptTranMaster>& header)
    {
        auto* screen = openScreen(header);
        screen->didDoneButtonTapped(nullptr);
        auto* completion = qobject_cast<ReceiptTranDetailCompletionViewController*>(
            TopContainerViewController::visibleContainers().last()->containerXLNViewController());
        EXPECT_NE(completion, nullptr);
        return completion;
    }
    // "title: rows | subtotal" of each section.
    static QStringList sections(ReceiptTranDetailCompletionViewController* c)
    {
        // Reads the labels of the cells, and so the texts that are shown. Rows A -2, B -5 and E 1
        // with a subtotal row of 15/9/-6 give "B1: A-2,B-5,E1 | 15/9/-6".
        QStringList out;
        XLNTableView* table = c->itemsTableView();
        for (int s = 0; s < table->numberOfSections(); ++s) {
            QStringList rows;
            QString subtotal;
            for (int r = 0; r < table->numberOfRowsInSection(s); ++r) {
                // The cast is unchecked: item rows and the subtotal row share one cell class and
                // are told apart by cellType.
                auto* cell = static_cast<ReceiptTranDetailItemTableViewCell*>(table->cellForRowAtIndexPath({s, r}));
                const QString numbers = cell->docQtyLabel()->text() + "/" + cell->scanQtyLabel()->text() + "/"
                                        + cell->diffQtyLabel()->text();
                if (cell->cellType() == ReceiptTranDetailItemTableViewCell::CompletionSubtotal)
                    subtotal = numbers;
                else
                    rows << cell->itemCodeLabel()->text() + cell->diffQtyLabel()->text();
            }
            // Relies on the sections being in the same order as boxNumbersArray; value() gives an
            // empty text if the index is past its end.
            out << ReceiptTranDetailCompletionViewController::sectionTitleForBoxNumber(c->boxNumbersArray().value(s))
                       + ": " + rows.join(",") + " | " + subtotal;
        }
        return out;
    }
    static QString totals(ReceiptTranDetailItemTableViewCell* cell)
    {
        return cell->docQtyLabel()->text() + "/" + cell->scanQtyLabel()->text() + "/" + cell->diffQtyLabel()->text();
    }
};

} // namespace

TEST_F(ReceiptCompletion, BoxNumbersSortInTheUsersLanguageWithPseudoBoxesLast)
{
    // Letter case is ignored, otherwise the capital B would come before a7. B10 precedes b2
    // because the digits compare as characters, '1' before '2'. The two pseudo boxes go to the end
    // in a fixed order, wherever they stood in the input.
    EXPECT_EQ(ReceiptTranDetailCompletionViewController::sortedBoxNumbers(
                  {"b2", RECEIPT_TRAN_UNDEFINED_BOX_NUM, "B10", "a7", RECEIPT_TRAN_BOX_NO_NUM}),
              (QStringList{"a7", "B10", "b2", RECEIPT_TRAN_BOX_NO_NUM, RECEIPT_TRAN_UNDEFINED_BOX_NUM}));
}

TEST_F(ReceiptCompletion, DifferencesByBoxThenEditorThenClosedWithAnAlert)
{
    // The expected section titles are English texts, so the language is set before the screen is
    // built.
    Language::setCurrentLanguage(QStringLiteral("en"));
    const auto header = e1Receipt();
    auto* completion = openCompletion(header);
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(sections(completion), (QStringList{"B1: A-2,B-5,E1 | 15/9/-6", "B2: A1 | 4/5/1", "Unknown box: D-3 | 3/0/-3"}));
    // The sum of the subtotals: 15+4+3 = 22 expected, 9+5+0 = 14 scanned, -6+1-3 = -8. The report
    // of the same receipt has 24 and 16, because the 2 that were both expected and scanned make no
    // difference and do not appear here.
    EXPECT_EQ(totals(completion->summaryViewCell()), "22/14/-8");
    ASSERT_TRUE(completion->xlnNavigationItem()->isRightBarButtonEnabled());

    // Complete: the header editor of the receipt document; closing it leaves the receipt open.
    completion->didDoneButtonTapped(nullptr);
    ReceiptTranDetailCompletionDocViewController* editor = completion->presentedDocEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->xlnNavigationItem()->titleKey(), "labelTitleTransactionDetails");
    editor->closeVC();
    // Lets events queued by the closing run before the stored state is read.
    QTest::qWait(0);
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 0);

    // Opens the editor again. The pointer has to be fetched anew, since the earlier one belongs to
    // a screen that was closed.
    completion->didDoneButtonTapped(nullptr);
    editor = completion->presentedDocEditor();
    ASSERT_NE(editor, nullptr);
    editor->didDoneButtonTapped(nullptr);
    // The alert need not be there when the tap returns, so it is waited for, up to a minute.
    QTRY_COMPARE_WITH_TIMEOUT(AlertControllerMethods::visibleAlerts().size(), 1, 60000);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleReceiptFinalizeCompleted");
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master WHERE map = ?", {*header->map()}), 1);
    // The completion stored documents as well as closing the header: two in all under these codes.
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE doccode IN ('DPA', 'DDP')"), 2);
    // Done is already off while the alert waits for its answer, so a closed receipt cannot be
    // completed a second time from here.
    EXPECT_FALSE(completion->xlnNavigationItem()->isRightBarButtonEnabled());
    // The answer takes the user back to the receipt screen, now closed.
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    QTest::qWait(0);
    auto* screen = qobject_cast<ReceiptTranDetailViewController*>(
        TopContainerViewController::visibleContainers().last()->containerXLNViewController());
    ASSERT_NE(screen, nullptr);
    EXPECT_FALSE(screen->xlnNavigationItem()->isRightBarButtonEnabled());
}

TEST_F(ReceiptCompletion, WithoutDocumentsItClosesAtOnceAndAFailureIsShown)
{
    // Expected and scanned agree, so no row has a difference: the table has no sections and the
    // summary stays empty rather than showing zeros.
    const auto header = makeReceipt("BARE", {}, {{"", "A", 2}}, {{"", "A", 2}});
    auto* completion = openCompletion(header);
    ASSERT_NE(completion, nullptr);
    EXPECT_EQ(completion->itemsTableView()->numberOfSections(), 0);
    EXPECT_TRUE(completion->summaryViewCell()->docQtyLabel()->text().isEmpty());

    // The SQLite trigger aborts an update of the header table, so closing fails while reading
    // still works.
    db->exec("CREATE TRIGGER refuse_close BEFORE UPDATE ON receipt_tran_master BEGIN SELECT RAISE(ABORT, 'disk is full'); END");
    completion->didDoneButtonTapped(nullptr);
    // Checked without waiting: no editor comes between, and the attempt is over when the tap
    // returns.
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleError");
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    // After a failure the button must stay usable, because the same screen is used to try again
    // once the trigger is gone.
    EXPECT_TRUE(completion->xlnNavigationItem()->isRightBarButtonEnabled());
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master"), 0);

    db->exec("DROP TRIGGER refuse_close");
    completion->didDoneButtonTapped(nullptr);
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleReceiptFinalizeCompleted");
    EXPECT_EQ(count("SELECT is_closed FROM receipt_tran_master"), 1);
}

TEST_F(ReceiptCompletion, DeliveryInformationListsDocumentsThenItemsByBox)
{
    const auto header = makeReceipt("DOCS", {"B2", "b1"}, {}, {});
    // Written by SQL because the second document needs a NULL trade code, which makes its title
    // fall back to the date.
    db->exec("INSERT INTO receipt_tran_doc (map, pda, line, doccode, doc_map, doc_pda, doc_insdate, doc_seq_nr, doc_tradecode) "
             "VALUES (?, 'PDA1', 1, 'DAP', 9001, 'BO', '2026-12-10 09:05:00.000', 77, 'TC-77'), "
             "(?, 'PDA1', 2, 'DAP', 9002, 'BO', '2026-12-11 10:30:00.000', 78, NULL)",
             {*header->map(), *header->map()});
    // The boxes are out of order, B2 has two lines and one line has none. The quantities 4+1+2+3
    // give the 10 in the footer.
    db->exec("INSERT INTO receipt_tran_detail (map, pda, line, doc_map, doc_pda, box_number, item, qty) VALUES "
             "(?, 'PDA1', 1, 9001, 'BO', 'B2', 'A', 4), (?, 'PDA1', 2, 9001, 'BO', NULL, 'B', 1), "
             "(?, 'PDA1', 3, 9001, 'BO', 'b1', 'C', 2), (?, 'PDA1', 4, 9001, 'BO', 'B2', 'D', 3)",
             {*header->map(), *header->map(), *header->map(), *header->map()});
    auto* screen = openScreen(header);
    auto* delivery = static_cast<ReceiptTranDetailDeliveryViewController*>(
        screen->presentReceiptTranDetailDeliveryViewController());
    ASSERT_EQ(delivery->tableView()->numberOfRowsInSection(0), 2);

    auto* info = static_cast<ReceiptTranDetailDeliveryInfoViewController*>(delivery->didSelectRow(0));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->screenTitle(), "TC-77");
    // Sorted without regard to case, so b1 precedes B2; the line with a NULL box comes under the
    // pseudo box at the end.
    EXPECT_EQ(info->boxNumbersArray(), (QStringList{"b1", "B2", RECEIPT_TRAN_BOX_NO_NUM}));
    // Section 1 is B2, with items A and D.
    EXPECT_EQ(info->tableView()->numberOfRowsInSection(1), 2);
    EXPECT_EQ(info->footerQtyText(), "10");

    // Without a trade code the title is the document's date and time; no lines, a zero total.
    auto* second = static_cast<ReceiptTranDetailDeliveryInfoViewController*>(delivery->didSelectRow(1));
    EXPECT_EQ(second->screenTitle(), "11/12/2026 10:30");
    EXPECT_TRUE(second->boxNumbersArray().isEmpty());
    EXPECT_EQ(second->footerQtyText(), "0");
}

TEST_F(ReceiptCompletion, ReportHasOneSectionOverAllBoxesAndOpensAsAPdf)
{
    Language::setCurrentLanguage(QStringLiteral("en"));
    const auto header = e1Receipt();
    auto* screen = openScreen(header);
    const QVariantMap data = screen->getDictionaryForFilePreview();
    QStringList sectionKeys = data.keys();
    // Apart from these three fixed keys, the map is keyed by section, so a single key left over
    // means a single section.
    for (const QString& fixed : {FilePreviewKeys::CollectionViewReport, FilePreviewKeys::CollectionViewHeader,
                                 FilePreviewKeys::CollectionViewFooter})
        sectionKeys.removeAll(fixed);
    EXPECT_EQ(sectionKeys, QStringList{RECEIPT_TRAN_ALL_BOXES});
    const QVariantMap section = data.value(RECEIPT_TRAN_ALL_BOXES).toMap();
    EXPECT_EQ(FilePreviewObject::objectsFromValue(section.value(FilePreviewKeys::SectionHeader)).first()->code(),
              "All boxes");
    EXPECT_EQ(FilePreviewObject::objectsFromValue(section.value(FilePreviewKeys::MainCell)).size(), 5);

    registerReceiptManagementFilePreviewCellClasses();
    ReceiptManagementFilePreviewCollectionViewHeaderFooterView footer;
    footer.loadWithFilePreviewObject(FilePreviewObject::objectsFromValue(
        data.value(FilePreviewKeys::CollectionViewFooter).toMap().value(FilePreviewKeys::SectionFooter)).first());
    footer.loadAsCollectionFooter();
    // The totals cover the whole receipt, matching quantities included: 16 scanned less 24
    // expected is -8.
    EXPECT_EQ(footer.totalTexts(), (QStringList{"24", "16", "-8"}));
    EXPECT_EQ(footer.reportTitleLabel()->text(), tr_("labelTotals"));

    const QString name = screen->getFileNameForFilePreview();
    // The map and the start time to the millisecond keep the names of different receipts apart.
    EXPECT_EQ(name, QStringLiteral("Goods receipt report_%1_Maria Pappa_%2")
                        .arg(*header->map())
                        .arg(header->startdate().toString("yyyy-MM-dd HH:mm:ss.zzz")));

    FilePreviewViewController* preview = screen->didShareButtonTapped();
    ASSERT_NE(preview, nullptr);
    // An empty path is the sign that no file was made; lastError then says why.
    ASSERT_FALSE(preview->tempFileURL().isEmpty()) << preview->lastError().detail().toStdString();
    QPdfDocument pdf;
    // Loading the file with Qt's PDF reader proves that it is a readable document, and the search
    // below that its text is stored as text and not as a picture.
    ASSERT_EQ(pdf.load(preview->tempFileURL()), QPdfDocument::Error::None);
    EXPECT_GE(pdf.pageCount(), 1);
    EXPECT_TRUE(pdf.getAllText(0).text().contains("Olive oil"));
}

TEST_F(ReceiptCompletion, SectionTitlesOfTheReportCarryTheBoxNotes)
{
    const auto header = makeReceipt("DOCS", {"B1"}, {{"B1", "A", 1}}, {});
    // Done before the screen opens, so that the notes are there when it loads the boxes.
    db->exec("UPDATE receipt_tran_box SET box_notes = 'Front door'");
    auto* screen = openScreen(header);
    Language::setCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(screen->getSectionStringForBoxNumber("B1"), "B1 (Front door)");
    // A number that is not among the receipt's boxes is returned as it is, a pseudo box gets its
    // translated title, and a null number gives an empty text.
    EXPECT_EQ(screen->getSectionStringForBoxNumber("X9"), "X9");
    EXPECT_EQ(screen->getSectionStringForBoxNumber(RECEIPT_TRAN_BOX_NO_NUM), "Without box number");
    EXPECT_EQ(screen->getSectionStringForBoxNumber(QString()), QString());
}

TEST_F(ReceiptCompletion, FitsInEveryLanguageAndSize)
{
    // Made once and opened repeatedly: reaching the completion screen does not close the receipt.
    const auto header = e1Receipt();
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), "receipt-completion", [&]() -> QWidget* { return openCompletion(header); },
        [] {
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
            // Lets the dismissals finish before another screen opens, because openCompletion takes
            // the last visible container for its own.
            QTest::qWait(0);
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}
