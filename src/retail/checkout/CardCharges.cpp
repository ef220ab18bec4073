#include "retail/checkout/CardCharges.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/checkout/CardAnswerPlan.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/CardTakeUpPlan.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"
#include "retail/sale/ParkedSaleName.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QDir>
#include <QtDebug>

#include <cmath>

namespace {

using CardChargeRecord = CardRequestStates::Record;

QString cardChargeMoney(double value)
{
    return GlobalFormatters::currencyFormatter().stringFromNumber(value);
}

QString cardChargeCardText(const CardApproval& approval)
{
    return approval.cardpan_masked().isEmpty() ? QStringLiteral("-") : approval.cardpan_masked();
}

QString cardChargeAuthText(const CardApproval& approval)
{
    return approval.auth_code().isEmpty() ? QStringLiteral("-") : approval.auth_code();
}

// What the cashier is told of an approval the sale does not take, by why.
QString cardChargeRefusalText(const CardApproval& approval, double asked)
{
    const QString why = approval.refusal();
    if (why == CardApproval::UnreadableAmount)
        return Language::translate(why).arg(cardChargeCardText(approval), cardChargeAuthText(approval));
    if (why == CardApproval::AboveRequest)
        return Language::translate(why).arg(cardChargeMoney(approval.amount().value_or(0)), cardChargeMoney(asked));
    return Language::translate(why).arg(cardChargeMoney(approval.amount().value_or(0)), cardChargeCardText(approval),
                                        cardChargeAuthText(approval));
}

// A terminal's approval for the log: amount, masked card, authorisation, RRN; never the card number.
QString cardChargeAnswerText(const TcpSocketConnectionObject& answer)
{
    const auto number = [](const std::optional<qint64>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QStringLiteral("amount %1, card …%2, auth %3, RRN %4")
        .arg(answer.amount ? QString::number(*answer.amount, 'f', 2) : QStringLiteral("?"),
             answer.cardpanMasked.isEmpty() ? QStringLiteral("-") : answer.cardpanMasked.right(4),
             number(answer.authCode), number(answer.rrn));
}

// The open sale's rows as the store keeps them, with an undo of the sale's own list if the write rolls back.
bool cardChargeWriteRows(DatabaseConnection& db, SalesTransactionObject& sale, const QList<std::shared_ptr<Ct>>& rows,
                         Error* error)
{
    // Unread, there is nothing to undo to: the rows are not replaced.
    const auto held = sale.fetchCtModels();
    if (!held.succeeded(error))
        return false;
    const QList<std::shared_ptr<Ct>> before = held.value();
    db.afterRollback([&sale, before] { sale.setCtModelsArray(before); });
    return sale.applyCtModelsAndUpdateWithError(rows, true, error);
}

// A finished sale as the cashier finds it on its paper and in the history: its type, series and number.
QString cardChargeFinishedSaleName(const Dt& header)
{
    const auto document = header.documentModel();
    QString name = document && !document->descr().isEmpty() ? document->descr() : header.doccode();
    if (!header.seq().isEmpty())
        name += QLatin1Char(' ') + header.seq();
    if (header.seq_nr())
        name += QLatin1Char(' ') + QString::number(*header.seq_nr());
    return name;
}

// What a word to the cashier is about: the approval, so that a later word on it replaces the earlier one.
QString cardChargeAbout(const CardApproval& approval)
{
    return CardApproval::saleKey(approval.map(), approval.pda());
}

bool cardChargeMoved(CardRequestStates::Outcome outcome, Error* error)
{
    // Inside one write the state was read first: anything but Moved means the write must not stand.
    if (outcome == CardRequestStates::Outcome::Taken)
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"))
                            .withDetail(QStringLiteral("card state changed meanwhile")));
    return outcome == CardRequestStates::Outcome::Moved;
}

// The words for the cashier of an answer's plan (empty: nothing to tell).
QString cardChargeAnswerTold(const CardAnswerPlan& plan, const CardAnswerFacts& facts, const CardApproval* terminal,
                             const CardRequest& stored, const QString& saleName)
{
    using Tell = CardAnswerPlan::Tell;
    const double mineAmount = facts.mineState ? facts.mineAmount : facts.asked;
    switch (plan.tell) {
    case Tell::Nothing:
        return {};
    case Tell::Refusal:
        return cardChargeRefusalText(*terminal, facts.asked);
    case Tell::ApprovedAfterNotApproved:
        // Named: the sale may be parked while another one is on screen.
        return Language::translate(QStringLiteral("alertMessageCardTerminalApprovedNotApprovedOfSale"))
            .arg(cardChargeMoney(facts.amount), cardChargeCardText(*terminal), cardChargeAuthText(*terminal), saleName);
    case Tell::Partial:
        return Language::translate(QStringLiteral("alertMessageCardTerminalApprovedPartly"))
            .arg(cardChargeMoney(facts.amount), cardChargeMoney(facts.asked), cardChargeCardText(*terminal),
                 cardChargeAuthText(*terminal));
    case Tell::DeclinedApproved:
        return Language::translate(QStringLiteral("alertMessageCardTerminalDeclinedApproved")).arg(cardChargeMoney(mineAmount));
    case Tell::RefusedApproved:
        return Language::translate(QStringLiteral("alertMessageCardTerminalRefusedApproved")).arg(cardChargeMoney(mineAmount))
            + QStringLiteral("\n\n") + cardChargeRefusalText(*terminal, facts.asked);
    case Tell::ApprovedOther:
        return Language::translate(QStringLiteral("alertMessageCardTerminalApprovedOther"))
            .arg(cardChargeMoney(facts.amount), cardChargeMoney(mineAmount));
    case Tell::DisagreesAfterSale:
        return Language::translate(QStringLiteral("alertMessageCardTerminalDisagreesAfterSale"))
            .arg(terminal ? (facts.readable ? cardChargeMoney(facts.amount) : QStringLiteral("?"))
                          : Language::translate(QStringLiteral("labelCardTerminalDeclined")),
                 cardChargeMoney(mineAmount),
                 stored.referenceText().isEmpty() ? QStringLiteral("-") : stored.referenceText());
    }
    return {};
}

// An answer's plan written, all of it or nothing (inside the caller's transaction).
bool cardChargeWriteAnswer(DatabaseConnection& db, const CardAnswerPlan& plan, const CardRequest& stored,
                           const std::shared_ptr<CardApproval>& mine, const std::shared_ptr<CardApproval>& terminal,
                           Error* e)
{
    using Row = CardAnswerPlan::Row;
    if (terminal) {
        terminal->setState(plan.approvalState);
        if (!plan.refusal.isEmpty())
            terminal->setRefusal(plan.refusal);
        if (plan.row == Row::TakesTerminalAmount)
            terminal->setCt_line(mine->ct_line());
        if (plan.carriesReference)
            terminal->setReference(stored.referenceText());
        if (!terminal->saveOnConnection(db, e))
            return false;
    }
    if (plan.mineTo
        && !cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, mine->map().value_or(0), mine->pda(),
                                                    int(mine->state().value_or(-1)), *plan.mineTo, {}, e),
                            e))
        return false;
    if (plan.row != Row::Kept) {
        const QVariantList row = {stored.dt_map().value_or(0), stored.dt_pda(), mine->ct_line().value_or(0), mine->payway()};
        const int written = plan.row == Row::TakesTerminalAmount
            ? db.execute(QStringLiteral("UPDATE ct_temp SET value = ? WHERE map = ? AND pda = ? AND line = ? AND payway = ?"),
                         QVariantList{terminal->amount().value_or(0)} + row, e)
            : db.execute(QStringLiteral("DELETE FROM ct_temp WHERE map = ? AND pda = ? AND line = ? AND payway = ?"), row, e);
        if (written < 0)
            return false;
    }
    if (!plan.requestTo)
        return true;
    QVariantMap also;
    if (plan.namesAnswer) {
        // A decline names no approval: not the cashier's it replaced either.
        also.insert(QStringLiteral("approval_map"), terminal ? QVariant(terminal->map().value_or(0)) : QVariant());
        also.insert(QStringLiteral("approval_pda"), terminal ? QVariant(terminal->pda()) : QVariant());
    }
    return cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Request, stored.map().value_or(0), stored.pda(),
                                                   int(stored.state().value_or(CardRequest::Sent)), *plan.requestTo, also, e),
                           e);
}

