/*
 * Checks the alerts an application shows over its screens: which buttons each kind offers, how a
 * button, a key press or a direct call answers one, and which object hears the answer. A test
 * shows an alert through the static calls of AlertControllerMethods, reads it back with
 * visibleAlerts and answers the top one. A small screen class records what it is told. The open
 * alerts form a stack that outlives a single call, so a test answers or dismisses what it has
 * shown. Later tests cover errors that offer a way on, screens deleted too soon, and messages held
 * back during a page change.
 */
#include "UiTestSupport.h"

#include "core/Language.h"
#include "ui/AlertViewController.h"

#include <QProgressBar>
#include <QTest>

namespace {

// Plays both parts a real screen has, the view an alert is shown for and the delegate that hears
// about it. It stores every answer with its title key and info, so tests can check how often it
// was called and with what.
class AnsweringScreen : public XLNViewController, public AlertControllerMethodsDelegate {
public:
    struct Answer {
        int action;
        QString titleKey;
        QVariant info;
    };
    QList<Answer> answers;
    int presented = 0;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods*, int actionType, const QString& titleKey, const QVariant& info) override
    {
        answers.append({actionType, titleKey, info});
    }
    void alertControllerMethodsDidPresentVC(AlertControllerMethods*) override { ++presented; }
};

using AlertTest = UiTest;

TEST_F(AlertTest, ShownAlertIsReadAndAnsweredAndTheAnswerReachesTheScreen)
{
    // The screen becomes a child of the window, which then owns it as Qt parents do. Tests that
    // give their screen no parent delete it themselves.
    auto* vc = newFromXib<AnsweringScreen>();
    vc->setParent(window.get());
    vc->show();
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, QStringLiteral("alertTitleLogin"),
                                      QStringLiteral("buttonYes"), vc, QStringLiteral("line-7"));
    GuiTestApplication::processEvents();
    EXPECT_EQ(vc->presented, 1);

    const auto shown = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(shown.size(), 1);
    // The title is reported as its key, while the message comes back translated.
    EXPECT_EQ(shown[0].titleKey, QStringLiteral("alertTitleLogin"));
    EXPECT_EQ(shown[0].message, Language::translate(QStringLiteral("buttonYes")));
    EXPECT_EQ(shown[0].kind, AlertControllerMethods::KindQuestion);

    // A question has no OK button: the answer is refused and the alert stays.
    EXPECT_FALSE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    EXPECT_TRUE(vc->answers.isEmpty());
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);

    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    ASSERT_EQ(vc->answers.size(), 1);
    EXPECT_EQ(vc->answers[0].action, AlertControllerMethods::ActionNo);
    EXPECT_EQ(vc->answers[0].titleKey, QStringLiteral("alertTitleLogin"));
    // The info handed over with the alert returns unchanged with the answer, so a screen can tell
    // what the question was about.
    EXPECT_EQ(vc->answers[0].info.toString(), QStringLiteral("line-7"));
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    // With no alert open there is nothing to answer, and the call says so instead of counting as a
    // success.
    EXPECT_FALSE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
}

TEST_F(AlertTest, EachKindOffersItsButtons)
{
    struct Case {
        int kind;
        QList<int> actions;
    };
    const Case cases[] = {
        {AlertControllerMethods::KindOK, {AlertControllerMethods::ActionOK}},
        {AlertControllerMethods::KindQuestion, {AlertControllerMethods::ActionNo, AlertControllerMethods::ActionYes}},
        {AlertControllerMethods::KindWithCancel, {AlertControllerMethods::ActionCancel}},
    };
    for (const Case& c : cases) {
        auto* alert = AlertControllerMethods::showAlert(c.kind, QStringLiteral("t"), QStringLiteral("m"), nullptr);
        EXPECT_EQ(AlertControllerMethods::actionsForKind(c.kind), c.actions);
        // All four actions are tried for each kind, so a button too many is caught as well as a
        // missing one.
        for (int action : {1, 2, 3, 4}) {
            auto* screen = alert->getUIAlertControler();
            ASSERT_NE(screen, nullptr);
            // Looks for the button by the translation key of its action, which does not depend on
            // the language or on the position of the button.
            const bool hasButton = screen->findChildren<XLNButton*>().size() > 0
                && [&] {
                       for (XLNButton* b : screen->findChildren<XLNButton*>())
                           if (b->translationKey() == AlertControllerMethods::translationKeyForAction(action))
                               return true;
                       return false;
                   }();
            EXPECT_EQ(hasButton, c.actions.contains(action)) << "kind " << c.kind << " action " << action;
        }
        // Only the kind with a Cancel button has a progress view; for the others the pointer is
        // null.
        EXPECT_EQ(alert->progressView() != nullptr, c.kind == AlertControllerMethods::KindWithCancel);
        // Taken away without an answer, so the next kind starts with no earlier alert open.
        alert->dismissWithoutAnswer();
    }
}

