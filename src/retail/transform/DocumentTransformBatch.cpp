#include "retail/transform/DocumentTransformBatch.h"

#include "concurrent/BackgroundWork.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"

#include <cmath>

DocumentTransformBatch::DocumentTransformBatch(QObject* parent)
    : QObject(parent)
{
    qRegisterMetaType<std::shared_ptr<SalesTransactionObject>>("std::shared_ptr<SalesTransactionObject>");
}

DocumentTransformBatch::~DocumentTransformBatch()
{
    // A worker still running finishes its document and stops; it reports to nobody.
    m_shared->cancel = true;
}

void DocumentTransformBatch::loadToBeTransfromedDtModels(const QList<std::shared_ptr<Dt>>& dts,
                                                        const QString& toDoccode)
{
    m_dts = dts;
    m_toDoccode = toDoccode;
}

DocumentTransformBatch::Key DocumentTransformBatch::keyOf(const Dt& dt)
{
    return {dt.map().value_or(0), dt.pda()};
}

std::optional<DocumentTransformResult> DocumentTransformBatch::resultForDt(const std::shared_ptr<Dt>& dt) const
{
    if (!dt)
        return std::nullopt;
    QMutexLocker lock(&m_shared->mutex);
    const auto it = m_shared->results.constFind(keyOf(*dt));
    if (it == m_shared->results.constEnd())
        return std::nullopt;
    return it.value();
}

int DocumentTransformBatch::rowForDt(const std::shared_ptr<Dt>& dt) const
{
    if (!dt)
        return -1;
    const Key key = keyOf(*dt);
    for (int i = 0; i < m_dts.size(); ++i) {
        if (m_dts.at(i) && keyOf(*m_dts.at(i)) == key)
            return i;
    }
    return -1;
}

void DocumentTransformBatch::applyPrintError(const std::shared_ptr<Dt>& dt, const Error& error)
{
    if (!dt)
        return;
    QMutexLocker lock(&m_shared->mutex);
    auto it = m_shared->results.find(keyOf(*dt));
    if (it != m_shared->results.end())
        it->printError = error;
}

void DocumentTransformBatch::applyMyDataError(const std::shared_ptr<Dt>& dt, const Error& error)
{
    if (!dt)
        return;
    QMutexLocker lock(&m_shared->mutex);
    auto it = m_shared->results.find(keyOf(*dt));
    if (it != m_shared->results.end())
        it->myDataError = error;
}

int DocumentTransformBatch::progressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    const float progress = float(done) / float(total);
    return int(std::lround(progress * 100.0f));
}

QString DocumentTransformBatch::progressMessage(int done, int total)
{
    return QStringLiteral("%1 %\n(%2/%3)").arg(progressPercent(done, total)).arg(done).arg(total);
}

bool DocumentTransformBatch::completeTransformations()
{
    if (m_running)
        return false;
    m_running = true;
    m_shared->cancel = false;
    TransactionFactory factory = m_factory ? m_factory : [] { return std::make_shared<SalesTransactionObject>(); };
    BackgroundWork::run(
        this,
        [shared = m_shared, dts = m_dts, code = m_toDoccode, factory, batch = this](const BackgroundTask& task) {
            return run(shared, dts, code, factory, batch, task);
        },
        // After every step of the run; also when it threw or the quit cancelled it, so that the screen
        // is never left waiting and a new run may begin.
        [this](const BackgroundResult<bool>& result) {
            m_running = false;
            if (result.isFailed())
                emit transformationsFailed(result.error());
            emit transformationsFinished(result.isCancelled() || (result.isAnswered() && result.value()));
        });
    return true;
}

bool DocumentTransformBatch::run(const std::shared_ptr<Shared>& shared, QList<std::shared_ptr<Dt>> dts,
                                 QString toDoccode, TransactionFactory factory, DocumentTransformBatch* batch,
                                 const BackgroundTask& task)
{
    // Everything reaches the GUI thread in the order posted; nothing once the batch is gone (tested there).
    auto post = [&task, batch](std::function<void(DocumentTransformBatch*)> step) {
        task.post([batch, step] { step(batch); });
    };
    const int n = int(dts.size());
    int i = 0;
    bool cancelled = false;
    for (; i < n; ++i) {
        // Between two documents, each saved whole: the cashier's cancel, or the application's quit.
        if (shared->cancel || task.isCancelled()) {
            cancelled = true;
            break;
        }
        const auto source = dts.at(i);
        post([i](DocumentTransformBatch* b) { emit b->willTransformRow(i); });
        bool known = false;
        std::shared_ptr<SalesTransactionObject> tran;
        if (source) {
            {
                QMutexLocker lock(&shared->mutex);
                known = shared->results.contains(keyOf(*source));
            }
            // Only this worker adds records, so the answer holds until the record below is stored.
            if (!known) {
                tran = factory();
                QMutexLocker lock(&shared->mutex);
                shared->results.insert(keyOf(*source), DocumentTransformResult{tran, {}, {}, {}});
            }
        }
        if (source && !known) {
            // Created straight in the real tables: the finalisation below saves it in one transaction.
            tran->setShouldCreateTempTransaction(false);
            Error error;
            // By code: the source's cached customer is the GUI thread's to fill.
            tran->createTransactionWithDocCodeForCustomerCode(toDoccode, source->customer(), &error);
            if (!error) {
                tran->transformFromTransactions({source}, QString(), &error);
                if (!error)
                    tran->finalizeTransactionWithError(&error);
            }
            if (error) {
                QMutexLocker lock(&shared->mutex);
                shared->results[keyOf(*source)].error = error;
            } else {
                shared->transformed = true;
            }
            post([i, tran, error](DocumentTransformBatch* b) { emit b->didTransformRow(i, tran, error); });
        }
        post([i, n](DocumentTransformBatch* b) { emit b->progressChanged(i + 1, n); });
    }
    return cancelled;
}