// The card approvals that stand for rows of an open sale: those waiting for it, and the cashier's ones with a
// row that the terminal's answer replaced.
struct CardChargeSaleApprovals {
    QList<std::shared_ptr<CardApproval>> waiting;
    QList<std::shared_ptr<CardApproval>> replaced;
};

// False with the error when either read failed: what the sale holds is then not known.
bool cardChargeSaleApprovals(DatabaseConnection& db, qint64 map, const QString& pda, CardChargeSaleApprovals* out, Error* e)
{
    const auto waiting = CardApproval::fetchWaitingForSale(map, pda, &db);
    if (!waiting.succeeded(e))
        return false;
    out->waiting = waiting.value();
    Error unread;
    out->replaced = db.queryAs<CardApproval>(
        QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ? AND ct_line IS NOT NULL"),
        {map, pda, int(CardApproval::Replaced)}, &unread);
    if (unread) {
        setError(e, unread);
        return false;
    }
    return true;
}

// What the sale of a request is now, as stored: still open (parked or on screen), and whether its document
// takes money in. None with the error when it could not be read.
struct CardChargeSaleNow {
    bool open = false;
    bool takesMoneyIn = false;
    std::optional<double> total;
    // How the cashier finds it among the parked sales (it may not be the one on screen).
    QString name;
};

std::optional<CardChargeSaleNow> cardChargeSaleNow(DatabaseConnection& db, std::optional<qint64> map, const QString& pda,
                                                   Error* e)
{
    CardChargeSaleNow now;
    if (!map || pda.isEmpty())
        return now;
    Error unread;
    const Rows rows = db.query(QStringLiteral("SELECT p.sign, t.totalvalue FROM dt_temp t "
                                              "LEFT JOIN document d ON d.code = t.doccode "
                                              "LEFT JOIN payway_doctype p ON p.code = d.payway_doctype "
                                              "WHERE t.map = ? AND t.pda = ?"),
                               {*map, pda}, &unread);
    if (unread) {
        setError(e, unread);
        return std::nullopt;
    }
    now.open = !rows.isEmpty();
    now.takesMoneyIn = now.open && rows.first().value(QStringLiteral("sign")).toInt() == 1;
    if (!now.open)
        return now;
    // Not stored yet, it is not known to be nothing.
    if (const QVariant total = rows.first().value(QStringLiteral("totalvalue")); !total.isNull())
        now.total = withRoundedDouble(total.toDouble());
    // Unread, the sale is still named by its key: the answer is stored all the same.
    const auto header = DtTemp::loadWithMapAndPda(*map, pda);
    now.name = header ? ParkedSaleName::nameOf(*header) : QString::number(*map);
    return now;
}

CardTakeUpFacts::Approval cardChargeApprovalFact(const CardApproval& approval)
{
    return {approval.ct_line(), approval.payway(), approval.amount().value_or(0), true};
}

