/*
 * Exercises the resume shown for a register opening: the payment rows it groups, its header texts,
 * and the unlock and delete questions behind its buttons. Each test first writes the register's
 * settings and an opening to the database, then shows the container and reaches the resume as a
 * past closing, as the screen after a close, or by really closing on the register screen. Rows
 * added later are checked on a newly shown container. The checks compare what the screen holds
 * with the database and with the active opening in GlobalsRetail. Answers that open or replace a
 * screen are followed by processEvents before the result is looked up.
 */
#include "RegisterContainerFixture.h"

#include "core/DateTimeMethods.h"
#include "core/PasswordDigest.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/SynchroRetail.h"
#include "sync/SynchroDB.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/register/CashRegisterContainerViewController.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashRegisterTranViewController.h"
#include "retail/shell/register/CashRegisterViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/PasswordVerifyViewController.h"

namespace {

// One expected line of a resume group. The description is compared as it stands in the row, so
// cash lines are given by their label key and cards by the payment way's own text.
struct ExpectedRow {
    QString paywayDescr;
    double sumValue;
};

// Compares rows by position, so the order of the resume is part of what is tested. The size check
// is fatal because the loop indexes both lists with the same i; being an ASSERT in a helper, it
// leaves only this function and the calling test goes on.
void expectRows(const QList<QVariantMap>& rows, const QList<ExpectedRow>& expected)
{
    ASSERT_EQ(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].value("paywayDescr").toString(), expected[i].paywayDescr) << "row " << i;
        EXPECT_DOUBLE_EQ(rows[i].value("sumValue").toDouble(), expected[i].sumValue) << "row " << i;
    }
}

} // namespace

TEST_F(RegisterContainerTest, ResumeAfterAClosingWithTransferGroupsCashAndCards)
{
    setRegisterSettings(100.0);
    addClosedOpeningWithTransfer(today(8), today(9));
    auto* container = showContainer(1);
    CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
    ASSERT_NE(resume, nullptr);

    // Key 1 groups the cash rows and key 2 the card rows. Their order here is also the order of
    // the table's sections checked below.
    EXPECT_EQ(resume->posTranResumeKeysArray(), (QList<qint64>{1, 2}));
    const QList<QVariantMap> cash = resume->posTranTableResumeDict().value(1);
    // Cash sales come from the amount lines, not as a payment way; the transfer leaves as a negative amount.
    expectRows(cash, {{"labelPreviousBalance", 30}, {"labelCashPayments", 180}, {"labelStated", 100},
                      {"labelPaymentsTransfered", -210}});
    // 30 + 180 + 100 - 210 = 100: after the transfer, the cash rows add up to the float set in the
    // register's settings.
    EXPECT_DOUBLE_EQ(CashRegisterDetailTableViewCell::sumOfRows(cash), 100);
    expectRows(resume->posTranTableResumeDict().value(2), {{"Visa", 45.5}});
    // An opening with sales cannot be deleted.
    EXPECT_EQ(resume->deleteCashRegisterButton(), nullptr);

    // Each section lists its rows and ends with its total.
    XLNTableView* table = resume->posTranResumeTableView();
    ASSERT_EQ(table->numberOfSections(), 2);
    // Four cash rows and the total make five; the single card row and its total make two in the
    // next section.
    EXPECT_EQ(table->numberOfRowsInSection(0), 5);
    EXPECT_EQ(table->numberOfRowsInSection(1), 2);
    EXPECT_EQ(resume->cashierNameLabel()->text(), "Maria");
}

