#include "ui/transaction/ItemSearchCatalogue.h"

#include "db/DatabaseConnection.h"
#include "db/WriteTurns.h"
#include "ui/transaction/ItemSearchSnapshot.h"
#include "ui/transaction/ItemSearchWords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QScopeGuard>
#include <QSemaphore>
#include <QSet>
#include <QThreadPool>
#include <QStringEncoder>
#include <QVarLengthArray>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>
#include <optional>
#include <utility>

#include <sqlite3.h>

namespace {

using ItemSearchWords::NormalWords;
using ItemSearchWords::WordUnits;
using ItemSearchWords::beginsWith;
using ItemSearchWords::codePointCompare;
using ItemSearchWords::decodedText;
using ItemSearchWords::forEachItemWord;
using ItemSearchWords::wordUnits;
using ItemSearchWords::wordsOf;

// Before each word in an item's list of words (`item_search_word.words`): a control character, which no
// description word holds and no code is typed with.
const QString WordMark = QString(QChar(31));

// An item's words as the index holds them, each once.
QStringList itemWords(const QString& code, const QString& barcode, const QString& descr, NormalWords& normalised)
{
    QStringList words;
    QString storage;
    forEachItemWord(code, barcode, descr, normalised, storage, [&words](QStringView w) {
        if (!words.contains(w))
            words << w.toString();
    });
    return words;
}

// The first text after every text that starts with `prefix` (in SQLite's order of text, by code point):
// `word >= prefix AND word < end` is then "starts with", read off the index. The last code point of a word
// is a letter, digit or mark, never the last code point there is.
QString prefixEnd(const QString& prefix)
{
    QList<uint> points = prefix.toUcs4();
    uint& last = points.last();
    ++last;
    if (last >= 0xD800 && last <= 0xDFFF)
        last = 0xE000;
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(points.constData()), points.size());
}

// A matched item with the word through which it matched: results are ordered by that word, then code.
struct Match {
    QString word;
    ItemSearchCatalogue::Hit hit;
    bool operator<(const Match& other) const
    {
        const int byWord = codePointCompare(word, other.word);
        return byWord < 0 || (byWord == 0 && codePointCompare(hit.code, other.hit.code) < 0);
    }
};

// The least of an item's words (each after a `WordMark`) that starts with `prefix`.
QString leastWordStarting(const QString& words, const QString& prefix)
{
    QString least;
    for (const QString& w : words.split(WordMark, Qt::SkipEmptyParts)) {
        if (w.startsWith(prefix) && (least.isEmpty() || codePointCompare(w, least) < 0))
            least = w;
    }
    return least;
}

// The rows of the index whose word starts with `prefix`, counted up to `atMost` (what scanning them costs);
// -1 when the index could not be read.
int rangeRows(const QString& prefix, int atMost, Error* error)
{
    Error e;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT count(*) AS n FROM "
                       "(SELECT 1 FROM item_search_word WHERE word >= ? AND word < ? LIMIT ?)"),
        {prefix, prefixEnd(prefix), atMost}, &e);
    if (e) {
        setError(error, e);
        return -1;
    }
    return rows.value(0).value(QStringLiteral("n")).toInt();
}

// Typed words that many items start but few start together would have the whole range of the longest one
// scanned when nothing matches; a word with a range this small is scanned instead, all its matches read and
// put in the order of the longest word's.
constexpr int RareRows = 100;
// The longest word's range from which reading a rare word's matches is the cheaper way.
constexpr int CommonRows = 1000;

// What `item_least_word` keeps from one row to the next of one search: a shop's descriptions share their
// words, and each text's room is used again. Owned by the search and gone when it answers (a whole queue's
// words are megabytes, which a pool thread or the screen's would otherwise hold for the day).
struct LeastWordScratch {
    NormalWords normalised;
    QString code;
    QString barcode;
    QString descr;
    QString storage;
    QString least;
    QByteArray leastUtf8;
};
thread_local LeastWordScratch* t_leastWordScratch = nullptr;

// Lends `item_least_word` on this thread a scratch for as long as it lives.
class LeastWordScratchInUse {
public:
    LeastWordScratchInUse()
        : m_before(std::exchange(t_leastWordScratch, &m_scratch))
    {
    }
    ~LeastWordScratchInUse() { t_leastWordScratch = m_before; }
    LeastWordScratchInUse(const LeastWordScratchInUse&) = delete;
    LeastWordScratchInUse& operator=(const LeastWordScratchInUse&) = delete;

private:
    LeastWordScratch m_scratch;
    LeastWordScratch* m_before;
};

