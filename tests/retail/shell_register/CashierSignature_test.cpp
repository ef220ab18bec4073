/*
 * Exercises the sheet on which a cashier signs a closing, sets its status and writes notes. The
 * sheet works directly on the opening it is given, so edits show there at once, before anything is
 * stored. Done writes the changes to the database and tells the delegate; Close, or a save that
 * fails, puts the opening back as it was and leaves the delegate uncalled. The tests therefore
 * check the opening in memory, the stored rows and the delegate side by side. Further tests check
 * that the sheet fits on screen and that the disabled clear button explains itself.
 */
#include "support/KeyboardTyping.h"
#include "TransferSignatureFixture.h"
#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "ui/AlertControllerMethods.h"

#include "retail/shared/PosTranMasterSignature.h"
#include "retail/shell/register/CashierSignatureViewController.h"

#include <QPlainTextEdit>
#include <QTest>

namespace {

// Stands in for the resume behind the sheet. It counts the reports and keeps the last signature
// row, which is null when a save had no drawing, so calls is needed to tell that from no report at
// all.
class ResumeDelegate : public CashierSignatureViewControllerDelegate {
public:
    int calls = 0;
    std::shared_ptr<PosTranMasterSignature> signature;

    void cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(
        CashierSignatureViewController* vc, const std::shared_ptr<PosTranMasterSignature>& row) override
    {
        Q_UNUSED(vc);
        ++calls;
        signature = row;
    }
};

class CashierSignatureTest : public TransferSignatureTest {
protected:
    // The base class prepares the data first, then the opening is loaded from it. A fatal failure
    // here keeps the test body from running, so the tests can use opening without checking it.
    void SetUp() override
    {
        TransferSignatureTest::SetUp();
        opening = loadOpening();
        ASSERT_NE(opening, nullptr);
    }

    // The screen as the resume shows it: from the bottom, over the resume's own opening.
    CashierSignatureViewController* showScreen()
    {
        // The delegate and the opening are set before the sheet is presented, so its view is built
        // from that opening. The container is kept for closed() and for dismissing the sheet.
        auto* screen = newFromXib<CashierSignatureViewController>();
        screen->setCashierSignatureVCDelegate(&resume);
        screen->setPosTranMaster(opening);
        container = present(screen, true);
        return screen;
    }

    // A stroke across the pad; without the lift the pad never reports the end of it.
    static void draw(CashierSignatureViewController* screen, bool lift = true)
    {
        // Drags from near the corner to the middle of the pad. The end point comes from the pad's
        // current size, so the sheet has to be on screen first.
        SignatureView* pad = screen->signatureView();
        const QPoint from(10, 10);
        const QPoint to(pad->width() / 2, pad->height() / 2);
        QTest::mousePress(pad, Qt::LeftButton, {}, from);
        QTest::mouseMove(pad, to);
        if (lift)
            QTest::mouseRelease(pad, Qt::LeftButton, {}, to);
    }

    // Picks the menu entry by its codeid, as a tap on it would. A codeid that no entry has chooses
    // nothing and leaves the status as it was.
    void chooseStatus(CashierSignatureViewController* screen, int codeid)
    {
        for (const auto& entry : screen->statusActionMenuButton()->actionPickerMutableArray()) {
            if (entry->codeid() == codeid)
                screen->statusActionMenuButton()->chooseEntry(entry);
        }
    }

    // The container may only be marked as dismissed or already be deleted. The QPointer turns null
    // in the second case, so both count as closed.
    bool closed() const { return !container || container->isDismissed(); }
    qint64 stored(const QString& column)
    {
        // NULL is read as -1, which keeps it apart from a stored 0. The column name is put into
        // the text because SQL cannot bind a name as a parameter; the map is bound.
        return count(QStringLiteral("SELECT ifnull(%1, -1) FROM pos_tran_master WHERE map = ?").arg(column),
                     {OpeningMap});
    }
    qint64 signatureRows()
    {
        return count(QStringLiteral("SELECT count(*) FROM pos_tran_master_signature WHERE map = ?"), {OpeningMap});
    }

