// The exchange with the provider's REST service: the request, the answer read into a trace, the sale's
// asynchronous send and the synchronous resend.
#include "retail/einvoicing/EInvoicingMethods.h"

#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "records/Dt.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shared/EInvoicingMark.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/shared/MyDataService.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/BackOfficeSettings.h"
#include "sync/BoundedReply.h"
#include "sync/SyncLog.h"
#include "db/DatabaseConnection.h"

#include <QDateTime>
#include <QCoreApplication>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QPointer>
#include <QSet>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <cmath>
#include <algorithm>

namespace {

// Never destroyed: the synchroniser's thread may still end a post while the process's statics go.
QMutex& inFlightMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}

QSet<QString>& inFlight()
{
    static auto* keys = new QSet<QString>;
    return *keys;
}

QString inFlightKey(qint64 map, const QString& pda)
{
    return QString::number(map) + QLatin1Char('|') + pda;
}

Error requestError(const QString& key, const QStringList& arguments = {})
{
    Error e = Error::errorWithTranslationKey(key, -1, MyDataDocumentTraceErrorDomain, Error::Warning);
    e.withArguments(arguments);
    return e;
}

// The request error of an exchange. A request that went out and brought no whole answer (a time-out, an
// answer cut off or too large, a connection ended after the request) may have been registered: said as
// sent with its outcome unknown, with what settles it. A provider that cannot be reached, or that answers
// with an HTTP status outside 2xx, did not take the document.
Error requestErrorOfResult(const BoundedReplyResult& result, int timeoutMs)
{
    if (result.outcome == BoundedReplyResult::Complete) {
        if (result.httpStatus < 200 || result.httpStatus > 299)
            return requestError(QStringLiteral("alertMessageEInvoicingHttpStatus"), {QString::number(result.httpStatus)});
        return Error();
    }
    if (!result.requestSent && result.outcome != BoundedReplyResult::Incomplete
        && result.outcome != BoundedReplyResult::TooLarge)
        return requestError(QStringLiteral("alertMessageEInvoicingUnreachable"));
    QString why;
    if (result.outcome == BoundedReplyResult::TimedOut)
        why = Language::translate(QStringLiteral("alertMessageEInvoicingNoAnswerWithin"))
                  .arg(QString::number(timeoutMs / 1000.0, 'g', 3));
    else if (result.outcome == BoundedReplyResult::Incomplete)
        why = Language::translate(QStringLiteral("alertMessageEInvoicingAnswerCut"));
    else if (result.outcome == BoundedReplyResult::TooLarge)
        why = Language::translate(QStringLiteral("alertMessageEInvoicingAnswerTooLarge"));
    else
        why = Language::translate(QStringLiteral("alertMessageEInvoicingConnectionEnded"));
    Error unknown = Error::errorWithText(EInvoicingMethods::outcomeUnknownText(why), -1,
                                         MyDataDocumentTraceErrorDomain, Error::Warning);
    unknown.applyCustomInfoObject(true, EInvoicingMethods::OutcomeUnknownInfo);
    return unknown;
}

QString jsonValueText(const QJsonValue& v)
{
    if (v.isString())
        return v.toString();
    return QString();
}

// A JSON value as written in the answer.
QString answerValueText(const QJsonValue& v)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray{v}).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

// The answer's "mark" as text, whatever it is: whole JSON numbers exactly, texts unchanged (trimmed), any
// other value as its JSON; empty when there is none.
QString rawMarkText(const QJsonValue& v)
{
    if (v.isUndefined() || v.isNull())
        return QString();
    if (v.isDouble()) {
        const QVariant raw = v.toVariant();
        if (raw.typeId() == QMetaType::LongLong || raw.typeId() == QMetaType::Int)
            return QString::number(raw.toLongLong());
        const double d = v.toDouble();
        if (std::floor(d) == d && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 17);
    }
    if (v.isString())
        return v.toString().trimmed();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return answerValueText(v);
}