// The first unit of a BMP code point's normal form, as a word of the index starts with it once the point
// starts a word: `NoStart` for a point whose normal form is empty (a mark: the next point starts the word)
// or holds a unit that is no word's (it splits its word: a word starts inside it), and for the surrogates.
// Worked out as the points are met (a catalogue uses a few hundred), by whichever search meets one first.
constexpr char16_t NoStart = 0xFFFF;
char16_t firstNormalUnit(char16_t u, const WordUnits& inWord)
{
    // 0 while not yet worked out: U+0000 is no word's, so no point's entry is ever 0.
    static std::array<std::atomic<char16_t>, 0x10000> known{};
    char16_t first = known[u].load(std::memory_order_relaxed);
    if (first != 0)
        return first;
    const QChar c{u};
    const QString normal = c.isSurrogate() ? QString() : ItemSearchCatalogue::normalise(QString(c));
    const bool splits = std::any_of(normal.cbegin(), normal.cend(), [&](QChar n) { return !inWord[n.unicode()]; });
    first = normal.isEmpty() || splits ? NoStart : normal.at(0).unicode();
    known[u].store(first, std::memory_order_relaxed);
    return first;
}

// Whether a word of `text` (UTF-8 as SQLite holds it) may start with `first` once normalised, or, `whole`,
// the text itself (a code or a barcode): false only when no word can, read off the bytes before any is
// decoded. Whatever is not a plain UTF-8 sequence of a BMP point answers true.
bool mayStartWith(sqlite3_value* value, char16_t first, bool whole, const WordUnits& inWord)
{
    const unsigned char* in = sqlite3_value_text(value);
    if (!in)
        return false;
    const unsigned char* const end = in + sqlite3_value_bytes(value);
    const auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    bool inside = false;
    while (in < end) {
        const unsigned lead = *in;
        char16_t u;
        if (lead < 0x80) {
            u = char16_t(lead);
            ++in;
        } else if (lead >= 0xC2 && lead <= 0xDF && end - in >= 2 && follows(in[1])) {
            u = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && end - in >= 3 && follows(in[1]) && follows(in[2])) {
            u = char16_t(((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F));
            if (u < 0x800 || (u >= 0xD800 && u <= 0xDFFF))
                return true;
            in += 3;
        } else {
            return true;
        }
        const char16_t n = firstNormalUnit(u, inWord);
        if (whole) {
            // The whole text's normal form starts with the first point's, unless that one is empty.
            return n == NoStart || n == first;
        }
        if (!inWord[u]) {
            inside = false;
            continue;
        }
        if (n == NoStart || (!inside && n == first))
            return true;
        inside = true;
    }
    return false;
}

// item_least_word(code, barcode, descr, lead, others): the least word of the item (its code and barcode
// whole, each word of its description, normalised) that starts with `lead`, when every word of `others`
// (typed words after a `WordMark` each) starts some word of the item; NULL otherwise. Worked out inside
// the statement, so that a queue of a whole catalogue is sorted and cut there and only the few items
// listed come back.
void itemLeastWord(sqlite3_context* context, int, sqlite3_value** args)
{
    // The typed words are the same on every row of a statement: read once and kept with it.
    struct Typed {
        QByteArray leadGiven;
        QByteArray othersGiven;
        QString lead;
        QStringList others;
    };
    const auto bytes = [&](int n) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(args[n]));
        return text ? QByteArrayView(text, sqlite3_value_bytes(args[n])) : QByteArrayView();
    };
    const QByteArrayView leadGiven = bytes(3);
    const QByteArrayView othersGiven = bytes(4);
    const auto read = [&] {
        return Typed{leadGiven.toByteArray(), othersGiven.toByteArray(), QString::fromUtf8(leadGiven),
                     QString::fromUtf8(othersGiven).split(WordMark, Qt::SkipEmptyParts)};
    };
    Typed unkept;
    auto* typed = static_cast<Typed*>(sqlite3_get_auxdata(context, 4));
    if (!typed || typed->leadGiven != leadGiven || typed->othersGiven != othersGiven) {
        sqlite3_set_auxdata(context, 4, new Typed(read()), [](void* p) { delete static_cast<Typed*>(p); });
        // SQLite drops it at once for an argument that is not a constant: then it is read for this row alone.
        typed = static_cast<Typed*>(sqlite3_get_auxdata(context, 4));
        if (!typed) {
            unkept = read();
            typed = &unkept;
        }
    }
    const QStringList& others = typed->others;
    const QString& lead = typed->lead;
    // Most items have no word the lead's first letter starts: they are passed over before any text is
    // decoded or split.
    if (!lead.isEmpty() && !lead.at(0).isSurrogate()) {
        const WordUnits& inWord = wordUnits();
        const char16_t first = lead.at(0).unicode();
        if (!mayStartWith(args[0], first, true, inWord) && !mayStartWith(args[1], first, true, inWord)
            && !mayStartWith(args[2], first, false, inWord)) {
            sqlite3_result_null(context);
            return;
        }
    }
    // The search's own scratch, from one row to the next; a call from outside a search has one for itself.
    LeastWordScratch unkeptScratch;
    LeastWordScratch& s = t_leastWordScratch ? *t_leastWordScratch : unkeptScratch;
    if (s.normalised.size() > 200000)
        s.normalised.clear();
    QVarLengthArray<bool, 16> started(others.size(), false);
    qsizetype unstarted = others.size();
    bool hasLeast = false;
    forEachItemWord(decodedText(args[0], s.code), decodedText(args[1], s.barcode), decodedText(args[2], s.descr),
                    s.normalised, s.storage, [&](QStringView w) {
        for (qsizetype n = 0; unstarted > 0 && n < others.size(); ++n) {
            if (!started[n] && beginsWith(w, others.at(n))) {
                started[n] = true;
                --unstarted;
            }
        }
        if (beginsWith(w, lead) && (!hasLeast || codePointCompare(w, s.least) < 0)) {
            // Copied into the room kept for it: `w` may lie in a buffer the next word reuses.
            s.least.resize(w.size());
            std::copy(w.begin(), w.end(), s.least.data());
            hasLeast = true;
        }
    });
    if (!hasLeast || unstarted > 0) {
        sqlite3_result_null(context);
        return;
    }
    s.leastUtf8.resize(s.least.size() * 3);
    QStringEncoder utf8(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    const char* const end = utf8.appendToBuffer(s.leastUtf8.data(), s.least);
    sqlite3_result_text(context, s.leastUtf8.constData(), int(end - s.leastUtf8.constData()), SQLITE_TRANSIENT);
}

