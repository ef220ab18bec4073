#include "records/CustomerSearchCatalogue.h"

#include "db/DatabaseConnection.h"
#include "records/Customer.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

// Lower case, no accents, final sigma as sigma: "Αλεξίου" and "αλεξιου" are one key.
QString customerSearchKey(const QString& text)
{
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

QStringList customerWordsOf(const QString& normalised)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,.\\-/()']+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return normalised.split(separators, Qt::SkipEmptyParts);
}

} // namespace

CustomerSearchCatalogue CustomerSearchCatalogue::load(Error* error)
{
    CustomerSearchCatalogue out;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT code, fname, lname, mobile, afm FROM customer WHERE active <> 0 AND code <> ? "
                       "ORDER BY lname, fname, code"),
        {Customer::defCustomerCode().isNull() ? QStringLiteral("") : Customer::defCustomerCode()}, error);
    out.m_customers.reserve(rows.size());
    out.m_words.reserve(rows.size());
    for (const Row& r : rows) {
        Hit hit;
        hit.code = r.value(QStringLiteral("code")).toString();
        hit.name = (r.value(QStringLiteral("fname")).toString().trimmed() + QLatin1Char(' ')
                    + r.value(QStringLiteral("lname")).toString().trimmed())
                       .trimmed();
        hit.mobile = r.value(QStringLiteral("mobile")).toString();
        hit.afm = r.value(QStringLiteral("afm")).toString();
        const int index = int(out.m_customers.size());
        QStringList words;
        for (const QString& field : {hit.code, hit.mobile, hit.afm}) {
            const QString key = customerSearchKey(field.trimmed());
            if (!key.isEmpty())
                words << key;
        }
        words += customerWordsOf(customerSearchKey(hit.name));
        for (const QString& w : words)
            out.m_entries.push_back({w, index});
        out.m_customers.push_back(hit);
        out.m_words.push_back(words);
    }
    std::sort(out.m_entries.begin(), out.m_entries.end(),
              [](const Entry& a, const Entry& b) { return a.key < b.key || (a.key == b.key && a.customer < b.customer); });
    return out;
}

QList<CustomerSearchCatalogue::Hit> CustomerSearchCatalogue::search(const QString& text, int limit) const
{
    QList<Hit> out;
    const QString typed = customerSearchKey(text.trimmed());
    if (typed.isEmpty() || limit <= 0)
        return out;
    // A code, mobile or VAT number is one word; a name may be typed as several.
    QStringList typedWords = customerWordsOf(typed);
    if (typedWords.isEmpty())
        typedWords = {typed};
    const QString first = typedWords.size() == 1 ? typed : typedWords.first();
    const QStringList rest = typedWords.size() == 1 ? QStringList() : typedWords.mid(1);
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), first,
                               [](const Entry& e, const QString& key) { return e.key < key; });
    QSet<int> taken;
    for (; it != m_entries.end() && it->key.startsWith(first); ++it) {
        const int index = it->customer;
        if (taken.contains(index))
            continue;
        const QStringList& words = m_words[size_t(index)];
        const bool all = std::all_of(rest.begin(), rest.end(), [&](const QString& t) {
            return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(t); });
        });
        if (!all)
            continue;
        taken.insert(index);
        out.append(m_customers[size_t(index)]);
        if (out.size() >= limit)
            break;
    }
    return out;
}