// The same opening closed on screen: the register screen closes with a transfer, the container follows
// with the resume of what was written.
TEST_F(RegisterContainerTest, ResumeFollowsAClosingWithTransferMadeOnTheRegisterScreen)
{
    setRegisterSettings(100.0);
    // The two document types form a pair: TRF takes money out with sign -1 and names TRFIN, with
    // sign 1, in to_code as its other side. TRFIN names no further one, so its to_code is NULL.
    db->exec("INSERT INTO payway_doctype (code, descr, sign, payway, to_code) VALUES "
             "('TRF', 'Transfer out', -1, '01', 'TRFIN'), ('TRFIN', 'Transfer in', 1, '01', NULL)");
    // Opened a minute ago: the closing is dated now, and an opening ahead of it would be refused.
    addOpening(OpeningMap, QDateTime::currentDateTime().addSecs(-60), QDateTime(), 0);
    // The amounts behind the expected rows: 130 stated at the opening, less the float of 100,
    // gives a previous balance of 30. The cash payments 100 + 80 give 180. Of the 130 + 180 = 310
    // in cash, 100 stays and 210 is transferred.
    addCt(7001, 1, "01", 1, 130, OpeningMap);
    addDetail(OpeningMap, 1, 1, 1, 130, 7001);
    addCt(7101, 1, "01", 1, 100, OpeningMap);
    addCt(7102, 1, "01", 1, 80, OpeningMap);
    addCt(7103, 1, "CARD", 1, 45.5, OpeningMap);
    // Makes the opening the active one before the container is shown, so that there is an open
    // register to close. The last check of this test expects the closing to have cleared it again.
    GlobalsRetail::applyPosTranMaster(loadOpening());

    auto* container = showContainer(1);
    CashRegisterViewController* registerVC = container->cashRegisterViewController();
    ASSERT_NE(registerVC, nullptr);
    registerVC->closeCashRegisterWithTransfer();
    GuiTestApplication::processEvents();
    // The transfer screen opens in a top container of its own, not inside the register's
    // container, so it is searched for by type among all visible ones. It stays null when the
    // closing did not ask for a transfer, and the assertion after the loop stops the test there.
    CashRegisterTranViewController* transfer = nullptr;
    for (TopContainerViewController* top : TopContainerViewController::visibleContainers()) {
        if (auto* vc = qobject_cast<CashRegisterTranViewController*>(top->containerXLNViewController()))
            transfer = vc;
    }
    ASSERT_NE(transfer, nullptr);
    // Done on the transfer screen is what completes the closing; the events processed after it let
    // the container replace the register with the resume.
    transfer->didDoneButtonTapped(nullptr);
    GuiTestApplication::processEvents();

    CashierResumeViewController* resume = container->cashierResumeViewController();
    ASSERT_NE(resume, nullptr);
    EXPECT_EQ(resume->cashRegisterViewType(), 1);
    const QList<QVariantMap> cash = resume->posTranTableResumeDict().value(1);
    // The same rows as in the test above, this time produced by the closing itself and not by
    // prepared data. The two tests have to be changed together when the grouping changes.
    expectRows(cash, {{"labelPreviousBalance", 30}, {"labelCashPayments", 180}, {"labelStated", 100},
                      {"labelPaymentsTransfered", -210}});
    EXPECT_DOUBLE_EQ(CashRegisterDetailTableViewCell::sumOfRows(cash), 100);
    expectRows(resume->posTranTableResumeDict().value(2), {{"Visa", 45.5}});
    EXPECT_EQ(GlobalsRetail::activePosTranMaster(), nullptr);
}

