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
// and the search reads those still queued from the catalogue itself, however many (a database filled
// before the index existed, a packet of a whole catalogue): nothing is waited for. The customers are searched in memory: a customer catalogue whose table has
// changed since it was read (triggers move a version counter) is read again in the background and the one
// held keeps answering until the fresh one is in.
class SearchCatalogues : public QObject {
    Q_OBJECT
public:
    static SearchCatalogues& shared();

    // Starts reading whatever is missing or behind the database.
    void prepare();
    // Starts reading the catalogue's words into memory when most of it waits for the index (the first start
    // after an update): the search then matches a key there, and lets them go once the index has the queue.
    // `afterWrites`: once the items' writes pause (the queue grew at a packet, which may still be writing).
    void prepareItemWords(bool afterWrites = false);
    // Whether `ItemSearchCatalogue::search` can answer (false: the queue could not be read). However many
    // items are queued it answers at once, reading those not yet in the index from the catalogue itself
    // (slower while a whole catalogue is queued: `itemsLeftToIndex`). Asking also starts taking queued
    // items into the index in the background (`itemsIndexing`; `itemsReady` follows, `itemsFailed` then
    // says whether it failed).
    bool itemsSearchable();
    // Whether, as of the last `itemsSearchable`, any item waits for the index: a text search then passes
    // over each of them, read from the catalogue itself.
    bool itemsQueued() const { return m_itemsQueued > 0; }
    bool itemsIndexing() const { return m_itemsIndexing; }
    bool itemsFailed() const { return m_itemsFailed; }
    // The queued items the background work has still to take into the index, as of its last batch; 0 when
    // it is not under way. `itemsIndexProgress` says when it moves.
    int itemsLeftToIndex() const { return m_itemsIndexing ? m_itemsLeft : 0; }
    // The catalogue held now, nullptr until its first read is in (`customersReady` then, also after a failed
    // read, which leaves it nullptr). Asking also starts a fresh read when the table changed.
    std::shared_ptr<const CustomerSearchCatalogue> customers();
    // Whether a read (or the item index's work) is under way.
    bool isReading() const { return m_itemsIndexing || m_customersReading; }
    // Drops both, and the result of any read still under way (a database replaced, a user logged out).
    void forgetAll();

signals:
    void itemsReady();
    void itemsIndexProgress();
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
    int m_itemsLeft = 0;            // of the index work under way
    int m_itemsQueued = 0;          // at the last look, counted up to one more than a search reads quickly
    bool m_customersReading = false;
    quint64 m_generation = 0;       // moved by forgetAll: reads started before it are dropped
    BackgroundTask m_itemsWork;     // the last of each, for forgetAll to stop and wait for
    BackgroundTask m_customersWork;
};
