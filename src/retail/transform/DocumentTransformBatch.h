#pragma once

#include "core/Error.h"

#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>

class BackgroundTask;
class Dt;
class SalesTransactionObject;

// What became of one source document of a batch.
struct DocumentTransformResult {
    // The new document (made before it is created, so a failed creation still shows what it got).
    std::shared_ptr<SalesTransactionObject> transaction;
    // Creation or finalisation failed.
    Error error;
    Error printError;
    Error myDataError;
};

// Turns source documents into new documents of one code, one each, on a worker thread with its own
// database connection: each new document is created in the real tables for the source's customer, filled
// from the source and finalised (saved) there. The GUI thread hears, per document and in this order, the
// row about to be worked on, the row's outcome (only for a document worked on now) and the progress.
//
// Results are keyed by the source's (map, pda): a document already worked on by an earlier run is not
// transformed again. Cancel stops before the next document; documents finished stay (nothing is rolled back).
class DocumentTransformBatch : public QObject {
    Q_OBJECT
public:
    using TransactionFactory = std::function<std::shared_ptr<SalesTransactionObject>()>;

    explicit DocumentTransformBatch(QObject* parent = nullptr);
    ~DocumentTransformBatch() override;

    void loadToBeTransfromedDtModels(const QList<std::shared_ptr<Dt>>& dts, const QString& toDoccode);
    QList<std::shared_ptr<Dt>> dtModelsArray() const { return m_dts; }
    QString toDoccode() const { return m_toDoccode; }
    // Makes each new document object (a SalesTransactionObject by default).
    void setTransactionFactory(TransactionFactory factory) { m_factory = std::move(factory); }

    // Starts a run on the worker and returns at once; false while one is running.
    bool completeTransformations();
    void cancelTransformation() { m_shared->cancel = true; }
    bool isRunning() const { return m_running; }
    // Some document was transformed without error (by any run).
    bool shouldRefreshStoreTransactions() const { return m_shared->transformed; }

    std::optional<DocumentTransformResult> resultForDt(const std::shared_ptr<Dt>& dt) const;
    // The row of a source document (its first place in the list), -1 when it is not listed.
    int rowForDt(const std::shared_ptr<Dt>& dt) const;
    void applyPrintError(const std::shared_ptr<Dt>& dt, const Error& error);
    void applyMyDataError(const std::shared_ptr<Dt>& dt, const Error& error);

    // The progress after `done` of `total` documents: (done / total) x 100 worked in single precision and
    // rounded half away from zero, and the alert's text "P %\n(done/total)".
    static int progressPercent(int done, int total);
    static QString progressMessage(int done, int total);

signals:
    void willTransformRow(int row);
    void didTransformRow(int row, const std::shared_ptr<SalesTransactionObject>& transaction, const Error& error);
    void progressChanged(int done, int total);
    // The run ended by a fault (before `transformationsFinished`); the documents finished before it stay.
    void transformationsFailed(const Error& error);
    void transformationsFinished(bool cancelled);

private:
    using Key = QPair<qint64, QString>;
    struct Shared {
        std::atomic<bool> cancel{false};
        std::atomic<bool> transformed{false};
        mutable QMutex mutex;
        QHash<Key, DocumentTransformResult> results;
    };
    static Key keyOf(const Dt& dt);
    static bool run(const std::shared_ptr<Shared>& shared, QList<std::shared_ptr<Dt>> dts, QString toDoccode,
                    TransactionFactory factory, DocumentTransformBatch* batch, const BackgroundTask& task);

    std::shared_ptr<Shared> m_shared = std::make_shared<Shared>();
    QList<std::shared_ptr<Dt>> m_dts;
    QString m_toDoccode;
    TransactionFactory m_factory;
    bool m_running = false;
};