// The platform's answer to a document it already holds: error 228 among "myDataErrors".
bool answerHoldsDuplicate(const QJsonObject& answer)
{
    for (const QJsonValue& element : answer.value(QStringLiteral("myDataErrors")).toArray()) {
        const QJsonValue key = element.toObject().value(QStringLiteral("key"));
        if ((key.isString() && key.toString().trimmed() == QLatin1String("228")) || (key.isDouble() && key.toDouble() == 228.0))
            return true;
    }
    return false;
}

// An answer as the thread that receives it reads it: the trace, and the error the cashier reads.
struct ArrivedAnswer {
    std::shared_ptr<MyDataDocumentTrace> trace;
    Error error;
    // Set once both are written: the exchange ended (with an answer or without).
    std::atomic<bool> read{false};
};

// Reads the end of an exchange into `arrived` on the thread that receives it and, when the answer settled the
// document whose trace is `document`, keeps it in the journal there and then: whoever waited for it (a
// screen's thread, the synchroniser) may be gone by now, at a quit.
BoundedReply::Arrival readAndJournalOnArrival(const std::shared_ptr<ArrivedAnswer>& arrived,
                                              const std::shared_ptr<MyDataService>& service, int timeoutMs,
                                              const std::shared_ptr<const MyDataDocumentTrace>& document)
{
    return [arrived, service, timeoutMs, document](const BoundedReplyResult& result) {
        EInvoicingMethods::updateMyDataDocumentTraceFromResponseData(
            arrived->trace.get(), service, result.body, requestErrorOfResult(result, timeoutMs), &arrived->error);
        if (document)
            EInvoicingAnswerJournal::keepArrived(*document, *arrived->trace);
        arrived->read = true;
    };
}

// The document's trace as it is now, for the thread that receives the answer.
std::shared_ptr<const MyDataDocumentTrace> traceSnapshot(const MyDataDocumentTrace* trace)
{
    if (!trace)
        return nullptr;
    auto copy = MyDataDocumentTrace::create();
    copy->copyAllFromModel(*trace);
    return copy;
}

} // namespace

QString EInvoicingMethods::outcomeUnknownText(const QString& why)
{
    return eInvoicingOutcomeUnknownText(why);
}

int EInvoicingMethods::requestTimeoutMilliseconds()
{
    bool ok = false;
    const double seconds = SettingsBundle::readFromSettingsValueForKey(TimeoutKey).toDouble(&ok);
    if (!ok || seconds <= 0 || !std::isfinite(seconds))
        return 10000;
    return int(std::min(seconds, 600.0) * 1000.0);
}

bool EInvoicingMethods::tryBeginSendingDocument(qint64 map, const QString& pda)
{
    QMutexLocker lock(&inFlightMutex());
    const QString key = inFlightKey(map, pda);
    if (inFlight().contains(key))
        return false;
    inFlight().insert(key);
    return true;
}

void EInvoicingMethods::endSendingDocument(qint64 map, const QString& pda)
{
    QMutexLocker lock(&inFlightMutex());
    inFlight().remove(inFlightKey(map, pda));
}

bool EInvoicingMethods::isSendingDocument(qint64 map, const QString& pda)
{
    QMutexLocker lock(&inFlightMutex());
    return inFlight().contains(inFlightKey(map, pda));
}

PeerRequest EInvoicingMethods::getRequestForMyDataService(const MyDataService& service, const QByteArray& json)
{
    if (service.url_rest_api().isEmpty())
        return PeerRequest();
    // The key travels to the configured address only (no redirect is followed); certificates are checked.
    PeerRequest request = PeerRequest::postJson(QUrl(service.url_rest_api()), json);
    request.setRawHeader("Accept", "text/plain");
    if (!service.apikey().isEmpty())
        request.setRawHeader("APIKey", service.apikey().toUtf8());
    return request;
}