// What the take-up plan needs of `approvals` and `rows`.
CardTakeUpFacts cardChargeTakeUpFacts(const CardChargeSaleApprovals& approvals, const QList<std::shared_ptr<Ct>>& rows)
{
    CardTakeUpFacts facts;
    for (const auto& approval : approvals.waiting)
        facts.waiting.append(cardChargeApprovalFact(*approval));
    for (const auto& approval : approvals.replaced)
        facts.replaced.append(cardChargeApprovalFact(*approval));
    for (const auto& row : rows)
        facts.rows.append({row->line(), row->payway(), row->value().value_or(0), row->isFromGiftCard().value_or(0) == 1});
    return facts;
}

// The rows as the take-up plan leaves them: those it keeps, then a row for each approval it appends.
QList<std::shared_ptr<Ct>> cardChargeRowsAfterTakeUp(const CardTakeUpPlan& plan, const CardChargeSaleApprovals& approvals,
                                                     const SalesPaymentRows& rows,
                                                     const std::shared_ptr<PaywayDoctype>& doctype)
{
    QList<std::shared_ptr<Ct>> next;
    for (int r = 0; r < rows.rows().size(); ++r) {
        if (!plan.removed.contains(r))
            next.append(rows.rows().at(r));
    }
    for (const auto& added : plan.appended) {
        const auto& approval = approvals.waiting.at(added.approval);
        auto row = rows.createCtForPaywayDoctypeWithPaywayAndValue(doctype, Payway::cachedPaywayForCode(approval->payway()),
                                                                    added.amount);
        row->setLine(added.line);
        // Confirmed by the cashier from the terminal's screen: the row names the request it answers.
        if (!approval->reference().isEmpty())
            row->setNotes(approval->reference());
        next.append(row);
    }
    return next;
}

// The rows and their approvals' links are one write: refused, nothing is appended and nothing linked.
bool cardChargeWriteTakeUp(DatabaseConnection& db, SalesTransactionObject& sale, const CardTakeUpPlan& plan,
                           const CardChargeSaleApprovals& approvals, const SalesPaymentRows& rows,
                           const QList<std::shared_ptr<Ct>>& next, Error* error)
{
    return db.inTransaction(
        [&](Error* e) {
            for (const auto& refused : plan.refused) {
                const auto& approval = approvals.waiting.at(refused.approval);
                if (!cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0), approval->pda(),
                                                             CardApproval::Waiting, CardApproval::Refund,
                                                             {{QStringLiteral("refusal"), refused.refusal}}, e),
                                     e))
                    return false;
            }
            for (const auto& added : plan.appended) {
                const auto& approval = approvals.waiting.at(added.approval);
                const int changedRows = db.execute(
                    QStringLiteral("UPDATE card_approval SET ct_line = ?, upddate = ? WHERE map = ? AND pda = ? AND state = ?"),
                    {added.line, QDateTime::currentDateTime(), approval->map().value_or(0), approval->pda(),
                     int(CardApproval::Waiting)},
                    e);
                if (changedRows < 0
                    || !cardChargeMoved(changedRows == 1 ? CardRequestStates::Outcome::Moved : CardRequestStates::Outcome::Taken, e))
                    return false;
            }
            for (const auto& amount : plan.amounts) {
                const auto& row = rows.rows().at(amount.row);
                const double before = row->value().value_or(0);
                db.afterRollback([row, before] { row->setValue(before); });
                row->setValue(amount.value);
            }
            return !plan.writesRows() || cardChargeWriteRows(db, sale, next, e);
        },
        error);
}

// The screen's `rows` as the open sale's rows: the cashier's own as they are, and in place of each copy of
// a card row the row the store holds for its approval (left out when it holds none); a stored one the copy
// lacks comes after the rest. False when the store could not be read.
bool cardChargeRowsWithStored(DatabaseConnection& db, SalesTransactionObject& sale, const QList<std::shared_ptr<Ct>>& rows,
                              QList<std::shared_ptr<Ct>>* out, Error* e)
{
    const auto header = sale.dt();
    // A document not kept in the store has no stored card rows to take: its rows are the screen's.
    if (!sale.useTemporaryModels() || !header || !header->map()) {
        *out = rows;
        return true;
    }
    const qint64 map = *header->map();
    const QString pda = header->pda();
    CardChargeSaleApprovals approvals;
    if (!cardChargeSaleApprovals(db, map, pda, &approvals, e))
        return false;
    const QList<int> copies = CardTakeUpPlan::approvalRows(cardChargeTakeUpFacts(approvals, rows));
    const auto keptRead = CtTemp::fetchForMapAndPda(map, pda);
    if (!keptRead.succeeded(e))
        return false;
    QList<std::shared_ptr<Ct>> stored;
    for (const auto& kept : keptRead.value())
        stored.append(kept->finishedCopy());
    const CardTakeUpFacts storedFacts = cardChargeTakeUpFacts(approvals, stored);
    QList<std::shared_ptr<Ct>> owners;
    for (int a = 0; a < storedFacts.waiting.size(); ++a) {
        const int r = CardTakeUpPlan::rowOfWaiting(storedFacts, a);
        if (r >= 0 && !owners.contains(stored.at(r)))
            owners.append(stored.at(r));
    }
    QList<std::shared_ptr<Ct>> next;
    for (int r = 0; r < rows.size(); ++r) {
        const auto& row = rows.at(r);
        if (!copies.contains(r)) {
            next.append(row);
            continue;
        }
        const auto owner = std::find_if(owners.begin(), owners.end(), [&](const std::shared_ptr<Ct>& o) {
            return o->line() == row->line() && o->payway() == row->payway();
        });
        if (owner != owners.end()) {
            // The screen's own object while it says what is stored (a cell may hold it).
            const bool same = withRoundedDouble((*owner)->value().value_or(0)) == withRoundedDouble(row->value().value_or(0));
            next.append(same ? row : *owner);
            owners.erase(owner);
        }
    }
    next.append(owners);
    // A stored row comes back with its amount under the document as it is now: the screen gave its rows the
    // sale's payment type and sign, and a row of an earlier type (a return's) would be money paid out.
    const auto document = header->documentModel();
    const auto doctype = document ? PaywayDoctype::cachedPaywayDoctypeForCode(document->payway_doctype()) : nullptr;
    for (const auto& row : next) {
        if (!doctype || rows.contains(row))
            continue;
        row->setPayway_doctype(doctype->code());
        row->setSign(doctype->sign());
    }
    *out = next;
    return true;
}

