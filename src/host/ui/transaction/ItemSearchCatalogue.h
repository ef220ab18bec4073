#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

// The item catalogue as the item search reads it while the cashier types: every item's code, barcode
// and description words, normalised (lower case, Greek accents and final sigma folded) and sorted, so a
// prefix is found by binary search whatever the catalogue's size. Read once per store and again after
// any write of `item` (a trigger moves `item_search_version`).
class ItemSearchCatalogue {
public:
    struct Hit {
        QString code;
        QString descr;
        QString barcode;
        double price = 0;
        // Set by the screen that lists it: the item is already on what the screen is filling.
        bool selectedInList = false;
    };
    static constexpr int MaxResults = 50;

    // The catalogue of a store, kept per store code; read again when the items changed.
    static std::shared_ptr<ItemSearchCatalogue> catalogueForStore(const QString& storeCode);
    // Drops every kept catalogue (tests that replace the database).
    static void forgetAll();
    // The items' version counter as stored now, and a catalogue read at it (nullptr when the read failed),
    // on the calling thread's connection.
    static qint64 storedVersion();
    static std::shared_ptr<ItemSearchCatalogue> read(qint64 version);

    // Lower case, no accents, final sigma as sigma.
    static QString normalise(const QString& text);
    // Items whose code or barcode starts with the text, or each of whose typed words starts a word of the
    // description; at most `limit`, in the order of the matched word.
    QList<Hit> search(const QString& text, int limit = MaxResults) const;
    int itemCount() const { return int(m_items.size()); }
    qint64 version() const { return m_version; }

private:
    struct Entry {
        QString key;
        int item;
    };
    bool load(qint64 version);
    std::vector<Hit> m_items;
    std::vector<QStringList> m_words; // per item: normalised code, barcode, description words
    std::vector<Entry> m_entries;
    qint64 m_version = -1;
};
