/*
 * Turns a terminal's answer into an approval record and reads stored records back by state. A
 * usable amount starts as Waiting, an unusable one as Refund with its reason. The queries then
 * pick the waiting or booked approvals of one sale, those of this till that no sale has taken up,
 * or the disputed one beside a request. Their results keep a failed read apart from an empty one,
 * and callers must check for failure before taking "none" as an answer.
 */
#include "retail/checkout/CardApproval.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalFormatters.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/StoredMomentOrder.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <cmath>

// The amount may not be null, so fromAnswer stores 0.0 when the terminal's could not be read.
TAMEIO_DEFINE_RECORD(CardApproval, {.table = "card_approval", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "amount", "state"}})

namespace {

QString cardApprovalNumberText(std::optional<qint64> n)
{
    // Unset becomes empty text and not "0"; describe shows an empty number as "-".
    return n ? QString::number(*n) : QString();
}

} // namespace

QString CardApproval::saleKey(std::optional<qint64> map, const QString& pda)
{
    // A sale without a map counts as 0, giving "0|A" for till A. The list passed to fetchUnbooked
    // must use this same form, as it is compared as text.
    return QString::number(map.value_or(0)) + QLatin1Char('|') + pda;
}

std::shared_ptr<CardApproval> CardApproval::fromAnswer(const TcpSocketConnectionObject& object, const QString& payway,
                                                       std::optional<qint64> saleMap, const QString& salePda)
{
    auto approval = CardApproval::initWithDefaultValues();
    // The approval has a key of its own; the sale it pays is named separately in dt_map and
    // dt_pda.
    approval->setMap(GlobalMethods::keydate());
    approval->setPda(Globals::sharedSingletonInstance().pda());
    approval->setDt_map(saleMap);
    approval->setDt_pda(salePda);
    approval->setStore(Globals::sharedSingletonInstance().storeCode());
    approval->setCash_register(GlobalsDelegateObject::cashRegisterCode());
    const auto opening = GlobalsRetail::activePosTranMaster();
    // Without an active opening the field is left unset and the approval is still made.
    approval->setMap_tran_pos(opening ? opening->map() : std::nullopt);
    approval->setPayway(payway);
    // Missing, infinite, not a number, negative, or zero after rounding: none of these can stand
    // as a payment.
    const bool readable = object.amount && std::isfinite(*object.amount) && withRoundedDouble(*object.amount) > 0;
    approval->setAmount(readable ? withRoundedDouble(*object.amount) : 0.0);
    approval->setCard_type(object.cardType);
    // The masked number as the terminal sent it may still hold more than a receipt shows: keep the end.
    approval->setCardpan_masked(object.cardpanMasked.right(4));
    approval->setAuth_code(cardApprovalNumberText(object.authCode));
    approval->setRrn(cardApprovalNumberText(object.rrn));
    approval->setStan(cardApprovalNumberText(object.stan));
    approval->setTerminal_id(cardApprovalNumberText(object.terminalId));
    if (object.confirmationDate.isValid())
        approval->setConfirmation_date(object.confirmationDate);
    // An unreadable amount still leaves a record, so that the charge can be followed up; its 0.0
    // is a filler, and the refusal tells it from a real amount.
    approval->setState(readable ? Waiting : Refund);
    if (!readable)
        approval->setRefusal(UnreadableAmount);
    approval->setCurdate(QDateTime::currentDateTime());
    approval->prepareInsert();
    return approval;
}

