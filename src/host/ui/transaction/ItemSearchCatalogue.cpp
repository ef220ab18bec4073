#include "ui/transaction/ItemSearchCatalogue.h"

#include "db/DatabaseConnection.h"

#include <QHash>
#include <QSet>
#include <QSqlError>

#include <algorithm>

namespace {
QHash<QString, std::shared_ptr<ItemSearchCatalogue>>& kept()
{
    static QHash<QString, std::shared_ptr<ItemSearchCatalogue>> catalogues;
    return catalogues;
}

qint64 currentVersion()
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT version FROM item_search_version WHERE id = 1"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("version")).toLongLong();
}

// The runs of letters (with their marks), digits and underscores: a plain scan, as the catalogue of a
// year's shop splits 200,000 descriptions after login.
QStringList wordsOf(const QString& text)
{
    QStringList words;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const QChar c = i < text.size() ? text.at(i) : QChar();
        // Marks belong to their letter: a text split before it is normalised splits where it would after.
        const bool inWord = i < text.size()
            && (c.isLetterOrNumber() || c == QLatin1Char('_') || c.category() == QChar::Mark_NonSpacing);
        if (inWord && start < 0) {
            start = i;
        } else if (!inWord && start >= 0) {
            words << text.mid(start, i - start);
            start = -1;
        }
    }
    return words;
}
} // namespace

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

std::shared_ptr<ItemSearchCatalogue> ItemSearchCatalogue::catalogueForStore(const QString& storeCode)
{
    const qint64 version = currentVersion();
    auto& catalogues = kept();
    auto found = catalogues.value(storeCode);
    if (found && found->m_version == version)
        return found;
    auto fresh = std::make_shared<ItemSearchCatalogue>();
    if (!fresh->load(version))
        return found ? found : fresh;
    catalogues.insert(storeCode, fresh);
    return fresh;
}

void ItemSearchCatalogue::forgetAll()
{
    kept().clear();
}

qint64 ItemSearchCatalogue::storedVersion()
{
    return currentVersion();
}

std::shared_ptr<ItemSearchCatalogue> ItemSearchCatalogue::read(qint64 version)
{
    auto fresh = std::make_shared<ItemSearchCatalogue>();
    return fresh->load(version) ? fresh : nullptr;
}

bool ItemSearchCatalogue::load(qint64 version)
{
    Error error;
    QSqlQuery query(DatabaseConnection::forCurrentThread().database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("SELECT code, descr, barcode, price FROM item WHERE active <> 0 ORDER BY code"))) {
        qWarning("item search: the catalogue could not be read: %s", qPrintable(query.lastError().text()));
        return false;
    }
    // A shop's descriptions share most of their words: each distinct word is normalised once.
    QHash<QString, QString> normalisedWords;
    while (query.next()) {
        Hit hit{query.value(0).toString(), query.value(1).toString(), query.value(2).toString(),
                query.value(3).toDouble()};
        QStringList words;
        auto add = [&words](const QString& w) {
            if (!w.isEmpty() && !words.contains(w))
                words << w;
        };
        add(normalise(hit.code));
        if (!hit.barcode.isEmpty())
            add(normalise(hit.barcode));
        for (const QString& raw : wordsOf(hit.descr)) {
            auto found = normalisedWords.constFind(raw);
            if (found == normalisedWords.cend())
                found = normalisedWords.insert(raw, normalise(raw));
            for (const QString& part : wordsOf(found.value()))
                add(part);
        }
        const int index = int(m_items.size());
        for (const QString& w : std::as_const(words))
            m_entries.push_back({w, index});
        m_items.push_back(std::move(hit));
        m_words.push_back(std::move(words));
    }
    std::sort(m_entries.begin(), m_entries.end(), [](const Entry& a, const Entry& b) {
        return a.key < b.key || (a.key == b.key && a.item < b.item);
    });
    m_version = version;
    return true;
}

QList<ItemSearchCatalogue::Hit> ItemSearchCatalogue::search(const QString& text, int limit) const
{
    QList<Hit> out;
    QStringList typed = wordsOf(normalise(text.trimmed()));
    if (typed.isEmpty() || limit <= 0)
        return out;
    // The longest word narrows the scan most; the others must each start some word of the same item.
    std::stable_sort(typed.begin(), typed.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    const QString& lead = typed.first();
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), lead,
                               [](const Entry& e, const QString& key) { return e.key < key; });
    QSet<int> taken;
    for (; it != m_entries.end() && it->key.startsWith(lead); ++it) {
        if (taken.contains(it->item))
            continue;
        const QStringList& words = m_words[size_t(it->item)];
        const bool all = std::all_of(typed.begin() + 1, typed.end(), [&](const QString& t) {
            return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(t); });
        });
        if (!all)
            continue;
        taken.insert(it->item);
        out.append(m_items[size_t(it->item)]);
        if (out.size() >= limit)
            break;
    }
    return out;
}
