/*
 * Writes and reads the rows of card requests, and remembers in memory which of them have an
 * exchange going on in this process. A request is inserted as Sent before the exchange, marked as
 * running while it lasts, and found later by its state, its sale or its device. This code only
 * inserts and selects; later changes of state go through CardRequestStates. An answer that could
 * not be stored is handed to the journal under the same `map` and `pda` that identify the row.
 */
#include "retail/checkout/CardRequest.h"

#include "retail/checkout/CardAnswerJournal.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/StoredMomentOrder.h"

#include <QHash>
#include <QSet>

#include <cmath>

// `map` and `pda` together are the key. `dt_map` is not among the required columns, which matters
// to `fetchUnanswered`: a request may have no sale number to match.
TAMEIO_DEFINE_RECORD(CardRequest, {.table = "card_request", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "amount", "state"}})

namespace {

// Lives as long as the process and starts empty. After a restart a request left as Sent by an
// earlier run therefore counts as not running, and `fetchUnanswered` can list it.
QSet<QString>& runningCardRequests()
{
    static QSet<QString> running;
    return running;
}

// The separator keeps keys distinct: map 42 with pda "7" gives "42|7", map 4 with pda "27" gives
// "4|27"; without it both would be "427".
QString cardRequestKey(const CardRequest& request)
{
    return QString::number(request.map().value_or(0)) + QLatin1Char('|') + request.pda();
}

} // namespace

std::shared_ptr<CardRequest> CardRequest::recordSent(const TcpSocketConnectionObject& object, const QString& payway,
                                                     std::optional<qint64> saleMap, const QString& salePda,
                                                     const QString& terminal, Error* error)
{
    // Clears what an earlier call may have left, so that an error found afterwards belongs to this
    // write.
    setError(error, Error());
    auto request = CardRequest::initWithDefaultValues();
    // Two keys go into the row. `map` and `pda` identify the request itself, for the running set,
    // the journal and the state moves; `dt_map` and `dt_pda` tie it to its sale and are what the
    // queries by sale match.
    request->setMap(GlobalMethods::keydate());
    request->setPda(Globals::sharedSingletonInstance().pda());
    request->setDt_map(saleMap);
    request->setDt_pda(salePda);
    request->setStore(Globals::sharedSingletonInstance().storeCode());
    request->setCash_register(GlobalsDelegateObject::cashRegisterCode());
    request->setPayway(payway);
    // The column is required, so a missing amount is stored as 0 and not left empty.
    request->setAmount(withRoundedDouble(object.amount.value_or(0)));
    request->setTerminal(terminal);
    request->setSession_number(object.sessionNumber);
    // Set before the save, so the amount counts as held by the sale from the moment the row
    // exists.
    request->setState(Sent);
    request->setCurdate(QDateTime::currentDateTime());
    request->prepareInsert();
    if (!request->saveOnConnection(DatabaseConnection::forCurrentThread(), error))
        return nullptr;
    return request;
}

QString CardRequest::referenceText() const
{
    return session_number() ? QString::number(*session_number()) : QString();
}

// A caller in the middle of a transaction passes its own connection, so that the read sees what
// that transaction has written so far.
Fetched<std::shared_ptr<CardRequest>> CardRequest::fetchStored(qint64 map, const QString& pda, DatabaseConnection* db)
{
    DatabaseConnection& conn = db ? *db : DatabaseConnection::forCurrentThread();
    Error error;
    const auto found = conn.queryAs<CardRequest>(QStringLiteral("SELECT * FROM card_request WHERE map = ? AND pda = ?"),
                                                 {map, pda}, &error);
    // No row and no error is a successful null; an error makes it a failure. Callers must tell the
    // two apart, since only the first means that the request does not exist.
    return Fetched<std::shared_ptr<CardRequest>>::from(found.isEmpty() ? nullptr : found.first(), error);
}

// Running exchanges are not filtered out, unlike in `fetchUnanswered`: the sale's money is at
// stake while the terminal is still working.
Fetched<QList<std::shared_ptr<CardRequest>>> CardRequest::fetchUnansweredForSale(std::optional<qint64> saleMap,
                                                                                const QString& salePda)
{
    if (!saleMap || salePda.isEmpty())
        return Fetched<QList<std::shared_ptr<CardRequest>>>::found({});
    return DatabaseConnection::forCurrentThread().fetchAs<CardRequest>(
        QStringLiteral("SELECT * FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state = ? ORDER BY %1, map")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {*saleMap, salePda, int(Sent)});
}

