/*
 * Drives the list of card terminals and the form that adds or edits one, against a simulated
 * terminal and the terminal file on disk. A terminal passes from the form into the list's array in
 * memory only after a successful link test, and from there into the file only when the list's
 * table view item saves; the tests therefore compare the array and the file separately. Each test
 * prepares the file first and then calls showList, which builds the screen. Alerts, open
 * containers and the list itself are shared state on one window, so they are cleared between
 * rounds and after each test.
 */
#include "TerminalFixture.h"

#include "support/FitCheck.h"
#include "support/GuiTestApplication.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/ui/PosSetupViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QFile>
#include <QPointer>
#include <QTest>

namespace {

// Holds the one list screen a test works on, with helpers to open it, run a link test, and read
// the file and the open alerts in a form that can be compared whole.
class PosSetupTest : public TerminalTest {
protected:
    // Closes things from the top down: alerts, then the containers holding forms, then the list
    // under them, and only then the base fixture.
    void TearDown() override
    {
        // Answering returns false once no alert is left. Events run after each answer so that it
        // takes effect before the next alert is looked for.
        while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
            GuiTestApplication::processEvents();
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        // Null if the test has already deleted the list, and deleting null does nothing.
        delete list.data();
        // The language is global to the process, so a test that switched it would otherwise change
        // the texts seen by the next one.
        Language::setCurrentLanguage(QStringLiteral("el"));
        TerminalTest::TearDown();
    }

    // Call it after writing the terminal file, and delete the previous list before calling it
    // again: the pointer is simply replaced, and the old screen would stay in the window.
    void showList()
    {
        list = newViewController<PosSetupViewController>();
        // Setting a parent hides a widget, so show has to come after it.
        list->setParent(window.get());
        list->resize(window->size());
        list->show();
        GuiTestApplication::processEvents();
    }

    // Fills the form for a terminal at the simulator and runs the link test to its end.
    void fillAndTest(PosSetupEditViewController* form, const QString& type, const QString& ip, const QString& port)
    {
        form->field("type")->setText(type);
        form->field("ip")->setText(ip);
        form->field("port")->setText(port);
        form->field("timeoutInterval")->setText("30");
        // False means the input was refused and no test began. A failed ASSERT leaves only this
        // helper, so the caller goes on and its own status checks must catch it.
        ASSERT_TRUE(form->testConnection());
        // The test runs asynchronously; the progress display disappearing marks its end, whether
        // the link was good or bad.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !XLNProgressHUD::HUDForView(form); }, QtWaitsForGtest::kDefaultWaitMs));
    }

