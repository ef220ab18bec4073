#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

// The registered customers as the customer search reads them while the cashier types: each customer's
// code, mobile, VAT number and name words, normalised (lower case, Greek accents and final sigma folded).
// Read once when the search opens. Typed text is only compared, never put into SQL, so "%", "_" and
// quotes are literal.
//
// Every distinct word is kept once, sorted, with the ascending list of the customers that have it, so a
// typed prefix is a run of words found by binary search whatever the number of customers, and several
// typed words are matched by stepping through those lists together instead of testing customer after
// customer. Each customer's own words lie side by side in one buffer for the checks that remain.
class CustomerSearchCatalogue {
public:
    struct Hit {
        QString code;
        QString name;
        QString mobile;
        QString afm;
    };
    static constexpr int MaxResults = 50;

    // The active customers of the database, the store's default customer left out.
    static CustomerSearchCatalogue load(Error* error = nullptr);
    // The same without the customer `leftOut`, on the calling thread's connection (a worker's too).
    static CustomerSearchCatalogue load(const QString& leftOut, Error* error = nullptr);
    // The customers' version counter as stored now (moved by every write of a customer).
    static qint64 storedVersion();

    // Customers whose code, mobile or VAT number starts with the text, or each of whose typed words
    // starts a word of the name, code, mobile or VAT number; at most `limit`. Ordered by the smallest of
    // the customer's words that the first typed word starts, then by surname, first name and code.
    QList<Hit> search(const QString& text, int limit = MaxResults) const;
    int customerCount() const { return int(m_customers.size()); }

    // The comparison form of a text ("Αλεξίου" and "αλεξιου" give one key) and its words, as both the
    // stored customers and the typed text are read.
    static QString searchKey(const QString& text);
    static QStringList searchWords(const QString& key);

private:
    struct Span {
        uint32_t begin = 0;
        uint32_t end = 0;
    };
    struct WordRun; // the stored words a typed word starts, with the customers who have them

    QStringView keyAt(uint32_t key) const;
    QStringView wordAt(uint32_t word) const;
    std::span<const int> customersOf(uint32_t key) const;
    WordRun runOf(QStringView prefix) const;
    bool customerHasWordStarting(int customer, QStringView prefix) const;
    // Whether the customer has a word the prefix starts, and the smallest such word.
    std::pair<bool, QStringView> smallestWordStarting(int customer, QStringView prefix) const;
    // The search from the customers of `run` (a later typed word few customers have), put in order after.
    QList<Hit> searchFromCustomersOf(const WordRun& run, const QString& first, const QStringList& rest, int limit) const;
    // The search along the first typed word's customers, already in order.
    QList<Hit> searchAlongFirstWord(const WordRun& firstRun, const std::vector<WordRun>& restRuns, const QStringList& rest,
                                    int limit) const;

    std::vector<Hit> m_customers;

    // Each customer's words: m_words[m_customerWords[c].begin .. end) are spans of m_wordText.
    QString m_wordText;
    std::vector<Span> m_words;
    std::vector<Span> m_customerWords;

    // The distinct words in ascending order (spans of m_keyText); the customers having key k are
    // m_postings[m_keyPostings[k] .. m_keyPostings[k + 1]), ascending.
    QString m_keyText;
    std::vector<Span> m_keys;
    std::vector<uint32_t> m_keyPostings;
    std::vector<int> m_postings;
};
