#pragma once

#include "ui/transaction/ItemSearchCatalogue.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

#include <sqlite3.h>

// The item search's words as the index, the queue's reads and the catalogue's snapshot all make them: an
// item's code and barcode whole, its description split into words, each normalised, and their order.
namespace ItemSearchWords {

// The `parts` rowid ranges a catalogue of `rows` rowids from `low` on is read in, in order: the first open below
// and the last open above, so that a row written meanwhile (a new rowid above every other) falls in one of them.
inline std::vector<std::pair<qint64, qint64>> rowidRanges(qint64 low, qint64 rows, int parts)
{
    std::vector<std::pair<qint64, qint64>> out;
    for (int k = 0; k < parts; ++k)
        out.emplace_back(k == 0 ? std::numeric_limits<qint64>::min() : low + rows * k / parts,
                         k == parts - 1 ? std::numeric_limits<qint64>::max() : low + rows * (k + 1) / parts - 1);
    return out;
}

// A description word's normal words (normalising can split one), by the word as written.
using NormalWords = QHash<QString, QStringList>;

// Whether each UTF-16 unit belongs to a word: a letter, a digit, an underscore or a mark (which belongs to its
// letter: a text split before it is normalised splits where it would after). A table made once: a whole
// catalogue's descriptions are split for every key typed while it waits for the index.
using WordUnits = std::array<bool, 0x10000>;
inline const WordUnits& wordUnits()
{
    static const WordUnits* const table = [] {
        auto* made = new WordUnits;
        for (uint u = 0; u < 0x10000; ++u) {
            const QChar c{char16_t(u)};
            (*made)[u] = c.isLetterOrNumber() || c == QLatin1Char('_') || c.category() == QChar::Mark_NonSpacing;
        }
        return made;
    }();
    return *table;
}

// Calls `each` with the runs of letters (with their marks), digits and underscores of `text`: a plain scan,
// as a whole catalogue's descriptions are split when the index is first filled.
template <typename Each>
void forEachWordOf(QStringView text, Each&& each)
{
    const WordUnits& inWord = wordUnits();
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i < text.size() && inWord[text.at(i).unicode()]) {
            if (start < 0)
                start = i;
        } else if (start >= 0) {
            each(text.mid(start, i - start));
            start = -1;
        }
    }
}

// `text` starts with `prefix` (units compared as they are), without a call per word into the library.
inline bool beginsWith(QStringView text, QStringView prefix)
{
    return text.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), text.begin());
}

inline QStringList wordsOf(const QString& text)
{
    QStringList words;
    forEachWordOf(text, [&words](QStringView w) { words << w.toString(); });
    return words;
}

// Whether `text` is ASCII, and then whether it holds a capital letter.
struct Ascii {
    bool ascii = true;
    bool upper = false;
};
inline Ascii asciiOf(QStringView text)
{
    Ascii out;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x80)
            return {false, false};
        out.upper = out.upper || (u >= 'A' && u <= 'Z');
    }
    return out;
}

// `text` in lower case in `storage`, whose room is kept for the next (ASCII only).
inline QStringView lowerAscii(QStringView text, QString& storage)
{
    storage.resize(text.size());
    QChar* out = storage.data();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        out[i] = QChar(u >= 'A' && u <= 'Z' ? char16_t(u + ('a' - 'A')) : u);
    }
    return QStringView(storage.constData(), text.size());
}

// A text as the index holds it; `storage` holds the normal form when it differs (codes are mostly lower
// case already, and a search reads a whole queue of them).
inline QStringView normalisedView(QStringView text, QString& storage)
{
    const Ascii a = asciiOf(text);
    if (a.ascii && !a.upper)
        return text;
    if (a.ascii)
        return lowerAscii(text, storage);
    storage = ItemSearchCatalogue::normalise(text.toString());
    return storage;
}

