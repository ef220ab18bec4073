#pragma once

#include "concurrent/BackgroundWork.h"
#include "records/CustomerSearchCatalogue.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QObject>

#include <memory>

// The application's item and customer catalogues, kept up to date on pool threads with connections of
// their own (the first time right after login), so that no screen waits for a read of a whole table; the
// application's quit stops the item index between two batches.
// The items are searched in the database's word index, which needs no read before the first key: the
// worker takes the items written since (a save, a synchronisation: triggers queue them) into the index,
// and the search reads the few still queued itself; only a long queue (a database filled before the index
// existed) is waited for. The customers are searched in memory: a customer catalogue whose table has
// changed since it was read (triggers move a version counter) is read again in the background and the one
// held keeps answering until the fresh one is in.
class SearchCatalogues : public QObject {
    Q_OBJECT
public:
    static SearchCatalogues& shared();

    // Starts reading whatever is missing or behind the database.
    void prepare();
    // Whether `ItemSearchCatalogue::search` answers now without taking a long queue into the index first.
    // Asking also starts taking queued items into the index in the background; when it answers false,
    // either that is under way (`itemsIndexing`; `itemsReady` follows, `itemsFailed` then says whether it
    // failed) or the queue could not be read.
    bool itemsSearchable();
    bool itemsIndexing() const { return m_itemsIndexing; }
    bool itemsFailed() const { return m_itemsFailed; }
    // The catalogue held now, nullptr until its first read is in (`customersReady` then, also after a failed
    // read, which leaves it nullptr). Asking also starts a fresh read when the table changed.
    std::shared_ptr<const CustomerSearchCatalogue> customers();
    // Whether a read (or the item index's work) is under way.
    bool isReading() const { return m_itemsIndexing || m_customersReading; }
    // Drops both, and the result of any read still under way (a database replaced, a user logged out).
    void forgetAll();

signals:
    void itemsReady();
    void customersReady();

private:
    explicit SearchCatalogues(QObject* parent = nullptr);
    // Starts taking the queued items into the index unless already under way; answers the items queued
    // (counted up to one more than a search reads itself), -1 when the queue could not be read.
    int indexQueuedItems();
    void refreshCustomers(bool force);

    std::shared_ptr<const CustomerSearchCatalogue> m_customers;
    qint64 m_customersVersion = -1; // of the last read (held, or failed)
    bool m_itemsIndexing = false;
    bool m_itemsFailed = false;     // the last index work failed
    bool m_customersReading = false;
    quint64 m_generation = 0;       // moved by forgetAll: reads started before it are dropped
    BackgroundTask m_itemsWork;     // the last of each, for forgetAll to stop and wait for
    BackgroundTask m_customersWork;
};