TEST_F(AlertTest, DestructiveQuestionShowsItsVerbInRedBesideABackThatLooksDifferent)
{
    auto* alert = AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeleteCashRegister"), QStringLiteral("alertMessageDeleteCashRegister"),
        QStringLiteral("buttonDelete"), nullptr);
    auto* screen = qobject_cast<AlertViewController*>(alert->getUIAlertControler());
    ASSERT_NE(screen, nullptr);
    // The verb answers as Yes and the way back as No, so a screen handles this alert like a plain
    // question although the captions differ.
    XLNButton* verb = screen->buttonForAction(AlertControllerMethods::ActionYes);
    XLNButton* cancel = screen->buttonForAction(AlertControllerMethods::ActionNo);
    ASSERT_TRUE(verb && cancel);
    EXPECT_EQ(verb->translationKey(), QStringLiteral("buttonDelete"));
    EXPECT_EQ(verb->buttonStyle(), XLNButton::Destructive);
    // The safe answer never reads like a cancelling verb ("Άκυρο" beside "Ακύρωση παραστατικού").
    EXPECT_EQ(cancel->translationKey(), QStringLiteral("buttonBack"));
    EXPECT_NE(cancel->buttonStyle(), XLNButton::Destructive);
    // Different keys could still be translated to the same word, so the texts themselves are
    // compared in both languages.
    for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")}) {
        Language::setCurrentLanguage(language);
        EXPECT_NE(Language::translate(QStringLiteral("buttonBack")), Language::translate(QStringLiteral("buttonCancel")));
    }
    Language::setCurrentLanguage(QStringLiteral("el"));
    // Yes and No of a plain question differ too.
    auto* question = AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, QStringLiteral("t"),
                                                       QStringLiteral("m"), nullptr);
    auto* plain = qobject_cast<AlertViewController*>(question->getUIAlertControler());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->buttonForAction(AlertControllerMethods::ActionNo)->buttonStyle(), XLNButton::Secondary);
    // The plain question lies on top. It has to go before the Yes below can reach the destructive
    // question, which has stayed open underneath.
    question->dismissWithoutAnswer();

    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
}

TEST_F(AlertTest, ReturnAcknowledgesAnAlertThatOnlyInformsButAnswersNoQuestion)
{
    auto* vc = newFromXib<AnsweringScreen>();
    vc->setParent(window.get());
    vc->show();
    // Qt reports the main Return key and the Enter key of the keypad as two different keys, so
    // both are tried.
    for (const int key : {int(Qt::Key_Return), int(Qt::Key_Enter)}) {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleLogin"),
                                          QStringLiteral("buttonYes"), vc);
        GuiTestApplication::processEvents();
        // The key is sent to whatever holds the focus, as real typing would be. The check also
        // stops the test before a null widget is passed on.
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        GuiTestApplication::processEvents();
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << key;
    }
    ASSERT_EQ(vc->answers.size(), 2);
    EXPECT_EQ(vc->answers.last().action, AlertControllerMethods::ActionOK);

    // A question waits for a chosen answer: Return picks neither Yes nor No.
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, QStringLiteral("alertTitleLogin"),
                                      QStringLiteral("buttonYes"), vc);
    GuiTestApplication::processEvents();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    GuiTestApplication::processEvents();
    // The question is still open, and the count of answers is still the two from the alerts before
    // it.
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(vc->answers.size(), 2);
}