Fetched<QList<std::shared_ptr<CardApproval>>> CardApproval::fetchBookedForSale(std::optional<qint64> saleMap,
                                                                             const QString& salePda)
{
    // Without a full sale key there is nothing to look for: an empty list, not a failure, and no
    // query is run.
    if (!saleMap || salePda.isEmpty())
        return Fetched<QList<std::shared_ptr<CardApproval>>>::found({});
    // Oldest first; map settles the order of approvals with the same moment, so the list comes out
    // the same at each read.
    return DatabaseConnection::forCurrentThread().fetchAs<CardApproval>(
        QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ? ORDER BY %1, map")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {*saleMap, salePda, int(Booked)});
}

Fetched<QList<std::shared_ptr<CardApproval>>> CardApproval::fetchWaitingForSale(std::optional<qint64> saleMap,
                                                                               const QString& salePda,
                                                                               DatabaseConnection* db)
{
    using Found = Fetched<QList<std::shared_ptr<CardApproval>>>;
    if (!saleMap || salePda.isEmpty())
        return Found::found({});
    // Inside a transaction, pass its connection: another one may not see the changes that are not
    // committed yet.
    DatabaseConnection& conn = db ? *db : DatabaseConnection::forCurrentThread();
    Error error;
    const auto waiting = conn.queryAs<CardApproval>(
        QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ? ORDER BY %1, map")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {*saleMap, salePda, int(Waiting)}, &error);
    // The list and the error are joined here, so a failed query does not pass for a sale with
    // nothing waiting.
    return Found::from(waiting, error);
}

// Works in two steps: the query leaves out state 0 approvals whose sale is still in dt_temp, then
// the loop leaves out those whose sale the caller names as open. Only this till's approvals are
// read.
Fetched<QList<std::shared_ptr<CardApproval>>> CardApproval::fetchUnbooked(const QStringList& openSales)
{
    // State 3 is taken whatever its sale. For state 0, a null dt_map matches no row of dt_temp, so
    // an approval without a sale is listed too.
    const auto waiting = DatabaseConnection::forCurrentThread().fetchAs<CardApproval>(
        QStringLiteral("SELECT a.* FROM card_approval a WHERE a.pda = ? AND (a.state = 3 OR (a.state = 0 AND NOT EXISTS "
                       "(SELECT 1 FROM dt_temp t WHERE t.map = a.dt_map AND t.pda = a.dt_pda))) ORDER BY %1, a.map")
            .arg(StoredMomentOrder::of(QStringLiteral("a.curdate"))),
        {Globals::sharedSingletonInstance().pda()});
    if (waiting.failed())
        return waiting;
    QList<std::shared_ptr<CardApproval>> out;
    for (const auto& approval : waiting.value()) {
        // A refund stays listed even while its sale is open. Another approval of sale 7 on till A
        // is dropped when openSales holds "7|A".
        if (approval->state() == Refund || !openSales.contains(saleKey(approval->dt_map(), approval->dt_pda())))
            out.append(approval);
    }
    return Fetched<QList<std::shared_ptr<CardApproval>>>::found(out);
}

QString CardApproval::describe(const QList<std::shared_ptr<CardApproval>>& approvals)
{
    QStringList lines;
    for (const auto& a : approvals) {
        // The stored 0.0 would read as a real amount of zero, so such a line shows "?" instead.
        const bool unreadable = a->refusal() == UnreadableAmount;
        // The values go in with one arg call, so a percent sign inside one of them is not taken
        // for the next placeholder.
        lines << Language::translate(QStringLiteral("messageCardApprovalLine"))
                     .arg(unreadable ? QStringLiteral("?")
                                     : GlobalFormatters::currencyFormatter().stringFromNumber(a->amount().value_or(0)),
                          a->cardpan_masked().isEmpty() ? QStringLiteral("-") : a->cardpan_masked(),
                          a->auth_code().isEmpty() ? QStringLiteral("-") : a->auth_code(),
                          a->rrn().isEmpty() ? QStringLiteral("-") : a->rrn(),
                          CardRequest::momentText(a->curdate()));
    }
    return lines.join(QLatin1Char('\n'));
}

Fetched<std::shared_ptr<CardApproval>> CardApproval::fetchDisputedFor(const CardRequest& request, DatabaseConnection* db)
{
    using Read = Fetched<std::shared_ptr<CardApproval>>;
    // A request without a sale has no dispute to find: a null record, not a failure.
    if (!request.dt_map())
        return Read::found(nullptr);
    DatabaseConnection& conn = db ? *db : DatabaseConnection::forCurrentThread();
    // The reference ties the approval to this request, as one sale can have several. The newest
    // comes first and only that one is read.
    const auto found = conn.fetchAs<CardApproval>(
        QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND reference = ? AND state = ? "
                       "ORDER BY %1 DESC, map DESC LIMIT 1")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))),
        {*request.dt_map(), request.dt_pda(), request.referenceText(), int(Disputed)});
    if (found.failed())
        return Read::failure(found.error());
    // Null means that the read worked and nothing is disputed.
    return Read::found(found.value().isEmpty() ? nullptr : found.value().first());
}
