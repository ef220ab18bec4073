/*
 * Checks the screen on which a register's document numbers are corrected: what it lists, how a
 * reset finds its number, and when a typed number is saved, refused or dropped. Typed values first
 * change the row items and are counted as modified; the stored table changes on a save, started by
 * Done, by a notification or by a direct call. The tests therefore compare three places: the item,
 * the text field and the database row. Alerts outlive the step that raised them, so a test that
 * counts them in a loop answers them before the next round.
 */
#include "ShellUiFixture.h"
#include "support/FitCheck.h"
#include "ui/TopContainerViewController.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "retail/shared/DocumentSequence.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/ui/DocumentSequenceEditTableViewCell.h"
#include "retail/shell/ui/DocumentSequenceEditViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"

#include <QPointer>
#include <QTest>

namespace {

// Sets up register CR1 with REC at 10 and INV at 5. REC2 has no sequence row of its own and points
// to REC as its common document, so it matters when issued numbers are gathered but gives no row
// on the screen.
class DocumentSequenceEditTest : public ShellUiTest {
protected:
    void SetUp() override
    {
        ShellUiTest::SetUp();
        addDocument(QStringLiteral("REC"), QStringLiteral("Receipt"));
        addDocument(QStringLiteral("REC2"), QStringLiteral("Receipt, second series"), QStringLiteral("REC"));
        addDocument(QStringLiteral("INV"), QStringLiteral("Invoice"));
        addSequence(QStringLiteral("REC"), 10);
        addSequence(QStringLiteral("INV"), 5);
        addSequence(QStringLiteral("INV"), 99, QStringLiteral("CR2")); // another register's row
    }
    void TearDown() override
    {
        // The refusal is static state, not part of the fixture. Clearing it here keeps a test that
        // stopped halfway from spoiling the reads of the next one.
        RefusedReads::clear();
        ShellUiTest::TearDown();
    }
    void addDocument(const QString& code, const QString& descr, const QString& commonDoc = {})
    {
        // No common document is stored as NULL, not as an empty text.
        db->exec(QStringLiteral("INSERT INTO document (code, descr, common_doc) VALUES (?, ?, ?)"),
                 {code, descr, commonDoc.isEmpty() ? QVariant() : QVariant(commonDoc)});
    }
    void addSequence(const QString& doccode, qint64 seqNr, const QString& cashRegister = QStringLiteral("CR1"))
    {
        db->exec(QStringLiteral("INSERT INTO document_sequence (store, cash_register, doccode, seq_nr) "
                                "VALUES ('S1', ?, ?, ?)"),
                 {cashRegister, doccode, seqNr});
    }
    void addDt(qint64 map, const QString& doccode, qint64 seqNr, const QString& cashRegister = QStringLiteral("CR1"))
    {
        // The seq column is left out here; a test that depends on the series has to insert its own
        // rows.
        db->exec(QStringLiteral("INSERT INTO dt (map, pda, store, doccode, cash_register, seq_nr) "
                                "VALUES (?, 'PDA1', 'S1', ?, ?, ?)"),
                 {map, doccode, cashRegister, seqNr});
    }
    qint64 storedSeqNr(const QString& doccode)
    {
        // Reads the table and not the screen's models, so a value that was merely typed does not
        // show up here. The store and register are fixed to S1 and CR1.
        return db->scalar(QStringLiteral("SELECT seq_nr FROM document_sequence WHERE store = 'S1' AND "
                                         "cash_register = 'CR1' AND doccode = ?"),
                          {doccode});
    }
    DocumentSequenceEditViewController* showScreen()
    {
        auto* screen = newViewController<DocumentSequenceEditViewController>();
        // The window becomes the parent, but the tests delete the screen themselves so that it is
        // gone before the fixture is torn down or another screen is opened.
        screen->setParent(window.get());
        screen->setGeometry(window->rect());
        screen->show();
        GuiTestApplication::processEvents();
        return screen;
    }
    static std::shared_ptr<EditTableViewItem> itemFor(DocumentSequenceEditViewController* screen, const QString& doccode)
    {
        for (const auto& item : screen->cellItems()) {
            // An item is recognised by the document code of its model, not by its position, so the
            // tests do not depend on the order of the rows. Items with another kind of model are
            // passed over.
            const auto sequence = std::dynamic_pointer_cast<DocumentSequence>(item->getMainModel());
            if (sequence && sequence->doccode() == doccode)
                return item;
        }
        return nullptr;
    }
};

TEST_F(DocumentSequenceEditTest, ListsTheRegistersSequencesWithResetButtons)
{
    DocumentSequenceEditViewController* screen = showScreen();
    const auto items = screen->cellItems();
    // Three sequence rows are stored, but the one of CR2 belongs to another register, which leaves
    // two.
    ASSERT_EQ(items.size(), 2);
    QStringList titles;
    for (const auto& item : items) {
        titles << item->titleText();
        EXPECT_EQ(item->columnName(), QStringLiteral("seq_nr"));
        EXPECT_EQ(item->keyboardType(), int(EditTableViewItem::KeyboardNumberPad));
    }
    // Sorting takes the row order out of the comparison; the test makes no demand on it.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Invoice"), QStringLiteral("Receipt")}));
    EXPECT_EQ(screen->xlnNavigationItem()->titleKey(), QStringLiteral("labelDocumentSequence"));
    const auto cells = screen->tableView()->visibleCells();
    ASSERT_EQ(cells.size(), 2);
    for (XLNTableViewCell* cell : cells) {
        auto* row = qobject_cast<DocumentSequenceEditTableViewCell*>(cell);
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->hasRightButton());
    }
    EXPECT_EQ(screen->displayValue(), QStringLiteral("2 ") + Language::translate(QStringLiteral("labelDocumentSequence")));
    delete screen;
}

