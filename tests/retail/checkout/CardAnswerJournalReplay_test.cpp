// The start stores the terminal's approvals the card answer journal kept, once: after each state its request
// can be in, and again after a power cut between that write and the journal's forget. A read that fails keeps
// the entry for the next start.

#include "CheckoutFixture.h"

#include "db/RefusedReads.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"

namespace {

QStringList& journalReplayWarnings()
{
    static QStringList lines;
    return lines;
}

void journalReplayHandler(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg)
        journalReplayWarnings() << text;
}

class CardAnswerJournalReplayTest : public CheckoutTest {
protected:
    static constexpr qint64 Sale = 500;
    static constexpr qint64 Request = 60;

    void TearDown() override
    {
        RefusedReads::clear();
        CardAnswerJournal::close();
        CheckoutTest::TearDown();
    }

    static TcpSocketConnectionObject approvalOf(double amount)
    {
        TcpSocketConnectionObject answer;
        answer.amount = amount;
        answer.cardpanMasked = QStringLiteral("************1234");
        answer.authCode = 123456;
        answer.rrn = 600123456789;
        answer.stan = 42;
        answer.terminalId = 9001;
        return answer;
    }

    // The sale, parked on this device under `doccode`.
    void parkSale(const QString& doccode)
    {
        db->exec("INSERT INTO dt_temp (map, pda, doccode, store, insdate, curdate) "
                 "VALUES (?, 'PDA1', ?, 'S1', '2026-12-17 10:00:00', '2026-12-17 10:00:00')",
                 {Sale, doccode});
    }
    // The request of 10.00 for the sale, in `state`; with the cashier's approval of 10.00 in `mineState`.
    void sendRequest(int state, std::optional<int> mineState = std::nullopt)
    {
        db->exec("INSERT INTO card_request (map, pda, dt_map, dt_pda, payway, amount, state, session_number, "
                 "approval_map, approval_pda, curdate) VALUES (?, 'PDA1', ?, 'PDA1', '02', 10, ?, 77, ?, ?, "
                 "'2026-12-17 10:01:00')",
                 {Request, Sale, state, mineState ? QVariant(50) : QVariant(), mineState ? QVariant("PDA1") : QVariant()});
        if (mineState)
            db->exec("INSERT INTO card_approval (map, pda, dt_map, dt_pda, payway, amount, state, reference, curdate) "
                     "VALUES (50, 'PDA1', ?, 'PDA1', '02', 10, ?, '77', '2026-12-17 10:02:00')",
                     {Sale, *mineState});
    }
    // A start: the journal read again from the disk by a new process, and its approvals stored.
    static void start()
    {
        CardAnswerJournal::close();
        EXPECT_TRUE(CardCharges::shared().storeJournaledAnswers());
    }
    // The terminal's approvals stored, as "state/refusal".
    QStringList storedAnswers()
    {
        QStringList out;
        for (const auto& a : DatabaseConnection::forCurrentThread().queryAs<CardApproval>(
                 QStringLiteral("SELECT * FROM card_approval WHERE auth_code = '123456' ORDER BY map")))
            out << QStringLiteral("%1/%2").arg(a->state().value_or(-1)).arg(a->refusal());
        return out;
    }
    static bool journalHolds()
    {
        CardAnswerJournal::close();
        return !CardAnswerJournal::entries().isEmpty();
    }
};

} // namespace