// A stated amount equal to the register's float leaves no previous balance; an opening whose only
// payment row is its own opening amount keeps its delete button, and one sale's payment row removes it.
TEST_F(RegisterContainerTest, ResumeWithoutSalesKeepsItsDeleteButtonUntilASaleAppears)
{
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    addCt(7001, 1, "01", 1, 100, OpeningMap);
    addDetail(OpeningMap, 1, 1, 1, 100, 7001);
    addDetail(OpeningMap, 2, 2, 1, 0);

    // Type 0 reaches the resume as a past closing, type 1 as the screen that follows a close. Both
    // ways must give the same rows and the same decision about the delete button.
    for (int resumeType : {0, 1}) {
        auto* container = showContainer(0);
        CashierResumeViewController* resume = resumeType == 0 ? showPastClosing(container, loadOpening(), true)
                                                              : showResumeAfterClose(container, loadOpening());
        ASSERT_NE(resume, nullptr);
        // The stated 100 less the float of 100 is 0, and that previous balance gets no row. Cash
        // payments of 0 do keep theirs, so a zero amount alone does not drop a row.
        expectRows(resume->posTranTableResumeDict().value(1), {{"labelCashPayments", 0}, {"labelStated", 100}});
        EXPECT_NE(resume->deleteCashRegisterButton(), nullptr) << "resume type " << resumeType;
    }

    // A card row an unfinished sale saved at the payment screen is no sale of the opening yet.
    db->exec("INSERT INTO dt_temp (map, pda, store, doccode, cash_register) VALUES (7100, 'PDA1', 'S1', 'RCP', 'CR1')");
    // The payment row carries map 7100, the same as the dt_temp row just inserted. That shared map
    // is what marks it as part of an unfinished sale, so it must neither create the card group nor
    // remove the delete button.
    addCt(7100, 1, "CARD", 1, 30, OpeningMap);
    {
        auto* container = showContainer(0);
        CashierResumeViewController* resume = showResumeAfterClose(container, loadOpening());
        ASSERT_NE(resume, nullptr);
        EXPECT_FALSE(resume->posTranTableResumeDict().contains(2));
        EXPECT_NE(resume->deleteCashRegisterButton(), nullptr);
    }

    // Map 7101 has no dt_temp row, so this card payment counts as a sale and the delete button
    // goes, in both ways of showing the resume.
    addCt(7101, 1, "CARD", 1, 12, OpeningMap);
    for (int resumeType : {0, 1}) {
        auto* container = showContainer(0);
        CashierResumeViewController* resume = resumeType == 0 ? showPastClosing(container, loadOpening(), true)
                                                              : showResumeAfterClose(container, loadOpening());
        ASSERT_NE(resume, nullptr);
        EXPECT_EQ(resume->deleteCashRegisterButton(), nullptr) << "resume type " << resumeType;
    }
}

TEST_F(RegisterContainerTest, ResumeShowsOneDateForOneDayAndBothForTwo)
{
    setRegisterSettings(100.0);
    // A fixed day keeps the expected times independent of when the test runs.
    const QDateTime start = QDateTime(QDate(2024, 5, 1), QTime(8, 0));
    struct Case {
        qint64 map;
        QDateTime finish;
        bool twoDates;
    };
    // 3600 * 10 seconds after 08:00 is 18:00 on the same day, so one date is shown. One day and
    // 5400 seconds after it is 09:30 on the next day, so both dates are. The second case takes the
    // next map because the first opening is still in the table.
    const QList<Case> cases{{OpeningMap, start.addSecs(3600 * 10), false}, {OpeningMap + 1, start.addDays(1).addSecs(5400), true}};
    for (const Case& c : cases) {
        addOpening(c.map, start, c.finish);
        auto* container = showContainer(0);
        CashierResumeViewController* resume = showPastClosing(container, loadOpening(c.map), false);
        ASSERT_NE(resume, nullptr);
        const QString startText = DateTimeMethods::getDisplayDateMonthStringFromDate(start);
        const QString finishText = DateTimeMethods::getDisplayDateMonthStringFromDate(c.finish);
        EXPECT_EQ(resume->cashRegisterDateLabel()->text(), c.twoDates ? startText + " - " + finishText : startText);
        EXPECT_EQ(resume->cashRegisterTimeLabel()->text(), c.twoDates ? "08:00 - 09:30" : "08:00 - 18:00");
        // The resume was opened with false as the last argument, whereas the tests that tap unlock
        // or delete pass true. With false the unlock button has to be hidden.
        EXPECT_TRUE(resume->unlockCashierButton()->isHidden());
    }
}

TEST_F(RegisterContainerTest, ResumeHeaderShowsStatusAndSignatureMarks)
{
    setRegisterSettings(100.0);
    struct Case {
        std::optional<int> status;
        std::optional<int> hasSign;
        QString statusKey;
        QString hasSignKey;
    };
    // Status 1 and 2 each have a text, while 0 leaves the label empty. For the signature mark, 0
    // and no value differ: 0 says that it was not signed, no value says nothing.
    const QList<Case> cases{{1, 1, "labelSuccessClosing", "labelHasSigned"},
                            {2, 0, "labelWithDoubt", "labelHasNotSigned"},
                            {0, std::nullopt, QString(), QString()}};
    qint64 map = OpeningMap;
    for (const Case& c : cases) {
        addOpening(map, today(8), today(9), 1, c.status, c.hasSign);
        auto* container = showContainer(0);
        CashierResumeViewController* resume = showPastClosing(container, loadOpening(map), true);
        ASSERT_NE(resume, nullptr);
        // An empty key stands for an empty label and is not passed to translate. Other keys are
        // translated here too, so the check holds in whichever language the tests run.
        EXPECT_EQ(resume->statusLabel()->text(), c.statusKey.isEmpty() ? QString() : Language::translate(c.statusKey));
        EXPECT_EQ(resume->hasSignLabel()->text(), c.hasSignKey.isEmpty() ? QString() : Language::translate(c.hasSignKey));
        // Each case needs its own map, since the openings of the earlier cases stay in the
        // database.
        ++map;
    }
}

