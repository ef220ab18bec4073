#include "records/CustomerSearchCatalogue.h"

#include "db/DatabaseConnection.h"
#include "records/Customer.h"

#include <QRegularExpression>
#include <QSet>
#include <QVarLengthArray>

#include <algorithm>
#include <climits>
#include <utility>

namespace {

// A typed word whose run holds at most this many distinct words is matched by stepping through their
// customer lists; past that, stepping through every list costs more than testing the candidate's words.
constexpr uint32_t kMaxSteppedKeys = 8;
// A later typed word found for at most this many customers is searched from its own customers (then
// put in order) rather than from the first word's, which may run through far more.
constexpr uint32_t kMaxCollectedCustomers = 512;

// First position at or after `from` whose customer is not below `customer`: doubling steps, then a
// binary search, so a long jump costs a few reads.
size_t gallopTo(std::span<const int> list, size_t from, int customer)
{
    const size_t n = list.size();
    if (from >= n || list[from] >= customer)
        return from;
    size_t low = from; // list[low] < customer
    size_t step = 1;
    while (low + step < n && list[low + step] < customer) {
        low += step;
        step <<= 1;
    }
    const size_t high = std::min(low + step, n);
    return size_t(std::lower_bound(list.begin() + qsizetype(low) + 1, list.begin() + qsizetype(high), customer)
                  - list.begin());
}

// The customers of several ascending lists taken together, asked for in ascending order (a smaller
// customer than the last one asked starts the lists over, as when the first word's next run begins).
class CustomerUnion {
public:
    void add(std::span<const int> list)
    {
        m_lists.push_back(list);
        m_cursors.push_back(0);
    }
    // The smallest customer of any list that is not below `customer`; INT_MAX when none is left.
    int nextAtLeast(int customer)
    {
        if (customer < m_last)
            std::fill(m_cursors.begin(), m_cursors.end(), size_t(0));
        m_last = customer;
        int best = INT_MAX;
        for (size_t i = 0; i < m_lists.size(); ++i) {
            m_cursors[i] = gallopTo(m_lists[i], m_cursors[i], customer);
            if (m_cursors[i] < m_lists[i].size())
                best = std::min(best, m_lists[i][m_cursors[i]]);
        }
        return best;
    }

private:
    std::vector<std::span<const int>> m_lists;
    std::vector<size_t> m_cursors;
    int m_last = INT_MIN;
};

// The customers already in the answer: few (the answer's limit), so a sorted list kept on the stack is
// quicker than hashing; a large limit switches to a hash.
class ListedCustomers {
public:
    bool contains(int customer) const
    {
        if (m_many)
            return m_hashed.contains(customer);
        return std::binary_search(m_sorted.begin(), m_sorted.end(), customer);
    }
    void insert(int customer)
    {
        if (m_many) {
            m_hashed.insert(customer);
            return;
        }
        m_sorted.insert(std::upper_bound(m_sorted.begin(), m_sorted.end(), customer), customer);
        if (m_sorted.size() > 256) {
            m_hashed = QSet<int>(m_sorted.begin(), m_sorted.end());
            m_many = true;
        }
    }

private:
    QVarLengthArray<int, 64> m_sorted;
    QSet<int> m_hashed;
    bool m_many = false;
};

} // namespace

struct CustomerSearchCatalogue::WordRun {
    uint32_t firstKey = 0;
    uint32_t endKey = 0;
    uint32_t customers = 0; // postings in the run; a customer with two such words counts twice
    uint32_t keyCount() const { return endKey - firstKey; }
    bool empty() const { return endKey == firstKey; }
};

QString CustomerSearchCatalogue::searchKey(const QString& text)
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

QStringList CustomerSearchCatalogue::searchWords(const QString& key)
{
    static const QRegularExpression separators(QStringLiteral("[\\s,.\\-/()']+"),
                                               QRegularExpression::UseUnicodePropertiesOption);
    return key.split(separators, Qt::SkipEmptyParts);
}