std::shared_ptr<MyDataDocumentTrace> EInvoicingMethods::getMyDataDocumentTraceWithMyDataServiceAndJsonData(
    const std::shared_ptr<MyDataService>& service, const QByteArray& json, Error* error)
{
    setError(error, Error());
    auto trace = MyDataDocumentTrace::initWithDefaultValues();
    trace->setMydata_service(service ? service->code() : QString());
    if (!json.isEmpty())
        trace->setSend_data(QString::fromUtf8(json));
    if (!service || service->url_rest_api().isEmpty()) {
        const Error e = Error::errorWithText(Language::translate(QStringLiteral("alertMessageMyDataAuthWrongConfiguration"))
                                                 + QStringLiteral("\n(url_rest_api)"),
                                             -2, MyDataDocumentTraceErrorDomain);
        trace->setStatus(-2);
        trace->setMessage(e.errorMessage());
        setError(error, e);
    }
    return trace;
}

namespace {

// The answer's JSON object; none for an empty body or one that is no JSON object.
std::optional<QJsonObject> answerObjectOfBody(const QByteArray& body)
{
    if (body.isEmpty())
        return std::nullopt;
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return std::nullopt;
    return doc.object();
}

// The provider's words: its message, then each platform error, its "errorMessage" and its other errors.
QString providerWordsOfAnswer(const QJsonObject& answer)
{
    QString message = jsonValueText(answer.value(QStringLiteral("message")));
    const QJsonArray myDataErrors = answer.value(QStringLiteral("myDataErrors")).toArray();
    if (!myDataErrors.isEmpty()) {
        if (!message.isEmpty())
            message += QLatin1Char(':');
        for (const QJsonValue& element : myDataErrors) {
            const QJsonObject entry = element.toObject();
            const QJsonValue key = entry.value(QStringLiteral("key"));
            const QString value = jsonValueText(entry.value(QStringLiteral("value")));
            if (!key.isUndefined() && !key.isNull() && !value.isEmpty())
                message += QStringLiteral("\n [%1 : %2]").arg(key.isString() ? key.toString()
                                                                             : key.toVariant().toString(),
                                                              value);
        }
    }
    const QString errorMessage = jsonValueText(answer.value(QStringLiteral("errorMessage")));
    if (!errorMessage.isEmpty())
        message += QStringLiteral("\n [errorMessage : %1]").arg(errorMessage);
    const QJsonArray errors = answer.value(QStringLiteral("errors")).toArray();
    if (!errors.isEmpty()) {
        if (!message.isEmpty())
            message += QLatin1Char(':');
        for (const QJsonValue& element : errors) {
            const QString text = jsonValueText(element);
            if (!text.isEmpty())
                message += QStringLiteral("\n [%1]").arg(text);
        }
    }
    return message;
}

// What an answer says of its document, before the request's own error is weighed.
struct AnswerVerdict {
    std::optional<qint64> status;
    QString markGiven;
    // A success without a usable mark (none at all included), and a "success" that is neither true nor false
    // (the text "true", 5, null): sent again, with the reason stored for the history to show.
    bool markImpossible = false;
    bool successUnclear = false;
    QString successText;
};

// Authenticated means a mark came, with a signature or a JSON true (or 1) and never beside a "success" that
// says otherwise. A mark is a whole number above 0 of at most 18 digits: anything else (0, negative, too long,
// a fraction, a word) authenticates nothing, and the document is sent again.
AnswerVerdict verdictOfAnswer(const QJsonObject& answer, bool signedAnswer, bool markUsable)
{
    AnswerVerdict verdict;
    const QJsonValue success = answer.value(QStringLiteral("success"));
    const bool successTrue = (success.isBool() && success.toBool()) || (success.isDouble() && success.toDouble() == 1.0);
    const bool successFalse = (success.isBool() && !success.toBool()) || (success.isDouble() && success.toDouble() == 0.0);
    const bool successOther = !success.isUndefined() && !successTrue;
    const bool claimsSuccess = !successOther && (successTrue || signedAnswer);
    if (answerHoldsDuplicate(answer))
        verdict.status = EInvoicingMethods::HeldByPlatformStatus;
    else if (claimsSuccess && markUsable)
        verdict.status = 1;
    else if (!success.isUndefined() || signedAnswer || successTrue)
        verdict.status = 0;
    const bool settled = verdict.status == std::optional<qint64>(1)
        || verdict.status == std::optional<qint64>(EInvoicingMethods::HeldByPlatformStatus);
    verdict.markImpossible = claimsSuccess && !settled;
    verdict.successUnclear = !success.isUndefined() && !successTrue && !successFalse && !settled;
    if (verdict.successUnclear)
        verdict.successText = answerValueText(success);
    return verdict;
}

// Copies the answer's fields into the trace (the mark as the answer gave it) and judges the answer.
AnswerVerdict readAnswerIntoTrace(MyDataDocumentTrace& trace, const QJsonObject& answer)
{
    trace.setSignature(jsonValueText(answer.value(QStringLiteral("signature"))));
    trace.setUid(jsonValueText(answer.value(QStringLiteral("uid"))));
    const QString markGiven = rawMarkText(answer.value(QStringLiteral("mark")));
    const auto mark = EInvoicingMark::fromText(markGiven);
    trace.setMark(mark ? mark->text() : markGiven);
    trace.setMessage(providerWordsOfAnswer(answer));
    AnswerVerdict verdict = verdictOfAnswer(answer, !trace.signature().isEmpty(), mark.has_value());
    verdict.markGiven = markGiven;
    return verdict;
}

// The error of an attempt that settled nothing (a failed request, an answer without a yes or no, a refusal);
// the trace gets its reason.
Error unsettledAttemptError(MyDataDocumentTrace& trace, const Error& requestError, const std::optional<qint64>& status)
{
    if (requestError && trace.message().isEmpty()) {
        // The attempt's reason is stored with it: the status screen shows this one, never an earlier one.
        const Error e = Error::errorWithText(requestError.errorMessage(), -1, MyDataDocumentTraceErrorDomain,
                                             Error::Warning);
        trace.setMessage(e.errorMessage());
        trace.setOutcome(requestError.customInfoObject(EInvoicingMethods::OutcomeUnknownInfo).toBool()
                             ? EInvoicingOutcome::Unknown
                             : EInvoicingOutcome::NotSent);
        return e;
    }
    if (!requestError && !status) {
        // An answer that says neither yes nor no: the provider may hold the document or not. Kept as the
        // platform's code for an answer without authentication (0), and said as unknown, never as a
        // refusal nor as not sent.
        const Error e = Error::errorWithText(
            EInvoicingMethods::outcomeUnknownText(Language::translate(QStringLiteral("alertMessageEInvoicingAnswerNotRead"))),
            0, MyDataDocumentTraceErrorDomain, Error::Warning);
        trace.setMessage(e.errorMessage());
        trace.setOutcome(EInvoicingOutcome::Unknown);
        return e;
    }
    trace.setOutcome(requestError ? EInvoicingOutcome::NotSent : EInvoicingOutcome::Refused);
    // A refusal that gives no words of its own still says what happened.
    if (trace.message().trimmed().isEmpty())
        trace.setMessage(Language::translate(QStringLiteral("messageEInvoicingRefusedWithoutReason")));
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageCommunicationProblem"), 0,
                                          MyDataDocumentTraceErrorDomain, Error::Warning);
}

