// Every sheet, popup and popover has a way out a person finds without reading: its ✕ or Back, Escape, and a
// tap on the dimmed area outside it where nothing would be lost.

#include "UiTestSupport.h"
#include "support/Taps.h"

#include "ui/XLNNavigationController.h"

#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

enum class Way { Cross, Escape, Outside };

// Gives SCOPED_TRACE a readable word for the way, so a failure inside the nested loops tells which
// round it came from. The return after the switch is reached only by a value outside the enum.
std::string nameOf(Way way)
{
    switch (way) {
    case Way::Cross:
        return "cross";
    case Way::Escape:
        return "Escape";
    case Way::Outside:
        return "tap outside";
    }
    return {};
}

// Does one gesture on the sheet and judges nothing but the presence of the left bar button, so the
// caller checks whether the sheet closed or stayed. The gesture may delete the sheet, which is why
// callers hold it in a QPointer and test that for null afterwards.
void leave(TopContainerViewController* sheet, Way way)
{
    switch (way) {
    case Way::Cross:
        // A failed ASSERT returns from this helper only, before the null button could be tapped;
        // the calling test goes on to its own checks.
        ASSERT_NE(sheet->currentScreen()->leftBarButton(), nullptr) << "no ✕ or Back";
        Taps::tap(sheet->currentScreen()->leftBarButton());
        break;
    case Way::Escape:
        Taps::pressKey(Qt::Key_Escape, sheet);
        break;
    case Way::Outside:
        Taps::tapOutside(sheet);
        break;
    }
}

// A screen that keeps its way out closed while it is locked.
class LockedScreen : public XLNViewController {
public:
    // Starts closed, so the screen is locked from the moment it is presented; the test opens it by
    // hand at its end.
    bool locked = true;
    bool canBeDismissed() const override { return !locked; }
};

// Gives each test an active window filled by one plain screen, base, from which the sheets and
// popovers are presented. The window is the parent of base and so owns it.
class WayOutTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        window->activateWindow();
        // Qt gives a widget keyboard focus only in an active window, and these tests type and
        // press Escape. The result is dropped on purpose: where the platform never activates the
        // window, the wait ends after two seconds and the test still runs.
        [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window.get(), 2000);
        base = newFromXib<XLNViewController>();
        base->setParent(window.get());
        base->setGeometry(window->rect());
        base->show();
        Taps::settle();
    }
    XLNViewController* base = nullptr;
};

} // namespace

TEST_F(WayOutTest, EverySheetKindClosesEachWayWhenNothingWouldBeLost)
{
    // Pairs a name for the trace with the call that presents a screen over another, so both kinds
    // go through the same checks.
    struct Kind {
        const char* name;
        std::function<TopContainerViewController*(XLNViewController*, XLNViewController*)> present;
    };
    const QList<Kind> kinds{
        {"bottom sheet", [](XLNViewController* vc, XLNViewController* from) {
             return TopContainerViewController::presentFromBottomVCWithSizeFromVC(vc, TopContainerViewController::BottomSheet, from);
         }},
        {"centred popup", [](XLNViewController* vc, XLNViewController* from) {
             return TopContainerViewController::presentVCWithSizeFromVC(vc, TopContainerViewController::Medium, from);
         }},
    };
    for (const Kind& kind : kinds) {
        // A way out uses up its sheet, so each round presents a new one: two kinds by three ways
        // make six sheets.
        for (Way way : {Way::Cross, Way::Escape, Way::Outside}) {
            SCOPED_TRACE(std::string(kind.name) + " by " + nameOf(way));
            QPointer<TopContainerViewController> sheet = kind.present(newFromXib<XLNViewController>(), base);
            Taps::settle();
            ASSERT_TRUE(sheet && sheet->isVisible());
            leave(sheet, way);
            // A closed sheet may be deleted already or still exist marked as dismissed. Both count
            // as closed, and the null test must come first because the second half dereferences
            // the pointer.
            EXPECT_TRUE(sheet.isNull() || sheet->isDismissed());
            // Also shows that no sheet is left over to catch the gesture of the next round.
            EXPECT_TRUE(Taps::visibleSheets().isEmpty());
        }
    }
}

