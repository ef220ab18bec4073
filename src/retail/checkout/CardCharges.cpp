#include "retail/checkout/CardCharges.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shell/Ct.h"
#include "ui/AlertControllerMethods.h"

#include <QSet>
#include <QtDebug>

#include <cmath>

namespace {

using CardChargeRecord = CardRequestStates::Record;

bool sameCents(double a, double b)
{
    return withRoundedDouble(a) == withRoundedDouble(b);
}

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

qint64 cardChargeNextLine(const QList<std::shared_ptr<Ct>>& rows)
{
    qint64 line = 0;
    for (const auto& row : rows)
        line = std::max(line, row->line().value_or(0));
    return line + 1;
}

// The open sale's rows as the store keeps them, with an undo of the sale's own list if the write rolls back.
bool cardChargeWriteRows(DatabaseConnection& db, SalesTransactionObject& sale, const QList<std::shared_ptr<Ct>>& rows,
                         Error* error)
{
    const QList<std::shared_ptr<Ct>> before = sale.ctModelsArray();
    db.afterRollback([&sale, before] { sale.setCtModelsArray(before); });
    return sale.applyCtModelsAndUpdateWithError(rows, true, error);
}

bool cardChargeMoved(CardRequestStates::Outcome outcome, Error* error)
{
    // Inside one write the state was read first: anything but Moved means the write must not stand.
    if (outcome == CardRequestStates::Outcome::Taken)
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageSaveFailed"))
                            .withDetail(QStringLiteral("card state changed meanwhile")));
    return outcome == CardRequestStates::Outcome::Moved;
}

} // namespace

CardCharges& CardCharges::shared()
{
    static CardCharges* charges = new CardCharges();
    return *charges;
}

bool CardCharges::isSaleOpen(std::optional<qint64> map, const QString& pda)
{
    if (!map || pda.isEmpty())
        return false;
    return !DatabaseConnection::forCurrentThread()
                .query(QStringLiteral("SELECT 1 FROM dt_temp WHERE map = ? AND pda = ?"), {*map, pda})
                .isEmpty();
}

void CardCharges::changed(std::optional<qint64> saleMap, const QString& salePda)
{
    if (!saleMap)
        return;
    // After the caller has finished with what it holds (a cell's tap, a screen's refresh).
    const qint64 map = *saleMap;
    QMetaObject::invokeMethod(this, [this, map, salePda] { emit saleChanged(map, salePda); }, Qt::QueuedConnection);
}

void CardCharges::tell(const QString& text)
{
    if (text.isEmpty())
        return;
    AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleCardPayment"), text);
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
    Error error;
    if (!storeTerminalAnswer(request, &answer, &told, &error)) {
        // Not stored: no row can be made of it. The request stays pending with what the terminal said, and
        // the answer is stored at the next refresh of its sale or when the cashier answers the row.
        qWarning().noquote() << "card approval not stored:" << error.errorMessage();
        CardRequest::noteUnstoredAnswer(*request, answer);
        changed(request->dt_map(), request->dt_pda());
        return false;
    }
    CardRequest::forgetUnstoredAnswer(*request);
    changed(request->dt_map(), request->dt_pda());
    tell(told);
    return !told.isEmpty();
}

bool CardCharges::terminalDeclined(const std::shared_ptr<CardRequest>& request)
{
    if (!request)
        return false;
    QString told;
    Error error;
    if (!storeTerminalAnswer(request, nullptr, &told, &error)) {
        qWarning().noquote() << "card request answer not stored:" << error.errorMessage();
        return false;
    }
    changed(request->dt_map(), request->dt_pda());
    tell(told);
    return !told.isEmpty();
}