// Calls `each` with an item's words as the index holds them: its code and barcode whole, each word of its
// description (a word may come more than once). A shop's descriptions share most of their words:
// `normalised` keeps the normal words of each one met that is not ASCII (an ASCII word's is itself in lower
// case). `storage` holds a word put in lower case while `each` has it, its room kept from one item to the next.
template <typename Each>
void forEachItemWord(QStringView code, QStringView barcode, QStringView descr, NormalWords& normalised,
                     QString& storage, Each&& each)
{
    const QStringView c = normalisedView(code, storage);
    if (!c.isEmpty())
        each(c);
    const QStringView b = normalisedView(barcode, storage);
    if (!b.isEmpty())
        each(b);
    forEachWordOf(descr, [&](QStringView raw) {
        // Letters, digits and underscores only: one word, in lower case.
        const Ascii a = asciiOf(raw);
        if (a.ascii) {
            each(a.upper ? lowerAscii(raw, storage) : raw);
            return;
        }
        // Looked up without a copy of the word; only a word met for the first time is copied.
        auto found = normalised.constFind(QString::fromRawData(raw.data(), raw.size()));
        if (found == normalised.cend()) {
            const QString word = raw.toString();
            found = normalised.insert(word, wordsOf(ItemSearchCatalogue::normalise(word)));
        }
        for (const QString& part : found.value())
            each(part);
    });
}

// Texts in SQLite's order (by code point), which the index is read in: UTF-16 units above the surrogates
// come before the surrogate pairs of the code points after them.
inline int codePointCompare(QStringView a, QStringView b)
{
    auto rank = [](char16_t u) -> uint {
        return u >= 0xE000 ? u - 0x800u : (u >= 0xD800 ? u + 0x2000u : u);
    };
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t x = a.at(i).unicode();
        const char16_t y = b.at(i).unicode();
        if (x != y)
            return rank(x) < rank(y) ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : (a.size() > b.size() ? 1 : 0);
}

// A value's UTF-8 text as UTF-16 in `buffer`, whose room is kept from one row to the next: a queue of a
// whole catalogue is read for every typed key, and a text made per value (by SQLite or by a decoder that
// keeps a state) would cost more than the rest of the search. A byte that starts no whole sequence reads
// as U+FFFD.
inline QStringView decodedUtf8(const unsigned char* in, int size, QString& buffer)
{
    if (!in)
        return {};
    // UTF-16 never takes more units than UTF-8 takes bytes.
    if (buffer.size() < size)
        buffer.resize(size);
    char16_t* const begin = reinterpret_cast<char16_t*>(buffer.data());
    char16_t* out = begin;
    const unsigned char* const end = in + size;
    const auto follows = [](unsigned char b) { return (b & 0xC0) == 0x80; };
    while (in < end) {
        const unsigned lead = *in;
        const ptrdiff_t left = end - in;
        if (lead < 0x80) {
            // Codes and barcodes are ASCII: eight bytes at a time while they are.
            quint64 eight = 0x8080808080808080ULL;
            if (left >= 8)
                std::memcpy(&eight, in, 8);
            if ((eight & 0x8080808080808080ULL) == 0) {
                for (int i = 0; i < 8; ++i)
                    out[i] = char16_t(in[i]);
                out += 8;
                in += 8;
            } else {
                *out++ = char16_t(lead);
                ++in;
            }
        } else if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && follows(in[1])) {
            *out++ = char16_t(((lead & 0x1F) << 6) | (in[1] & 0x3F));
            in += 2;
        } else if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && follows(in[1]) && follows(in[2])) {
            const unsigned point = ((lead & 0x0F) << 12) | ((in[1] & 0x3F) << 6) | (in[2] & 0x3F);
            *out++ = point < 0x800 || (point >= 0xD800 && point <= 0xDFFF) ? char16_t(0xFFFD) : char16_t(point);
            in += 3;
        } else if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && follows(in[1]) && follows(in[2]) && follows(in[3])) {
            const unsigned point = ((lead & 0x07) << 18) | ((in[1] & 0x3F) << 12) | ((in[2] & 0x3F) << 6) | (in[3] & 0x3F);
            if (point < 0x10000 || point > 0x10FFFF) {
                *out++ = char16_t(0xFFFD);
            } else {
                *out++ = char16_t(0xD800 + ((point - 0x10000) >> 10));
                *out++ = char16_t(0xDC00 + ((point - 0x10000) & 0x3FF));
            }
            in += 4;
        } else {
            *out++ = char16_t(0xFFFD);
            ++in;
        }
    }
    return QStringView(begin, out - begin);
}

inline QStringView decodedText(sqlite3_value* value, QString& buffer)
{
    const unsigned char* in = sqlite3_value_text(value);
    return in ? decodedUtf8(in, sqlite3_value_bytes(value), buffer) : QStringView();
}

} // namespace ItemSearchWords
