#include "CheckoutFixture.h"

#include "retail/checkout/CardRequestStates.h"

#include "db/DatabaseConnection.h"

#include <QSet>

namespace {

using States = CardRequestStates;

class CardRequestStatesTest : public CheckoutTest {
protected:
    // A record of `record` in `state`, its key 1/"PDA1".
    void storeIn(States::Record record, int state)
    {
        db->exec(record == States::Record::Request ? "DELETE FROM card_request" : "DELETE FROM card_approval");
        db->exec(record == States::Record::Request
                     ? "INSERT INTO card_request (map, pda, amount, state) VALUES (1, 'PDA1', 10, ?)"
                     : "INSERT INTO card_approval (map, pda, amount, state) VALUES (1, 'PDA1', 10, ?)",
                 {state});
    }
    qint64 storedState(States::Record record)
    {
        return count(record == States::Record::Request ? "SELECT state FROM card_request WHERE map = 1"
                                                       : "SELECT state FROM card_approval WHERE map = 1");
    }
};

// Every move between the states, written out by hand: a request's and an approval's.
const QSet<QString>& cardStatesAllowedByHand()
{
    static const QSet<QString> allowed{
        // request: sent -> answered, not sent, the cashier's two answers, settled by hand at a start
        "R0>1", "R0>4", "R0>2", "R0>3", "R0>5",
        // "not approved" undone, or overtaken by the terminal's answer
        "R3>0", "R3>1",
        // "approved" overtaken by the terminal's answer, or contested after its sale; a contest settled by hand
        "R2>1", "R2>6", "R6>5",
        // approval: waiting -> booked, settled, refund, replaced by the terminal's own answer
        "A0>1", "A0>2", "A0>3", "A0>4",
        // a refund settled or replaced; a dispute settled
        "A3>2", "A3>4", "A5>2",
    };
    return allowed;
}

} // namespace

// Every pair of states of both records: an allowed move moves only from its state (Taken from any other),
// a refused one is written nowhere, whatever the record's state.
TEST_F(CardRequestStatesTest, EveryMoveIsAllowedOrRefusedAsTheTableSays)
{
    constexpr int states = 7;
    int allowedSeen = 0;
    for (const States::Record record : {States::Record::Request, States::Record::Approval}) {
        for (int from = 0; from < states; ++from) {
            for (int to = 0; to < states; ++to) {
                const QString name = QStringLiteral("%1%2>%3")
                                         .arg(record == States::Record::Request ? "R" : "A")
                                         .arg(from)
                                         .arg(to);
                SCOPED_TRACE(name.toStdString());
                const bool expected = cardStatesAllowedByHand().contains(name);
                EXPECT_EQ(States::allows(record, from, to), expected);
                allowedSeen += expected ? 1 : 0;
                DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
                Error error;

                storeIn(record, from);
                const States::Outcome outcome = States::move(conn, record, 1, "PDA1", from, to, {}, &error);
                EXPECT_EQ(outcome, expected ? States::Outcome::Moved : States::Outcome::Failed);
                EXPECT_EQ(storedState(record), expected ? to : from);
                EXPECT_EQ(bool(error), !expected);

                // The record was moved elsewhere first: an allowed move is Taken and changes nothing.
                const int elsewhere = (from + 1) % states;
                storeIn(record, elsewhere);
                EXPECT_EQ(States::move(conn, record, 1, "PDA1", from, to, {}, &error),
                          expected ? States::Outcome::Taken : States::Outcome::Failed);
                EXPECT_EQ(storedState(record), elsewhere);
            }
        }
    }
    EXPECT_EQ(allowedSeen, cardStatesAllowedByHand().size());
    EXPECT_EQ(States::moves().size(), cardStatesAllowedByHand().size());
}

// A move sets only the columns named for its record, and nothing at all when it names another.
TEST_F(CardRequestStatesTest, AMoveSetsOnlyItsRecordsOwnColumns)
{
    DatabaseConnection& conn = DatabaseConnection::forCurrentThread();
    Error error;
    storeIn(States::Record::Approval, States::Waiting);
    EXPECT_EQ(States::move(conn, States::Record::Approval, 1, "PDA1", States::Waiting, States::Refund,
                           {{"refusal", "why"}}, &error),
              States::Outcome::Moved);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 3 AND refusal = 'why'"), 1);
    storeIn(States::Record::Approval, States::Waiting);
    EXPECT_EQ(States::move(conn, States::Record::Approval, 1, "PDA1", States::Waiting, States::Refund,
                           {{"amount", 99}}, &error),
              States::Outcome::Failed);
    EXPECT_EQ(count("SELECT COUNT(*) FROM card_approval WHERE state = 0 AND amount = 10"), 1);
}
