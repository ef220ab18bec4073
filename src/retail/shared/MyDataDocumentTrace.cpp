#include "retail/shared/MyDataDocumentTrace.h"

#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/StoredMomentOrder.h"
#include "retail/shared/EInvoicingMark.h"
#include "retail/shared/EInvoicingMessageText.h"
#include "retail/shared/MyDataService.h"
#include "sync/SyncLog.h"

TAMEIO_DEFINE_RECORD(MyDataDocumentTrace, {.table = "mydata_document_trace",
                                           .primaryKey = {"map", "pda"},
                                           .logModelClass = &MyDataDocumentTraceLog::staticRecordClass,
                                           // The JSON sent and the answer, the bulk of a trace: kept once, in the
                                           // trace the history, the status and the resend read.
                                           .columnsKeptOutOfLog = {"send_data", "get_data"}})
TAMEIO_DEFINE_RECORD(MyDataDocumentTraceLog, {.table = "mydata_document_trace_log",
                                              .primaryKey = {"log_id"},
                                              .isAutoIncremented = true,
                                              .enableOriginalRecord = false})

void MyDataDocumentTrace::applyDefaultValues()
{
    PersistentRecord::applyDefaultValues();
    setCanceled(0);
    prepareInsert();
}

Fetched<std::shared_ptr<MyDataDocumentTrace>> MyDataDocumentTrace::initWithMapAndPda(std::optional<qint64> map,
                                                                                     const QString& pda)
{
    if (!map || *map == 0 || pda.isEmpty())
        return Fetched<std::shared_ptr<MyDataDocumentTrace>>::found(nullptr);
    return fetchWithKey({*map, pda});
}

Fetched<int> MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
    const QDateTime& fromDate, const QDateTime& toDate, std::optional<qint64> posTranMasterMap)
{
    if (!posTranMasterMap || *posTranMasterMap == 0)
        return Fetched<int>::found(0);
    QString sql = QStringLiteral("select count(1) as cnt from mydata_document_trace\n"
                                 "inner join dt on mydata_document_trace.map = dt.map and  "
                                 "mydata_document_trace.pda = dt.pda \n"
                                 "where mydata_document_trace.status <> 1 and dt.map_tran_pos = ? \n");
    QVariantList binds = {*posTranMasterMap};
    if (fromDate.isValid() && toDate.isValid()) {
        sql += QStringLiteral("and ") + StoredMomentOrder::between(QStringLiteral("dt.curdate"));
        binds << StoredMomentOrder::betweenValues(fromDate, toDate);
    }
    const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(sql, binds);
    if (rows.failed())
        return Fetched<int>::failure(rows.error());
    const QVariant v = rows.value().isEmpty() ? QVariant() : rows.value().first().value(QStringLiteral("cnt"));
    return Fetched<int>::found((!v.isValid() || v.isNull()) ? 0 : v.toInt());
}

qint64 MyDataDocumentTrace::getIsDelayedCodeStatus() const
{
    const auto s = status();
    if (s == 0)
        return 2;
    if (s == -1)
        return 1;
    return 0;
}

EInvoicingOutcome MyDataDocumentTrace::outcome() const
{
    const auto s = status();
    if (s == 1)
        return EInvoicingOutcome::Registered;
    if (s == 2)
        return EInvoicingOutcome::HeldByPlatform;
    if (m_outcome)
        return *m_outcome;
    if (!s)
        return EInvoicingOutcome::None;
    if ((s == 0 || s == -1) && isOutcomeUnknownMessage(message()))
        return EInvoicingOutcome::Unknown;
    return s == 0 ? EInvoicingOutcome::Refused : EInvoicingOutcome::NotSent;
}

void MyDataDocumentTrace::clearPayloadWhenAuthenticated(const MyDataService* service)
{
    if (hasBeenAuthenticated() && !(service && service->debug_mode().value_or(0) != 0)) {
        setSend_data(QString());
        setGet_data(QString());
    }
}

QString MyDataDocumentTrace::getQRUrlForMyDataDocumentTrace() const
{
    if (mydata_service().isEmpty() || signature().isEmpty())
        return QString();
    const auto service = MyDataService::cachedMyDataService(mydata_service());
    if (!service || service->url_doc_identification().isEmpty())
        return QString();
    return service->url_doc_identification() + signature();
}

