#include "retail/einvoicing/EInvoicingPacket.h"

#include "db/DatabaseConnection.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/MyDataService.h"
#include "retail/shell/MyDataDocumentTrace.h"

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString InFlightKey = QStringLiteral("inFlight");

QByteArray refreshedJson(const MyDataDocumentTrace& trace)
{
    const QByteArray stored = trace.send_data().toUtf8();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return stored;
    QJsonObject object = doc.object();
    object.insert(QStringLiteral("isDelayedCode"), trace.getIsDelayedCodeStatus());
    object.insert(QStringLiteral("dateIssued"), EInvoicingMethods::dateIssuedText(QDateTime::currentDateTime()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

} // namespace

bool EInvoicingPacket::isEInvoicingPacket(const SynchroStatus& status)
{
    return status.tipos == SYNC_ACTION_SEND_API && status.packet == SYNC_SEND_API_EINVOICING;
}

SynchroStatus EInvoicingPacket::newPacketStatus()
{
    SynchroStatus status;
    status.tipos = SYNC_ACTION_SEND_API;
    status.packet = SYNC_SEND_API_EINVOICING;
    return status;
}

QList<std::shared_ptr<MyDataDocumentTrace>> EInvoicingPacket::tracesOfStatus(const SynchroStatus& status)
{
    QList<std::shared_ptr<MyDataDocumentTrace>> out;
    for (const QVariant& v : status.transferDataArray) {
        if (v.canConvert<std::shared_ptr<MyDataDocumentTrace>>())
            if (auto trace = v.value<std::shared_ptr<MyDataDocumentTrace>>())
                out.append(trace);
    }
    return out;
}

void EInvoicingPacket::prepareEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db)
{
    status.transferDataArray.clear();
    for (const auto& trace : MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(&db))
        status.transferDataArray.append(QVariant::fromValue(trace));
}

void EInvoicingPacket::sendEInvoicingPacketSynchroStatus(SynchroStatus& status)
{
    const auto traces = tracesOfStatus(status);
    if (traces.isEmpty())
        return;
    status.status = 1;
    status.total_statements = int(traces.size());
    status.statements = int(traces.size());
    QVariantList answered;
    for (const auto& trace : traces) {
        const qint64 map = trace->map().value_or(0);
        // A sale is posting this document right now: its own answer will be saved; the next run sees it.
        if (!EInvoicingMethods::tryBeginSendingDocument(map, trace->pda()))
            continue;
        // The sale's own send may have stored its answer since the traces were collected: never twice.
        const auto stored = MyDataDocumentTrace::initWithMapAndPda(map, trace->pda());
        if (stored && (stored->hasBeenAuthenticated() || stored->canceled().value_or(0) == 1)) {
            EInvoicingMethods::endSendingDocument(map, trace->pda());
            continue;
        }
        Error error;
        std::shared_ptr<MyDataDocumentTrace> answer;
        try {
            answer = EInvoicingMethods::sendJSONDataForInvoicing(
                refreshedJson(*trace), MyDataService::cachedMyDataService(trace->mydata_service()), &error);
        } catch (...) {
            EInvoicingMethods::endSendingDocument(map, trace->pda());
            throw;
        }
        if (answer) {
            trace->mergeAnswerTrace(*answer);
            trace->prepareUpdate();
            answered.append(QVariant::fromValue(trace));
        } else {
            EInvoicingMethods::endSendingDocument(map, trace->pda());
        }
        if (error && status.status != -1) {
            status.status = -1;
            status.error_text = error.errorMessage();
            status.error_code = int(error.code());
        }
    }
    status.transferDataArray = answered;
}

void EInvoicingPacket::completeEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db)
{
    for (const auto& trace : tracesOfStatus(status)) {
        Error error;
        trace->saveUnlessSettledOnConnection(db, &error);
        EInvoicingMethods::endSendingDocument(trace->map().value_or(0), trace->pda());
    }
}