// Whether the terminal's `answer` to `request` (none: a request this database does not hold) is stored already,
// in any state: the request says the terminal answered, or an approval of its sale carries the answer's own card
// data (an approval kept beside a finished sale, or for a refund).
Fetched<bool> cardChargeAnswerStored(DatabaseConnection& db, const CardRequest* request, const TcpSocketConnectionObject& answer)
{
    if (request && request->state() == CardRequest::Answered)
        return Fetched<bool>::found(true);
    const auto same = CardApproval::fromAnswer(answer, {}, std::nullopt, {});
    const auto text = [](const QString& v) { return v.isNull() ? QStringLiteral("") : v; };
    Error unread;
    const Rows rows = db.query(
        QStringLiteral("SELECT 1 FROM card_approval WHERE IFNULL(dt_map, 0) = ? AND IFNULL(dt_pda, '') = ? "
                       "AND round(amount * 100) = round(? * 100) AND IFNULL(auth_code, '') = ? AND IFNULL(rrn, '') = ? "
                       "AND IFNULL(stan, '') = ? AND IFNULL(terminal_id, '') = ? AND IFNULL(cardpan_masked, '') = ? LIMIT 1"),
        {request ? request->dt_map().value_or(0) : 0, request ? text(request->dt_pda()) : QStringLiteral(""),
         same->amount().value_or(0), text(same->auth_code()), text(same->rrn()), text(same->stan()),
         text(same->terminal_id()), text(same->cardpan_masked())},
        &unread);
    return Fetched<bool>::from(!rows.isEmpty(), unread);
}

} // namespace

CardCharges& CardCharges::shared()
{
    static CardCharges* charges = new CardCharges();
    return *charges;
}

void CardCharges::changed(std::optional<qint64> saleMap, const QString& salePda)
{
    if (!saleMap)
        return;
    // After the caller has finished with what it holds (a cell's tap, a screen's refresh).
    const qint64 map = *saleMap;
    QMetaObject::invokeMethod(this, [this, map, salePda] { emit saleChanged(map, salePda); }, Qt::QueuedConnection);
}

void CardCharges::tellUnreadApproval(const CardRequest& request, const Error& error)
{
    // The cashier's "approved" stands on screen while the terminal may have said otherwise: said at once.
    if (error.messageTranslationKey() == QStringLiteral("alertMessageCardApprovalUnread"))
        tell(error.errorMessage(), CardApproval::saleKey(request.approval_map(), request.approval_pda()));
}

void CardCharges::tell(const QString& text, const QString& about)
{
    if (!text.isEmpty())
        emit toldCashier(text, about);
}

// ---- The exchange

std::shared_ptr<CardRequest> CardCharges::requestSent(const TcpSocketConnectionObject& object, const QString& payway,
                                                      std::optional<qint64> saleMap, const QString& salePda,
                                                      const QString& terminal, Error* error)
{
    auto request = CardRequest::recordSent(object, payway, saleMap, salePda, terminal, error);
    if (request)
        changed(saleMap, salePda);
    return request;
}

void CardCharges::nothingSent(const std::shared_ptr<CardRequest>& request)
{
    if (!request)
        return;
    Error error;
    const Outcome outcome = CardRequestStates::move(DatabaseConnection::forCurrentThread(), CardChargeRecord::Request,
                                                    request->map().value_or(0), request->pda(), CardRequest::Sent,
                                                    CardRequest::NotSent, {}, &error);
    if (outcome == Outcome::Failed)
        qWarning().noquote() << "card request not closed:" << error.errorMessage();
    if (outcome == Outcome::Moved) {
        request->setState(CardRequest::NotSent);
        changed(request->dt_map(), request->dt_pda());
    }
}

bool CardCharges::terminalApproved(const std::shared_ptr<CardRequest>& request, const TcpSocketConnectionObject& answer)
{
    if (!request)
        return false;
    QString told;
    QString about;
    Error error;
    if (!storeTerminalAnswer(request, &answer, &told, &about, &error)) {
        // Not stored: no row can be made of it. The request stays pending with what the terminal said, kept
        // in the journal, and the answer is stored at the next refresh of its sale, when the cashier answers
        // the row or at the next start. The log names the charge as a refund by hand would need it.
        const bool journaled = CardRequest::noteUnstoredAnswer(*request, answer);
        qWarning().noquote() << "card approval not stored:" << error.errorMessage() << error.detail()
                             << cardChargeAnswerText(answer)
                             << (journaled ? "(kept in the card answer journal)" : "(kept in memory only)");
        changed(request->dt_map(), request->dt_pda());
        tellUnreadApproval(*request, error);
        return false;
    }
    CardRequest::forgetUnstoredAnswer(*request);
    changed(request->dt_map(), request->dt_pda());
    tell(told, about);
    return !told.isEmpty();
}

