/*
 * Reads the back office's document list for a policy and turns the chosen documents into the
 * records of one receipt. Both steps run on the calling thread; the async functions pass the same
 * steps to BackgroundWork with their arguments captured by value. While a receipt is built, its
 * header and two line counters travel from each document to the next, so the order of the chosen
 * documents matters.
 */
#include "retail/goodsreceipt/docs/ReceiptDocSelectionWork.h"

#include "concurrent/BackgroundWork.h"
#include "db/DatabaseConnection.h"
#include "sync/BackOfficeSettings.h"
#include "sync/JSON.h"

namespace ReceiptDocSelectionWork {

DocListResult loadDocList(const QVariantMap& criteria)
{
    DocListResult result;
    const QString statement = ReceiptDocSelectionObject::getDocListProcedureWithCriteria(criteria);
    // Criteria without a policy end here with no documents and no error, and the back office is
    // not asked.
    if (statement.isEmpty())
        return result;
    const QList<QStringList> rows = JSON::getStatementsForQueryAndUrlType(statement, JSON_URL_REPORT, &result.error);
    if (result.error)
        return result;
    result.documents = ReceiptDocSelectionObject::getReceiptDocSelectionOjectsFromArrayForPolicy(
        rows, criteria.value(QStringLiteral("policy")).toString(), DatabaseConnection::forCurrentThread(),
        &result.error);
    return result;
}

ReceiptModelsResult buildReceiptModels(const ReceiptDocSelectionObjects& chosen)
{
    ReceiptModelsResult result;
    RecordList records;
    std::shared_ptr<ReceiptTranMaster> header;
    // The counters start at 0, a known value, because the receipt is new and has no stored lines
    // to continue from.
    quint64 docLine = 0;
    quint64 detailLine = 0;
    for (const auto& doc : chosen) {
        // A copy, so that a failed attempt leaves the listed document as it was for the next one.
        ReceiptDocSelectionObject work = *doc;
        const QString statement = ReceiptDocSelectionObject::getDocDetailDataProcedureFor(&work);
        if (statement.isEmpty())
            continue;
        // Null until a document has produced the header; later documents then join the same
        // receipt.
        work.receiptTranMaster = header;
        work.lastTranDocLine = docLine;
        work.lastTranDetailLine = detailLine;
        work.dataArray = JSON::getStatementsForQueryAndUrlType(statement, JSON_URL_REPORT, &result.error);
        if (result.error)
            return result;
        records += ReceiptDocSelectionObject::getModelsForReceiptDoc(work, DatabaseConnection::forCurrentThread(),
                                                                     &result.error);
        if (result.error)
            return result;
        header = work.receiptTranMaster;
        docLine = work.lastTranDocLine;
        detailLine = work.lastTranDetailLine;
    }
    // Done once over the whole receipt, because a box can repeat across documents that were each
    // built alone.
    result.records = ReceiptDocSelectionObject::withoutRepeatedBoxes(records);
    return result;
}

void loadDocListAsync(const QVariantMap& criteria, QObject* context,
                      std::function<void(BackgroundResult<DocListResult>)> done)
{
    BackgroundWork::run(context, [criteria] { return loadDocList(criteria); }, std::move(done));
}

void buildReceiptModelsAsync(const ReceiptDocSelectionObjects& chosen, QObject* context,
                             std::function<void(BackgroundResult<ReceiptModelsResult>)> done)
{
    BackgroundWork::run(context, [chosen] { return buildReceiptModels(chosen); }, std::move(done));
}

} // namespace ReceiptDocSelectionWork