// Gives the calling thread's connection `item_least_word` unless it has it.
bool haveLeastWord(DatabaseConnection& db, Error* error)
{
    Error e;
    if (!db.query(QStringLiteral("SELECT 1 FROM pragma_function_list WHERE name = 'item_least_word'"), {}, &e).isEmpty())
        return true;
    sqlite3* sqlite = db.sqliteHandle();
    if (!sqlite || sqlite3_create_function_v2(sqlite, "item_least_word", 5, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              itemLeastWord, nullptr, nullptr, nullptr)
            != SQLITE_OK) {
        setError(error, DatabaseConnection::errorFromSql(QStringLiteral("the item search's function could not be made"),
                                                         QStringLiteral("item_least_word")));
        return false;
    }
    return true;
}

// Appends each row of a match's read (code, descr, barcode, price, least word) to `out`.
auto appendMatches(QList<Match>* out)
{
    return [out](const QVariantList& v) {
        out->append({v.value(4).toString(), ItemSearchCatalogue::Hit{v.value(0).toString(), v.value(1).toString(),
                                                                     v.value(2).toString(), v.value(3).toDouble()}});
    };
}

// Matches along the item table, in one pass: every active item whose rowid lies in [from, to], its least
// word, and only each match's place sorted; the texts are read for the first `limit` after.
bool matchCatalogueRange(DatabaseConnection& db, const QVariantList& typedBinds, qint64 from, qint64 to, int limit,
                         QList<Match>* out, Error* error)
{
    static const QString sql = QStringLiteral(
        "SELECT i.code, i.descr, i.barcode, i.price, m.least FROM (SELECT id, least FROM (SELECT rowid AS id, code, "
        "item_least_word(code, barcode, descr, ?, ?) AS least FROM item WHERE active <> 0 AND rowid BETWEEN ? AND ? "
        "LIMIT -1) WHERE least IS NOT NULL ORDER BY least, code LIMIT ?) m JOIN item i ON i.rowid = m.id");
    if (!haveLeastWord(db, error))
        return false;
    const LeastWordScratchInUse scratch;
    return db.forEachRow(
        sql, typedBinds + QVariantList{from, to, limit},
        appendMatches(out),
        error);
}

int g_splitRows = ItemSearchCatalogue::DefaultSplitRows;

// Threads of the parts after the first (which runs on the searching thread): a pool of their own, so that a
// part never waits behind the search that waits for it.
QThreadPool& partThreads()
{
    static QThreadPool* const pool = [] {
        auto* made = new QThreadPool;
        made->setMaxThreadCount(ItemSearchCatalogue::MaxParts - 1);
        made->setExpiryTimeout(30000);
        return made;
    }();
    return *pool;
}

