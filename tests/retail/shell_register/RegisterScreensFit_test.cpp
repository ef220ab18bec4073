/*
 * Stores register rows, shows the screens made from them in a popup and fails if a text in them
 * does not fit. Each test hands FitCheck two steps, one that builds the screen and returns the
 * window and one that closes it, and expects an empty list of problems back. Rows go into the
 * database before the check, because the building step only reads them and may run several times.
 */
#include "RegisterContainerFixture.h"
#include "support/FitCheck.h"

#include "db/RefusedReads.h"

#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/TopContainerViewController.h"

namespace {

// Closes whatever the building step left open, so that the next showing does not stack on the
// last.
void dismissAll()
{
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->dismissWithReturnedObject();
}

void expectNoProblems(const QStringList& problems)
{
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

// The register road's screens in the popup the start-up screen shows them in: every text reads whole.
TEST_F(RegisterContainerTest, OpeningContainerAndResumesReadWhole)
{
    setRegisterSettings(100.0);
    addClosedOpeningWithTransfer(today(8), today(9));

    expectNoProblems(FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("opening"), [&]() -> QWidget* {
        showContainer(0);
        return window.get();
    }, dismissAll));

    expectNoProblems(FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("resume"), [&]() -> QWidget* {
        auto* container = showContainer(1);
        // EXPECT and not ASSERT: a fatal assertion returns without a value, which a lambda
        // returning QWidget* does not allow.
        EXPECT_NE(showResumeAfterClose(container, loadOpening()), nullptr);
        return window.get();
    }, dismissAll));

    expectNoProblems(FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("pastClosing"), [&]() -> QWidget* {
        auto* container = showContainer(0);
        EXPECT_NE(showPastClosing(container, loadOpening(), true), nullptr);
        return window.get();
    }, dismissAll));
}

// A long closer's name in the latest closings: the name reads whole and the time keeps its size.
TEST_F(RegisterContainerTest, ALongCloserNameReadsWholeInTheLatestClosings)
{
    setRegisterSettings(100.0);
    db->exec("UPDATE iuser SET descr = 'Διευθυντής καταστήματος' WHERE code = 'U1'");
    addClosedOpeningWithTransfer(today(8), today(9));
    expectNoProblems(FitCheck::unreadableTextsInEveryLanguageAndSize(
        window.get(), QStringLiteral("closingsLongName"), [&]() -> QWidget* {
            showContainer(0);
            return window.get();
        },
        dismissAll));
}

TEST_F(RegisterContainerTest, ResumeWithItsDeleteButtonReadsWhole)
{
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    addCt(7001, 1, "01", 1, 12345.67, OpeningMap);
    addDetail(OpeningMap, 1, 1, 1, 12345.67, 7001);
    addDetail(OpeningMap, 2, 2, 1, 0);
    expectNoProblems(FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QStringLiteral("resumeDelete"), [&]() -> QWidget* {
        auto* container = showContainer(0);
        CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
        EXPECT_TRUE(resume && resume->deleteCashRegisterButton());
        return window.get();
    }, dismissAll));
}

// A resume some of whose sums could not be read says so in words where the figures would be.
TEST_F(RegisterContainerTest, ResumeWithUnreadSumsReadsWhole)
{
    setRegisterSettings(100.0);
    addClosedOpeningWithTransfer(today(8), today(9));
    // Each fragment is a piece of the SQL of the read to refuse, so it has to follow the wording
    // of that query.
    const struct {
        const char* name;
        const char* fragment;
    } cases[] = {{"resumeUnread", "select type, SUM(amount) as amount from (select case when type = 4"},
                 {"resumeRefundsUnread", "SELECT sum(ct.value) AS refunds FROM ct"}};
    for (const auto& c : cases) {
        expectNoProblems(FitCheck::clippedTextsInEveryLanguageAndSize(window.get(), QString::fromLatin1(c.name), [&]() -> QWidget* {
            auto* container = showContainer(0);
            // Refused only after the container is up, so that the refusal meets the resume's
            // reads.
            RefusedReads::refuse(QString::fromLatin1(c.fragment), -1);
            EXPECT_NE(showPastClosing(container, loadOpening(), true), nullptr);
            // Proves that the fragment still matches a query; without it the test could pass on a
            // resume showing ordinary figures.
            EXPECT_GE(RefusedReads::refusedCount(), 1);
            RefusedReads::clear();
            return window.get();
        }, dismissAll));
    }
}

} // namespace