TEST_F(WayOutTest, ATypedFieldKeepsTheSheetOnAnOutsideTapButNotOnItsCrossOrEscape)
{
    for (Way way : {Way::Outside, Way::Cross, Way::Escape}) {
        SCOPED_TRACE(nameOf(way));
        auto* form = newFromXib<XLNViewController>();
        auto* field = new QLineEdit(form->view());
        field->setGeometry(10, 10, 200, 48);
        QPointer<TopContainerViewController> sheet =
            TopContainerViewController::presentFromBottomVCWithSizeFromVC(form, TopContainerViewController::Medium, base);
        Taps::settle();
        // The tap puts the focus into the field, so that the text arrives as typed input and not
        // through setText.
        ASSERT_TRUE(Taps::tap(field));
        Taps::typeByHand(QStringLiteral("note"), 0);
        // Without text in the field there would be nothing to lose, and an outside tap would close
        // the sheet as in the test above.
        ASSERT_EQ(field->text(), QStringLiteral("note"));
        leave(sheet, way);
        if (way == Way::Outside) {
            ASSERT_FALSE(sheet.isNull());
            EXPECT_FALSE(sheet->isDismissed()) << "the typed note would be lost";
            // The sheet outlived the outside tap, so it is closed by code; otherwise it would
            // still lie over base when the next round presents its form.
            sheet->dismissWithReturnedObject();
        } else {
            EXPECT_TRUE(sheet.isNull() || sheet->isDismissed());
        }
        Taps::settle();
    }
}

TEST_F(WayOutTest, BackGoesOneScreenBackAndALockStaysWhateverIsTried)
{
    auto* root = newFromXib<XLNViewController>();
    auto* navigation = new XLNNavigationController(root);
    // The sheet holds the navigation controller and not root itself, so Escape meets a stack of
    // two screens once second is pushed.
    QPointer<TopContainerViewController> sheet =
        TopContainerViewController::presentVCWithSizeFromVC(navigation, TopContainerViewController::Large, base);
    auto* second = newFromXib<XLNViewController>();
    navigation->pushViewController(second);
    Taps::settle();
    // The stack goes from root and second to root alone, while the sheet around it stays.
    leave(sheet, Way::Escape);
    EXPECT_EQ(navigation->topViewController(), root) << "Escape goes back, as Back does";
    ASSERT_FALSE(sheet.isNull());
    EXPECT_FALSE(sheet->isDismissed());
    // Nothing was typed, so a tap outside takes the whole sheet, whatever the stack holds.
    leave(sheet, Way::Outside);
    EXPECT_TRUE(sheet.isNull() || sheet->isDismissed());

    auto* lock = newFromXib<LockedScreen>();
    QPointer<TopContainerViewController> locked =
        TopContainerViewController::presentVCWithSizeFromVC(lock, TopContainerViewController::Small, base);
    Taps::settle();
    // Stands in for trying the cross: leave() would fail on the missing button, so only Escape and
    // the outside tap are tried below.
    EXPECT_EQ(lock->leftBarButton(), nullptr) << "a lock gets no ✕";
    leave(locked, Way::Escape);
    leave(locked, Way::Outside);
    ASSERT_FALSE(locked.isNull());
    EXPECT_FALSE(locked->isDismissed());
    // Opened before the sheet is dismissed by code, so that canBeDismissed() answers true should
    // it be asked.
    lock->locked = false;
    locked->dismissWithReturnedObject();
}

TEST_F(WayOutTest, APopoverClosesByEscapeEvenWithTheFocusLeftUnderIt)
{
    auto* anchor = new QPushButton(QStringLiteral("anchor"), base->view());
    anchor->setGeometry(100, 100, 120, 48);
    anchor->show();
    anchor->setFocus();
    QPointer<TopContainerViewController> popover =
        TopContainerViewController::presentPopoverVCFromViewWithSize(newFromXib<XLNViewController>(), anchor, QSize(300, 200));
    // Puts the focus back under the popover in case presenting it moved the focus.
    anchor->setFocus();
    Taps::settle();
    // The key goes to the window and not to the popover, so it closes only if Escape finds its way
    // there from outside.
    Taps::pressKey(Qt::Key_Escape, window.get());
    EXPECT_TRUE(popover.isNull() || popover->isDismissed());
}

namespace {

// Collects the action types in the order they arrive, so a test sees a missing, wrong or repeated
// answer alike.
class AlertAnswers : public XLNViewController, public AlertControllerMethodsDelegate {
public:
    QList<int> answers;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods*, int actionType, const QString&, const QVariant&) override
    {
        answers << actionType;
    }
};

} // namespace