// An error with a road out of it: Return acknowledges it as OK; its road's button tells the screen the OK it
// waits for, then opens the road over that screen. Another error, or a warning, offers no road.
TEST_F(AlertTest, AnErrorWithARoadOffersItBesideOk)
{
    auto* vc = newFromXib<AnsweringScreen>();
    vc->setParent(window.get());
    vc->show();
    QList<XLNViewController*> roads;
    // The handler writes to the local list through a reference, so the registration must not
    // outlast this test; the last statement replaces it with an empty one.
    AlertControllerMethods::setRoadForError(QStringLiteral("alertTitleLogin"), QStringLiteral("buttonYes"),
                                            [&](XLNViewController* over) { roads << over; });
    const Error refusal = Error::errorWithTranslationKey(QStringLiteral("alertTitleLogin"));

    auto* alert = AlertControllerMethods::showAlertForErrorWithTitleForViewController(refusal, QStringLiteral("alertTitleLogin"), vc);
    GuiTestApplication::processEvents();
    // The error was shown with the ordinary call. Its key alone, registered above, turns the alert
    // into one that offers the road.
    EXPECT_EQ(alert->alertType(), int(AlertControllerMethods::KindOKWithRoad));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    GuiTestApplication::processEvents();
    EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty());
    EXPECT_TRUE(roads.isEmpty()) << "Return took the road";

    AlertControllerMethods::showAlertForErrorWithTitleForViewController(refusal, QStringLiteral("alertTitleLogin"), vc);
    GuiTestApplication::processEvents();
    // Yes stands for the road's button here, yet the screen is told OK, so it needs no special
    // case for errors that have a road.
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    // The road is opened exactly once and receives the screen the alert was shown for.
    EXPECT_EQ(roads, QList<XLNViewController*>{vc});
    ASSERT_EQ(vc->answers.size(), 2);
    EXPECT_EQ(vc->answers.at(0).action, AlertControllerMethods::ActionOK);
    EXPECT_EQ(vc->answers.at(1).action, AlertControllerMethods::ActionOK) << "the screen heard another answer";

    Error warning = refusal;
    warning.setErrorType(Error::Warning);
    // The first error has another key. The second has the registered key but is a warning, so a
    // matching key alone is not enough.
    for (const Error& e : {Error::errorWithTranslationKey(QStringLiteral("buttonNo")), warning}) {
        auto* other = AlertControllerMethods::showAlertForErrorWithTitleForViewController(e, QStringLiteral("alertTitleLogin"), vc);
        EXPECT_NE(other->alertType(), int(AlertControllerMethods::KindOKWithRoad));
        other->dismissWithoutAnswer();
    }
    AlertControllerMethods::setRoadForError(QStringLiteral("alertTitleLogin"), QString(), {});
}

TEST_F(AlertTest, ErrorAlertShowsTheErrorsTextAndProgressAlertMessageCanChange)
{
    // The screen is neither shown nor given a parent, which does not keep the alert from appearing
    // or from reaching it with the answer.
    auto* vc = newFromXib<AnsweringScreen>();
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(
        Error::errorWithText(QStringLiteral("buttonYes is not a key here")), QStringLiteral("alertTitleLogin"), vc);
    auto shown = AlertControllerMethods::visibleAlerts();
    ASSERT_EQ(shown.size(), 1);
    // The text begins with a word that is also a translation key, and it must still appear exactly
    // as given.
    EXPECT_EQ(shown[0].message, QStringLiteral("buttonYes is not a key here"));
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    EXPECT_EQ(vc->answers.size(), 1);

    auto* progress = AlertControllerMethods::showAlert(AlertControllerMethods::KindWithCancel,
                                                       QStringLiteral("labelTransformation"), QStringLiteral("0 %"), vc);
    // Text and progress are changed while the alert is open, and the list of visible alerts has to
    // give the new text, not the one it was opened with.
    progress->setAlertMessage(QStringLiteral("50 %"));
    progress->progressView()->setValue(50);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().last().message, QStringLiteral("50 %"));
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionCancel));
    EXPECT_EQ(vc->answers.last().action, AlertControllerMethods::ActionCancel);
    delete vc;
}

TEST_F(AlertTest, AlertForNoScreenAnswersTheDefaultDelegateAndAGoneScreenIsNotCalled)
{
    AnsweringScreen fallback;
    AlertControllerMethods::setDefaultDelegate(&fallback);
    // No screen is named here, so the answer goes to the default delegate.
    AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleInitializationError"),
                                                         QStringLiteral("packet failed"));
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    ASSERT_EQ(fallback.answers.size(), 1);
    EXPECT_EQ(fallback.answers[0].titleKey, QStringLiteral("alertTitleInitializationError"));

    auto* gone = newFromXib<AnsweringScreen>();
    AlertControllerMethods::showAlert(1, QStringLiteral("t"), QStringLiteral("m"), gone);
    // The screen is deleted while its alert is still open. The alert can still be answered, but
    // the answer must not reach the deleted object.
    delete gone;
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
    // The count stays at 1: an answer meant for a deleted screen is dropped, not passed on to the
    // default delegate.
    EXPECT_EQ(fallback.answers.size(), 1);
}

