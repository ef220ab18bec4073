#include "retail/goodsreceipt/docs/ReceiptDocSelectionWork.h"

#include "db/DatabaseConnection.h"
#include "sync/BackOfficeSettings.h"
#include "sync/JSON.h"

#include <QPointer>
#include <QThreadPool>

namespace ReceiptDocSelectionWork {

DocListResult loadDocList(const QVariantMap& criteria)
{
    DocListResult result;
    const QString statement = ReceiptDocSelectionObject::getDocListProcedureWithCriteria(criteria);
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
    quint64 docLine = 0;
    quint64 detailLine = 0;
    for (const auto& doc : chosen) {
        // A copy, so that a failed attempt leaves the listed document as it was for the next one.
        ReceiptDocSelectionObject work = *doc;
        const QString statement = ReceiptDocSelectionObject::getDocDetailDataProcedureFor(&work);
        if (statement.isEmpty())
            continue;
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
    result.records = ReceiptDocSelectionObject::withoutRepeatedBoxes(records);
    return result;
}

namespace {

template <class Result>
void runOnPool(std::function<Result()> work, QObject* context, std::function<void(Result)> done)
{
    QPointer<QObject> target(context);
    QThreadPool::globalInstance()->start([work = std::move(work), target, done = std::move(done)] {
        Result result = work();
        DatabaseConnection::closeForCurrentThread();
        if (!target)
            return;
        QMetaObject::invokeMethod(
            target.data(),
            [target, done, result] {
                if (target)
                    done(result);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

void loadDocListAsync(const QVariantMap& criteria, QObject* context, std::function<void(DocListResult)> done)
{
    runOnPool<DocListResult>([criteria] { return loadDocList(criteria); }, context, std::move(done));
}

void buildReceiptModelsAsync(const ReceiptDocSelectionObjects& chosen, QObject* context,
                             std::function<void(ReceiptModelsResult)> done)
{
    runOnPool<ReceiptModelsResult>([chosen] { return buildReceiptModels(chosen); }, context, std::move(done));
}

} // namespace ReceiptDocSelectionWork