// The error the cashier reads after an attempt, the trace's status and reason set to match; none when the
// answer settled the document.
Error errorOfAttempt(MyDataDocumentTrace& trace, const AnswerVerdict& verdict, const Error& requestError,
                     const QByteArray& body)
{
    if (!requestError && verdict.markImpossible)
        return EInvoicingMethods::refuseAnswerMark(trace, QStringLiteral("messageEInvoicingMarkImpossible"),
                                                   verdict.markGiven, trace.send_data(), body);
    if (!requestError && verdict.successUnclear)
        return EInvoicingMethods::refuseAnswer(trace, QStringLiteral("messageEInvoicingSuccessUnclear"),
                                               QStringLiteral(" [success : %1]").arg(verdict.successText),
                                               trace.send_data(), body);
    if (!requestError && verdict.status == EInvoicingMethods::HeldByPlatformStatus) {
        // The platform already holds the document (a first post answered, its answer lost): posting again
        // only repeats this. The cashier is told, with the provider's words, so its mark can be entered.
        Error held = Error::errorWithTranslationKey(QStringLiteral("alertMessageEInvoicingAlreadyHeld"),
                                                    EInvoicingMethods::HeldByPlatformStatus,
                                                    MyDataDocumentTraceErrorDomain);
        held.withArguments({trace.message().trimmed()});
        return held;
    }
    if (requestError || !verdict.status || *verdict.status == 0) {
        const Error e = unsettledAttemptError(trace, requestError, verdict.status);
        trace.setStatus(e.code());
        return e;
    }
    return Error();
}

} // namespace