void MyDataDocumentTrace::mergeAnswerTrace(const MyDataDocumentTrace& answer)
{
    QStringList except = {QStringLiteral("map"), QStringLiteral("pda"), QStringLiteral("curdate"),
                          QStringLiteral("canceled")};
    // The answer's time is the last attempt's; an attempt that never went out has none and leaves it.
    if (!answer.upddate().isValid())
        except << QStringLiteral("upddate");
    // An attempt whose service could not be found names none; the document keeps its own, or every later
    // attempt would fail for want of one.
    if (answer.mydata_service().isEmpty())
        except << QStringLiteral("mydata_service");
    copyFromModel(answer, except);
    m_outcome = answer.m_outcome;
    for (const char* outcome : {"status", "message", "signature", "uid", "mark", "get_data"}) {
        const QString column = QString::fromLatin1(outcome);
        if (!answer.hasValue(column))
            setColumnValue(column, QVariant());
    }
}

bool MyDataDocumentTrace::saveUnlessSettledOnConnection(DatabaseConnection& db, Error* error)
{
    setError(error, Error());
    return db.inTransaction(
        [&](Error* e) {
            const Rows rows = db.query(QStringLiteral("select status, canceled, send_data from mydata_document_trace "
                                                      "where map = ? and pda = ?"),
                                       {map() ? QVariant(*map()) : QVariant(), pda()}, e);
            if (e && *e)
                return false;
            if (!rows.isEmpty()) {
                const Row& row = rows.first();
                if (row.value(QStringLiteral("status")).toInt() == 1
                    || row.value(QStringLiteral("canceled")).toInt() == 1) {
                    // Settled meanwhile (another send authenticated it, or the sale was cancelled).
                    const auto read = fetchWithKey({*map(), pda()});
                    if (!read.succeeded(e))
                        return false;
                    if (const auto& stored = read.value()) {
                        copyAllFromModel(*stored);
                        prepareUpdate();
                    }
                    return true;
                }
                prepareUpdate();
            } else {
                prepareInsert();
            }
            // Whatever road brought it (an answer, the journal of an earlier build, a typing), only a possible
            // mark that no other document holds in any written form authenticates: anything else is no
            // authentication, and the document stays to be sent with the JSON its row holds.
            if (hasBeenAuthenticated()) {
                const auto given = EInvoicingMark::fromText(mark());
                QString refusal;
                if (!given)
                    refusal = QStringLiteral("messageEInvoicingMarkImpossible");
                else {
                    const Fetched<bool> held =
                        isMarkHeldByAnotherDocument(db, given->text(), map().value_or(0), pda());
                    if (!held.succeeded(e))
                        return false;
                    if (held.value())
                        refusal = QStringLiteral("messageEInvoicingMarkOfAnotherDocument");
                    else
                        setMark(given->text());
                }
                if (!refusal.isEmpty()) {
                    const QString json = send_data().isEmpty() && !rows.isEmpty()
                        ? rows.first().value(QStringLiteral("send_data")).toString()
                        : send_data();
                    refuseAnswerMark(*this, refusal, mark(), json, get_data().toUtf8());
                } else {
                    clearPayloadWhenAuthenticated(MyDataService::cachedMyDataService(mydata_service()).get());
                }
            }
            return saveOnConnection(db, e);
        },
        error);
}