// The catalogue matched in up to `MaxParts` rowid ranges at once, each part on a thread and connection of its
// own, its top `limit` merged. No part shares another's read: each holds its own read transaction, begun in
// the order of the ranges (the one of the highest rowids last), so a write between two parts' starts is seen
// by the later ones only. An item's rowid stays while it is updated; an item deleted and written again gets
// one above every other, in the last range, read last: it is never lost, and an item two parts both saw
// (its old row, then its new one) is listed once, as the later read saw it.
bool matchCatalogueInParts(const QVariantList& typedBinds, qint64 low, qint64 high, int limit, QList<Match>* out,
                           Error* error)
{
    const qint64 rows = high - low + 1;
    const int parts = int(std::min<qint64>(ItemSearchCatalogue::MaxParts, std::max<qint64>(1, rows / g_splitRows)));
    struct Part {
        qint64 from = 0;
        qint64 to = 0;
        QList<Match> found;
        Error error;
        bool ok = false;
        // Released once this part's read has begun (or failed to): the next part begins its own then.
        QSemaphore begun;
        QSemaphore done;
    };
    std::vector<std::unique_ptr<Part>> each;
    for (const auto& [from, to] : ItemSearchWords::rowidRanges(low, rows, parts)) {
        auto part = std::make_unique<Part>();
        part->from = from;
        part->to = to;
        each.push_back(std::move(part));
    }
    const auto run = [&typedBinds, limit](Part& part, Part* before) {
        if (before)
            before->begun.acquire();
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        // A searching thread inside a transaction of its own reads in that one's already.
        const bool own = db.sqliteHandle() && sqlite3_get_autocommit(db.sqliteHandle());
        const bool began = (!own || db.execute(QStringLiteral("BEGIN"), {}, &part.error) >= 0)
                           && db.forEachRow(QStringLiteral("SELECT 1 FROM item LIMIT 1"), {}, [](const QVariantList&) {},
                                            &part.error);
        part.begun.release();
        if (began)
            part.ok = matchCatalogueRange(db, typedBinds, part.from, part.to, limit, &part.found, &part.error);
        // Only read: ended without a commit, whatever failed.
        if (own && db.sqliteHandle() && !sqlite3_get_autocommit(db.sqliteHandle()))
            db.execute(QStringLiteral("ROLLBACK"));
    };
    for (int k = 1; k < parts; ++k) {
        Part* part = each[k].get();
        Part* before = each[k - 1].get();
        partThreads().start([run, part, before] {
            run(*part, before);
            // A pool thread outlives its part: its connection would otherwise stay open for the day.
            DatabaseConnection::closeForCurrentThread();
            part->done.release();
        });
    }
    run(*each[0], nullptr);
    for (int k = 1; k < parts; ++k)
        each[k]->done.acquire();
    for (const auto& part : each) {
        if (!part->ok) {
            setError(error, part->error);
            return false;
        }
    }
    // By code, the part that read it last (the highest): the same item twice only after a write between parts.
    QHash<QString, int> lastPart;
    for (int k = 0; k < parts; ++k) {
        for (const Match& m : each[k]->found)
            lastPart.insert(m.hit.code, k);
    }
    for (int k = 0; k < parts; ++k) {
        for (Match& m : each[k]->found) {
            if (lastPart.value(m.hit.code) == k)
                out->append(std::move(m));
        }
    }
    std::sort(out->begin(), out->end());
    if (out->size() > limit)
        out->resize(limit);
    return true;
}

// With the catalogue's words held (most of it queued): the items queued since they were read are matched from
// the catalogue, the held words' matches in their order, each listed while it is still queued as they saw it
// (its texts and price read then), until `limit` are. An item the index has taken since is the index's.
bool matchSnapshot(DatabaseConnection& db, const ItemSearchSnapshot& snapshot, const QString& lead,
                   const QStringList& others, const QVariantList& typedBinds, int limit, QList<Match>* out,
                   Error* error)
{
    // The queue first (CROSS JOIN keeps it outside), along its index of `seq`: a few items, never the catalogue.
    static const QString sinceSql = QStringLiteral(
        "SELECT code, descr, barcode, price, least FROM (SELECT i.code, i.descr, i.barcode, i.price, "
        "item_least_word(i.code, i.barcode, i.descr, ?, ?) AS least "
        "FROM item_search_pending p CROSS JOIN item i ON i.code = p.code WHERE p.seq > ? AND i.active <> 0 LIMIT -1) "
        "WHERE least IS NOT NULL ORDER BY least, code LIMIT ?");
    static const QString unchangedSql = QStringLiteral(
        "SELECT i.descr, i.barcode, i.price FROM item_search_pending p JOIN item i ON i.code = p.code "
        "WHERE p.code = ? AND ifnull(p.seq, 0) <= ? AND i.active <> 0");
    {
        const LeastWordScratchInUse scratch;
        if (!db.forEachRow(
                sinceSql, typedBinds + QVariantList{snapshot.version(), limit},
                appendMatches(out),
                error))
            return false;
    }
    using Candidate = ItemSearchSnapshot::Candidate;
    std::vector<Candidate> found = snapshot.matching(lead, others);
    const auto before = [](const Candidate& a, const Candidate& b) {
        const int byWord = codePointCompare(a.word, b.word);
        return byWord < 0 || (byWord == 0 && codePointCompare(a.code, b.code) < 0);
    };
    // Sorted as far as it is walked: a first letter matches a good part of a catalogue.
    size_t sorted = 0;
    int listed = 0;
    for (size_t at = 0; at < found.size() && listed < limit; ++at) {
        if (at == sorted) {
            const size_t upTo = std::min(found.size(), std::max(2 * sorted, size_t(2 * limit + 16)));
            std::partial_sort(found.begin() + qsizetype(sorted), found.begin() + qsizetype(upTo), found.end(), before);
            sorted = upTo;
        }
        const Candidate& c = found[at];
        const QString code = c.code.toString();
        bool still = false;
        if (!db.forEachRow(
                unchangedSql, {code, snapshot.version()},
                [&](const QVariantList& v) {
                    still = true;
                    out->append({c.word.toString(), ItemSearchCatalogue::Hit{code, v.value(0).toString(),
                                                                             v.value(1).toString(), v.value(2).toDouble()}});
                },
                error))
            return false;
        listed += still ? 1 : 0;
    }
    std::sort(out->begin(), out->end());
    if (out->size() > limit)
        out->resize(limit);
    return true;
}