bool CardCharges::terminalDeclined(const std::shared_ptr<CardRequest>& request)
{
    if (!request)
        return false;
    QString told;
    QString about;
    Error error;
    if (!storeTerminalAnswer(request, nullptr, &told, &about, &error)) {
        qWarning().noquote() << "card request answer not stored:" << error.errorMessage() << error.detail();
        tellUnreadApproval(*request, error);
        return false;
    }
    changed(request->dt_map(), request->dt_pda());
    tell(told, about);
    return !told.isEmpty();
}

bool CardCharges::storeTerminalAnswer(const std::shared_ptr<CardRequest>& request, const TcpSocketConnectionObject* answer,
                                      QString* told, QString* about, Error* error)
{
    told->clear();
    about->clear();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    std::shared_ptr<CardApproval> terminal;
    CardAnswerPlan plan;
    QString text;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            // The stored state decides, not what this process last saw of it.
            const auto storedRead = CardRequest::fetchWithKey({request->map().value_or(0), request->pda()});
            if (!storedRead.succeeded(e))
                return false;
            const auto stored = storedRead.value();
            if (!stored)
                return false;
            const int state = int(stored->state().value_or(CardRequest::Sent));
            // Unread, the cashier's approval is no approval at all: nothing is stored and the answer waits
            // in the journal, never decided as if the sale had been finished with it.
            std::shared_ptr<CardApproval> mine;
            if (state == CardRequest::ConfirmedApproved) {
                const auto mineRead =
                    CardApproval::fetchWithKey({stored->approval_map().value_or(0), stored->approval_pda()});
                if (mineRead.failed()) {
                    setError(e, mineRead.failureAs(QStringLiteral("alertMessageCardApprovalUnread")));
                    return false;
                }
                mine = mineRead.value();
            }
            terminal = answer ? CardApproval::fromAnswer(*answer, stored->payway(), stored->dt_map(), stored->dt_pda())
                              : nullptr;
            CardAnswerFacts facts;
            facts.requestState = state;
            facts.asked = withRoundedDouble(stored->amount().value_or(0));
            // Not knowing what its sale is now, nothing is stored: the answer waits in the journal.
            const auto sale = cardChargeSaleNow(db, stored->dt_map(), stored->dt_pda(), e);
            if (!sale)
                return false;
            facts.saleOpen = sale->open;
            facts.saleTakesMoneyIn = sale->takesMoneyIn;
            facts.saleTotal = sale->total;
            facts.approved = terminal != nullptr;
            facts.readable = terminal && terminal->refusal().isEmpty();
            facts.amount = terminal ? withRoundedDouble(terminal->amount().value_or(0)) : 0;
            if (mine) {
                facts.mineState = int(mine->state().value_or(-1));
                facts.mineAmount = withRoundedDouble(mine->amount().value_or(0));
                facts.mineHasRow = mine->ct_line().has_value();
                facts.mineRefusal = mine->refusal();
            }
            plan = CardAnswerPlan::decide(facts);
            if (!cardChargeWriteAnswer(db, plan, *stored, mine, terminal, e))
                return false;
            // Worded from the approval as written (its refusal).
            text = cardChargeAnswerTold(plan, facts, terminal.get(), *stored, sale->name);
            return true;
        },
        error);
    if (!ok)
        return false;
    if (plan.requestTo) {
        request->setState(*plan.requestTo);
        if (plan.namesAnswer) {
            request->setApproval_map(terminal ? terminal->map() : std::nullopt);
            request->setApproval_pda(terminal ? terminal->pda() : QString());
        }
    }
    *told = text;
    if (terminal)
        *about = cardChargeAbout(*terminal);
    else if (request->approval_map())
        *about = CardApproval::saleKey(request->approval_map(), request->approval_pda());
    return true;
}

bool CardCharges::storeJournaledAnswers(Error* error)
{
    Q_UNUSED(error);
    // An approval an earlier run could not store: stored now as its request's state requires (a parked sale's
    // payment screen takes it up; one whose sale is gone is listed for a refund). An entry is dropped only once
    // a read that succeeded found its answer stored; a read that failed keeps it for the next start.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    for (const CardAnswerJournal::Entry& entry : CardAnswerJournal::entries()) {
        const auto read = CardRequest::fetchStored(entry.requestMap, entry.requestPda, &db);
        if (read.failed()) {
            qWarning().noquote() << "card approval of an earlier run kept in the journal, its request could not be read:"
                                 << read.error().errorMessage() << read.error().detail() << cardChargeAnswerText(entry.answer);
            continue;
        }
        const auto request = read.value();
        const auto stored = cardChargeAnswerStored(db, request.get(), entry.answer);
        if (stored.failed()) {
            qWarning().noquote() << "card approval of an earlier run kept in the journal, its approvals could not be read:"
                                 << stored.error().errorMessage() << stored.error().detail()
                                 << cardChargeAnswerText(entry.answer);
            continue;
        }
        if (stored.value()) {
            // Stored by then (a power cut between that write and the journal's forget): never stored twice.
            qInfo().noquote() << "card approval of an earlier run was stored already:" << cardChargeAnswerText(entry.answer);
            CardAnswerJournal::forget(entry.requestMap, entry.requestPda);
            continue;
        }
        Error failed;
        bool ok = false;
        if (request) {
            QString told;
            QString about;
            ok = storeTerminalAnswer(request, &entry.answer, &told, &about, &failed);
        } else {
            // Its request is not in this database: kept for a refund, so that the start lists it.
            const auto approval = CardApproval::fromAnswer(entry.answer, {}, std::nullopt, {});
            approval->setState(CardApproval::Refund);
            if (approval->refusal().isEmpty())
                approval->setRefusal(CardApproval::NotRecorded);
            ok = approval->saveOnConnection(db, &failed);
        }
        if (!ok) {
            qWarning().noquote() << "card approval of an earlier run still not stored:" << failed.errorMessage()
                                 << failed.detail() << cardChargeAnswerText(entry.answer);
            continue;
        }
        qInfo().noquote() << "card approval of an earlier run stored:" << cardChargeAnswerText(entry.answer);
        CardAnswerJournal::forget(entry.requestMap, entry.requestPda);
    }
    return true;
}