QStringView CustomerSearchCatalogue::keyAt(uint32_t key) const
{
    const Span s = m_keys[key];
    return QStringView(m_keyText).mid(s.begin, s.end - s.begin);
}

QStringView CustomerSearchCatalogue::wordAt(uint32_t word) const
{
    const Span s = m_words[word];
    return QStringView(m_wordText).mid(s.begin, s.end - s.begin);
}

std::span<const int> CustomerSearchCatalogue::customersOf(uint32_t key) const
{
    return std::span<const int>(m_postings.data() + m_keyPostings[key], m_keyPostings[key + 1] - m_keyPostings[key]);
}

CustomerSearchCatalogue::WordRun CustomerSearchCatalogue::runOf(QStringView prefix) const
{
    uint32_t low = 0;
    uint32_t count = uint32_t(m_keys.size());
    while (count > 0) { // first key not below the prefix
        const uint32_t half = count / 2;
        if (keyAt(low + half) < prefix) {
            low += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    // The keys from there on that start with the prefix come first; a run is mostly short, so it is
    // measured in doubling steps from its start, which stay near it in memory.
    const uint32_t size = uint32_t(m_keys.size());
    if (low == size || !keyAt(low).startsWith(prefix))
        return {low, low, 0};
    uint32_t inside = low; // starts with the prefix
    uint32_t step = 1;
    while (inside + step < size && keyAt(inside + step).startsWith(prefix)) {
        inside += step;
        step <<= 1;
    }
    uint32_t end = inside + 1;
    count = std::min(inside + step, size) - end; // keys in between are unknown; the bound is not a match
    while (count > 0) {
        const uint32_t half = count / 2;
        if (keyAt(end + half).startsWith(prefix)) {
            end += half + 1;
            count -= half + 1;
        } else {
            count = half;
        }
    }
    return {low, end, m_keyPostings[end] - m_keyPostings[low]};
}

bool CustomerSearchCatalogue::customerHasWordStarting(int customer, QStringView prefix) const
{
    const Span words = m_customerWords[size_t(customer)];
    for (uint32_t w = words.begin; w < words.end; ++w) {
        if (wordAt(w).startsWith(prefix))
            return true;
    }
    return false;
}

CustomerSearchCatalogue CustomerSearchCatalogue::load(Error* error)
{
    return load(Customer::defCustomerCode(), error);
}

qint64 CustomerSearchCatalogue::storedVersion()
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT version FROM customer_search_version WHERE id = 1"));
    return rows.isEmpty() ? 0 : rows.first().value(QStringLiteral("version")).toLongLong();
}

CustomerSearchCatalogue CustomerSearchCatalogue::load(const QString& leftOut, Error* error)
{
    CustomerSearchCatalogue out;
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT code, fname, lname, mobile, afm FROM customer WHERE active <> 0 AND code <> ? "
                       "ORDER BY lname, fname, code"),
        {leftOut.isNull() ? QStringLiteral("") : leftOut}, error);
    out.m_customers.reserve(rows.size());
    out.m_customerWords.reserve(rows.size());
    for (const Row& r : rows) {
        Hit hit;
        hit.code = r.value(QStringLiteral("code")).toString();
        hit.name = (r.value(QStringLiteral("fname")).toString().trimmed() + QLatin1Char(' ')
                    + r.value(QStringLiteral("lname")).toString().trimmed())
                       .trimmed();
        hit.mobile = r.value(QStringLiteral("mobile")).toString();
        hit.afm = r.value(QStringLiteral("afm")).toString();
        // The code, mobile and VAT number are one word each, whatever they hold, and their parts are words
        // too: the typed text is split at the same separators, so "K-37" or "694 400" finds them.
        QStringList words;
        for (const QString& field : {hit.code, hit.mobile, hit.afm}) {
            const QString key = searchKey(field.trimmed());
            if (key.isEmpty())
                continue;
            words << key;
            const QStringList parts = searchWords(key);
            if (parts.size() > 1 || (parts.size() == 1 && parts.first() != key))
                words += parts;
        }
        words += searchWords(searchKey(hit.name));
        const uint32_t firstWord = uint32_t(out.m_words.size());
        for (const QString& w : words) {
            const uint32_t begin = uint32_t(out.m_wordText.size());
            out.m_wordText += w;
            out.m_words.push_back({begin, uint32_t(out.m_wordText.size())});
        }
        out.m_customerWords.push_back({firstWord, uint32_t(out.m_words.size())});
        out.m_customers.push_back(hit);
    }

    // The hits' texts copied afresh, customer after customer, now that the rows still hold the heap they
    // were read into: the customers a search returns are then found side by side in memory rather than
    // spread over the freed rows, which is most of a search's time among a hundred thousand customers.
    for (Hit& hit : out.m_customers) {
        for (QString* field : {&hit.code, &hit.name, &hit.mobile, &hit.afm}) {
            if (!field->isEmpty())
                *field = QString(field->constData(), field->size());
        }
    }

    // Every word with its customer, sorted by word then customer; equal words become one key whose
    // customers stay ascending (a customer with a word twice is listed once).
    std::vector<std::pair<uint32_t, int>> entries;
    entries.reserve(out.m_words.size());
    for (size_t c = 0; c < out.m_customerWords.size(); ++c) {
        for (uint32_t w = out.m_customerWords[c].begin; w < out.m_customerWords[c].end; ++w)
            entries.emplace_back(w, int(c));
    }
    std::sort(entries.begin(), entries.end(), [&out](const auto& a, const auto& b) {
        const int order = out.wordAt(a.first).compare(out.wordAt(b.first));
        return order < 0 || (order == 0 && a.second < b.second);
    });
    out.m_postings.reserve(entries.size());
    for (const auto& [word, customer] : entries) {
        const QStringView text = out.wordAt(word);
        if (out.m_keys.empty() || out.keyAt(uint32_t(out.m_keys.size() - 1)) != text) {
            const uint32_t begin = uint32_t(out.m_keyText.size());
            out.m_keyText += text;
            out.m_keys.push_back({begin, uint32_t(out.m_keyText.size())});
            out.m_keyPostings.push_back(uint32_t(out.m_postings.size()));
        } else if (out.m_postings.back() == customer) {
            continue;
        }
        out.m_postings.push_back(customer);
    }
    out.m_keyPostings.push_back(uint32_t(out.m_postings.size()));
    return out;
}