    // Returns the raw bytes, so any rewrite that alters the file shows up. A file that cannot be
    // opened reads as empty.
    static QByteArray fileBytes()
    {
        QFile f(SetupPos::setupPosPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Gives each open alert as "title/message". Tests compare the whole list, which also proves
    // that no other alert is open. Some alerts carry text already translated in the message part,
    // hence the translate calls in the expected values.
    static QStringList alerts()
    {
        QStringList out;
        for (const auto& a : AlertControllerMethods::visibleAlerts())
            out << a.titleKey + "/" + a.messageKey;
        return out;
    }

    // Becomes null by itself when the list is deleted, so TearDown can run after tests that delete
    // it themselves.
    QPointer<PosSetupViewController> list;
};

} // namespace

TEST_F(PosSetupTest, ANewTerminalIsSavedOnlyAfterAGoodTestAndWrittenOnlyOnTheSettingsSave)
{
    writeTerminals({});
    // Taken before the screen opens, so that a write caused by merely showing it would be noticed
    // too.
    const QByteArray before = fileBytes();
    showList();
    EXPECT_EQ(list->displayValue(), "0 " + Language::translate("labelSelected"));
    PosSetupEditViewController* form = list->openPosForm();
    GuiTestApplication::processEvents();
    EXPECT_EQ(form->xlnNavigationItem()->rightTranslationKey(), "buttonAdd");
    EXPECT_FALSE(form->isSaveEnabled());
    EXPECT_EQ(form->field("port")->text(), "4000");
    EXPECT_TRUE(form->statusLabel()->text().contains(Language::translate("labelConnectionHasNotBeenTested")));

    // A port outside 1-65535 is refused on its row: nothing is tested.
    form->field("ip")->setText("127.0.0.1");
    // 69536 is 65536 + 4000: cut to 16 bits it would turn into the valid port 4000, so the range
    // must be checked before the number is narrowed.
    form->field("port")->setText("69536");
    EXPECT_FALSE(form->testConnection());
    EXPECT_EQ(alerts(), QStringList{"alertTitlePosError/" + Language::translate("messagePosPortInvalid")});
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    // A link answering something else than "echo": connection error, no alert, still no save.
    terminal.setEchoAnswer("ok");
    fillAndTest(form, "Counter", "127.0.0.1", QString::number(terminal.port()));
    // Status 2 means tested and failed, 1 tested and good; only 1 enables the save.
    EXPECT_EQ(form->status(), 2);
    EXPECT_FALSE(form->isSaveEnabled());
    EXPECT_TRUE(alerts().isEmpty());

    terminal.setEchoAnswer("echo");
    fillAndTest(form, "Counter", "127.0.0.1", QString::number(terminal.port()));
    EXPECT_EQ(form->status(), 1);
    EXPECT_TRUE(form->isSaveEnabled());
    // Another address needs another test.
    form->field("ip")->setText("127.0.0.2");
    // The good result belongs to the address it was obtained for, so editing the address withdraws
    // it.
    EXPECT_FALSE(form->isSaveEnabled());
    form->field("ip")->setText("127.0.0.1");
    fillAndTest(form, "Counter", "127.0.0.1", QString::number(terminal.port()));
    ASSERT_TRUE(form->isSaveEnabled());
    // Saves a picture of the tested form only when the variable names a folder; otherwise the test
    // leaves no image.
    if (const QString dir = qEnvironmentVariable("TAMEIO_SCREENSHOT_DIR"); !dir.isEmpty())
        window->grab().save(dir + "/pos-setup-form-tested.png");
    // Hands the terminal to the list. From here it exists in memory only, which the unchanged file
    // confirms below.
    form->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();
    ASSERT_EQ(list->posMutableArray().size(), 1);
    EXPECT_EQ(list->displayValue(), "1 " + Language::translate("labelSelected"));
    const QVariantMap stored = list->posMutableArray().first().toMap();
    EXPECT_EQ(stored.value("status").toInt(), 1);
    // The test never picks a payway, so "02" is what the form supplies by itself; the first
    // terminal is also active without being chosen.
    EXPECT_EQ(stored.value("payway").toString(), "02");
    EXPECT_TRUE(SetupPos::isActivePos(stored));
    EXPECT_EQ(fileBytes(), before);

    // This is the step that writes the file; getActivePos then finds the new terminal there.
    list->editTableViewItem()->save();
    EXPECT_NE(fileBytes(), before);
    ASSERT_EQ(SetupPos::getActivePos().size(), 1);
    EXPECT_EQ(SetupPos::getActivePos().first().toMap().value("port").toString(), QString::number(terminal.port()));
}

TEST_F(PosSetupTest, ConflictsActiveChoiceAndDeleteWorkOnTheListInMemory)
{
    writeTerminals({terminalEntry("One", "02", "10.0.0.1", "4000", "30", true),
                    terminalEntry("Two", "03", "10.0.0.2", "4000", "30", false)});
    showList();
    ASSERT_EQ(list->posRows().size(), 2);
    // Activating the second terminal must switch the first off, so the count of selected terminals
    // stays at 1.
    list->setPosActive(1, true);
    GuiTestApplication::processEvents();
    EXPECT_FALSE(SetupPos::isActivePos(list->posMutableArray().at(0).toMap()));
    EXPECT_TRUE(SetupPos::isActivePos(list->posMutableArray().at(1).toMap()));
    EXPECT_EQ(list->displayValue(), "1 " + Language::translate("labelSelected"));
    auto* first = list->posRows().at(0)->findChild<XLNButton*>("selectButton");
    auto* second = list->posRows().at(1)->findChild<XLNButton*>("selectButton");
    ASSERT_TRUE(first && second);
    EXPECT_FALSE(first->isChecked());
    EXPECT_TRUE(second->isChecked());

    // The same address as "One": refused over the form, which stays.
    EXPECT_FALSE(list->addNewPosObjectWithOldPosObjectFromVC(terminalEntry("Three", "04", "10.0.0.1", "4000", "30", false),
                                                             std::nullopt, list));
    // Name and payway differ from "One", so address and port together make the conflict. The port
    // alone does not: "One" and "Two" are both listed with 4000.
    EXPECT_EQ(alerts(), QStringList{"alertTitlePosError/" + Language::translate("alertMessagePosConflict")});
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

    // The higher index goes first; after deleting row 0 there would be no row 1 left.
    list->deletePos(1);
    list->deletePos(0);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(list->posRows().isEmpty());
    EXPECT_EQ(list->displayValue(), "0 " + Language::translate("labelSelected"));
    // The file still holds "One" as active, as the deletions touched only the array in memory.
    EXPECT_EQ(SetupPos::getActivePos().size(), 1); // not saved yet
}

// A terminal goes only after the question naming it; its Cancel keeps it.
TEST_F(PosSetupTest, DeletingATerminalByTapAsksFirst)
{
    writeTerminals({terminalEntry("One", "02", "10.0.0.1", "4000", "30", true),
                    terminalEntry("Two", "03", "10.0.0.2", "4000", "30", false)});
    showList();
    ASSERT_EQ(list->posRows().size(), 2);
    ASSERT_TRUE(Taps::tap(list->posRows().at(1)->findChild<XLNButton*>("deleteButton")));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    // The question has to identify the terminal, here by its address, so that the user can see
    // which row was hit.
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().first().message.contains("10.0.0.2"));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonBack"), Taps::topSheet()));
    EXPECT_EQ(list->posMutableArray().size(), 2);

