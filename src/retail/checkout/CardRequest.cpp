#include "retail/checkout/CardRequest.h"

#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include <QLocale>
#include <QSet>

TAMEIO_DEFINE_RECORD(CardRequest, {.table = "card_request", .primaryKey = {"map", "pda"}, .notNull = {"map", "pda", "amount", "state"}})

namespace {

QSet<QString>& runningCardRequests()
{
    static QSet<QString> running;
    return running;
}

QString cardRequestKey(const CardRequest& request)
{
    return QString::number(request.map().value_or(0)) + QLatin1Char('|') + request.pda();
}

} // namespace

std::shared_ptr<CardRequest> CardRequest::recordSent(const TcpSocketConnectionObject& object, const QString& payway,
                                                     std::optional<qint64> saleMap, const QString& salePda,
                                                     const QString& terminal, Error* error)
{
    setError(error, Error());
    auto request = CardRequest::initWithDefaultValues();
    request->setMap(GlobalMethods::keydate());
    request->setPda(Globals::sharedSingletonInstance().pda());
    request->setDt_map(saleMap);
    request->setDt_pda(salePda);
    request->setStore(Globals::sharedSingletonInstance().storeCode());
    request->setCash_register(GlobalsDelegateObject::cashRegisterCode());
    request->setPayway(payway);
    request->setAmount(withRoundedDouble(object.amount.value_or(0)));
    request->setTerminal(terminal);
    request->setSession_number(object.sessionNumber);
    request->setState(Sent);
    request->setCurdate(QDateTime::currentDateTime());
    request->prepareInsert();
    if (!request->saveOnConnection(DatabaseConnection::forCurrentThread(), error))
        return nullptr;
    return request;
}

bool CardRequest::markAnswered(const std::shared_ptr<CardApproval>& approval, Error* error)
{
    setState(Answered);
    if (approval) {
        setApproval_map(approval->map());
        setApproval_pda(approval->pda());
    }
    setUpddate(QDateTime::currentDateTime());
    prepareUpdate();
    return saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

bool CardRequest::markNotSent(Error* error)
{
    setState(NotSent);
    setUpddate(QDateTime::currentDateTime());
    prepareUpdate();
    return saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

QString CardRequest::referenceText() const
{
    return session_number() ? QString::number(*session_number()) : QString();
}

bool CardRequest::settleByCashier(bool approved, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return db.inTransaction(
        [&](Error* e) {
            if (approved) {
                TcpSocketConnectionObject object;
                object.amount = amount();
                const auto approval = CardApproval::recordApproval(object, payway(), dt_map(), dt_pda(), e);
                if (!approval)
                    return false;
                approval->setReference(referenceText());
                approval->prepareUpdate();
                if (!approval->saveOnConnection(db, e))
                    return false;
                setApproval_map(approval->map());
                setApproval_pda(approval->pda());
            }
            setState(approved ? ConfirmedApproved : ConfirmedNotApproved);
            setUpddate(QDateTime::currentDateTime());
            prepareUpdate();
            return saveOnConnection(db, e);
        },
        error);
}

QList<std::shared_ptr<CardRequest>> CardRequest::fetchUnansweredForSale(std::optional<qint64> saleMap,
                                                                       const QString& salePda)
{
    if (!saleMap || salePda.isEmpty())
        return {};
    QList<std::shared_ptr<CardRequest>> out;
    for (const auto& request : DatabaseConnection::forCurrentThread().queryAs<CardRequest>(
             QStringLiteral("SELECT * FROM card_request WHERE dt_map = ? AND dt_pda = ? AND state = 0 "
                            "ORDER BY curdate, map"),
             {*saleMap, salePda})) {
        if (!isRunning(*request))
            out.append(request);
    }
    return out;
}

QList<std::shared_ptr<CardRequest>> CardRequest::fetchUnanswered(bool saleGone)
{
    QList<std::shared_ptr<CardRequest>> out;
    const QString gone = saleGone ? QStringLiteral(" AND NOT EXISTS (SELECT 1 FROM dt_temp t WHERE t.map = r.dt_map "
                                                   "AND t.pda = r.dt_pda)")
                                  : QString();
    for (const auto& request : DatabaseConnection::forCurrentThread().queryAs<CardRequest>(
             QStringLiteral("SELECT r.* FROM card_request r WHERE r.pda = ? AND r.state = 0") + gone
                 + QStringLiteral(" ORDER BY r.curdate, r.map"),
             {Globals::sharedSingletonInstance().pda()})) {
        if (!isRunning(*request))
            out.append(request);
    }
    return out;
}

QString CardRequest::describe(const QList<std::shared_ptr<CardRequest>>& requests)
{
    QStringList lines;
    for (const auto& r : requests) {
        lines << Language::translate(QStringLiteral("messageCardRequestLine"))
                     .arg(GlobalFormatters::currencyFormatter().stringFromNumber(r->amount().value_or(0)),
                          r->referenceText().isEmpty() ? QStringLiteral("-") : r->referenceText(),
                          QLocale().toString(r->curdate(), QLocale::ShortFormat));
    }
    return lines.join(QLatin1Char('\n'));
}

bool CardRequest::settleByHand(const QList<std::shared_ptr<CardRequest>>& requests, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return db.inTransaction(
        [&](Error* e) {
            for (const auto& r : requests) {
                r->setState(SettledByHand);
                r->setUpddate(QDateTime::currentDateTime());
                r->prepareUpdate();
                if (!r->saveOnConnection(db, e))
                    return false;
            }
            return true;
        },
        error);
}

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
