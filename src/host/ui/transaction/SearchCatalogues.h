#pragma once

#include "records/CustomerSearchCatalogue.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QObject>

#include <memory>

// The application's one item catalogue and one customer catalogue. Each is read on a worker thread with a
// connection of its own (the first time right after login), so that no screen waits for a read of the
// whole table; the searches then run in memory. A catalogue whose table has changed since it was read
// (a save, a synchronisation: triggers move a version counter) is read again in the background and the
// one held keeps answering until the fresh one is in.
class SearchCatalogues : public QObject {
    Q_OBJECT
public:
    static SearchCatalogues& shared();

    // Starts reading whatever is missing or behind the database.
    void prepare();
    // The catalogue held now, nullptr until its first read is in (`itemsReady` / `customersReady` then, also
    // after a failed read, which leaves it nullptr). Asking also starts a fresh read when the table changed.
    std::shared_ptr<const ItemSearchCatalogue> items();
    std::shared_ptr<const CustomerSearchCatalogue> customers();
    // Whether a read is under way.
    bool isReading() const { return m_itemsReading || m_customersReading; }
    // Drops both, and the result of any read still under way (a database replaced, a user logged out).
    void forgetAll();

signals:
    void itemsReady();
    void customersReady();

private:
    explicit SearchCatalogues(QObject* parent = nullptr);
    void refreshItems(bool force);
    void refreshCustomers(bool force);

    std::shared_ptr<const ItemSearchCatalogue> m_items;
    std::shared_ptr<const CustomerSearchCatalogue> m_customers;
    qint64 m_itemsVersion = -1;     // of the last read (held, or failed)
    qint64 m_customersVersion = -1;
    bool m_itemsReading = false;
    bool m_customersReading = false;
    quint64 m_generation = 0;       // moved by forgetAll: reads started before it are dropped
};