    // The row is looked up again rather than kept from before the question, since a kept pointer
    // would depend on the rows not being rebuilt.
    ASSERT_TRUE(Taps::tap(list->posRows().at(1)->findChild<XLNButton*>("deleteButton")));
    ASSERT_TRUE(Taps::tapText(QStringLiteral("buttonDelete"), Taps::topSheet()));
    ASSERT_EQ(list->posMutableArray().size(), 1);
    EXPECT_EQ(list->posMutableArray().first().toMap().value("ip"), "10.0.0.1");
}

TEST_F(PosSetupTest, AnUnreadableFileIsReportedAndLeftUntouched)
{
    QFile f(SetupPos::setupPosPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a property list");
    f.close();
    showList();
    // Reports a change without a real edit, so that the save below has a reason to write.
    list->editTableViewItem()->refreshWithColumnValue(PosSetupViewController::PosSetupChanged);
    list->editTableViewItem()->save();
    EXPECT_EQ(alerts(), QStringList{"alertTitlePosError/" + Language::translate("alertMessageSavePos")});
    // Writing the list over a file that could not be read would destroy whatever it held, so the
    // save reports an error and leaves every byte.
    EXPECT_EQ(fileBytes(), QByteArray("not a property list"));
}

TEST_F(PosSetupTest, ListAndFormFitInGreekAndEnglish)
{
    // A long name, a 15-character address and a five-digit port put the most strain on the layout;
    // the second row is an ordinary one.
    writeTerminals({terminalEntry("Counter terminal at the entrance", "02", "192.168.100.200", "18490", "30", true),
                    terminalEntry("Back office terminal", "03", "10.0.0.2", "4000", "30", false)});
    // The first function builds the screen to be measured and the second removes it, so each
    // language and size starts with a fresh list.
    QStringList problems = FitCheck::clippedTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("pos-setup"),
        [this]() -> QWidget* {
            showList();
            return list;
        },
        [this] { delete list.data(); });
    // The form's fields show what they hold whole: the name, the address and its five-digit port.
    problems += FitCheck::checkInEveryLanguageAndSize(
        window.get(), QStringLiteral("pos-setup-form"),
        [this]() -> QWidget* {
            showList();
            // Opens the first terminal, the one with the long values, for editing.
            list->openPosForm(0);
            GuiTestApplication::processEvents();
            // The last visible container is the one just opened; its panel is measured, not the
            // list behind it.
            return TopContainerViewController::visibleContainers().last()->panel();
        },
        [this] {
            // The form goes before the list it was opened from, the same order as in TearDown.
            for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
                container->dismissWithReturnedObject();
            GuiTestApplication::processEvents();
            delete list.data();
        },
        &FitCheck::unreadableOrCut);
    EXPECT_TRUE(problems.isEmpty()) << problems.join("\n").toStdString();
}

TEST_F(PosSetupTest, AFolderWithoutATerminalListGetsTheDemoTerminal)
{
    QFile::remove(SetupPos::setupPosPath());
    // True means that a list is in place, whether it was installed now or was there already, as
    // the second call below shows.
    ASSERT_TRUE(SetupPos::installDemoPlistIfMissing());
    const SetupPos::PosArray active = SetupPos::getActivePos();
    ASSERT_EQ(active.size(), 1);
    const QVariantMap demo = active.first().toMap();
    EXPECT_EQ(demo.value("type").toString(), "Demo terminal");
    EXPECT_EQ(demo.value("payway").toString(), "10");
    EXPECT_EQ(demo.value("ip").toString(), "127.0.0.1");
    EXPECT_EQ(demo.value("port").toString(), "18490");
    EXPECT_EQ(demo.value("timeoutInterval").toString(), "30");
    // The demo terminal comes marked as tested, so it can be used without a link test first.
    EXPECT_EQ(demo.value("status").toInt(), 1);
    // A list of the user's own, even an empty one, stays as it is.
    writeTerminals({});
    // An empty list is still an existing file. What counts is whether the file is there, not
    // whether it has terminals.
    const QByteArray mine = fileBytes();
    ASSERT_TRUE(SetupPos::installDemoPlistIfMissing());
    EXPECT_EQ(fileBytes(), mine);
}

// A row is deleted by a swipe to the left as by its red button; a short, a rightward or a mostly vertical
// drag deletes nothing.
TEST_F(PosSetupTest, ASwipeToTheLeftDeletesATerminalRow)
{
    writeTerminals({terminalEntry("One", "02", "10.0.0.1", "4000", "30", true),
                    terminalEntry("Two", "03", "10.0.0.2", "4000", "30", false)});
    showList();
    // The left column is the number of terminals remaining. The vertical drag goes 250 to the
    // left, about as far as the real swipe, but 300 down, so direction decides and not distance
    // alone. The swipe comes last because it removes a row.
    const struct {
        const char* name;
        QPoint move;
        int left;
    } drags[] = {{"short", {-30, 0}, 2}, {"rightward", {300, 0}, 2}, {"vertical", {-250, 300}, 2}, {"swipe", {-300, 10}, 1}};
    for (const auto& d : drags) {
        SCOPED_TRACE(d.name);
        ASSERT_FALSE(list->posRows().isEmpty());
        QWidget* row = list->posRows().last();
        // From the text, clear of the row's buttons.
        const QPoint from = row->findChild<XLNLabel*>("descrLabel")->geometry().center();
        QTest::mousePress(row, Qt::LeftButton, {}, from);
        // Stops halfway, at (-150, 5) for the swipe, so the row sees a movement between press and
        // release; the full distance arrives with the release.
        QTest::mouseMove(row, from + d.move / 2);
        QTest::mouseRelease(row, Qt::LeftButton, {}, from + d.move);
        GuiTestApplication::processEvents();
        // A swipe asks the question the red button asks; only its verb deletes.
        const auto asked = AlertControllerMethods::visibleAlerts();
        // Only the drag expected to leave one terminal may raise the question.
        ASSERT_EQ(asked.size(), d.left == 1 ? 1 : 0);
        if (!asked.isEmpty()) {
            EXPECT_TRUE(asked.first().message.contains("Two")) << asked.first().message.toStdString();
            AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes);
            GuiTestApplication::processEvents();
        }
        // A drag that ends must not also count as a tap on the row, which would open its form.
        EXPECT_TRUE(TopContainerViewController::visibleContainers().isEmpty()) << "no form opened";
        EXPECT_EQ(list->posMutableArray().size(), d.left);
    }
    EXPECT_EQ(list->posMutableArray().first().toMap().value("type").toString(), "One");
    // The deletion is pending, so the list offers it for saving.
    EXPECT_TRUE(list->editTableViewItem()->hasChanges());
}