Fetched<QList<std::shared_ptr<CardRequest>>> CardRequest::fetchListedForSale(std::optional<qint64> saleMap,
                                                                            const QString& salePda)
{
    if (!saleMap || salePda.isEmpty())
        return Fetched<QList<std::shared_ptr<CardRequest>>>::found({});
    // A request in ConfirmedNotApproved is listed but holds nothing: CardChargesOfSale counts
    // requests in Sent only. A row shown from this list therefore need not add to the held amount.
    return DatabaseConnection::forCurrentThread().fetchAs<CardRequest>(
        QStringLiteral("SELECT * FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state IN (?, ?) ORDER BY %1, map")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {*saleMap, salePda, int(Sent), int(ConfirmedNotApproved)});
}

Fetched<QList<std::shared_ptr<CardRequest>>> CardRequest::fetchUnanswered(bool saleGone)
{
    // A request without a sale key also counts as gone: comparing with NULL matches no parked
    // sale, so NOT EXISTS is true for it. The alias `r` ties this fragment to the outer query
    // below.
    const QString gone = saleGone ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM dt_temp t WHERE t.map = r.dt_map "
                                                   "AND t.pda = r.dt_pda)")
                                  : QString();
    const auto sent = DatabaseConnection::forCurrentThread().fetchAs<CardRequest>(
        QStringLiteral("SELECT r.* FROM card_request r WHERE r.pda = ? AND r.state = ?") + gone
            + QStringLiteral(" ORDER BY %1, r.map").arg(StoredMomentOrder::of(QStringLiteral("r.curdate"))),
        {Globals::sharedSingletonInstance().pda(), int(Sent)});
    if (sent.failed())
        return sent;
    QList<std::shared_ptr<CardRequest>> out;
    // Whether an exchange is running is known only in memory, so it cannot be part of the SQL.
    // Without this pass, a request the terminal is working on now would be reported as left
    // without an answer.
    for (const auto& request : sent.value()) {
        if (!isRunning(*request))
            out.append(request);
    }
    return Fetched<QList<std::shared_ptr<CardRequest>>>::found(out);
}

QString CardRequest::momentText(const QDateTime& moment)
{
    DateFormatter formatter = GlobalFormatters::dumyDisplayDateFormatter();
    formatter.setDateFormat(QStringLiteral("d MMM yyyy HH:mm"));
    return formatter.stringFromDate(moment);
}

QString CardRequest::describe(const QList<std::shared_ptr<CardRequest>>& requests)
{
    QStringList lines;
    for (const auto& r : requests) {
        lines << Language::translate(QStringLiteral("messageCardRequestLine"))
                     .arg(GlobalFormatters::currencyFormatter().stringFromNumber(r->amount().value_or(0)),
                          r->referenceText().isEmpty() ? QStringLiteral("-") : r->referenceText(),
                          momentText(r->curdate()));
    }
    return lines.join(QLatin1Char('\n'));
}

// A null request is ignored, so the result of a failed `recordSent` may be passed. The marks are
// not counted: setting one twice and clearing it once leaves the request not running.
void CardRequest::setRunning(const std::shared_ptr<CardRequest>& request, bool running)
{
    if (!request)
        return;
    if (running)
        runningCardRequests().insert(cardRequestKey(*request));
    else
        runningCardRequests().remove(cardRequestKey(*request));
}

bool CardRequest::isRunning(const CardRequest& request)
{
    return runningCardRequests().contains(cardRequestKey(request));
}

// Touches the journal only. The stored row keeps its state, so a request in Sent goes on holding
// its amount until the answer is written to the database.
bool CardRequest::noteUnstoredAnswer(const CardRequest& request, const TcpSocketConnectionObject& answer)
{
    return CardAnswerJournal::keep(request.map().value_or(0), request.pda(), answer);
}

std::optional<TcpSocketConnectionObject> CardRequest::unstoredAnswer(const CardRequest& request)
{
    return CardAnswerJournal::answerOf(request.map().value_or(0), request.pda());
}

// Belongs after the answer has been stored, since the journal may hold the only copy until then.
void CardRequest::forgetUnstoredAnswer(const CardRequest& request)
{
    CardAnswerJournal::forget(request.map().value_or(0), request.pda());
}

// Ordered by when the request was made, not by when it became contested; that later moment is in
// `upddate`.
Fetched<QList<std::shared_ptr<CardRequest>>> CardRequest::fetchContested()
{
    return DatabaseConnection::forCurrentThread().fetchAs<CardRequest>(
        QStringLiteral("SELECT * FROM card_request WHERE pda = ? AND state = ? ORDER BY %1, map")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {Globals::sharedSingletonInstance().pda(), int(Contested)});
}