// The first `limit` queued items, read from the items themselves, that match: the least word of each that
// starts with `lead`, when every other typed word starts some word of the item, in that word's order.
// The inner LIMIT keeps SQLite from flattening the subquery: flattened, the function would be worked out once
// for the outer filter and again for the result, and before the join had checked that the item is queued at
// all (for every item of the catalogue when the items are scanned first); kept apart, it runs once per queued
// item.
// When most of the catalogue is queued, every active item is matched along the table instead: a lookup of
// each queued item in the catalogue costs more than its matching. An item that is not queued has the same
// words in the index as in the catalogue, so it matches at the same word and the merge lists it once. A
// large catalogue is matched in parts at once. With the catalogue's words held in memory (`snapshot`), and
// many queued items still as they were read, those are matched there instead.
bool matchQueued(const ItemSearchSnapshot* snapshot, const QString& lead, const QStringList& others, int limit,
                 QList<Match>* out, Error* error)
{
    static const QString queuedSql = QStringLiteral(
        "SELECT code, descr, barcode, price, least FROM (SELECT i.code, i.descr, i.barcode, i.price, "
        "item_least_word(i.code, i.barcode, i.descr, ?, ?) AS least "
        "FROM item_search_pending p JOIN item i ON i.code = p.code WHERE i.active <> 0 LIMIT -1) "
        "WHERE least IS NOT NULL ORDER BY least, code LIMIT ?");
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    if (!haveLeastWord(db, error))
        return false;
    const QVariantList typedBinds{lead, others.isEmpty() ? QString() : WordMark + others.join(WordMark)};
    if (snapshot) {
        // While the items it answers for are many: each of its matches is looked up in the queue.
        const int enough = int(std::max<qsizetype>(ItemSearchCatalogue::MaxQueuedRead, snapshot->items() / 16));
        const int queued = ItemSearchCatalogue::queuedItems(enough, error);
        if (queued < 0)
            return false;
        if (queued >= enough)
            return matchSnapshot(db, *snapshot, lead, others, typedBinds, limit, out, error);
    }
    const std::optional<bool> most = ItemSearchCatalogue::mostlyQueued(db, error);
    if (!most)
        return false;
    if (*most) {
        Error e;
        const Rows span = db.query(QStringLiteral("SELECT min(rowid) AS low, max(rowid) AS high FROM item"), {}, &e);
        if (e) {
            setError(error, e);
            return false;
        }
        const qint64 low = span.value(0).value(QStringLiteral("low")).toLongLong();
        const qint64 high = span.value(0).value(QStringLiteral("high")).toLongLong();
        if (high - low + 1 >= 2LL * g_splitRows)
            return matchCatalogueInParts(typedBinds, low, high, limit, out, error);
        if (!matchCatalogueRange(db, typedBinds, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max(),
                                 limit, out, error))
            return false;
    } else {
        const LeastWordScratchInUse scratch;
        if (!db.forEachRow(
                queuedSql, typedBinds + QVariantList{limit},
                appendMatches(out),
                error))
            return false;
    }
    // SQLite's order of text is the order of code points, as `Match`'s.
    std::sort(out->begin(), out->end());
    return true;
}

} // namespace

void ItemSearchCatalogue::setSplitRows(int rows)
{
    g_splitRows = std::max(1, rows);
}

QString ItemSearchCatalogue::normalise(const QString& text)
{
    // Codes, barcodes and Latin words need no decomposition: lower case is all.
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; }))
        return text.toLower();
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(decomposed.size());
    for (const QChar c : decomposed) {
        if (c.category() == QChar::Mark_NonSpacing)
            continue;
        const QChar lower = c.toLower();
        out.append(lower == QChar(0x03C2) ? QChar(0x03C3) : lower);
    }
    return out;
}

std::optional<bool> ItemSearchCatalogue::mostlyQueued(DatabaseConnection& db, Error* error)
{
    // A short queue is never most of it: counted up to `MaxQueuedRead` first, so that a search beside a few
    // queued items counts nothing more.
    const auto number = [&db, error](const QString& sql, const QVariantList& values) -> std::optional<qint64> {
        Error e;
        const Rows rows = db.query(sql, values, &e);
        if (e) {
            setError(error, e);
            return std::nullopt;
        }
        return rows.value(0).value(QStringLiteral("n")).toLongLong();
    };
    const auto queued = number(QStringLiteral("SELECT count(*) AS n FROM (SELECT 1 FROM item_search_pending LIMIT ?)"),
                               {MaxQueuedRead});
    if (!queued || *queued < MaxQueuedRead)
        return queued ? std::optional<bool>(false) : std::nullopt;
    const auto most = number(QStringLiteral("SELECT (SELECT count(*) FROM item_search_pending) * 2 "
                                            ">= (SELECT count(*) FROM item) AS n"),
                             {});
    return most ? std::optional<bool>(*most != 0) : std::nullopt;
}

int ItemSearchCatalogue::queuedItems(int atMost, Error* error)
{
    Error e;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT count(*) AS n FROM (SELECT 1 FROM item_search_pending LIMIT ?)"), {atMost}, &e);
    if (e) {
        setError(error, e);
        return -1;
    }
    return rows.value(0).value(QStringLiteral("n")).toInt();
}