// Unread, the numbering is not shown as an empty list: the screen says why, lists nothing to save, and a
// later opening reads again.
TEST_F(DocumentSequenceEditTest, AnUnreadNumberingSaysWhyAndListsNothing)
{
    // The language is shared by the whole process, so the one in use is remembered and put back
    // after the loop.
    const QString language = Language::currentLanguage();
    for (const char* code : {"el", "en"}) {
        SCOPED_TRACE(code);
        Language::setCurrentLanguage(QString::fromLatin1(code));
        RefusedReads::refuse(QStringLiteral("from document_sequence"), -1);
        DocumentSequenceEditViewController* screen = showScreen();
        // Shows that the refusal was really met. Without this, a screen that had not tried to read
        // at all would also pass the check for an empty list.
        EXPECT_GE(RefusedReads::refusedCount(), 1);
        EXPECT_TRUE(screen->cellItems().isEmpty());
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
        // The message check below translates the same key on both sides, so a missing translation
        // could go unnoticed there. This asks for the key in the language under test.
        EXPECT_TRUE(Language::hasKey(QStringLiteral("alertMessageDocumentSequencesUnread"), QString::fromLatin1(code)));
        EXPECT_EQ(alerts.first().message, Language::translate(QStringLiteral("alertMessageDocumentSequencesUnread")));
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        Error error;
        EXPECT_TRUE(screen->saveDocumentSequences(&error)) << "nothing listed, nothing to save";
        delete screen;
        // Lifted at the end of the round, so that the stored numbers can be read again after the
        // loop.
        RefusedReads::clear();
    }
    Language::setCurrentLanguage(language);
    // The saves made with an empty list have left both numbers as they were.
    EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 10);
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 5);

    DocumentSequenceEditViewController* screen = showScreen();
    EXPECT_EQ(screen->cellItems().size(), 2);
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    delete screen;
}