    // Shared with the sheet, so its edits can be read here before they are saved. A test that
    // changes the row by SQL has to load it again, since this copy dates from SetUp.
    std::shared_ptr<PosTranMaster> opening;
    ResumeDelegate resume;
    QPointer<TopContainerViewController> container;
};

TEST_F(CashierSignatureTest, NotesTakeMixedCaseFromAHardwareKeyboard)
{
    CashierSignatureViewController* screen = showScreen();
    EXPECT_GE(KeyboardTyping::expectEveryTextFieldTakesMixedCase(screen), 1);
    // Only the end of the notes is compared, with the exact mix of upper and lower case.
    EXPECT_TRUE(screen->notesTextView()->toPlainText().endsWith(QStringLiteral("aBcD eF")));
}

TEST_F(CashierSignatureTest, StatusMenuPreselectsTheOpeningsStatus)
{
    struct Case {
        std::optional<qint64> status;
        const char* selectedKey; // nullptr: none
    } cases[] = {{1, "labelSuccessClosing"}, {2, "labelWithDoubt"}, {0, nullptr}, {std::nullopt, nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status ? int(*c.status) : -1);
        // Changed in memory only; each new sheet reads the status from the opening when its view
        // loads.
        opening->setStatus(c.status);
        // This sheet is never presented, so the test owns it and loads its view by hand.
        std::unique_ptr<CashierSignatureViewController> screen(newFromXib<CashierSignatureViewController>());
        screen->setPosTranMaster(opening);
        screen->loadViewIfNeeded();
        ActionMenuButton* menu = screen->statusActionMenuButton();
        ASSERT_EQ(menu->actionPickerMutableArray().size(), 2);
        EXPECT_EQ(menu->actionPickerMutableArray().at(0)->translationKey(), QStringLiteral("labelSuccessClosing"));
        EXPECT_EQ(menu->actionPickerMutableArray().at(1)->codeid(), 2);
        const auto selected = menu->selectedDataPickerObject();
        // Status 1 and 2 select their entry. Both 0 and no status leave the menu without a
        // selection, so neither may fall back to the first entry.
        if (c.selectedKey)
            EXPECT_TRUE(selected && selected->translationKey() == QString::fromLatin1(c.selectedKey));
        else
            EXPECT_EQ(selected, nullptr);
    }
}

TEST_F(CashierSignatureTest, DrawingSavesTheMarkWithItsImage)
{
    // Lifted: the pad reported the end of the stroke. Not lifted: the drawing is on the pad all the same.
    for (bool lift : {true, false}) {
        SCOPED_TRACE(lift ? "stroke ended" : "no end of stroke reported");
        // The second pass needs a clean start: a signature row left under the same key would make
        // its save fail, and a has_sign of 1 would hide whether the new drawing set it.
        db->exec(QStringLiteral("DELETE FROM pos_tran_master_signature"));
        db->exec(QStringLiteral("UPDATE pos_tran_master SET has_sign = 0"));
        opening = loadOpening();
        // Resets the count and the row in place. The object keeps its address, so the pointer
        // handed to each sheet stays valid.
        resume = ResumeDelegate();
        CashierSignatureViewController* screen = showScreen();
        EXPECT_FALSE(screen->clearSignatureButton()->isEnabled());

        draw(screen, lift);
        EXPECT_TRUE(screen->clearSignatureButton()->isEnabled());
        EXPECT_TRUE(screen->signatureLabel()->isHidden());
        // The mark is on the opening as soon as there is a drawing, even if the end of the stroke
        // was not reported; Done only stores it.
        EXPECT_EQ(opening->has_sign(), 1);

        // One second of slack, so a stored time cut to whole seconds is still not earlier than
        // this one.
        const QDateTime beforeSave = QDateTime::currentDateTime().addSecs(-1);
        screen->didDoneButtonTapped(nullptr);
        GuiTestApplication::processEvents();

        EXPECT_TRUE(closed());
        EXPECT_EQ(stored(QStringLiteral("has_sign")), 1);
        ASSERT_EQ(signatureRows(), 1);
        const auto row = PosTranMasterSignature::initWithMapAndPda(OpeningMap, QStringLiteral("PDA1")).value();
        ASSERT_NE(row, nullptr);
        // The four bytes every PNG file begins with. The escape ends before the P, as that is no
        // hexadecimal digit.
        EXPECT_TRUE(row->signature().startsWith("\x89PNG")) << "the drawing as a PNG";
        // As stored texts: in the hour the autumn change repeats, a stored time reads as its first pass.
        EXPECT_GE(DateTimeMethods::getDateTimeStringFromDate(row->dbupddate()),
                  DateTimeMethods::getDateTimeStringFromDate(beforeSave));
        EXPECT_EQ(resume.calls, 1);
        ASSERT_NE(resume.signature, nullptr);
        // The delegate must get the same image that was stored, so the resume can show it without
        // reading the database again.
        EXPECT_EQ(resume.signature->signature(), row->signature());
        EXPECT_EQ(opening->has_sign(), 1) << "the resume's opening shows what was saved";
    }
}

TEST_F(CashierSignatureTest, StatusAloneSavesTheOpeningWithoutSignature)
{
    CashierSignatureViewController* screen = showScreen();
    chooseStatus(screen, 2);
    EXPECT_EQ(opening->status(), 2);
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();

    EXPECT_TRUE(closed());
    EXPECT_EQ(stored(QStringLiteral("status")), 2);
    // Without a drawing, the save leaves has_sign at 0 and writes no signature row, yet the
    // delegate is still told, with a null signature.
    EXPECT_EQ(stored(QStringLiteral("has_sign")), 0);
    EXPECT_EQ(signatureRows(), 0);
    EXPECT_EQ(resume.calls, 1);
    EXPECT_EQ(resume.signature, nullptr);
    EXPECT_EQ(opening->status(), 2);
}

TEST_F(CashierSignatureTest, DrawingClearedAgainSavesNothing)
{
    CashierSignatureViewController* screen = showScreen();
    draw(screen);
    EXPECT_TRUE(screen->holdsPosTranMasterSignature());
    screen->clearSignatureButton()->click();
    // Clearing takes back all that drawing did: the held signature, the button, the hint label and
    // the opening's mark. With no other edit left, the sheet sees nothing to save.
    EXPECT_FALSE(screen->holdsPosTranMasterSignature());
    EXPECT_FALSE(screen->clearSignatureButton()->isEnabled());
    EXPECT_FALSE(screen->signatureLabel()->isHidden());
    EXPECT_EQ(opening->has_sign(), 0);
    EXPECT_FALSE(screen->shouldUpdateOriginPosTranMasterModel());

    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    // The sheet stays, so the signature can still be drawn, and says what it waits for.
    EXPECT_FALSE(closed());
    EXPECT_EQ(resume.calls, 0);
    EXPECT_EQ(signatureRows(), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_master_log")), 0) << "nothing written";
    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleSignatureEmpty"));
    EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageSignatureEmptyBox"));
}

TEST_F(CashierSignatureTest, NotesFollowTheTextAndCloseUndoesThem)
{
    // Written by SQL and loaded again, so that the notes are part of what the sheet starts from
    // and can return to.
    db->exec(QStringLiteral("UPDATE pos_tran_master SET notes = 'counted twice'"));
    opening = loadOpening();
    CashierSignatureViewController* screen = showScreen();
    EXPECT_EQ(screen->notesTextView()->toPlainText(), QStringLiteral("counted twice"));

    screen->notesTextView()->setPlainText(QStringLiteral("short by 5"));
    // The opening follows the text without Done. That is why Close has to put back both the notes
    // and the status, which was 1 before 2 was chosen.
    EXPECT_EQ(opening->notes(), QStringLiteral("short by 5"));
    chooseStatus(screen, 2);
    screen->didCloseButtonTapped(screen->xlnNavigationItem());
    GuiTestApplication::processEvents();

    EXPECT_TRUE(closed());
    EXPECT_EQ(opening->notes(), QStringLiteral("counted twice"));
    EXPECT_EQ(opening->status(), 1);
    EXPECT_EQ(resume.calls, 0);
    // One query over both columns shows that neither edit reached the table.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_master "
                                   "WHERE notes = 'counted twice' AND status = 1")),
              1);
}