void EInvoicingMethods::updateMyDataDocumentTraceFromResponseData(MyDataDocumentTrace* trace,
                                                                  const std::shared_ptr<MyDataService>& service,
                                                                  const QByteArray& body, const Error& requestError,
                                                                  Error* error)
{
    setError(error, Error());
    if (!trace)
        return;
    // The time of this attempt, whatever it brought: the details screen shows it as the last one.
    trace->setUpddate(QDateTime::currentDateTime());
    // The raw body of the last answer, whatever it was (none when nothing came): what the provider said is
    // kept beside what was made of it.
    trace->setGet_data(QString::fromUtf8(body));
    AnswerVerdict verdict;
    if (const auto answer = answerObjectOfBody(body))
        verdict = readAnswerIntoTrace(*trace, *answer);
    trace->setStatus(verdict.status);
    setError(error, errorOfAttempt(*trace, verdict, requestError, body));
    // Only an authenticated document carries a mark: a refusal's, a duplicate's or an impossible one is
    // not kept (the raw answer keeps what came). The JSON and the raw answer stay until the save: a mark
    // another document holds is refused with them.
    if (!trace->hasBeenAuthenticated())
        trace->setMark(QString());
    Q_UNUSED(service)
}

Error EInvoicingMethods::refuseAnswerMark(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& mark,
                                          const QString& json, const QByteArray& body)
{
    return MyDataDocumentTrace::refuseAnswerMark(answer, reasonKey, mark, json, body);
}

Error EInvoicingMethods::refuseAnswer(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& detail,
                                      const QString& json, const QByteArray& body)
{
    return MyDataDocumentTrace::refuseAnswer(answer, reasonKey, detail, json, body);
}

Fetched<bool> EInvoicingMethods::isMarkHeldByAnotherDocument(DatabaseConnection& db, const QString& mark, qint64 map,
                                                             const QString& pda)
{
    return MyDataDocumentTrace::isMarkHeldByAnotherDocument(db, mark, map, pda);
}

EInvoicingMethods::MarkCheck EInvoicingMethods::refuseMarkOfAnotherDocument(MyDataDocumentTrace& answer, qint64 map,
                                                                            const QString& pda, const QString& json,
                                                                            DatabaseConnection& db, Error* error)
{
    setError(error, Error());
    if (!answer.hasBeenAuthenticated())
        return MarkCheck::Taken;
    const Fetched<bool> held = isMarkHeldByAnotherDocument(db, answer.mark(), map, pda);
    if (held.failed()) {
        qCWarning(lcSync) << "e-invoicing mark" << answer.mark() << "for document" << map << pda
                          << "not checked against the other documents:" << held.error().detail();
        Error unread = held.failureAs(QStringLiteral("alertMessageEInvoicingMarkUnchecked"), MyDataDocumentTraceErrorDomain);
        unread.withArguments({answer.mark()});
        setError(error, unread);
        return MarkCheck::Unchecked;
    }
    if (!held.value())
        return MarkCheck::Taken;
    qCWarning(lcSync) << "e-invoicing mark" << answer.mark() << "for document" << map << pda
                      << "is already another document's";
    setError(error, refuseAnswerMark(answer, QStringLiteral("messageEInvoicingMarkOfAnotherDocument"), answer.mark(),
                                     json, answer.get_data().toUtf8()));
    return MarkCheck::Refused;
}