QList<CustomerSearchCatalogue::Hit> CustomerSearchCatalogue::search(const QString& text, int limit) const
{
    const QString typed = searchKey(text.trimmed());
    if (typed.isEmpty() || limit <= 0)
        return {};
    // A code, mobile or VAT number is one word; a name may be typed as several. Text holding one word is
    // compared whole, separators around it included.
    QStringList typedWords = searchWords(typed);
    if (typedWords.isEmpty())
        typedWords = {typed};
    const QString first = typedWords.size() == 1 ? typed : typedWords.first();
    const QStringList rest = typedWords.size() == 1 ? QStringList() : typedWords.mid(1);

    const WordRun firstRun = runOf(first);
    if (firstRun.empty())
        return {};
    std::vector<WordRun> restRuns;
    restRuns.reserve(size_t(rest.size()));
    for (const QString& t : rest) {
        restRuns.push_back(runOf(t));
        if (restRuns.back().empty())
            return {}; // no customer has a word the typed word starts
    }

    // A later typed word that few customers have, but spread over many words (a mobile prefix, say):
    // its customers are few enough to test and put in order.
    const auto fewest = std::min_element(restRuns.begin(), restRuns.end(),
                                         [](const WordRun& a, const WordRun& b) { return a.customers < b.customers; });
    if (fewest != restRuns.end() && fewest->keyCount() > kMaxSteppedKeys && fewest->customers <= kMaxCollectedCustomers
        && fewest->customers < firstRun.customers)
        return searchFromCustomersOf(*fewest, first, rest, limit);
    return searchAlongFirstWord(firstRun, restRuns, rest, limit);
}