// The list's Save is faded until something changed and the form's Add until a test reached the terminal: a
// finger on either is told why, in the screen's language, and nothing is stored.
TEST_F(PosSetupTest, TheFadedSaveAndAddSayWhyWhenTapped)
{
    // The body runs once for each language and size. A failed ASSERT leaves only the current
    // round, skipping its clean-up, so failures in later rounds may merely follow from the first.
    FitCheck::inEveryLanguageAndSize(window.get(), [&](const QString& language, const QSize& size) {
        SCOPED_TRACE(language.toStdString() + " " + std::to_string(size.width()));
        writeTerminals({});
        const QByteArray before = fileBytes();
        showList();
        XLNButton* save = list->rightBarButton();
        ASSERT_NE(save, nullptr);
        ASSERT_FALSE(save->isEnabled());
        // The tap must have an effect although the button is disabled: it brings up the
        // explanation instead of the action.
        ASSERT_TRUE(Taps::tap(save));
        EXPECT_EQ(alerts(), QStringList{"alertTitleNotAvailableNow/alertMessageSaveNothingChanged"});
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

        PosSetupEditViewController* form = list->openPosForm();
        GuiTestApplication::processEvents();
        XLNButton* add = form->rightBarButton();
        ASSERT_NE(add, nullptr);
        ASSERT_FALSE(add->isEnabled());
        ASSERT_TRUE(Taps::tap(add));
        EXPECT_EQ(alerts(), QStringList{"alertTitleNotAvailableNow/alertMessagePosAddTestFirst"});
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);

        // An answer other than "echo" fails the test, which moves the form from untested to status
        // 2 and changes the reason given for the same faded button.
        terminal.setEchoAnswer("ok");
        fillAndTest(form, "Counter", "127.0.0.1", QString::number(terminal.port()));
        ASSERT_EQ(form->status(), 2);
        ASSERT_TRUE(Taps::tap(add));
        EXPECT_EQ(alerts(), QStringList{"alertTitleNotAvailableNow/alertMessagePosAddTestFailed"});
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        GuiTestApplication::processEvents();
        // Neither the array nor the file may have gained a terminal from taps on faded buttons.
        EXPECT_TRUE(list->posMutableArray().isEmpty());
        EXPECT_EQ(fileBytes(), before);
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        delete list.data();
        // The same simulated terminal serves the next round, which expects it to answer properly
        // again.
        terminal.setEchoAnswer("echo");

        // A listed terminal's form updates it: its faded Update says so, not that the terminal is added.
        writeTerminals({terminalEntry("One", "02", "10.0.0.1", "4000", "30", true)});
        showList();
        PosSetupEditViewController* edit = list->openPosForm(0);
        GuiTestApplication::processEvents();
        XLNButton* update = edit->rightBarButton();
        ASSERT_NE(update, nullptr);
        ASSERT_FALSE(update->isEnabled());
        ASSERT_TRUE(Taps::tap(update));
        EXPECT_EQ(alerts(), QStringList{"alertTitleNotAvailableNow/alertMessagePosUpdateTestFirst"});
        AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
        for (TopContainerViewController* container : TopContainerViewController::visibleContainers())
            container->dismissWithReturnedObject();
        // Without this the next round would open a second list in the same window.
        delete list.data();
    });
}