namespace {

// Another road (the resend, another screen) may have settled a finished sale's document meanwhile: the stored
// trace is then taken into the sale's, and true answered. Unread, a document the platform holds would be posted
// again: `unread` says so.
bool takeTraceSettledElsewhere(MyDataDocumentTrace& held, qint64 map, const QString& pda, Error* unread)
{
    if (map == 0 || pda.isEmpty())
        return false;
    const auto read = MyDataDocumentTrace::fetchWithKey({map, pda});
    if (read.failed()) {
        setError(unread, read.failureAs(QStringLiteral("alertMessageEInvoicingStateUnread"), MyDataDocumentTraceErrorDomain));
        return false;
    }
    const auto& stored = read.value();
    if (!stored || !stored->isSettled())
        return false;
    held.copyAllFromModel(*stored);
    held.prepareUpdate();
    return true;
}

// An answer that names no document, kept as (map, pda)'s among the answers the resend stores.
void keepAnswerForResend(const MyDataDocumentTrace& answer, qint64 map, const QString& pda)
{
    const auto keyed = MyDataDocumentTrace::create();
    keyed->copyAllFromModel(answer);
    keyed->setMap(map);
    keyed->setPda(pda);
    EInvoicingPacket::keepUnstoredAnswer(*keyed);
}

// A sale's document as it is about to be posted: the JSON, the trace of the attempt, and the error of an
// attempt that cannot go out.
struct SaleSendAttempt {
    QByteArray json;
    std::shared_ptr<MyDataDocumentTrace> answer;
    Error error;
};

SaleSendAttempt saleSendAttempt(SalesTransactionObject& sale, const std::shared_ptr<MyDataService>& service)
{
    SaleSendAttempt attempt;
    Error buildError;
    attempt.json = EInvoicingMethods::buildJsonDataForTransactionObject(sale, service, &buildError);
    Error configError;
    attempt.answer = EInvoicingMethods::getMyDataDocumentTraceWithMyDataServiceAndJsonData(service, attempt.json,
                                                                                          &configError);
    attempt.error = configError;
    if (!attempt.error && buildError) {
        attempt.error = buildError;
        attempt.answer->setStatus(buildError.code());
        attempt.answer->setMessage(buildError.errorMessage());
        attempt.answer->setSend_data(QString());
    }
    if (attempt.error)
        return attempt;
    // Posted only while its answer has a place on the disk, as the resend does: the stored trace keeps the
    // document in the resend set for when the journal can be used again.
    Error journalWhy;
    if (!EInvoicingAnswerJournal::isUsable(&journalWhy)) {
        // Not sent, and the document says why (its JSON kept for the resend).
        attempt.error = EInvoicingPacket::journalUnusableError(journalWhy);
        attempt.answer->setStatus(-2);
        attempt.answer->setMessage(attempt.error.errorMessage());
    }
    return attempt;
}

// The answer is read and journalled on the thread that receives it, and reaches the screen's thread after
// that: a quit meanwhile (that thread no longer runs) leaves the mark in the journal for the next start, and
// the exchange is not ended by the quit's general cancel but let run to the quit's end.
void postSaleDocument(const std::shared_ptr<SalesTransactionObject>& sale, const MyDataDocumentTrace& held,
                      const std::shared_ptr<MyDataService>& service, const SaleSendAttempt& attempt, qint64 map,
                      const QString& pda, EInvoicingMethods::Completion completion)
{
    const int timeoutMs = EInvoicingMethods::requestTimeoutMilliseconds();
    auto arrived = std::make_shared<ArrivedAnswer>();
    arrived->trace = attempt.answer;
    const QByteArray json = attempt.json;
    BoundedReply::sendAsync(
        EInvoicingMethods::getRequestForMyDataService(*service, json), timeoutMs, BackOfficeSettings::maxAnswerBytes(),
        nullptr,
        [sale, arrived, map, pda, json, completion = std::move(completion)](const BoundedReplyResult&) {
            Error readError = arrived->error;
            std::shared_ptr<MyDataDocumentTrace> answer = arrived->trace;
            if (!readError
                && EInvoicingMethods::refuseMarkOfAnotherDocument(*answer, map, pda, QString::fromUtf8(json),
                                                                  DatabaseConnection::forCurrentThread(), &readError)
                       == EInvoicingMethods::MarkCheck::Unchecked) {
                // Not the sale's to store: the resend stores it once the mark reads, and never posts it again.
                keepAnswerForResend(*answer, map, pda);
                answer = nullptr;
            }
            EInvoicingMethods::endSendingDocument(map, pda);
            if (completion)
                completion(true, readError, answer);
            Q_UNUSED(sale) // held until the completion has run
        },
        readAndJournalOnArrival(arrived, service, timeoutMs, traceSnapshot(&held)));
}

} // namespace