int ItemSearchCatalogue::indexQueued(int batch, Error* error)
{
    NormalWords normalised;
    bool drained = false;
    return indexBatch(batch, normalised, &drained, error);
}

bool ItemSearchCatalogue::indexAllQueued(Error* error, const std::function<bool()>& stop,
                                         const std::function<void(int)>& tookBatch)
{
    // The index and its queue are derived from the items: a batch lost to a power cut is still queued and
    // taken in again, so its commit need not wait for the disk while a save of the counter waits for it.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const int synchronous = db.query(QStringLiteral("PRAGMA synchronous")).value(0).value(QStringLiteral("synchronous"), 2).toInt();
    db.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    const auto restore = qScopeGuard([&db, synchronous] {
        db.execute(QStringLiteral("PRAGMA synchronous=%1").arg(synchronous));
    });
    NormalWords normalised;
    for (;;) {
        if (stop && stop())
            return true;
        // A shop's descriptions share their words; the names and numbers no other item has are let go.
        if (normalised.size() > 200000)
            normalised.clear();
        bool drained = false;
        const int taken = indexBatch(IndexBatch, normalised, &drained, error);
        if (taken < 0)
            return false;
        if (tookBatch)
            tookBatch(taken);
        if (drained)
            return true;
        WriteTurns::letOthersWrite();
    }
}

int ItemSearchCatalogue::indexBatch(int batch, NormalWords& normalised, bool* drained, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    int taken = 0;
    *drained = false;
    // The transaction holds the write lock from its start: the queued codes between the first and the last
    // read of a chunk are the same when they are deleted, whoever writes items meanwhile (they wait).
    const bool ok = db.inTransaction(
        [&](Error* e) {
            taken = 0;
            *drained = false;
            QElapsedTimer held;
            held.start();
            // Chunk by chunk: background work ends the transaction at the chunk's end once a save of the
            // counter waits for the lock, or once it has held the lock for a piece's time, as a packet does.
            while (taken < batch) {
                const int asked = std::min(IndexChunk, batch - taken);
                const int chunk = takeChunk(asked, normalised, e);
                if (chunk < 0)
                    return false;
                taken += chunk;
                if (chunk < asked) {
                    *drained = true;
                    return true;
                }
                if (WriteTurns::isBackground() && (WriteTurns::othersWaiting() || held.elapsed() >= IndexPieceMillis))
                    return true;
            }
            return true;
        },
        error);
    return ok ? taken : -1;
}

int ItemSearchCatalogue::takeChunk(int chunk, NormalWords& normalised, Error* e)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    static const QString read = QStringLiteral(
        "SELECT p.code, i.descr, i.barcode, i.active FROM "
        "(SELECT code FROM item_search_pending ORDER BY code LIMIT ?) p "
        "LEFT JOIN item i ON i.code = p.code ORDER BY p.code");
    int taken = 0;
    QString first;
    QString last;
    // (word, code, words), in the index's order: each chunk then walks the index once, not all over it.
    struct Entry {
        QString word;
        QString code;
        QString words;
        bool operator<(const Entry& o) const { return word < o.word || (word == o.word && code < o.code); }
    };
    std::vector<Entry> rows;
    const bool fetched = db.forEachRow(
        read, {chunk},
        [&](const QVariantList& v) {
            last = v.value(0).toString();
            if (taken++ == 0)
                first = last;
            // A deleted or inactive item leaves no words.
            if (v.value(3).toInt() == 0)
                return;
            const QStringList words = itemWords(last, v.value(2).toString(), v.value(1).toString(), normalised);
            const QString all = WordMark + words.join(WordMark);
            for (const QString& w : words)
                rows.push_back({w, last, all});
        },
        e);
    if (!fetched)
        return -1;
    if (taken == 0)
        return 0;
    std::sort(rows.begin(), rows.end());
    if (db.execute(QStringLiteral("DELETE FROM item_search_word WHERE code IN "
                                  "(SELECT code FROM item_search_pending WHERE code BETWEEN ? AND ?)"),
                   {first, last}, e)
        < 0)
        return -1;
    // Many rows a statement, in three sizes: a whole catalogue is millions of words, and each text is kept
    // prepared by the connection.
    size_t at = 0;
    for (const size_t size : {size_t(100), size_t(10), size_t(1)}) {
        for (; rows.size() - at >= size; at += size) {
            QStringList places;
            QVariantList values;
            values.reserve(qsizetype(3 * size));
            for (size_t n = 0; n < size; ++n) {
                places << QStringLiteral("(?, ?, ?)");
                values << rows[at + n].word << rows[at + n].code << rows[at + n].words;
            }
            if (db.execute(QStringLiteral("INSERT INTO item_search_word (word, code, words) VALUES ") + places.join(u','),
                           values, e)
                < 0)
                return -1;
        }
    }
    if (db.execute(QStringLiteral("DELETE FROM item_search_pending WHERE code BETWEEN ? AND ?"), {first, last}, e) < 0)
        return -1;
    return taken;
}