// The unlock question, then the register's pass key when it has one: only the exact key unlocks.
struct PassKeyCase {
    // An empty passKey means that the register has none: the prompt is not expected and typed is
    // not used.
    QString passKey;
    QString typed;
    bool unlocks;
};

class ResumeUnlockTest : public RegisterContainerTest, public ::testing::WithParamInterface<PassKeyCase> {};

TEST_P(ResumeUnlockTest, OnlyTheExactPassKeyUnlocks)
{
    const PassKeyCase c = GetParam();
    setRegisterSettings(100.0, 0, c.passKey);
    addOpening(OpeningMap, today(8), today(9));
    auto* container = showContainer(0);
    CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);

    // The question comes first whether or not there is a pass key. Only after Yes does the flow
    // split: without a key it unlocks at once, with one it waits for the prompt.
    resume->didUnlockCashierButtonTapped();
    ASSERT_EQ(AlertControllerMethods::visibleAlerts().size(), 1);
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleUnlockCashier");
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();

    if (!c.passKey.isEmpty()) {
        PasswordVerifyViewController* prompt = resume->passwordVerifyViewController();
        ASSERT_NE(prompt, nullptr);
        EXPECT_EQ(prompt->xlnNavigationItem()->titleKey(), "titleUnlockPassword");
        EXPECT_TRUE(prompt->passwordTextField()->isSecureTextEntry());
        prompt->passwordTextField()->setText(c.typed);
        // Checks the text just set, in place of a tap on the prompt's button. A wrong key has to
        // leave the opening closed.
        prompt->verifyEnteredPassword();
        GuiTestApplication::processEvents();
    }

    // Unlocking shows in three places that must agree: the opening becomes the active one, its
    // closed column goes from 1 to 0, and the container moves on to the register screen. When the
    // key is refused, none of this happens and the resume stays.
    EXPECT_EQ(GlobalsRetail::activePosTranMaster() != nullptr, c.unlocks);
    EXPECT_EQ(db->scalar("SELECT closed FROM pos_tran_master WHERE map = ?", {OpeningMap}), c.unlocks ? 0 : 1);
    if (c.unlocks)
        EXPECT_EQ(container->cashRegisterViewController()->cashRegisterViewType(), 2);
    else
        EXPECT_NE(container->cashierResumeViewController(), nullptr);
}

// No key at all, the exact key, then three near misses: another case in the first letter, a
// trailing space, and nothing typed. The space case fails if the typed text is ever trimmed before
// it is compared.
INSTANTIATE_TEST_SUITE_P(PassKeys, ResumeUnlockTest,
                         ::testing::Values(PassKeyCase{QString(), QString(), true},
                                           PassKeyCase{"Secret 1", "Secret 1", true},
                                           PassKeyCase{"Secret 1", "secret 1", false},
                                           PassKeyCase{"Secret 1", "Secret 1 ", false},
                                           PassKeyCase{"Secret 1", QString(), false}));

