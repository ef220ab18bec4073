#include "CashRegisterScreenFixture.h"

#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "retail/shared/GlobalsRetail.h"
#include "support/GuiTestApplication.h"
#include "db/RefusedReads.h"
#include "ui/AlertControllerMethods.h"

// A closing writes the cash its sums state and deletes what an earlier closing wrote; an opening takes in what
// the last closing left. A read of any of them that fails refuses the step in the user's words, and nothing is
// written (never a closing of 0, never the float taken in twice).
namespace {

constexpr qint64 kRefusedOpening = 100;

class CashRegisterRefusedReadsTest : public CashRegisterScreenTest {
protected:
    void TearDown() override
    {
        RefusedReads::clear();
        CashRegisterScreenTest::TearDown();
    }
    void addOpeningWithCash()
    {
        addRegisterSettings();
        addActiveOpening(kRefusedOpening, QDateTime::currentDateTime().addSecs(-3600));
        addCt(500, 1, "OPEN", "01", 1, 100.0, kRefusedOpening);
        addDetail(kRefusedOpening, 1, 1, 1, 100.0, 500);
        addCt(501, 1, "RCP", "01", 1, 40.0, kRefusedOpening);
    }
    void closeWhileRefused(const char* fragment, const char* words = "alertMessageDatabaseError");
    QString lastAlertMessage() const
    {
        const auto alerts = AlertControllerMethods::visibleAlerts();
        return alerts.isEmpty() ? QString() : alerts.last().message;
    }
};

// Refuses the reads whose statement holds `fragment` and asks for the closing.
void CashRegisterRefusedReadsTest::closeWhileRefused(const char* fragment, const char* words)
{
    addOpeningWithCash();
    RefusedReads::refuse(QString::fromLatin1(fragment), -1);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    const Strings before = writeOrder();
    vc->didCashRegisterActionButtonTapped(nullptr);
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    EXPECT_EQ(writeOrder(), before) << "nothing written";
    EXPECT_EQ(count("SELECT closed FROM pos_tran_master WHERE map = ?", {kRefusedOpening}), 0);
    EXPECT_EQ(lastAlertMessage(), Language::translate(QString::fromLatin1(words)));
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
}

TEST_F(CashRegisterRefusedReadsTest, ClosingIsRefusedWhileItsSumsCannotBeRead)
{
    closeWhileRefused("FROM ct INDEXED BY ct_register");
}

TEST_F(CashRegisterRefusedReadsTest, ClosingIsRefusedWhileWhatAnEarlierClosingWroteCannotBeRead)
{
    closeWhileRefused("from pos_tran_detail where map = ? and pda = ? and type <> 1");
}

// Unread, the previous balance would be stated as 0 less the float and the closing written without its transfer.
TEST_F(CashRegisterRefusedReadsTest, ClosingIsRefusedWhileTheOpeningsAmountCannotBeRead)
{
    closeWhileRefused("and pos_tran_detail.type in (1, 4)");
}

// Unread, the card totals would look settled while the terminal still owes refunds by hand.
TEST_F(CashRegisterRefusedReadsTest, ClosingIsRefusedWhileTheRefundsByHandCannotBeRead)
{
    closeWhileRefused("SELECT sum(ct.value) AS refunds FROM ct");
}

// The documents not sent to the platform cannot be counted: the line stays and says so, never vanishes as if
// every document had gone. Counted again at the next appearance.
TEST_F(CashRegisterRefusedReadsTest, TheUnsentDocumentsLineSaysWhenItCannotCount)
{
    addOpeningWithCash();
    db->exec("INSERT INTO dt (map, pda, store, doccode, cash_register, map_tran_pos, curdate) "
             "VALUES (700, 'PDA1', 'S1', 'RCP', 'CR1', ?, ?)",
             {kRefusedOpening, QDateTime::currentDateTime().addSecs(-600)});
    db->exec("INSERT INTO mydata_document_trace (map, pda, status) VALUES (700, 'PDA1', 0)");
    RefusedReads::refuse(QStringLiteral("select count(1) as cnt from mydata_document_trace"), -1);
    auto* vc = showScreen(CashRegisterViewController::CloseViewType);
    GuiTestApplication::processEvents();
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    ASSERT_NE(vc->myDataStatusLabel(), nullptr);
    EXPECT_EQ(vc->myDataStatusLabel()->text(), Language::translate(QStringLiteral("labelMyDataAuthenticationUnread")));

    RefusedReads::clear();
    postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif);
    reappear(vc);
    GuiTestApplication::processEvents();
    ASSERT_NE(vc->myDataStatusLabel(), nullptr);
    EXPECT_EQ(vc->myDataStatusLabel()->text(), Language::translate(QStringLiteral("labelMyDataAythenticationError")) + " (1)");
}

// Unread, the card charges the parked sales hold would be deleted with them unanswered.
TEST_F(CashRegisterRefusedReadsTest, ClosingIsRefusedWhileTheParkedSalesCardChargesCannotBeRead)
{
    closeWhileRefused("SELECT t.map, t.pda FROM dt_temp t WHERE t.pda = ?", "alertMessageCloseRegisterCardChargesUnread");
}

// An opening after a closing that cannot be read would take the whole stated amount into the register again.
TEST_F(CashRegisterRefusedReadsTest, OpeningIsRefusedWhileTheLastClosingCannotBeRead)
{
    addRegisterSettings();
    const QDateTime yesterday = QDateTime::currentDateTime().addDays(-1);
    addOpening(10, yesterday.addSecs(-8 * 3600), yesterday, 1);
    addDetail(10, 1, 1, 1, 120.0);
    RefusedReads::refuse(QStringLiteral("pos_tran_master.closed"), -1);
    auto* vc = showScreen(CashRegisterViewController::OpenViewType);
    stateAmount(vc, 120.0);
    const Strings before = writeOrder();
    vc->didCashRegisterActionButtonTapped(nullptr);
    EXPECT_GE(RefusedReads::refusedCount(), 1);
    EXPECT_EQ(writeOrder(), before) << "nothing written";
    EXPECT_EQ(count("SELECT COUNT(*) FROM pos_tran_master WHERE closed = 0"), 0);
    EXPECT_EQ(lastAlertMessage(), Language::translate(QStringLiteral("alertMessageDatabaseError")));
    EXPECT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
}

} // namespace