std::pair<bool, QStringView> CustomerSearchCatalogue::smallestWordStarting(int customer, QStringView prefix) const
{
    QStringView smallest;
    bool found = false;
    const Span words = m_customerWords[size_t(customer)];
    for (uint32_t w = words.begin; w < words.end; ++w) {
        const QStringView word = wordAt(w);
        if (word.startsWith(prefix) && (!found || word < smallest)) {
            smallest = word;
            found = true;
        }
    }
    return std::make_pair(found, smallest);
}

QList<CustomerSearchCatalogue::Hit> CustomerSearchCatalogue::searchFromCustomersOf(const WordRun& run, const QString& first,
                                                                                  const QStringList& rest, int limit) const
{
    std::vector<int> candidates;
    candidates.reserve(run.customers);
    for (uint32_t k = run.firstKey; k < run.endKey; ++k) {
        const auto list = customersOf(k);
        candidates.insert(candidates.end(), list.begin(), list.end());
    }
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    // A customer is listed under the smallest of its words that the first typed word starts.
    std::vector<std::pair<QStringView, int>> matched;
    for (const int c : candidates) {
        const auto [found, word] = smallestWordStarting(c, first);
        if (!found)
            continue;
        if (std::all_of(rest.begin(), rest.end(), [&](const QString& t) { return customerHasWordStarting(c, t); }))
            matched.emplace_back(word, c);
    }
    const size_t keep = std::min(matched.size(), size_t(limit));
    std::partial_sort(matched.begin(), matched.begin() + qsizetype(keep), matched.end(), [](const auto& a, const auto& b) {
        const int order = a.first.compare(b.first);
        return order < 0 || (order == 0 && a.second < b.second);
    });
    QList<Hit> out;
    out.reserve(qsizetype(keep));
    for (size_t i = 0; i < keep; ++i)
        out.append(m_customers[size_t(matched[i].second)]);
    return out;
}

QList<CustomerSearchCatalogue::Hit> CustomerSearchCatalogue::searchAlongFirstWord(const WordRun& firstRun,
                                                                                 const std::vector<WordRun>& restRuns,
                                                                                 const QStringList& rest, int limit) const
{
    // The first word's customers in order, word by word. Later typed words with few words of their own are
    // stepped through alongside (skipping every customer in between); the others are tested on each
    // remaining candidate.
    std::vector<CustomerUnion> stepped;
    QList<QStringView> tested;
    for (size_t i = 0; i < restRuns.size(); ++i) {
        if (restRuns[i].keyCount() <= kMaxSteppedKeys) {
            CustomerUnion u;
            for (uint32_t k = restRuns[i].firstKey; k < restRuns[i].endKey; ++k)
                u.add(customersOf(k));
            stepped.push_back(std::move(u));
        } else {
            tested.append(rest[qsizetype(i)]);
        }
    }
    QList<Hit> out;
    out.reserve(qMin(limit, int(firstRun.customers)));
    ListedCustomers listed;
    for (uint32_t k = firstRun.firstKey; k < firstRun.endKey; ++k) {
        const std::span<const int> list = customersOf(k);
        size_t pos = 0;
        while (pos < list.size()) {
            const int c = list[pos];
            int next = c;
            for (CustomerUnion& u : stepped) {
                next = u.nextAtLeast(c);
                if (next != c)
                    break;
            }
            if (next != c) {
                pos = next == INT_MAX ? list.size() : gallopTo(list, pos, next);
                continue;
            }
            ++pos;
            if (!std::all_of(tested.begin(), tested.end(), [&](QStringView t) { return customerHasWordStarting(c, t); }))
                continue;
            // Already listed under a smaller word of its own.
            if (k != firstRun.firstKey && listed.contains(c))
                continue;
            if (firstRun.keyCount() > 1)
                listed.insert(c);
            out.append(m_customers[size_t(c)]);
            if (out.size() >= limit)
                return out;
        }
    }
    return out;
}
