#include "ui/transaction/SearchCatalogues.h"

#include "concurrent/BackgroundWork.h"
#include "core/FreedMemory.h"
#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"
#include "records/Customer.h"
#include "ui/transaction/ItemSearchSnapshot.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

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

void SearchCatalogues::prepareItemWords(bool afterWrites)
{
    ItemSearchSnapshot::prepare(DatabaseConnection::databaseFile(), afterWrites);
}

bool SearchCatalogues::itemsSearchable()
{
    return indexQueuedItems() >= 0;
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
    ItemSearchSnapshot::drop();
    m_customers.reset();
    m_customersVersion = -1;
    m_itemsIndexing = m_customersReading = false;
    m_itemsQueued = 0;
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
    m_itemsQueued = queued;
    if (queued == 0 || m_itemsIndexing)
        return queued;
    m_itemsIndexing = true;
    // The whole count only for a long queue: what the search shows is left.
    const int all = queued > ItemSearchCatalogue::MaxQueuedRead
        ? ItemSearchCatalogue::queuedItems(std::numeric_limits<int>::max(), &error)
        : queued;
    m_itemsLeft = std::max(all, queued);
    if (queued > ItemSearchCatalogue::MaxQueuedRead)
        prepareItemWords(true);
    const quint64 generation = m_generation;
    // Answers what went wrong, empty when every queued item is in. The counter's saves go first: the work
    // stands back between its batches while one waits.
    m_itemsWork = BackgroundWork::run(
        this,
        [this, generation, left = m_itemsLeft](const BackgroundTask& task) mutable {
            const WriteTurns::Background background;
            Error e;
            const auto tell = [this, generation, &task](int n) {
                task.post([this, generation, n] {
                    if (generation != m_generation || !m_itemsIndexing)
                        return;
                    m_itemsLeft = n;
                    emit itemsIndexProgress();
                });
            };
            int took = 0;
            const bool indexed = ItemSearchCatalogue::indexAllQueued(&e, [&task] { return task.isCancelled(); }, [&](int taken) {
                took += taken;
                tell(left = std::max(0, left - taken));
            });
            // A whole catalogue's words passed through the allocator (not worth it for work given up: the
            // quit, a database replaced).
            if (indexed && !task.isCancelled() && took > ItemSearchCatalogue::MaxQueuedRead)
                FreedMemory::giveBack();
            return indexed ? QString() : e.detail() + QLatin1Char(' ') + e.errorMessage();
        },
        [this, generation](const BackgroundResult<QString>& indexed) {
            if (generation != m_generation)
                return;
            // Work that threw failed like work that said why; a cancelled one leaves the queue for the next.
            const QString failure = indexed.isAnswered() ? indexed.value()
                                    : indexed.isFailed() ? indexed.error().detail()
                                                         : QString();
            m_itemsIndexing = false;
            m_itemsLeft = 0;
            m_itemsFailed = !failure.isEmpty();
            // The index has every item the held words answered for.
            if (indexed.isAnswered() && !m_itemsFailed && ItemSearchSnapshot::isHeldOrReading()) {
                ItemSearchSnapshot::drop();
                FreedMemory::giveBack();
            }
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
        [this, generation, version](BackgroundResult<std::shared_ptr<CustomerSearchCatalogue>> read) {
            if (generation != m_generation)
                return;
            m_customersReading = false;
            m_customersVersion = version;
            // A read that threw failed like one that said so (cancelled: its generation is gone already).
            auto fresh = read.isAnswered() ? std::move(read).value() : nullptr;
            if (fresh)
                m_customers = std::move(fresh);
            else
                qWarning("search catalogues: the customers could not be read");
            emit customersReady();
        });
}
