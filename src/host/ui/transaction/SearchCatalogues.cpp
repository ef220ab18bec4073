#include "ui/transaction/SearchCatalogues.h"

#include "db/DatabaseConnection.h"
#include "records/Customer.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThread>

#include <cstdlib>

namespace {

// The reads under way; waited for before the application (or a test's database) goes.
QList<QPointer<QThread>>& catalogueReads()
{
    static QList<QPointer<QThread>> reads;
    return reads;
}

void waitForCatalogueReads()
{
    for (const QPointer<QThread>& t : catalogueReads()) {
        if (t)
            t->wait();
    }
    catalogueReads().clear();
}

// Runs `read` on a worker with its own connection, then `deliver` on the catalogues' thread.
template <class Result>
void readInBackground(QObject* owner, std::function<Result()> read, std::function<void(Result)> deliver)
{
    QThread* worker = QThread::create([owner, read = std::move(read), deliver = std::move(deliver)] {
        Result result = read();
        DatabaseConnection::closeForCurrentThread();
        QMetaObject::invokeMethod(owner, [deliver, result] { deliver(result); }, Qt::QueuedConnection);
    });
    QObject::connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // A program that ends while a read is under way (a test, a quick quit) waits for it before its statics
    // go; registered after the list exists, so it runs before the list is destroyed.
    catalogueReads().removeAll(nullptr);
    static const bool waitsAtExit = std::atexit(waitForCatalogueReads) == 0;
    Q_UNUSED(waitsAtExit);
    catalogueReads().append(worker);
    worker->start();
}

} // namespace

SearchCatalogues::SearchCatalogues(QObject* parent)
    : QObject(parent)
{
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, [] { waitForCatalogueReads(); });
}

SearchCatalogues& SearchCatalogues::shared()
{
    static SearchCatalogues* catalogues = new SearchCatalogues(QCoreApplication::instance());
    return *catalogues;
}

void SearchCatalogues::prepare()
{
    indexQueuedItems();
    refreshCustomers(false);
}

bool SearchCatalogues::itemsSearchable()
{
    const int queued = indexQueuedItems();
    return queued >= 0 && queued <= ItemSearchCatalogue::MaxQueuedRead;
}

std::shared_ptr<const CustomerSearchCatalogue> SearchCatalogues::customers()
{
    refreshCustomers(false);
    return m_customers;
}

void SearchCatalogues::forgetAll()
{
    ++m_generation;
    waitForCatalogueReads();
    m_customers.reset();
    m_customersVersion = -1;
    m_itemsIndexing = m_customersReading = false;
    m_itemsFailed = false;
}

int SearchCatalogues::indexQueuedItems()
{
    Error error;
    const int queued = ItemSearchCatalogue::queuedItems(ItemSearchCatalogue::MaxQueuedRead + 1, &error);
    if (queued < 0) {
        qWarning("search catalogues: the items' queue could not be read: %s", qPrintable(error.detail()));
        return queued;
    }
    if (queued == 0 || m_itemsIndexing)
        return queued;
    m_itemsIndexing = true;
    const quint64 generation = m_generation;
    // Answers what went wrong, empty when every queued item is in.
    readInBackground<QString>(
        this,
        [] {
            Error e;
            return ItemSearchCatalogue::indexAllQueued(&e) ? QString() : e.detail() + QLatin1Char(' ') + e.errorMessage();
        },
        [this, generation](QString failure) {
            if (generation != m_generation)
                return;
            m_itemsIndexing = false;
            m_itemsFailed = !failure.isEmpty();
            if (m_itemsFailed)
                qWarning("search catalogues: the changed items could not be taken into the search index: %s",
                         qPrintable(failure));
            emit itemsReady();
        });
    return queued;
}

void SearchCatalogues::refreshCustomers(bool force)
{
    if (m_customersReading)
        return;
    const qint64 version = CustomerSearchCatalogue::storedVersion();
    // A failed read is not tried again until the table changes.
    if (!force && version == m_customersVersion)
        return;
    m_customersReading = true;
    const quint64 generation = m_generation;
    // The store's default customer is looked up here: the record caches belong to this thread.
    const QString leftOut = Customer::defCustomerCode();
    readInBackground<std::shared_ptr<CustomerSearchCatalogue>>(
        this,
        [leftOut] {
            Error error;
            auto fresh = std::make_shared<CustomerSearchCatalogue>(CustomerSearchCatalogue::load(leftOut, &error));
            return error ? nullptr : fresh;
        },
        [this, generation, version](std::shared_ptr<CustomerSearchCatalogue> fresh) {
            if (generation != m_generation)
                return;
            m_customersReading = false;
            m_customersVersion = version;
            if (fresh)
                m_customers = std::move(fresh);
            else
                qWarning("search catalogues: the customers could not be read");
            emit customersReady();
        });
}