QString CardCharges::journalCutText()
{
    return Language::translate(QStringLiteral("alertMessageCardAnswerJournalCut"))
        .arg(QDir::toNativeSeparators(CardAnswerJournal::path()));
}

// ---- The cashier

CardCharges::Outcome CardCharges::cashierAnswered(const std::shared_ptr<CardRequest>& request, bool approved, Error* error)
{
    setError(error, Error());
    if (!request)
        return Outcome::Taken;
    // The terminal did answer, but its answer could not be stored then: that answer is the truth.
    if (const auto answer = CardRequest::unstoredAnswer(*request)) {
        QString told;
        QString about;
        if (!storeTerminalAnswer(request, &*answer, &told, &about, error))
            return Outcome::Failed;
        CardRequest::forgetUnstoredAnswer(*request);
        changed(request->dt_map(), request->dt_pda());
        tell(told, about);
        return Outcome::Moved;
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    bool taken = false;
    const int to = approved ? CardRequest::ConfirmedApproved : CardRequest::ConfirmedNotApproved;
    std::shared_ptr<CardApproval> approval;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            QVariantMap also;
            if (approved) {
                // What was asked, named by the request's reference: the terminal's own answer replaces it if it
                // still comes.
                TcpSocketConnectionObject object;
                object.amount = request->amount();
                approval = CardApproval::fromAnswer(object, request->payway(), request->dt_map(), request->dt_pda());
                approval->setReference(request->referenceText());
                if (!approval->saveOnConnection(db, e))
                    return false;
                also.insert(QStringLiteral("approval_map"), approval->map().value_or(0));
                also.insert(QStringLiteral("approval_pda"), approval->pda());
            }
            const Outcome outcome = CardRequestStates::move(db, CardChargeRecord::Request, request->map().value_or(0), request->pda(),
                                                            CardRequest::Sent, to, also, e);
            // Settled meanwhile (the terminal's answer, another screen): the approval written above goes.
            taken = outcome == Outcome::Taken;
            return outcome == Outcome::Moved;
        },
        error);
    changed(request->dt_map(), request->dt_pda());
    if (taken) {
        setError(error, Error());
        return Outcome::Taken;
    }
    if (!ok)
        return Outcome::Failed;
    request->setState(to);
    if (approval) {
        request->setApproval_map(approval->map());
        request->setApproval_pda(approval->pda());
    }
    return Outcome::Moved;
}

CardCharges::Outcome CardCharges::undoNotApproved(const std::shared_ptr<CardRequest>& request, Error* error)
{
    if (!request)
        return Outcome::Taken;
    const Outcome outcome = CardRequestStates::move(DatabaseConnection::forCurrentThread(), CardChargeRecord::Request,
                                                    request->map().value_or(0), request->pda(),
                                                    CardRequest::ConfirmedNotApproved, CardRequest::Sent, {}, error);
    if (outcome == Outcome::Moved)
        request->setState(CardRequest::Sent);
    changed(request->dt_map(), request->dt_pda());
    return outcome;
}

bool CardCharges::takeRowOff(SalesTransactionObject& sale, SalesPaymentRows& rows, const std::shared_ptr<Ct>& row,
                             Error* error)
{
    setError(error, Error());
    const auto header = rows.header();
    if (!row || !rows.rows().contains(row))
        return true;
    QList<std::shared_ptr<Ct>> next = rows.rows();
    next.removeAll(row);
    std::shared_ptr<CardApproval> approval;
    if (header && !header->isFinalized()) {
        // Not knowing whether the row stands for an approval, it stays.
        const auto waiting = CardApproval::fetchWaitingForSale(header->map(), header->pda());
        if (!waiting.succeeded(error))
            return false;
        approval = SalesPaymentRows::approvalOfRow(*row, waiting.value());
    }
    if (approval) {
        // Taken off by the cashier (refunded on the terminal): settled with the row's going, in one write.
        QList<std::shared_ptr<Ct>> written;
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        const bool ok = db.inTransaction(
            [&](Error* e) {
                return cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0),
                                                               approval->pda(), CardApproval::Waiting,
                                                               CardApproval::Settled, {}, e),
                                       e)
                    && cardChargeRowsWithStored(db, sale, next, &written, e) && cardChargeWriteRows(db, sale, written, e);
            },
            error);
        if (!ok)
            return false;
        next = written;
        changed(header->map(), header->pda());
    }
    rows.setRows(next);
    return true;
}

// ---- A sale's payment rows

