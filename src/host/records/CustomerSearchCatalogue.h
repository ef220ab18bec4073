#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// The registered customers as the customer search reads them while the cashier types: each customer's
// code, mobile, VAT number and name words, normalised (lower case, Greek accents and final sigma folded)
// and sorted, so a prefix is found by binary search whatever the number of customers. Read once when
// the search opens. Typed text is only compared, never put into SQL, so "%", "_" and quotes are literal.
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

    // Customers whose code, mobile or VAT number starts with the text, or each of whose typed words
    // starts a word of the name; at most `limit`, in the order of the matched word.
    QList<Hit> search(const QString& text, int limit = MaxResults) const;
    int customerCount() const { return int(m_customers.size()); }

private:
    struct Entry {
        QString key;
        int customer;
    };
    std::vector<Hit> m_customers;
    std::vector<QStringList> m_words;
    std::vector<Entry> m_entries;
};