TEST_F(CardAnswerJournalReplayTest, EachRequestStateStoresTheJournalledApprovalOnce)
{
    const QString waiting = QStringLiteral("0/");
    const struct {
        const char* name;
        std::function<void()> setUp;
        double approved;
        QString stored; // the terminal's approval as stored: "state/refusal"
        qint64 requestAfter;
    } cases[] = {
        {"sent, its sale parked", [&] { parkSale("RCP"); sendRequest(CardRequest::Sent); }, 10, waiting,
         CardRequest::Answered},
        {"sent, its sale gone", [&] { sendRequest(CardRequest::Sent); }, 10,
         QStringLiteral("3/%1").arg(CardApproval::NotRecorded), CardRequest::Answered},
        {"said not approved, its sale parked", [&] { parkSale("RCP"); sendRequest(CardRequest::ConfirmedNotApproved); },
         10, waiting, CardRequest::Answered},
        {"said not approved, its sale a refund now",
         [&] { parkSale("CRCP"); sendRequest(CardRequest::ConfirmedNotApproved); }, 10,
         QStringLiteral("3/%1").arg(CardApproval::PaysOut), CardRequest::Answered},
        {"said approved, waiting with its sale",
         [&] { parkSale("RCP"); sendRequest(CardRequest::ConfirmedApproved, CardApproval::Waiting); }, 7, waiting,
         CardRequest::Answered},
        {"said approved, its sale finished with the same amount",
         [&] { sendRequest(CardRequest::ConfirmedApproved, CardApproval::Booked); }, 10, QStringLiteral("6/"),
         CardRequest::Answered},
        {"said approved, its sale finished with another amount",
         [&] { sendRequest(CardRequest::ConfirmedApproved, CardApproval::Booked); }, 7, QStringLiteral("5/"),
         CardRequest::Contested},
        {"its request not in this database", [] {}, 10, QStringLiteral("3/%1").arg(CardApproval::NotRecorded), -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* table : {"dt_temp", "card_request", "card_approval"})
            db->exec(QStringLiteral("DELETE FROM %1").arg(QLatin1String(table)));
        c.setUp();
        ASSERT_TRUE(CardAnswerJournal::keep(Request, QStringLiteral("PDA1"), approvalOf(c.approved)));
        start();
        EXPECT_EQ(storedAnswers(), QStringList{c.stored});
        EXPECT_EQ(count("SELECT IFNULL(MAX(state), -1) FROM card_request WHERE map = ?", {Request}), c.requestAfter);
        EXPECT_FALSE(journalHolds());

        // A power cut between the start's write and the journal's forget: the entry is there again.
        ASSERT_TRUE(CardAnswerJournal::keep(Request, QStringLiteral("PDA1"), approvalOf(c.approved)));
        start();
        EXPECT_EQ(storedAnswers(), QStringList{c.stored}) << "stored twice";
        EXPECT_FALSE(journalHolds());
    }
}

// Each read the replay makes, refused by the database: the entry stays on the disk with a line in the log,
// nothing is stored, and the next start that can read stores it once.
TEST_F(CardAnswerJournalReplayTest, AReadThatFailsKeepsTheEntryForTheNextStart)
{
    parkSale("RCP");
    sendRequest(CardRequest::ConfirmedApproved, CardApproval::Booked);
    for (const char* read : {"FROM card_request WHERE map = ? AND pda = ?", "AND round(amount * 100) = round(? * 100)",
                             "FROM dt_temp t LEFT JOIN document"}) {
        SCOPED_TRACE(read);
        ASSERT_TRUE(CardAnswerJournal::keep(Request, QStringLiteral("PDA1"), approvalOf(7)));
        journalReplayWarnings().clear();
        const QtMessageHandler previous = qInstallMessageHandler(&journalReplayHandler);
        RefusedReads::refuse(QString::fromLatin1(read));
        start();
        qInstallMessageHandler(previous);
        EXPECT_EQ(RefusedReads::refusedCount(), 1) << "the read was reached";
        RefusedReads::clear();
        EXPECT_TRUE(storedAnswers().isEmpty());
        EXPECT_TRUE(journalHolds()) << "forgotten after a read that failed";
        EXPECT_EQ(journalReplayWarnings().filter(QStringLiteral("card approval of an earlier run")).size(), 1)
            << journalReplayWarnings().join(QLatin1Char('\n')).toStdString();
    }
    start();
    EXPECT_EQ(storedAnswers(), QStringList{QStringLiteral("5/")});
    EXPECT_FALSE(journalHolds());
}