bool CardCharges::takeUp(SalesTransactionObject& sale, SalesPaymentRows& rows, bool handedOver, Error* error)
{
    setError(error, Error());
    const auto header = rows.header();
    if (!header || header->isFinalized() || !header->map())
        return true;
    const std::optional<qint64> map = header->map();
    const QString pda = header->pda();
    // Not knowing which charges are under way, none is taken up.
    const auto before = CardRequest::fetchUnansweredForSale(map, pda);
    if (!before.succeeded(error)) {
        qWarning().noquote() << "card requests of a sale not read:" << before.error().errorMessage()
                             << before.error().detail();
        return false;
    }
    // Answers the terminal gave that could not be stored then are stored now.
    for (const auto& request : before.value()) {
        if (const auto answer = CardRequest::unstoredAnswer(*request)) {
            QString told;
            QString about;
            Error ignored;
            if (storeTerminalAnswer(request, &*answer, &told, &about, &ignored)) {
                CardRequest::forgetUnstoredAnswer(*request);
                changed(map, pda);
                tell(told, about);
            }
        }
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    CardChargeSaleApprovals approvals;
    Error unread;
    const auto unansweredRead = CardRequest::fetchUnansweredForSale(map, pda);
    if (!unansweredRead.succeeded(&unread) || !cardChargeSaleApprovals(db, *map, pda, &approvals, &unread)) {
        setError(error, unread);
        qWarning().noquote() << "card approvals of a sale not read:" << unread.errorMessage() << unread.detail();
        return false;
    }
    CardTakeUpFacts facts = cardChargeTakeUpFacts(approvals, rows.rows());
    facts.total = rows.totalPayValue();
    for (const auto& request : unansweredRead.value())
        facts.pending = withRoundedDouble(facts.pending + request->amount().value_or(0));
    facts.handedOver = handedOver;
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(rows.paywayDoctype());
    facts.takesMoneyIn = doctype && doctype->sign() == 1;
    for (qsizetype i = 0; i < approvals.waiting.size(); ++i)
        facts.waiting[i].wayKnown = doctype && Payway::cachedPaywayForCode(approvals.waiting.at(i)->payway());
    const CardTakeUpPlan plan = CardTakeUpPlan::decide(facts);
    if (plan.isEmpty())
        return true;

    const QList<std::shared_ptr<Ct>> next = cardChargeRowsAfterTakeUp(plan, approvals, rows, doctype);
    const bool ok = cardChargeWriteTakeUp(db, sale, plan, approvals, rows, next, error);
    if (!ok) {
        qWarning().noquote() << "card approvals not taken up by their sale:" << (error ? error->errorMessage() : QString());
        return false;
    }
    for (const auto& added : plan.appended)
        approvals.waiting.at(added.approval)->setCt_line(added.line);
    rows.setRows(next);
    changed(map, pda);
    for (const auto& refused : plan.refused) {
        const auto& approval = approvals.waiting.at(refused.approval);
        approval->setRefusal(refused.refusal);
        approval->setState(CardApproval::Refund);
        tell(cardChargeRefusalText(*approval, approval->amount().value_or(0)), cardChargeAbout(*approval));
    }
    return true;
}

bool CardCharges::takeStoredCardRows(SalesTransactionObject& sale, SalesPaymentRows& rows, Error* error)
{
    setError(error, Error());
    const auto header = rows.header();
    if (!header || header->isFinalized() || !header->map() || sale.dt() != header)
        return true;
    QList<std::shared_ptr<Ct>> next;
    if (!cardChargeRowsWithStored(DatabaseConnection::forCurrentThread(), sale, rows.rows(), &next, error))
        return false;
    rows.setRows(next);
    return true;
}

bool CardCharges::keepCashierRows(SalesTransactionObject& sale, SalesPaymentRows& rows, Error* error)
{
    setError(error, Error());
    const auto header = rows.header();
    if (!header || header->isFinalized() || !header->map() || sale.dt() != header)
        return true;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    QList<std::shared_ptr<Ct>> next;
    bool read = false;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            read = cardChargeRowsWithStored(db, sale, rows.rows(), &next, e);
            return read && cardChargeWriteRows(db, sale, next, e);
        },
        error);
    // Shown as the store has them even when the write failed: the screen still holds the cashier's rows.
    if (read)
        rows.setRows(next);
    return ok;
}

// ---- The start's list

bool CardCharges::settleListed(const std::shared_ptr<CardApproval>& approval, const QString& settledAs, Error* error)
{
    setError(error, Error());
    if (!approval)
        return true;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // One settled meanwhile (booked with its sale, settled elsewhere) is Taken: nothing more for it.
    const bool ok = db.inTransaction(
        [&](Error* e) {
            return CardRequestStates::moveFromAny(db, CardChargeRecord::Approval, approval->map().value_or(0), approval->pda(),
                                                  {CardApproval::Waiting, CardApproval::Refund, CardApproval::Disputed},
                                                  CardApproval::Settled, {{QStringLiteral("settled_as"), settledAs}}, e)
                != Outcome::Failed;
        },
        error);
    if (!ok)
        return false;
    approval->setState(CardApproval::Settled);
    changed(approval->dt_map(), approval->dt_pda());
    return true;
}

bool CardCharges::settleListed(const std::shared_ptr<CardRequest>& request, const QString& settledAs, Error* error)
{
    setError(error, Error());
    if (!request)
        return true;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QVariantMap also{{QStringLiteral("settled_as"), settledAs}};
    const bool ok = db.inTransaction(
        [&](Error* e) {
            const auto storedRead = CardRequest::fetchWithKey({request->map().value_or(0), request->pda()});
            if (!storedRead.succeeded(e))
                return false;
            const auto stored = storedRead.value();
            // Gone meanwhile: nothing is left to settle.
            if (!stored)
                return true;
            const int state = int(stored->state().value_or(CardRequest::Sent));
            // A request answered meanwhile is no longer the cashier's to settle.
            if (state != CardRequest::Sent && state != CardRequest::Contested)
                return true;
            // A disagreement is one charge: the terminal's own approval of it is settled with it.
            if (state == CardRequest::Contested) {
                // Not knowing whether the terminal's approval of it stands, neither is settled.
                const auto disputedRead = CardApproval::fetchDisputedFor(*stored, &db);
                if (!disputedRead.succeeded(e))
                    return false;
                if (const auto& disputed = disputedRead.value()) {
                    if (CardRequestStates::move(db, CardChargeRecord::Approval, disputed->map().value_or(0), disputed->pda(),
                                                CardApproval::Disputed, CardApproval::Settled, also, e)
                        == Outcome::Failed)
                        return false;
                }
            }
            return CardRequestStates::move(db, CardChargeRecord::Request, stored->map().value_or(0), stored->pda(), state,
                                           CardRequest::SettledByHand, also, e)
                != Outcome::Failed;
        },
        error);
    if (!ok)
        return false;
    request->setState(CardRequest::SettledByHand);
    changed(request->dt_map(), request->dt_pda());
    return true;
}