bool CardCharges::storeTerminalAnswer(const std::shared_ptr<CardRequest>& request, const TcpSocketConnectionObject* answer,
                                      QString* told, Error* error)
{
    told->clear();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    int newState = -1;
    bool named = false;
    std::shared_ptr<CardApproval> terminal;
    QString text;
    const bool ok = db.inTransaction(
        [&](Error* e) {
            text.clear();
            // The stored state decides, not what this process last saw of it.
            const auto stored = CardRequest::loadWithKey({request->map().value_or(0), request->pda()}, e);
            if (!stored)
                return false;
            const int state = int(stored->state().value_or(CardRequest::Sent));
            const double asked = withRoundedDouble(stored->amount().value_or(0));
            const bool open = isSaleOpen(stored->dt_map(), stored->dt_pda());
            const qint64 key = stored->map().value_or(0);
            terminal = answer ? CardApproval::fromAnswer(*answer, stored->payway(), stored->dt_map(), stored->dt_pda())
                              : nullptr;
            const bool readable = terminal && terminal->refusal().isEmpty();
            const double amount = terminal ? withRoundedDouble(terminal->amount().value_or(0)) : 0;
            const auto refuse = [&](const QString& why) {
                if (terminal->state() == CardApproval::Waiting) {
                    terminal->setState(CardApproval::Refund);
                    terminal->setRefusal(why);
                }
            };
            const auto answered = [&](int from, int to, bool naming) {
                QVariantMap also;
                if (naming && terminal) {
                    also.insert(QStringLiteral("approval_map"), terminal->map().value_or(0));
                    also.insert(QStringLiteral("approval_pda"), terminal->pda());
                }
                newState = to;
                named = naming && terminal;
                return cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Request, key, stored->pda(), from, to, also, e), e);
            };

            if (state == CardRequest::Sent || state == CardRequest::ConfirmedNotApproved) {
                if (terminal) {
                    // More than was asked is no payment of this sale: the surplus would be handed out as change.
                    if (readable && amount > asked)
                        refuse(CardApproval::AboveRequest);
                    else if (!open)
                        refuse(CardApproval::NotRecorded);
                    if (terminal->state() == CardApproval::Refund)
                        text = cardChargeRefusalText(*terminal, asked);
                    if (!terminal->saveOnConnection(db, e))
                        return false;
                }
                return answered(state, CardRequest::Answered, true);
            }
            if (state != CardRequest::ConfirmedApproved) {
                // One answer already stands (it cannot come twice): the terminal's is kept all the same, for a refund.
                if (terminal) {
                    refuse(CardApproval::NotRecorded);
                    text = cardChargeRefusalText(*terminal, asked);
                    return terminal->saveOnConnection(db, e);
                }
                return true;
            }

            // The cashier said "approved on the terminal" before the terminal's own answer came.
            const auto mine = CardApproval::loadWithKey({stored->approval_map().value_or(0), stored->approval_pda()});
            const int mineState = mine ? int(mine->state().value_or(-1)) : -1;
            const double mineAmount = mine ? withRoundedDouble(mine->amount().value_or(0)) : asked;
            if (mine && (mineState == CardApproval::Waiting || mineState == CardApproval::Refund)) {
                // Not booked yet: the terminal's answer takes its place, and its row with it.
                const bool hadRow = mineState == CardApproval::Waiting && mine->ct_line() && open;
                if (terminal) {
                    if (readable && amount > asked)
                        refuse(CardApproval::AboveRequest);
                    else if (mineState == CardApproval::Refund)
                        refuse(mine->refusal());
                    else if (!open)
                        refuse(CardApproval::NotRecorded);
                    if (terminal->state() == CardApproval::Waiting && hadRow)
                        terminal->setCt_line(mine->ct_line());
                    if (!terminal->saveOnConnection(db, e))
                        return false;
                }
                if (!cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, mine->map().value_or(0), mine->pda(),
                                                             mineState, CardApproval::Replaced, {}, e),
                                     e))
                    return false;
                if (hadRow) {
                    const bool keeps = terminal && terminal->state() == CardApproval::Waiting;
                    const QVariantList row = {*stored->dt_map(), stored->dt_pda(), *mine->ct_line(), mine->payway()};
                    const int written = keeps ? db.execute(QStringLiteral("UPDATE ct_temp SET value = ? WHERE map = ? AND "
                                                                          "pda = ? AND line = ? AND payway = ?"),
                                                           QVariantList{amount} + row, e)
                                              : db.execute(QStringLiteral("DELETE FROM ct_temp WHERE map = ? AND pda = ? "
                                                                          "AND line = ? AND payway = ?"),
                                                           row, e);
                    if (written < 0)
                        return false;
                }
                if (mineState == CardApproval::Waiting) {
                    if (!terminal)
                        text = Language::translate(QStringLiteral("alertMessageCardTerminalDeclinedApproved"))
                                   .arg(cardChargeMoney(mineAmount));
                    else if (terminal->state() != CardApproval::Waiting)
                        text = Language::translate(QStringLiteral("alertMessageCardTerminalRefusedApproved"))
                                   .arg(cardChargeMoney(mineAmount))
                            + QStringLiteral("\n\n") + cardChargeRefusalText(*terminal, asked);
                    else if (!sameCents(amount, mineAmount))
                        text = Language::translate(QStringLiteral("alertMessageCardTerminalApprovedOther"))
                                   .arg(cardChargeMoney(amount), cardChargeMoney(mineAmount));
                }
                return answered(state, CardRequest::Answered, true);
            }

            // Its sale was finished with the cashier's answer (or it was settled by hand): the terminal's
            // answer is kept beside it, and a difference is listed for the cashier.
            const bool agrees = readable && sameCents(amount, mineAmount);
            if (terminal) {
                terminal->setState(agrees ? CardApproval::Matched : CardApproval::Disputed);
                terminal->setReference(stored->referenceText());
                if (!terminal->saveOnConnection(db, e))
                    return false;
            }
            if (!agrees)
                text = Language::translate(QStringLiteral("alertMessageCardTerminalDisagreesAfterSale"))
                           .arg(terminal ? (readable ? cardChargeMoney(amount) : QStringLiteral("?"))
                                         : Language::translate(QStringLiteral("labelCardTerminalDeclined")),
                                cardChargeMoney(mineAmount),
                                stored->referenceText().isEmpty() ? QStringLiteral("-") : stored->referenceText());
            return answered(state, agrees ? CardRequest::Answered : CardRequest::Contested, false);
        },
        error);
    if (!ok)
        return false;
    if (newState >= 0) {
        request->setState(newState);
        if (named) {
            request->setApproval_map(terminal->map());
            request->setApproval_pda(terminal->pda());
        }
    }
    *told = text;
    return true;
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
        if (!storeTerminalAnswer(request, &*answer, &told, error))
            return Outcome::Failed;
        CardRequest::forgetUnstoredAnswer(*request);
        changed(request->dt_map(), request->dt_pda());
        tell(told);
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
    const auto approval = header && !header->isFinalized()
        ? SalesPaymentRows::approvalOfRow(*row, CardApproval::fetchWaitingForSale(header->map(), header->pda()))
        : nullptr;
    if (approval) {
        // Taken off by the cashier (refunded on the terminal): settled with the row's going, in one write.
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        const bool ok = db.inTransaction(
            [&](Error* e) {
                return cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0),
                                                               approval->pda(), CardApproval::Waiting,
                                                               CardApproval::Settled, {}, e),
                                       e)
                    && cardChargeWriteRows(db, sale, next, e);
            },
            error);
        if (!ok)
            return false;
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
    // Answers the terminal gave that could not be stored then are stored now.
    for (const auto& request : CardRequest::fetchUnansweredForSale(map, pda)) {
        if (const auto answer = CardRequest::unstoredAnswer(*request)) {
            QString told;
            Error ignored;
            if (storeTerminalAnswer(request, &*answer, &told, &ignored)) {
                CardRequest::forgetUnstoredAnswer(*request);
                changed(map, pda);
                tell(told);
            }
        }
    }
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const auto waiting = CardApproval::fetchWaitingForSale(map, pda);
    const auto replaced = db.queryAs<CardApproval>(
        QStringLiteral("SELECT * FROM card_approval WHERE dt_map = ? AND dt_pda = ? AND state = ? AND ct_line IS NOT NULL"),
        {*map, pda, int(CardApproval::Replaced)});
    double pending = 0;
    for (const auto& request : CardRequest::fetchUnansweredForSale(map, pda))
        pending = withRoundedDouble(pending + request->amount().value_or(0));

    QList<std::shared_ptr<Ct>> next = rows.rows();
    struct Amount {
        std::shared_ptr<Ct> row;
        double value;
    };
    QList<Amount> amounts;
    struct Link {
        std::shared_ptr<CardApproval> approval;
        qint64 line;
    };
    QList<Link> links;
    QList<std::shared_ptr<CardApproval>> refused;
    QSet<qint64> claimed;
    QList<std::shared_ptr<CardApproval>> unheld;
    // Rows an approval already stands for (the terminal's answer may have changed its amount).
    for (const auto& approval : waiting) {
        const auto row = std::find_if(next.cbegin(), next.cend(), [&](const std::shared_ptr<Ct>& r) {
            return approval->ct_line() && r->line() == approval->ct_line() && r->payway() == approval->payway()
                && r->isFromGiftCard().value_or(0) != 1;
        });
        if (row == next.cend()) {
            unheld.append(approval);
            continue;
        }
        claimed.insert(*approval->ct_line());
        if (!sameCents((*row)->value().value_or(0), approval->amount().value_or(0)))
            amounts.append({*row, withRoundedDouble(approval->amount().value_or(0))});
    }
    // Rows of a cashier's approval the terminal's decline (or refusal) withdrew.
    bool removed = false;
    for (const auto& gone : replaced) {
        if (claimed.contains(*gone->ct_line()))
            continue;
        for (qsizetype i = next.size() - 1; i >= 0; --i) {
            if (SalesPaymentRows::approvalOfRow(*next.at(i), {gone})) {
                next.removeAt(i);
                removed = true;
            }
        }
    }
    const auto remaining = [&] {
        double sum = 0;
        for (const auto& row : next) {
            const auto changedAmount = std::find_if(amounts.cbegin(), amounts.cend(), [&](const Amount& a) { return a.row == row; });
            sum = withRoundedDouble(sum + (changedAmount != amounts.cend() ? changedAmount->value : row->value().value_or(0)));
        }
        return withRoundedDouble(rows.totalPayValue() - sum - pending);
    };
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(rows.paywayDoctype());
    QList<std::shared_ptr<Ct>> appended;
    for (const auto& approval : unheld) {
        const auto payway = Payway::cachedPaywayForCode(approval->payway());
        const double amount = withRoundedDouble(approval->amount().value_or(0));
        if (!payway || !doctype) {
            approval->setRefusal(CardApproval::UnknownWay);
            refused.append(approval);
            continue;
        }
        // After Done, or with nothing left to pay, a row would push the sale over its total and nobody could
        // clear it; more than remains would be cut and handed out as change.
        if (handedOver || remaining() <= 0 || amount > remaining()) {
            approval->setRefusal(CardApproval::NotRecorded);
            refused.append(approval);
            continue;
        }
        auto row = rows.createCtForPaywayDoctypeWithPaywayAndValue(doctype, payway, amount);
        row->setLine(cardChargeNextLine(next));
        // Confirmed by the cashier from the terminal's screen: the row names the request it answers.
        if (!approval->reference().isEmpty())
            row->setNotes(approval->reference());
        next.append(row);
        appended.append(row);
        links.append({approval, *row->line()});
    }
    if (amounts.isEmpty() && links.isEmpty() && refused.isEmpty() && !removed)
        return true;

    // The rows and their approvals' links are one write: refused, nothing is appended and nothing linked.
    const bool ok = db.inTransaction(
        [&](Error* e) {
            for (const auto& approval : refused) {
                if (!cardChargeMoved(CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0), approval->pda(),
                                                             CardApproval::Waiting, CardApproval::Refund,
                                                             {{QStringLiteral("refusal"), approval->refusal()}}, e),
                                     e))
                    return false;
            }
            for (const auto& link : links) {
                const int changedRows = db.execute(
                    QStringLiteral("UPDATE card_approval SET ct_line = ?, upddate = ? WHERE map = ? AND pda = ? AND state = ?"),
                    {link.line, QDateTime::currentDateTime(), link.approval->map().value_or(0), link.approval->pda(),
                     int(CardApproval::Waiting)},
                    e);
                if (changedRows < 0 || !cardChargeMoved(changedRows == 1 ? Outcome::Moved : Outcome::Taken, e))
                    return false;
            }
            for (const auto& a : amounts) {
                const double before = a.row->value().value_or(0);
                db.afterRollback([row = a.row, before] { row->setValue(before); });
                a.row->setValue(a.value);
            }
            if (amounts.isEmpty() && links.isEmpty() && !removed)
                return true;
            return cardChargeWriteRows(db, sale, next, e);
        },
        error);
    if (!ok) {
        for (const auto& approval : refused)
            approval->setRefusal(QString());
        qWarning().noquote() << "card approvals not taken up by their sale:" << (error ? error->errorMessage() : QString());
        return false;
    }
    for (const auto& link : links)
        link.approval->setCt_line(link.line);
    rows.setRows(next);
    changed(map, pda);
    for (const auto& approval : refused) {
        approval->setState(CardApproval::Refund);
        tell(cardChargeRefusalText(*approval, approval->amount().value_or(0)));
    }
    return true;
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
            const auto stored = CardRequest::loadWithKey({request->map().value_or(0), request->pda()}, e);
            if (!stored)
                return false;
            const int state = int(stored->state().value_or(CardRequest::Sent));
            // A request answered meanwhile is no longer the cashier's to settle.
            if (state != CardRequest::Sent && state != CardRequest::Contested)
                return true;
            // A disagreement is one charge: the terminal's own approval of it is settled with it.
            if (state == CardRequest::Contested) {
                if (const auto disputed = CardApproval::fetchDisputedFor(*stored, &db)) {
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

QList<CardCharges::Pending> CardCharges::pendingForSale(const std::shared_ptr<Dt>& header, const SalesPaymentRows& rows)
{
    QList<Pending> out;
    if (!header || header->isFinalized())
        return out;
    for (const auto& request : CardRequest::fetchListedForSale(header->map(), header->pda()))
        out.append({request, nullptr});
    // Approved and stored, but no row could be written for it yet: it holds its amount until it is one.
    for (const auto& approval : CardApproval::fetchWaitingForSale(header->map(), header->pda())) {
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
    // One settled meanwhile is not booked again (Taken).
    for (const auto& approval : CardApproval::fetchWaitingForSale(header->map(), header->pda(), &db)) {
        for (const auto& row : rows) {
            if (!SalesPaymentRows::approvalOfRow(*row, {approval}))
                continue;
            const Outcome outcome = CardRequestStates::move(db, CardChargeRecord::Approval, approval->map().value_or(0),
                                                            approval->pda(), CardApproval::Waiting, CardApproval::Booked,
                                                            {}, error);
            if (outcome == Outcome::Failed)
                return false;
            if (outcome == Outcome::Moved)
                db.afterCommit([approval] { approval->setState(CardApproval::Booked); });
            break;
        }
    }
    return true;
}