TEST_F(DocumentSequenceEditTest, ResetTakesTheHighestIssuedNumberOfTheSharedSequence)
{
    // For REC on CR1 the candidates are 12 from REC and 17 from REC2, so the reset gives 17. The
    // 40 is higher but belongs to CR2, and taking it would show up as a wrong result. INV has no
    // issued document, so its 5 stays.
    addDt(1, QStringLiteral("REC"), 12);
    addDt(2, QStringLiteral("REC2"), 17);                       // shares REC's numbering
    addDt(3, QStringLiteral("REC"), 40, QStringLiteral("CR2")); // another register's document
    struct Case {
        const char* doccode;
        std::optional<qint64> reset; // nothing: the row keeps its number
        qint64 shown;
    } cases[] = {{"REC", 17, 17}, {"INV", std::nullopt, 5}};
    DocumentSequenceEditViewController* screen = showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doccode);
        const auto item = itemFor(screen, QString::fromLatin1(c.doccode));
        ASSERT_NE(item, nullptr);
        EditTableViewCell* cell = screen->cellForEditTableViewItem(item.get());
        ASSERT_NE(cell, nullptr);
        cell->rightButton()->click();
        EXPECT_EQ(item->columnValue().toLongLong(), c.shown);
        EXPECT_EQ(cell->textField()->text(), QString::number(c.shown));
        // Asking again after the click gives the same answer, so a reset can be repeated without
        // moving the number further.
        EXPECT_EQ(screen->resetDocumentSequenceForEditTableViewItem(item.get()).value(), c.reset);
    }
    EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 10) << "a reset is not saved by itself";
    // REC went from 10 to 17 and counts as modified; INV kept its 5 and does not, hence one.
    EXPECT_EQ(screen->displayValue(),
              QStringLiteral("1 ") + Language::translate(QStringLiteral("labelDocumentSequenceModified")));
    delete screen;
}

TEST_F(DocumentSequenceEditTest, ResetSaysWhatItDidOrThatItChangedNothing)
{
    addDt(1, QStringLiteral("REC"), 12);
    struct Case {
        const char* doccode;
        // For REC the message names the highest issued number, 12, and the one that follows it,
        // 13. INV has nothing issued, so its message names the number it keeps.
        QString key;
        QStringList args;
    } cases[] = {{"REC", QStringLiteral("messageDocumentSequenceReset"), {"12", "13"}},
                 {"INV", QStringLiteral("messageDocumentSequenceResetNothing"), {"5"}}};
    DocumentSequenceEditViewController* screen = showScreen();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doccode);
        const auto item = itemFor(screen, QString::fromLatin1(c.doccode));
        ASSERT_NE(item, nullptr);
        screen->cellForEditTableViewItem(item.get())->rightButton()->click();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("labelDocumentSequence"));
        // Each arg() call fills the lowest-numbered marker still left, so the title comes first
        // and the numbers follow in the order of the list. The translations have to number their
        // markers the same way.
        QString expected = Language::translate(c.key).arg(item->titleText());
        for (const QString& a : c.args)
            expected = expected.arg(a);
        EXPECT_EQ(alerts.first().message, expected);
        EXPECT_FALSE(alerts.first().message.contains(QLatin1Char('%'))) << "every placeholder is filled";
        // Answered here so that the next case again finds exactly one alert.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    }
    delete screen;
}

TEST_F(DocumentSequenceEditTest, NotificationSavesTheChangedRows)
{
    DocumentSequenceEditViewController* screen = showScreen();
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(itemFor(screen, QStringLiteral("INV")).get(), 8, true));
    // The save is asked for by notification, without a call on the screen, so this also shows that
    // the screen is listening while it is open.
    postNotificationNamed(DocumentSequenceEditViewController::UpdateDocumentSequenceModelsNotif);
    GuiTestApplication::processEvents();
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 8);
    EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 10);
    // After a save the row no longer counts as changed, so a further save would have nothing to
    // write.
    EXPECT_TRUE(screen->getModelsShouldBeUpdated().isEmpty());
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    delete screen;
}