bool CardCharges::answerIsRowOf(const std::shared_ptr<CardRequest>& request, const SalesPaymentRows& rows)
{
    if (!request)
        return false;
    // Unread, it is not taken for a row: the cashier's own Done reads the charges again.
    const auto storedRead = CardRequest::fetchWithKey({request->map().value_or(0), request->pda()});
    const auto stored = storedRead.failed() ? nullptr : storedRead.value();
    if (!stored || stored->state() != CardRequest::Answered || !stored->approval_map())
        return false;
    const auto approvalRead = CardApproval::fetchWithKey({*stored->approval_map(), stored->approval_pda()});
    const auto approval = approvalRead.failed() ? nullptr : approvalRead.value();
    if (!approval || approval->state() != CardApproval::Waiting)
        return false;
    return std::any_of(rows.rows().cbegin(), rows.rows().cend(), [&](const std::shared_ptr<Ct>& row) {
        return SalesPaymentRows::approvalOfRow(*row, {approval}) != nullptr;
    });
}

bool CardCharges::Pending::holdsAmount() const
{
    return approval || (request && request->state() == CardRequest::Sent);
}

double CardCharges::Pending::amount() const
{
    if (approval)
        return approval->amount().value_or(0);
    return request ? request->amount().value_or(0) : 0;
}

QList<CardCharges::Pending> CardCharges::pendingForSale(const std::shared_ptr<Dt>& header, const SalesPaymentRows& rows,
                                                       Error* error)
{
    QList<Pending> out;
    if (!header || header->isFinalized())
        return out;
    Error unread;
    const auto listed = CardRequest::fetchListedForSale(header->map(), header->pda());
    if (listed.succeeded(&unread)) {
        for (const auto& request : listed.value())
            out.append({request, nullptr});
    }
    // Approved and stored, but no row could be written for it yet: it holds its amount until it is one.
    const auto waiting = CardApproval::fetchWaitingForSale(header->map(), header->pda());
    if (waiting.failed() && !unread)
        unread = waiting.error();
    setError(error, unread);
    // What was read is listed, and `error` says what was not.
    if (waiting.failed())
        return out;
    for (const auto& approval : waiting.value()) {
        const bool held = std::any_of(rows.rows().cbegin(), rows.rows().cend(), [&](const std::shared_ptr<Ct>& row) {
            return SalesPaymentRows::approvalOfRow(*row, {approval}) != nullptr;
        });
        if (!held)
            out.append({nullptr, approval});
    }
    return out;
}

bool CardCharges::bookWithSale(DatabaseConnection& db, const std::shared_ptr<Dt>& header,
                               const QList<std::shared_ptr<Ct>>& rows, Error* error)
{
    if (!header)
        return true;
    QList<QPair<QString, QString>> told;
    // Not knowing which approvals wait for the sale, it is not finished: one would stay waiting beside its row.
    const auto waiting = CardApproval::fetchWaitingForSale(header->map(), header->pda(), &db);
    if (!waiting.succeeded(error))
        return false;
    // One settled meanwhile is not booked again (Taken).
    for (const auto& approval : waiting.value()) {
        const bool isRow = std::any_of(rows.cbegin(), rows.cend(), [&](const std::shared_ptr<Ct>& row) {
            return SalesPaymentRows::approvalOfRow(*row, {approval}) != nullptr;
        });
        // No row of the finished sale stands for it (it came while the sale was being finished): after this
        // write no sale takes it, so it is kept for a refund and the cashier told at once, not at the next start.
        const int to = isRow ? CardApproval::Booked : CardApproval::Refund;
        const QVariantMap also = isRow ? QVariantMap() : QVariantMap{{QStringLiteral("refusal"), CardApproval::NotRecorded}};
        const Outcome outcome = CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0),
                                                        approval->pda(), CardApproval::Waiting, to, also, error);
        if (outcome == Outcome::Failed)
            return false;
        if (outcome != Outcome::Moved)
            continue;
        db.afterCommit([approval, to] { approval->setState(to); });
        if (!isRow) {
            approval->setRefusal(CardApproval::NotRecorded);
            // Named: the cashier may read it once the next sale is on screen.
            told.append({Language::translate(QStringLiteral("alertMessageCardApprovalNotRecordedOfSale"))
                             .arg(cardChargeMoney(approval->amount().value_or(0)), cardChargeCardText(*approval),
                                  cardChargeAuthText(*approval), cardChargeFinishedSaleName(*header)),
                         cardChargeAbout(*approval)});
        }
    }
    if (!told.isEmpty()) {
        const std::optional<qint64> map = header->map();
        const QString pda = header->pda();
        db.afterCommit([told, map, pda] {
            CardCharges& charges = shared();
            charges.changed(map, pda);
            for (const auto& [text, about] : told)
                charges.tell(text, about);
        });
    }
    return true;
}
