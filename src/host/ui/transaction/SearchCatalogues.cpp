#include "ui/transaction/SearchCatalogues.h"

#include "concurrent/BackgroundWork.h"
#include "records/Customer.h"

#include <QCoreApplication>

SearchCatalogues::SearchCatalogues(QObject* parent)
    : QObject(parent)
{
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
    // The reads under way still hold the database that goes: they stop (the item index between batches)
    // and end before anything else happens.
    for (const BackgroundTask& read : {m_itemsWork, m_customersWork}) {
        read.cancel();
        if (!read.wait(60000))
            qWarning("search catalogues: a read still runs after a minute");
    }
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
    m_itemsWork = BackgroundWork::run(
        this,
        [](const BackgroundTask& task) {
            Error e;
            return ItemSearchCatalogue::indexAllQueued(&e, [&task] { return task.isCancelled(); })
                ? QString()
                : e.detail() + QLatin1Char(' ') + e.errorMessage();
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
    m_customersWork = BackgroundWork::run(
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