bool MyDataDocumentTrace::enterMarkOfHeldDocument(const QString& text, Error* error)
{
    setError(error, Error());
    if (!isHeldByPlatform() || canceled().value_or(0) == 1) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messageMarkNotExpected"), 0,
                                                       MyDataDocumentTraceErrorDomain));
        return false;
    }
    const auto typed = EInvoicingMark::fromText(text);
    if (!typed) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messageMarkInvalid"), 0,
                                                       MyDataDocumentTraceErrorDomain));
        return false;
    }
    const Fetched<bool> held = isMarkHeldByAnotherDocument(
        DatabaseConnection::forCurrentThread(), typed->text(), map().value_or(0), pda());
    if (!held.succeeded(error))
        return false;
    if (held.value()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("messageMarkHeldByAnotherDocument"), 0,
                                                       MyDataDocumentTraceErrorDomain));
        return false;
    }
    const QString oldMark = mark();
    const auto oldStatus = status();
    const QDateTime oldUpddate = upddate();
    const QString oldMessage = message();
    const QString oldSendData = send_data();
    const QString oldGetData = get_data();
    setMark(typed->text());
    setStatus(1);
    setUpddate(QDateTime::currentDateTime());
    // Authenticated as every other road leaves it: no duplicate answer's words, JSON or raw answer beside
    // the mark (the service's debug mode keeps the last two).
    setMessage(QString());
    clearPayloadWhenAuthenticated(MyDataService::cachedMyDataService(mydata_service()).get());
    Error e;
    if (!saveUnlessSettledOnConnection(DatabaseConnection::forCurrentThread(), &e)) {
        setMark(oldMark);
        setStatus(oldStatus);
        setUpddate(oldUpddate);
        setMessage(oldMessage);
        setSend_data(oldSendData);
        setGet_data(oldGetData);
        setError(error, e);
        return false;
    }
    return true;
}

Fetched<QList<std::shared_ptr<MyDataDocumentTrace>>> MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(
    DatabaseConnection* db)
{
    DatabaseConnection& connection = db ? *db : DatabaseConnection::forCurrentThread();
    // The same condition as the partial index mydata_document_trace_unsent, so the read uses it.
    return connection.fetchAs<MyDataDocumentTrace>(
        QStringLiteral("select * \nfrom mydata_document_trace\n"
                       "where status <> 1 and status <> 2 and ifnull(canceled,'') <> 1 and ifnull(send_data,'')<>'' \n"
                       "order by %1 Desc")
            .arg(StoredMomentOrder::of(QStringLiteral("curdate"))));
}

Error MyDataDocumentTrace::refuseAnswerMark(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& mark,
                                            const QString& json, const QByteArray& body)
{
    return refuseAnswer(answer, reasonKey, mark.isEmpty() ? QString() : QStringLiteral(" [mark : %1]").arg(mark), json,
                        body);
}

Error MyDataDocumentTrace::refuseAnswer(MyDataDocumentTrace& answer, const QString& reasonKey, const QString& detail,
                                        const QString& json, const QByteArray& body)
{
    qCWarning(lcSync).noquote() << "e-invoicing answer not taken as authenticated, its outcome unknown:" << reasonKey
                                << detail << "answer" << QString::fromUtf8(body.left(4000));
    // The post went out and the provider answered: whether the platform registered the document is not
    // known, and it is never called not sent. Status 0 is the platform's code of an answer without
    // authentication: the next post says so.
    const QString ours = eInvoicingOutcomeUnknownText(Language::translate(reasonKey) + detail);
    QString message = ours;
    const QString provider = answer.message().trimmed();
    if (!provider.isEmpty())
        message += QLatin1Char('\n') + provider;
    answer.setStatus(0);
    answer.setOutcome(EInvoicingOutcome::Unknown);
    answer.setMark(QString());
    answer.setMessage(message);
    // Sent again by the resend: the document keeps its JSON, and the answer as it came.
    answer.setSend_data(json);
    if (!body.isEmpty())
        answer.setGet_data(QString::fromUtf8(body));
    return Error::errorWithText(message, 0, MyDataDocumentTraceErrorDomain, Error::Warning);
}

Fetched<bool> MyDataDocumentTrace::isMarkHeldByAnotherDocument(DatabaseConnection& db, const QString& mark, qint64 map,
                                                               const QString& pda)
{
    const auto given = EInvoicingMark::fromText(mark);
    if (!given)
        return Fetched<bool>::found(false);
    // The database holds every authenticated mark in its one form (its triggers refuse any other), so the
    // mark's own text finds it, by the unique index over those marks.
    Error error;
    const Rows rows = db.query(QStringLiteral("select 1 from mydata_document_trace where status = 1 and mark <> '' "
                                              "and mark = ? and not (map = ? and pda = ?) limit 1"),
                               {given->text(), map, pda}, &error);
    return Fetched<bool>::from(!rows.isEmpty(), error);
}