TEST_F(DocumentSequenceEditTest, FailedSaveRestoresTheRowsAndSaysWhy)
{
    // The trigger stops updates but not reads, so the screen opens normally and the failure comes
    // at the save.
    db->exec(QStringLiteral("CREATE TRIGGER refuse_sequence BEFORE UPDATE ON document_sequence "
                            "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    DocumentSequenceEditViewController* screen = showScreen();
    const auto item = itemFor(screen, QStringLiteral("INV"));
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(item.get(), 8, true));

    Error error;
    EXPECT_FALSE(screen->saveDocumentSequences(&error));
    EXPECT_TRUE(error);
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 5);
    // The item fetched before the save is checked again: the failed write puts the stored 5 back
    // into the same item, and the text field follows.
    EXPECT_EQ(item->columnValue().toLongLong(), 5) << "the unsaved number does not stay as if saved";
    EXPECT_EQ(screen->cellForEditTableViewItem(item.get())->textField()->text(), QStringLiteral("5"));
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
    delete screen;
}

TEST_F(DocumentSequenceEditTest, EmptiedNumberIsRefusedAndNothingIsSaved)
{
    DocumentSequenceEditViewController* screen = showScreen();
    const auto rec = itemFor(screen, QStringLiteral("REC"));
    const auto inv = itemFor(screen, QStringLiteral("INV"));
    // INV gets a valid change first, so the test can tell whether the faulty REC row holds back
    // the rest of the save.
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(inv.get(), 8, true));
    // The number pad's C, then Done.
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(rec.get(), QVariant(), true));
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();

    EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 10);
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 5) << "one screen, one save: all or nothing";
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
    // The message names the document by its title, so the user can find the row to correct.
    EXPECT_TRUE(alerts.first().message.contains(QStringLiteral("Receipt"))) << alerts.first().message.toStdString();
    // The user can still enter a number and save.
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(rec.get(), 12, true));
    Error error;
    EXPECT_TRUE(screen->saveDocumentSequences(&error)) << error.detail().toStdString();
    EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 12);
    // INV was not typed again, yet it is saved now. A refused entry keeps the other typed numbers
    // waiting, unlike a failed write, which puts the stored ones back.
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 8);
    delete screen;
}

// The ✕ with a typed correction asks before the correction is lost: Back keeps the screen and what was
// typed, Discard leaves with the stored numbers as they were; with nothing typed, or after Done, it just closes.
TEST_F(DocumentSequenceEditTest, TheCloseButtonAsksBeforeTypedNumbersAreLost)
{
    // Opens the screen in a popup, which gives it the bar buttons and a container to close.
    // Closing may delete the screen, so a QPointer is returned that turns null instead of
    // dangling.
    const auto open = [&] {
        auto* screen = newViewController<DocumentSequenceEditViewController>();
        TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::Medium, window.get());
        GuiTestApplication::processEvents();
        return QPointer<DocumentSequenceEditViewController>(screen);
    };
    auto screen = open();
    ASSERT_TRUE(screen->leftBarButton());
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(itemFor(screen, QStringLiteral("INV")).get(), 8, true));
    QTest::mouseClick(screen->leftBarButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().kind, AlertControllerMethods::KindDestructive);
    // ActionNo is the Back answer and ActionYes, further down, is Discard.
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    GuiTestApplication::processEvents();
    ASSERT_FALSE(screen.isNull()) << "Back keeps the screen";
    // The one waiting model is INV with its typed 8, so the second click on the ✕ has to ask
    // again.
    EXPECT_EQ(screen->getModelsShouldBeUpdated().size(), 1) << "and what was typed";

    QTest::mouseClick(screen->leftBarButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    // Either sign counts as closed, since the screen object may be deleted later than its popup
    // disappears.
    EXPECT_TRUE(screen.isNull() || TopContainerViewController::visibleContainers().isEmpty());
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 5);

    // Nothing typed: no question.
    screen = open();
    // This is a newly opened screen that read its numbers afresh, so the discarded 8 is not
    // waiting in it.
    QTest::mouseClick(screen->leftBarButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());

    // Saved with Done: closes without a question.
    screen = open();
    // 9 differs both from the stored 5 and from the 8 discarded before, so finding it in the table
    // proves that this save wrote it.
    ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(itemFor(screen, QStringLiteral("INV")).get(), 9, true));
    ASSERT_TRUE(screen->rightBarButton());
    QTest::mouseClick(screen->rightBarButton(), Qt::LeftButton);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty());
    EXPECT_EQ(storedSeqNr(QStringLiteral("INV")), 9);
}

