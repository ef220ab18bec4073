#pragma once

#include "core/Error.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DatabaseConnection;

// The item catalogue as the item search reads it while the cashier types: the database's word index
// (`item_search_word`) of every active item's code, barcode and description words, normalised (lower case,
// Greek accents and final sigma folded), so a typed prefix is a range of one index whatever the number of
// items and nothing is read into memory before the first key. Every write of an item queues it
// (`item_search_pending`, by triggers, whoever writes); the queue is taken into the index in small
// transactions, and until then the search reads the queued items themselves, so a change is found at once.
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
    // Queued items beyond which a search that reads them from the catalogue itself is noticeably slower.
    static constexpr int MaxQueuedRead = 1000;
    // Items taken into the index per transaction at most, in chunks of `IndexChunk` (a few milliseconds each).
    // Work in the background ends its transaction at the end of a chunk once a save of the counter waits for
    // the lock, or once it has held the lock `IndexPieceMillis`: the save waits for one chunk and a commit.
    static constexpr int IndexBatch = 250;
    static constexpr int IndexChunk = 10;
    static constexpr int IndexPieceMillis = 40;
    // A catalogue matched along its table (most of it queued) of at least twice `splitRows` rows is matched in
    // up to `MaxParts` parts at once, of at least that many rows each.
    static constexpr int MaxParts = 4;
    static constexpr int DefaultSplitRows = 20000;
    // For tests: parts of `rows` rows, so that a small catalogue is split too.
    static void setSplitRows(int rows);

    // Lower case, no accents, final sigma as sigma.
    static QString normalise(const QString& text);
    // Items whose code or barcode starts with the text, or each of whose typed words starts a word of the
    // description; at most `limit`, in the order of the word the longest typed word matched, then of the
    // code. On the calling thread's connection; the queued items are read from the catalogue, however many
    // (a whole catalogue before the index has it: slower, the same answer; a large one in parts, on threads
    // and connections of their own, joined before the answer).
    static QList<Hit> search(const QString& text, int limit = MaxResults, Error* error = nullptr);
    // Whether most of the catalogue waits for the index (the first start after an update, a packet that wrote
    // every item): at least `MaxQueuedRead` items and half of it; none when the counts could not be read.
    static std::optional<bool> mostlyQueued(DatabaseConnection& db, Error* error = nullptr);
    // The queued items, counted up to `atMost`; -1 when the queue could not be read.
    static int queuedItems(int atMost, Error* error = nullptr);
    // Takes up to `batch` queued items into the index in one transaction (fewer on a thread marked as background
    // work when the counter waits); answers how many it took, -1 on failure (the index and the queue then stay
    // as they were).
    static int indexQueued(int batch = IndexBatch, Error* error = nullptr);
    // Takes every queued item into the index, or stops between two batches once `stop` answers true (the
    // application quits); `tookBatch` hears how many each batch took. False on failure.
    static bool indexAllQueued(Error* error = nullptr, const std::function<bool()>& stop = {},
                               const std::function<void(int)>& tookBatch = {});

private:
    // `normalised` keeps the normal words of each description word met, from one batch to the next; `drained`
    // tells that the queue ran out.
    static int indexBatch(int batch, QHash<QString, QStringList>& normalised, bool* drained, Error* error);
    // Takes the first `chunk` queued items into the index inside the caller's transaction; how many, -1 on failure.
    static int takeChunk(int chunk, QHash<QString, QStringList>& normalised, Error* error);
};