namespace {

// Which range of the index is read, and which typed words are looked for on each of its rows.
struct TypedWordScan {
    QString scanned;
    QStringList onRow;
    bool rare = false; // `scanned` is a rare other word, not the longest
};

// With a typed word far rarer than the longest, its range is scanned instead of the longest word's; none
// when the index could not be read.
std::optional<TypedWordScan> planTypedWordScan(const QString& lead, const QStringList& others, Error* error)
{
    qsizetype rare = -1;
    if (!others.isEmpty()) {
        int fewest = RareRows;
        for (qsizetype n = 0; n < others.size(); ++n) {
            const int rows = rangeRows(others.at(n), fewest, error);
            if (rows < 0)
                return std::nullopt;
            if (rows < fewest) {
                fewest = rows;
                rare = n;
            }
        }
        if (rare >= 0) {
            const int leadRows = rangeRows(lead, CommonRows, error);
            if (leadRows < 0)
                return std::nullopt;
            if (leadRows < CommonRows)
                rare = -1;
        }
    }
    TypedWordScan scan;
    scan.rare = rare >= 0;
    scan.scanned = scan.rare ? others.at(rare) : lead;
    if (scan.rare)
        scan.onRow << lead;
    for (qsizetype n = 0; n < others.size(); ++n) {
        if (n != rare)
            scan.onRow << others.at(n);
    }
    return scan;
}

struct TypedWordRead {
    QString sql;
    QVariantList binds;
};

// The index, in the order of its key (word, code); a queued item is matched from the catalogue, not from its
// old words. The items are read apart, only those listed: joined in the statement, SQLite would first sift
// every item through a filter to spare lookups that here are few.
TypedWordRead typedWordRead(const TypedWordScan& scan, bool skipQueued)
{
    TypedWordRead read;
    read.sql = QStringLiteral("SELECT w.word, w.code, w.words FROM item_search_word w WHERE w.word >= ? AND w.word < ?");
    if (skipQueued)
        read.sql += QStringLiteral(" AND w.code NOT IN (SELECT code FROM item_search_pending)");
    // The other words are looked for on the row itself: words that many items start but few start together
    // walk the whole range of the longest one, and a lookup per row would cost a catalogue's worth of reads.
    for (qsizetype n = 0; n < scan.onRow.size(); ++n)
        read.sql += QStringLiteral(" AND text_contains(w.words, ?)");
    read.sql += QStringLiteral(" ORDER BY w.word, w.code");
    read.binds = {scan.scanned, prefixEnd(scan.scanned)};
    for (const QString& t : scan.onRow)
        read.binds << WordMark + t;
    return read;
}

// A rare word's matches, each at the least of its words the longest typed word starts, in that order; none
// when the index could not be read.
std::optional<QList<Match>> rareWordMatches(const TypedWordRead& read, const QString& lead, Error* error)
{
    QList<Match> fromRare;
    QSet<QString> seen;
    const bool ok = DatabaseConnection::forCurrentThread().forEachRow(
        read.sql, read.binds,
        [&](const QVariantList& v) {
            Match m;
            m.hit.code = v.value(1).toString();
            if (seen.contains(m.hit.code))
                return;
            seen.insert(m.hit.code);
            m.word = leastWordStarting(v.value(2).toString(), lead);
            fromRare.append(std::move(m));
        },
        error);
    if (!ok)
        return std::nullopt;
    std::sort(fromRare.begin(), fromRare.end());
    return fromRare;
}

// The hits as they are listed, up to a limit: an item once, at the first (least) of its words that matched,
// the queued items' matches in their places among the indexed ones.
class TypedWordHits {
public:
    TypedWordHits(const QList<Match>& fromQueue, int limit, Error* error)
        : m_fromQueue(fromQueue), m_queuedHit(m_fromQueue.cbegin()), m_limit(limit), m_error(error)
    {
    }

    bool full() const { return m_out.size() >= m_limit; }
    bool itemFailed() const { return m_itemFailed; }
    const QList<ItemSearchCatalogue::Hit>& listed() const { return m_out; }

    // One indexed match: the item is read (a read inside the index's read), listed in its place among the
    // queued ones. Answers whether more are wanted.
    bool consider(Match& m)
    {
        static const QString itemSql =
            QStringLiteral("SELECT descr, barcode, price FROM item WHERE code = ? AND active <> 0");
        if (m_taken.contains(m.hit.code))
            return true;
        for (; m_queuedHit != m_fromQueue.cend() && *m_queuedHit < m; ++m_queuedHit)
            add(m_queuedHit->hit);
        Error itemError;
        const Rows item = DatabaseConnection::forCurrentThread().query(itemSql, {m.hit.code}, &itemError);
        if (itemError) {
            setError(m_error, itemError);
            m_itemFailed = true;
            return false;
        }
        // Deleted or made inactive by a write that came between the two reads.
        if (item.isEmpty())
            return true;
        m.hit.descr = item.first().value(QStringLiteral("descr")).toString();
        m.hit.barcode = item.first().value(QStringLiteral("barcode")).toString();
        m.hit.price = item.first().value(QStringLiteral("price")).toDouble();
        add(m.hit);
        return m_out.size() < m_limit;
    }