TEST_F(AlertTest, AnAnswerMayShowTheNextAlert)
{
    // Records the answer through the base class and then opens another alert from inside the
    // callback. The test on the title ends the chain, since answering the second alert opens no
    // third one.
    struct Chain : AnsweringScreen {
        void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
            AlertControllerMethods* a, int action, const QString& title, const QVariant& info) override
        {
            AnsweringScreen::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
                a, action, title, info);
            if (title == QStringLiteral("first"))
                AlertControllerMethods::showAlert(1, QStringLiteral("second"), QStringLiteral("m"), this);
        }
    };
    auto* vc = newFromXib<Chain>();
    AlertControllerMethods::showAlert(3, QStringLiteral("first"), QStringLiteral("m"), vc);
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    const auto shown = AlertControllerMethods::visibleAlerts();
    // One alert remains: the answered one has gone, and removing it did not take the one opened
    // during the callback.
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].titleKey, QStringLiteral("second"));
    delete vc;
}

// Words told while a page change holds them wait for it: nested holds give them out when the last one ends,
// over the full page presented meanwhile and above the screen's own alert shown then; a word withdrawn while
// held (a later word said what is true now) never shows; without a hold a word shows at once.
TEST_F(AlertTest, WordsToldWhileAPageChangesShowOverThePageItBrought)
{
    auto* under = newFromXib<XLNViewController>();
    under->setParent(window.get());
    under->resize(window->size());
    under->show();
    AlertControllerMethods* withdrawn = nullptr;
    TopContainerViewController* page = nullptr;
    {
        // A hold lasts as long as its object, so the braces decide when it ends: the inner one
        // ends first, and only the end of the outer one lets the messages out.
        const AlertControllerMethods::HoldToldWords outer;
        AlertControllerMethods::tellWithTitleAndMessage(QStringLiteral("t"), QStringLiteral("first"));
        {
            const AlertControllerMethods::HoldToldWords inner;
            withdrawn = AlertControllerMethods::tellWithTitleAndMessage(QStringLiteral("t"), QStringLiteral("withdrawn"));
            AlertControllerMethods::tellWithTitleAndMessage(QStringLiteral("t"), QStringLiteral("second"));
        }
        EXPECT_TRUE(AlertControllerMethods::visibleAlerts().isEmpty()) << "held until the last hold ends";
        // The message has not been shown yet, but the pointer returned for it can already be used
        // to withdraw it.
        withdrawn->dismissWithoutAnswer();
        page = TopContainerViewController::presentVCWithSizeFromVC(newFromXib<XLNViewController>(),
                                                                   TopContainerViewController::FullScreen, under);
        // Shown for the new page with the ordinary call and not told, this alert comes first in
        // the list, below the two held messages.
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("t"), QStringLiteral("own"),
                                                                             page->containerXLNViewController());
    }
    GuiTestApplication::processEvents();
    QStringList shown;
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        shown << a.message;
    EXPECT_EQ(shown, (QStringList{"own", "first", "second"}));
    const auto containers = TopContainerViewController::visibleContainers();
    // Four containers are open: the page and the three alerts above it, with the page at the
    // bottom.
    ASSERT_EQ(containers.size(), 4);
    EXPECT_EQ(containers.first(), page);
    // The last told is what a finger reaches.
    QWidget* top = window->childAt(window->rect().center());
    EXPECT_TRUE(top && containers.last()->isAncestorOf(top));
    // Answers from the top down until the call returns false because no alert is left. Events run
    // in between so that each one can close.
    while (AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK))
        GuiTestApplication::processEvents();

    AlertControllerMethods::tellWithTitleAndMessage(QStringLiteral("t"), QStringLiteral("at once"));
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().message, QStringLiteral("at once"));
    AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK);
    // The page was presented from the screen below it, so it is dismissed before that screen is
    // deleted.
    page->dismissWithReturnedObject();
    delete under;
}

} // namespace