// The register's reopen passkey arrives in clear (a packet, or kept so by an older version): the packet's
// arrival and the start keep its digest only, and the key typed at the prompt still unlocks.
TEST_F(RegisterContainerTest, TheReopenPasskeyIsKeptAsADigestAndStillUnlocks)
{
    setRegisterSettings(100.0, 0, QStringLiteral("Secret 1"));
    // Reads the column anew on each call, so the same lambda shows the value before and after
    // every step below.
    const auto stored = [] {
        return DatabaseConnection::forCurrentThread()
            .query(QStringLiteral("SELECT reopen_cr_passkey FROM pos_per_store WHERE cash_register = 'CR1'"))
            .value(0)
            .value(QStringLiteral("reopen_cr_passkey"))
            .toString();
    };
    {
        // Calls the synchronisation's completion step directly, with a status that names
        // pos_per_store among the arrived tables. No real packet is needed: the clear key is
        // already in the table from the settings above.
        SynchroRetail delegate;
        SynchroStatus arrived;
        arrived.packet = QStringLiteral("initial");
        arrived.tables = {QStringLiteral("pos_per_store")};
        delegate.synchroDBCompleteActionForPacketSynchroStatusWithDbConnection(nullptr, arrived,
                                                                               DatabaseConnection::forCurrentThread());
    }
    const QString digest = stored();
    EXPECT_TRUE(PasswordDigest::isWellFormed(digest));
    EXPECT_TRUE(PasswordDigest::verify(QStringLiteral("Secret 1"), digest));
    // The start's step leaves a digest as it is and digests one an older version kept in clear.
    Error error;
    // A second run over a value that is already a digest must not change it. Digesting the digest
    // again would make the real key stop working.
    ASSERT_TRUE(PosPerStore::digestClearReopenPasskeysWithError(&error)) << error.detail().toStdString();
    EXPECT_EQ(stored(), digest);
    db->exec("UPDATE pos_per_store SET reopen_cr_passkey = 'Secret 1' WHERE cash_register = 'CR1'");
    ASSERT_TRUE(PosPerStore::digestClearReopenPasskeysWithError(&error)) << error.detail().toStdString();
    EXPECT_TRUE(PasswordDigest::isWellFormed(stored()));
    // The same key digested twice gives different texts, because each digest has its own salt.
    // Digests can therefore not be compared with each other; a typed key has to go through
    // PasswordDigest::verify.
    EXPECT_NE(stored(), digest) << "a salt of its own";

    addOpening(OpeningMap, today(8), today(9));
    auto* container = showContainer(0);
    CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);
    resume->didUnlockCashierButtonTapped();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    PasswordVerifyViewController* prompt = resume->passwordVerifyViewController();
    ASSERT_NE(prompt, nullptr);
    // Types the stored digest itself at the prompt. It must be refused, or whoever can read the
    // column could unlock with it. The prompt stays usable after the refusal, and the right key is
    // then entered in the same one.
    prompt->passwordTextField()->setText(stored());
    prompt->verifyEnteredPassword();
    GuiTestApplication::processEvents();
    EXPECT_EQ(db->scalar("SELECT closed FROM pos_tran_master WHERE map = ?", {OpeningMap}), 1) << "the digest is no key";
    prompt->passwordTextField()->setText(QStringLiteral("Secret 1"));
    prompt->verifyEnteredPassword();
    GuiTestApplication::processEvents();
    EXPECT_NE(GlobalsRetail::activePosTranMaster(), nullptr);
    EXPECT_EQ(db->scalar("SELECT closed FROM pos_tran_master WHERE map = ?", {OpeningMap}), 0);
}

TEST_F(RegisterContainerTest, AnsweringNoToTheQuestionsChangesNothing)
{
    setRegisterSettings(100.0);
    addOpening(OpeningMap, today(8), today(9));
    auto* container = showContainer(0);
    CashierResumeViewController* resume = showPastClosing(container, loadOpening(), true);
    ASSERT_NE(resume, nullptr);

    resume->didUnlockCashierButtonTapped();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    // Nothing is processed between the No above and this tap, so the first visible alert is the
    // delete question only if the answered one has already left the list.
    resume->didDeleteCashRegisterButtonTapped();
    EXPECT_EQ(AlertControllerMethods::visibleAlerts().first().titleKey, "alertTitleDeleteCashRegister");
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionNo));
    GuiTestApplication::processEvents();
    // Comparing the pointer shows that the very same resume is still up, not a new one built after
    // the answers.
    EXPECT_EQ(container->cashierResumeViewController(), resume);
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master WHERE map = ? AND closed = 1", {OpeningMap}), 1);

    // The same question answered with Yes: the opening's row is gone, not just marked, and the
    // container falls back to the register screen with view type 0.
    resume->didDeleteCashRegisterButtonTapped();
    ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionYes));
    GuiTestApplication::processEvents();
    EXPECT_EQ(db->scalar("SELECT count(*) FROM pos_tran_master WHERE map = ?", {OpeningMap}), 0);
    EXPECT_EQ(container->cashRegisterViewController()->cashRegisterViewType(), 0);
}
