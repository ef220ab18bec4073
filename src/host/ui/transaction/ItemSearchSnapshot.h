#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <vector>

// Every active item's words as the item search matches them, read once along the catalogue while most of it
// waits for the word index (the first start after an update, a packet that wrote every item): a key is then
// matched by a scan of memory instead of a read of the whole table. It holds what the catalogue held at the
// count of item writes it read (`item_search_version`): it answers only for an item still queued since
// before that count (`item_search_pending.seq` at most the count, or none). An item written since is
// queued with a higher one and read from the catalogue itself, and one the index has taken is the index's.
class ItemSearchSnapshot {
public:
    // An item's least word that starts with the longest typed word, and its code; both point into the snapshot.
    struct Candidate {
        QStringView word;
        QStringView code;
    };

    // The count of item writes when it was read: an item queued with a higher `seq` was written since.
    qint64 version() const { return m_version; }
    qsizetype items() const { return m_items; }
    // The items each of whose `others` starts one of their words, with their least word that starts with
    // `lead` (normalised, not empty), in no order.
    std::vector<Candidate> matching(QStringView lead, const QStringList& others) const;

    // Reads the catalogue of `databaseFile` in up to `parts` parts at once, on threads and connections of
    // their own; nullptr when a read failed or `stop` answered true.
    static std::shared_ptr<const ItemSearchSnapshot> read(const QString& databaseFile, int parts, Error* error,
                                                          const std::function<bool()>& stop = {});

    // One snapshot is held for the application, of one database. `prepare` starts reading it in the
    // background unless one is held or read for that file already, once most of the catalogue is queued;
    // `afterWrites`: once no item has been written for `QuietMillis` (a packet writing the catalogue
    // would leave words read meanwhile behind, each of its later items read from the catalogue all the same).
    static constexpr int QuietMillis = 300;
    static void prepare(const QString& databaseFile, bool afterWrites = false);
    // Lets go of the one held, and of one being read (its read is told to stop).
    static void drop();
    // The one held for `databaseFile`, waited for while it is read; nullptr when none is (or its read failed).
    static std::shared_ptr<const ItemSearchSnapshot> held(const QString& databaseFile);
    // Whether one is held or being read (of any database).
    static bool isHeldOrReading();

private:
    // Items one after another, none across two blocks: the count of its words, the code's length and units,
    // then each word's length and units (each word once). Blocks of a fixed room, filled as the items are
    // read: a block is never moved or grown.
    using Block = std::vector<char16_t>;
    std::vector<Block> m_blocks;
    qint64 m_version = 0;
    qsizetype m_items = 0;
};
