/*
 * Changes the state of a card request or approval, and is built so that two parties settling the
 * same record cannot both succeed. A move is first checked against a fixed table, then written by
 * one UPDATE that names the expected old state in its WHERE clause. The number of changed rows
 * decides the outcome: one means moved, none means that the record was no longer in that state.
 * Nothing is remembered here between calls; the stored row is the only arbiter.
 */
#include "retail/checkout/CardRequestStates.h"

#include "db/DatabaseConnection.h"

#include <QDateTime>
#include <QSet>
#include <QtDebug>

namespace {

// The columns a move may set besides the state: names fixed here, never taken from data.
const QSet<QString>& cardStateMoveColumns(CardRequestStates::Record record)
{
    // Column names are joined into the SQL text, where they cannot be bound as values, so only
    // names from these sets get through. Each record has its own set, as the two tables differ in
    // columns; a new column to be set by a move must be added here too.
    static const QSet<QString> request{QStringLiteral("approval_map"), QStringLiteral("approval_pda"),
                                       QStringLiteral("settled_as")};
    static const QSet<QString> approval{QStringLiteral("ct_line"), QStringLiteral("refusal"),
                                        QStringLiteral("reference"), QStringLiteral("settled_as")};
    return record == CardRequestStates::Record::Request ? request : approval;
}

} // namespace

const QList<CardRequestStates::Move>& CardRequestStates::moves()
{
    // The record kind is part of each entry because the numbers overlap: 1 is Answered for a
    // request and Booked for an approval. A state that never stands as the source is final:
    // Answered, NotSent and SettledByHand for requests; Booked, Settled, Replaced and Matched for
    // approvals. Disputed and Matched are not reached by a move either, so an approval has to be
    // inserted in them.
    static const QList<Move> table{
        {Record::Request, Sent, Answered, "the terminal answered (an approval is stored in the same write)"},
        {Record::Request, Sent, NotSent, "the exchange ended before anything went out"},
        {Record::Request, Sent, ConfirmedApproved, "the cashier answered \"approved on the terminal\""},
        {Record::Request, Sent, ConfirmedNotApproved, "the cashier answered \"not approved\""},
        {Record::Request, Sent, SettledByHand, "its sale is gone: listed at a start and confirmed"},
        {Record::Request, ConfirmedNotApproved, Sent, "\"not approved\" undone while its sale is open"},
        {Record::Request, ConfirmedNotApproved, Answered, "the terminal's late answer overrides the cashier's"},
        {Record::Request, ConfirmedApproved, Answered,
         "the terminal's late answer replaces the cashier's \"approved\" (or agrees with what its sale booked)"},
        {Record::Request, ConfirmedApproved, Contested, "the terminal's late answer differs from what its finished sale booked"},
        {Record::Request, Contested, SettledByHand, "the disagreement listed and settled by the cashier"},
        {Record::Approval, Waiting, Booked, "its sale was finished with its row"},
        {Record::Approval, Waiting, Settled, "its row was taken off, or it was listed and confirmed"},
        {Record::Approval, Waiting, Refund, "its sale can no longer take it as a payment"},
        {Record::Approval, Refund, Settled, "listed for a refund and confirmed"},
        {Record::Approval, Waiting, Replaced, "the terminal's own answer replaces the cashier's approval on its open sale"},
        {Record::Approval, Refund, Replaced, "the terminal's own answer replaces the cashier's approval listed for a refund"},
        {Record::Approval, Disputed, Settled, "the disagreement listed and settled by the cashier"},
    };
    return table;
}

// Direction and kind both count. For a request 3 to 0 is allowed ("not approved" undone), while
// for an approval 3 to 0, Refund back to Waiting, is not. Staying in the same state is not in the
// table and is refused as well.
bool CardRequestStates::allows(Record record, int from, int to)
{
    for (const Move& m : moves()) {
        if (m.record == record && m.from == from && m.to == to)
            return true;
    }
    return false;
}

// Both refusals, a move outside the table and a column outside the set, return before the database
// is touched. Taken is no error: `error` stays clear, and the caller has to look at the outcome to
// know that it lost the race.
CardRequestStates::Outcome CardRequestStates::move(DatabaseConnection& db, Record record, qint64 map,
                                                   const QString& pda, int from, int to, const QVariantMap& alsoSet,
                                                   Error* error)
{
    setError(error, Error());
    if (!allows(record, from, to)) {
        qWarning().noquote() << "card state move refused:" << int(record) << from << "->" << to;
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"))
                            .withDetail(QStringLiteral("card state move %1 -> %2 not allowed").arg(from).arg(to)));
        return Outcome::Failed;
    }
    QString sets = QStringLiteral("state = ?, upddate = ?");
    QVariantList binds{to, QDateTime::currentDateTime()};
    const QSet<QString>& columns = cardStateMoveColumns(record);
    // Name and value are appended in the same pass, so placeholders and binds stay in step.
    // Setting `approval_map` and `approval_pda` gives "state = ?, upddate = ?, approval_map = ?,
    // approval_pda = ?".
    for (auto it = alsoSet.cbegin(); it != alsoSet.cend(); ++it) {
        if (!columns.contains(it.key())) {
            setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"))
                                .withDetail(QStringLiteral("card state move sets %1").arg(it.key())));
            return Outcome::Failed;
        }
        sets += QStringLiteral(", ") + it.key() + QStringLiteral(" = ?");
        binds << it.value();
    }
    // These three fill the WHERE clause and must come after the SET values, because binding goes
    // by position.
    binds << map << pda << from;
    const QString table = record == Record::Request ? QStringLiteral("card_request") : QStringLiteral("card_approval");
    // Testing the old state inside the UPDATE makes check and write one step. Reading the state
    // first and writing afterwards would let another writer in between, and its outcome would be
    // overwritten.
    const int changed = db.execute(QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets
                                       + QStringLiteral(" WHERE map = ? AND pda = ? AND state = ?"),
                                   binds, error);
    if (changed < 0)
        return Outcome::Failed;
    // No changed row also covers a key that is not stored at all; both cases come back as Taken.
    return changed == 0 ? Outcome::Taken : Outcome::Moved;
}

// Tries the source states in turn, one guarded UPDATE each. Moving an approval to Settled from
// {Waiting, Refund} when it is in Refund gives Taken, then Moved. A failure ends the search at
// once, and a source the table does not allow counts as one, so each entry of `froms` must have a
// permitted move to `to`.
CardRequestStates::Outcome CardRequestStates::moveFromAny(DatabaseConnection& db, Record record, qint64 map,
                                                          const QString& pda, const QList<int>& froms, int to,
                                                          const QVariantMap& alsoSet, Error* error)
{
    for (const int from : froms) {
        const Outcome outcome = move(db, record, map, pda, from, to, alsoSet, error);
        if (outcome != Outcome::Taken)
            return outcome;
    }
    // Reached when the record was in none of the states, and also for an empty list, in which case
    // nothing was tried and `error` was not cleared.
    return Outcome::Taken;
}