TEST_F(DocumentSequenceEditTest, NumberingReadsWholeInItsMenuPopup)
{
    const QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("documentNumbering"), [&]() -> QWidget* {
            // As the main menu opens it: a medium popup.
            auto* screen = newViewController<DocumentSequenceEditViewController>();
            // The title and the close button take up room in the bar, so they are added before
            // presenting to have the texts measured under the same conditions as in use.
            screen->applyNavigationTitle(QStringLiteral("labelDocumentSequence"));
            screen->addNavigationItemType(XLNNavigationItem::Close);
            TopContainerViewController::presentVCWithSizeFromVC(screen, TopContainerViewController::Medium,
                                                                 window.get());
            return window.get();
        },
        [] {
            // The opening step hands back the window and not the screen, so closing goes through
            // the visible containers. This has to leave the window empty for the next language and
            // size.
            for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
                c->dismissWithReturnedObject();
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// Receipts 1 to 51 of the register's series were issued: a next number at or below 51 would repeat them.
// Another series, or another register, does not count.
TEST_F(DocumentSequenceEditTest, ANumberBelowOneIssuedIsRefused)
{
    const auto pos = PosPerStore::globalPosPerStore();
    const QString series = pos ? pos->seq() : QString();
    // The stored number is raised from 10 to 51 to agree with the issued documents, so a refused
    // entry can be told from a saved one by the table.
    db->exec(QStringLiteral("UPDATE document_sequence SET seq_nr = 51 WHERE doccode = 'REC' AND cash_register = 'CR1'"));
    // The two rows that must not count carry higher numbers, 90 and 95. If either were included,
    // 51 and 60 would be refused as well and the last two cases would fail.
    for (const auto& [map, seq, register_, nr] : QList<std::tuple<qint64, QString, QString, qint64>>{
             {1, series, QStringLiteral("CR1"), 51}, {2, QStringLiteral("OLD"), QStringLiteral("CR1"), 90},
             {3, series, QStringLiteral("CR2"), 95}}) {
        db->exec(QStringLiteral("INSERT INTO dt (map, pda, store, doccode, cash_register, seq, seq_nr) "
                                "VALUES (?, 'PDA1', 'S1', 'REC', ?, ?, ?)"),
                 {map, register_, seq, nr});
    }
    DocumentSequenceEditViewController* screen = showScreen();
    // Checks the limit by itself first. If it were wrong, the cases below would fail without
    // showing why, so the series and the row count are printed.
    ASSERT_EQ(DocumentSequence::highestIssuedNumberForDoccodeAndSeries(QStringLiteral("REC"), series).value(), 51)
        << series.toStdString() << " " << db->scalar("SELECT COUNT(*) FROM dt WHERE doccode = 'REC'");
    const auto rec = itemFor(screen, QStringLiteral("REC"));
    struct Case {
        qint64 typed;
        bool saved;
    };
    // 10 and 50 lie below 51 and are refused. 51 equals the highest issued number and is still
    // accepted, so the limit itself is allowed, and 60 leaves a gap, which is allowed too. The
    // refused cases come first, while the table still holds 51.
    for (const Case c : {Case{10, false}, Case{50, false}, Case{51, true}, Case{60, true}}) {
        SCOPED_TRACE(c.typed);
        ASSERT_TRUE(screen->applyColumnValueAndRefreshDisplayValue(rec.get(), c.typed, true));
        Error error;
        EXPECT_EQ(screen->saveDocumentSequences(&error), c.saved);
        if (!c.saved) {
            EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageDocumentSequenceBelowIssued"));
            // The message has to name the limit, so the user knows which number to stay at or
            // above.
            EXPECT_TRUE(error.errorMessage().contains(QStringLiteral("51"))) << error.errorMessage().toStdString();
            EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), 51);
            // Answers alerts until none is left, whatever their number, so the next case starts
            // with a clear screen.
            while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                GuiTestApplication::processEvents();
        } else {
            EXPECT_EQ(storedSeqNr(QStringLiteral("REC")), c.typed);
        }
    }
    delete screen;
}