TEST_F(CashierSignatureTest, WipedNotesAreAChangeToSave)
{
    db->exec(QStringLiteral("UPDATE pos_tran_master SET notes = 'counted twice'"));
    opening = loadOpening();
    CashierSignatureViewController* screen = showScreen();
    screen->notesTextView()->clear();
    EXPECT_TRUE(screen->shouldUpdateOriginPosTranMasterModel());
    screen->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    // Emptied notes are stored as NULL and not as an empty text. Clearing them counts as a change
    // by itself, so neither a drawing nor a status is needed for Done to save.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_master WHERE notes IS NULL")), 1);
    EXPECT_EQ(resume.calls, 1);
}

TEST_F(CashierSignatureTest, FailedSaveSaysWhyAndUndoesTheEdits)
{
    // A signature row already stored under the opening's key makes the save fail.
    db->exec(QStringLiteral("INSERT INTO pos_tran_master_signature (map, pda, signature) VALUES (?, 'PDA1', X'00')"),
             {OpeningMap});
    CashierSignatureViewController* screen = showScreen();
    // Status, notes and drawing are all changed, so the checks can show that the failing signature
    // row holds back the other edits too.
    chooseStatus(screen, 2);
    screen->notesTextView()->setPlainText(QStringLiteral("short by 5"));
    draw(screen);
    screen->didDoneButtonTapped(nullptr);
    // The sheet has to stay open until the error is answered; only OK closes it.
    EXPECT_FALSE(closed());
    GuiTestApplication::processEvents();

    const auto alerts = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleError"));
    EXPECT_FALSE(alerts.first().message.isEmpty());
    // The stored status is still 1, has_sign 0 and notes NULL: the opening's row keeps none of the
    // edits when the signature cannot be inserted.
    EXPECT_EQ(stored(QStringLiteral("status")), 1);
    EXPECT_EQ(stored(QStringLiteral("has_sign")), 0);
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_master WHERE notes IS NULL")), 1);

    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(closed());
    EXPECT_EQ(resume.calls, 0);
    // After OK the opening in memory matches the table again, so the resume behind the sheet does
    // not show edits that were never saved.
    EXPECT_EQ(opening->status(), 1);
    EXPECT_EQ(opening->has_sign(), 0);
    EXPECT_EQ(opening->notes(), QString());
    // The row that was there before keeps its single zero byte, so the failed save did not
    // overwrite it.
    EXPECT_EQ(count(QStringLiteral("SELECT count(*) FROM pos_tran_master_signature WHERE signature = X'00'")), 1);
}