// Escape and a tap beside an alert give its answer that changes nothing, so that whoever waits for the
// answer (a print job asking whether to send again) goes on instead of waiting for good; an alert over work
// under way is not stopped by a tap beside it.
TEST_F(WayOutTest, EscapeOrATapBesideAnAlertAnswersWhatChangesNothing)
{
    auto* screen = newFromXib<AlertAnswers>();
    screen->setParent(base->view());
    screen->setGeometry(base->rect());
    screen->show();
    // Pairs each kind of alert with the answer expected from Escape, and from a tap beside it
    // where that closes the alert: a question gives ActionNo, for example.
    const struct {
        int kind;
        int answer;
    } cases[] = {{AlertControllerMethods::KindQuestion, AlertControllerMethods::ActionNo},
                 {AlertControllerMethods::KindDestructive, AlertControllerMethods::ActionNo},
                 {AlertControllerMethods::KindOK, AlertControllerMethods::ActionOK},
                 {AlertControllerMethods::KindWithCancel, AlertControllerMethods::ActionCancel}};
    for (const auto& c : cases) {
        for (Way way : {Way::Escape, Way::Outside}) {
            SCOPED_TRACE(std::to_string(c.kind) + " by " + nameOf(way));
            // One screen serves all eight rounds. Without this the second round would compare two
            // ActionNo entries with a list of one.
            screen->answers.clear();
            // The destructive question has a call of its own that takes the key of its button; the
            // other kinds share showAlert.
            QPointer<AlertControllerMethods> alert = c.kind == AlertControllerMethods::KindDestructive
                ? AlertControllerMethods::showDestructiveQuestion(QStringLiteral("t"), QStringLiteral("m"),
                                                                  QStringLiteral("buttonDelete"), screen)
                : AlertControllerMethods::showAlert(c.kind, QStringLiteral("t"), QStringLiteral("m"), screen);
            Taps::settle();
            ASSERT_TRUE(alert && alert->isVisible());
            ASSERT_NE(Taps::topSheet(), nullptr);
            leave(Taps::topSheet(), way);
            // The one round of eight in which the alert must stay and give no answer. Escape on
            // the same kind does answer, with ActionCancel.
            if (way == Way::Outside && c.kind == AlertControllerMethods::KindWithCancel) {
                EXPECT_TRUE(alert && alert->isVisible()) << "a tap beside it stopped the work under way";
                EXPECT_TRUE(screen->answers.isEmpty());
            } else {
                EXPECT_TRUE(alert.isNull() || !alert->isVisible());
                EXPECT_EQ(screen->answers, QList<int>{c.answer});
            }
            // Closes an alert that stayed, without adding an answer, so that topSheet() in the
            // next round finds the new alert and not this one.
            if (alert)
                alert->dismissWithoutAnswer();
            Taps::settle();
        }
    }
}

// A popover that shows a bar (a titled choice) has its ✕ there as a sheet does, and leaves each way; a bare
// list dropped from its button shows no bar and closes by Escape and by a tap beside it.
TEST_F(WayOutTest, APopoverWithABarHasItsCrossAndABareOneClosesBesideIt)
{
    auto* anchor = new QPushButton(QStringLiteral("anchor"), base->view());
    anchor->setGeometry(100, 100, 120, 48);
    anchor->show();
    for (Way way : {Way::Cross, Way::Escape, Way::Outside}) {
        SCOPED_TRACE("titled, by " + nameOf(way));
        auto* titled = newFromXib<XLNViewController>();
        titled->applyNavigationTitle(QStringLiteral("labelCardType"));
        QPointer<TopContainerViewController> popover =
            TopContainerViewController::presentPopoverVCFromViewWithSize(titled, anchor, QSize(400, 240));
        Taps::settle();
        ASSERT_TRUE(popover && popover->isVisible());
        leave(popover, way);
        EXPECT_TRUE(popover.isNull() || popover->isDismissed());
    }
    // The cross is left out because this popover hides the bar that would carry it.
    for (Way way : {Way::Escape, Way::Outside}) {
        SCOPED_TRACE("bare, by " + nameOf(way));
        auto* bare = newFromXib<XLNViewController>();
        bare->applyNavigationTitle(QStringLiteral("labelCardType"));
        // The title is the same as in the titled rounds, so the hidden bar is what makes the
        // difference.
        bare->setNavigationBarHidden(true);
        QPointer<TopContainerViewController> popover =
            TopContainerViewController::presentPopoverVCFromViewWithSize(bare, anchor, QSize(400, 240));
        Taps::settle();
        ASSERT_TRUE(popover && popover->isVisible());
        // The button may be missing or merely hidden; either way a person sees no cross.
        EXPECT_TRUE(bare->leftBarButton() == nullptr || !bare->leftBarButton()->isVisible());
        leave(popover, way);
        EXPECT_TRUE(popover.isNull() || popover->isDismissed());
    }
}