void EInvoicingMethods::sendInvoicingDataForTranObject(const std::shared_ptr<SalesTransactionObject>& sale,
                                                       Completion completion)
{
    const auto finish = [&completion](bool sent, const Error& e, const std::shared_ptr<MyDataDocumentTrace>& t) {
        if (completion)
            completion(sent, e, t);
    };
    if (!sale || !sale->shouldAuthenticateMyDataDocumentTrace()) {
        finish(false, Error(), nullptr);
        return;
    }
    const auto held = sale->myDataDocumentTrace();
    const auto header = sale->dt();
    const qint64 map = header->map().value_or(0);
    const QString pda = header->pda();
    if (header->isFinalized()) {
        Error unread;
        const bool settled = takeTraceSettledElsewhere(*held, map, pda, &unread);
        if (unread || settled) {
            finish(false, unread, nullptr);
            return;
        }
    }
    const Error inProgress = Error::errorWithTranslationKey(QStringLiteral("alertMessageEInvoicingInProgress"), 0,
                                                           MyDataDocumentTraceErrorDomain, Error::Warning);
    if (isSendingDocument(map, pda)) {
        finish(false, inProgress, nullptr);
        return;
    }
    const auto service = MyDataService::cachedMyDataService(held->mydata_service());
    const SaleSendAttempt attempt = saleSendAttempt(*sale, service);
    if (attempt.error) {
        finish(false, attempt.error, attempt.answer);
        return;
    }
    if (!tryBeginSendingDocument(map, pda)) {
        finish(false, inProgress, nullptr);
        return;
    }
    // On the disk before the request leaves: a kill or a power cut from here on leaves the document "sent,
    // outcome unknown" for the next start, never "not sent".
    if (!EInvoicingAnswerJournal::keepIntent(*held)) {
        endSendingDocument(map, pda);
        Error why;
        EInvoicingAnswerJournal::isUsable(&why);
        finish(false, EInvoicingPacket::journalUnusableError(why), nullptr);
        return;
    }
    postSaleDocument(sale, *held, service, attempt, map, pda, std::move(completion));
}

std::shared_ptr<MyDataDocumentTrace> EInvoicingMethods::sendJSONDataForInvoicing(
    const QByteArray& json, const std::shared_ptr<MyDataService>& service, Error* error, const BackgroundTask& owner,
    const MyDataDocumentTrace* document)
{
    setError(error, Error());
    if (json.isEmpty())
        return nullptr;
    Error configError;
    auto trace = getMyDataDocumentTraceWithMyDataServiceAndJsonData(service, json, &configError);
    if (configError) {
        setError(error, configError);
        return trace;
    }
    // Waited on, with a bound, on the calling thread (the synchroniser's); read (and journalled) on the thread
    // that receives it, which goes on taking it once the wait is given up at the quit.
    const int timeoutMs = requestTimeoutMilliseconds();
    auto arrived = std::make_shared<ArrivedAnswer>();
    arrived->trace = trace;
    BoundedReply::send(getRequestForMyDataService(*service, json), timeoutMs, BackOfficeSettings::maxAnswerBytes(), owner,
                       readAndJournalOnArrival(arrived, service, timeoutMs, traceSnapshot(document)));
    // Given up before it ended: no answer here (one that comes yet is journalled as it arrives).
    if (!arrived->read)
        return nullptr;
    setError(error, arrived->error);
    return trace;
}