TEST_F(CashierSignatureTest, SignatureScreenReadsWhole)
{
    // Whole above the window's bottom edge: the box, the notes, Done.
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("signature"), [&]() -> QWidget* {
            showScreen();
            return window.get();
        },
        [&] { container->dismissWithReturnedObject(); }, &FitCheck::notWholeOnScreen);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The word of the faded ✕ over an empty box stands whole over the signature sheet.
TEST_F(CashierSignatureTest, TheFadedClearsWordStandsWhole)
{
    const QStringList problems = FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("signature-faded-clear"), [&]() -> QWidget* {
            CashierSignatureViewController* screen = showScreen();
            EXPECT_TRUE(Taps::tap(screen->clearSignatureButton()));
            GuiTestApplication::processEvents();
            EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1) << "the faded ✕ said nothing";
            return window.get();
        },
        [&] {
            // Answers alerts until none is left, so the sheet is dismissed with nothing above it
            // and no alert carries over into the next showing.
            while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
                GuiTestApplication::processEvents();
            container->dismissWithReturnedObject();
        }, &FitCheck::notWholeOnScreen);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace

// The ✕ over an empty signature box is faded: a tap on it says there is nothing to clear and where to sign,
// in the screen's language; the box stays empty and the screen open. Drawn on, it clears.
TEST_F(CashierSignatureTest, TheFadedClearOfAnEmptyBoxSaysWhy)
{
    CashierSignatureViewController* screen = showScreen();
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        // Changed while the same sheet is open, so the alert has to take its text from the
        // language in force at the tap, not from the one in which the sheet was built.
        Language::setCurrentLanguage(QString::fromLatin1(language));
        ASSERT_FALSE(screen->clearSignatureButton()->isEnabled());
        ASSERT_TRUE(Taps::tap(screen->clearSignatureButton())) << "the faded ✕ is out of reach";
        GuiTestApplication::processEvents();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1) << "the faded ✕ said nothing";
        EXPECT_EQ(alerts.first().messageKey, QStringLiteral("alertMessageSignatureNothingToClear"));
        EXPECT_EQ(alerts.first().message, Language::translate(alerts.first().messageKey));
        // Makes sure the language really has this text; the comparison above would also hold if
        // both sides lacked it in the same way.
        EXPECT_TRUE(Language::hasKey(alerts.first().messageKey, QString::fromLatin1(language)));
        // The alert has to go before the next language is tried, because each pass expects exactly
        // one.
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        GuiTestApplication::processEvents();
        EXPECT_FALSE(closed());
        EXPECT_EQ(opening->has_sign(), 0);
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
    draw(screen);
    ASSERT_TRUE(screen->clearSignatureButton()->isEnabled());
    // The same tap on the enabled button takes the other path: it clears the drawing without an
    // alert, and the button is disabled again.
    ASSERT_TRUE(Taps::tap(screen->clearSignatureButton()));
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << "a live ✕ said something";
    EXPECT_FALSE(screen->clearSignatureButton()->isEnabled());
    EXPECT_EQ(opening->has_sign(), 0);
}