    // The list with the queued matches that sort after every indexed one.
    QList<ItemSearchCatalogue::Hit> withRestOfQueue()
    {
        for (; m_queuedHit != m_fromQueue.cend(); ++m_queuedHit)
            add(m_queuedHit->hit);
        return m_out;
    }

private:
    void add(const ItemSearchCatalogue::Hit& hit)
    {
        if (m_out.size() < m_limit && !m_taken.contains(hit.code)) {
            m_taken.insert(hit.code);
            m_out.append(hit);
        }
    }

    const QList<Match>& m_fromQueue;
    QList<Match>::const_iterator m_queuedHit;
    const int m_limit;
    Error* m_error;
    QList<ItemSearchCatalogue::Hit> m_out;
    QSet<QString> m_taken;
    bool m_itemFailed = false;
};

// A read transaction on the calling thread's connection while it lives, unless one is open already.
class OneRead {
public:
    OneRead()
    {
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        m_own = db.sqliteHandle() && sqlite3_get_autocommit(db.sqliteHandle()) && db.execute(QStringLiteral("BEGIN")) >= 0;
    }
    ~OneRead()
    {
        DatabaseConnection& db = DatabaseConnection::forCurrentThread();
        if (m_own && db.sqliteHandle() && !sqlite3_get_autocommit(db.sqliteHandle()))
            db.execute(QStringLiteral("ROLLBACK"));
    }
    OneRead(const OneRead&) = delete;
    OneRead& operator=(const OneRead&) = delete;

private:
    bool m_own = false;
};

// The items every one of whose `typed` words (normalised) starts a word of theirs, in the order of the word
// the longest typed word matched, then of the code.
QList<ItemSearchCatalogue::Hit> matchTypedWords(QStringList typed, int limit, Error* error)
{
    if (typed.isEmpty() || limit <= 0)
        return {};
    // The longest word narrows the scan most; the others must each start some word of the same item.
    std::stable_sort(typed.begin(), typed.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString lead = typed.takeFirst();
    const QStringList& others = typed;

    // The catalogue's words held in memory, waited for while they are read: the search then reads as of after
    // them, as what they answer for must be.
    const std::shared_ptr<const ItemSearchSnapshot> snapshot =
        ItemSearchSnapshot::held(DatabaseConnection::forCurrentThread().path());
    // The queue, the catalogue and the index as of one moment: an item written between two of the reads
    // would otherwise be in neither (queued after the queue's, so passed over in the index).
    const OneRead oneRead;
    // However long the queue (a whole catalogue before the index has taken it in), the queued items are read
    // from the catalogue itself: slower, never waited for.
    const int queued = ItemSearchCatalogue::queuedItems(1, error);
    if (queued < 0)
        return {};
    QList<Match> fromQueue;
    if (queued > 0 && !matchQueued(snapshot.get(), lead, others, limit, &fromQueue, error))
        return {};
    const std::optional<TypedWordScan> scan = planTypedWordScan(lead, others, error);
    if (!scan)
        return {};
    const TypedWordRead read = typedWordRead(*scan, queued > 0);

    TypedWordHits hits(fromQueue, limit, error);
    if (scan->rare) {
        std::optional<QList<Match>> fromRare = rareWordMatches(read, lead, error);
        if (!fromRare)
            return {};
        for (Match& m : *fromRare) {
            if (hits.full() || !hits.consider(m))
                break;
        }
    } else if (limit > 0) {
        const bool ok = DatabaseConnection::forCurrentThread().forEachRowWhile(
            read.sql, read.binds,
            [&](const QVariantList& v) {
                Match m;
                m.word = v.value(0).toString();
                m.hit.code = v.value(1).toString();
                return hits.consider(m);
            },
            error);
        if (!ok && !hits.itemFailed())
            return hits.listed();
    }
    if (hits.itemFailed())
        return {};
    return hits.withRestOfQueue();
}

} // namespace

QList<ItemSearchCatalogue::Hit> ItemSearchCatalogue::search(const QString& text, int limit, Error* error)
{
    const QString whole = normalise(text.trimmed());
    if (whole.isEmpty() || limit <= 0)
        return {};
    const QStringList typed = wordsOf(whole);
    // A code typed in full with its hyphen, slash or dot (AB-12, X/200, TEA.50) is one word of the index, not
    // the words it splits into: the whole text is also a prefix of a code or barcode, and those come first.
    // Words typed apart by spaces are words, not a code.
    const bool oneCode = std::none_of(whole.cbegin(), whole.cend(), [](QChar c) { return c.isSpace(); })
        && !(typed.size() == 1 && typed.first() == whole);
    if (!oneCode)
        return matchTypedWords(typed, limit, error);
    Error e;
    QList<Hit> out = matchTypedWords({whole}, limit, &e);
    if (!e && out.size() < limit) {
        for (const Hit& hit : matchTypedWords(typed, limit, &e)) {
            const bool listed = std::any_of(out.cbegin(), out.cend(), [&](const Hit& h) { return h.code == hit.code; });
            if (!listed && out.size() < limit)
                out.append(hit);
        }
    }
    if (e) {
        setError(error, e);
        return {};
    }
    return out;
}
