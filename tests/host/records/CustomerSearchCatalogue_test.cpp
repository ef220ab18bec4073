/*
 * Checks the customer search, in which typed words are matched as prefixes of a customer's code,
 * mobile, VAT number and name words, with case and accents folded. Rows are written to a temporary
 * database first and the catalogue is loaded after them; searches then run on the loaded
 * catalogue. Small hand-written cases fix which customers are found, and a larger generated set is
 * compared, order included, with a plain search that tests customers one by one. The rule for
 * valid mobile numbers is checked here too.
 */
#include "support/TempDatabase.h"

#include "records/CustomerModelMethods.h"
#include "db/DatabaseConnection.h"
#include "records/CustomerSearchCatalogue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Keeps the order of the hits, so a caller can check the ranking or sort the codes when only
// membership matters.
QStringList customerCodes(const QList<CustomerSearchCatalogue::Hit>& hits)
{
    QStringList out;
    for (const auto& h : hits)
        out << h.code;
    return out;
}

// A new fixture object, and with it a new database, is made for each test, so rows added by one
// are not seen by another.
class CustomerSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.exec("INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Store', '00001')");
        // Seven customers, of which the store's default and the inactive C0006 must stay hidden.
        // C_%7 holds both SQL wildcards, and the doubled quote in O''Neil is SQL's way to write
        // one apostrophe.
        db.exec("INSERT INTO customer (code, fname, lname, mobile, afm, active) VALUES "
                "('00001', '', 'Πελάτης λιανικής', NULL, NULL, 1), "
                "('C0002', 'Maria', 'Konstantinou', '6944000001', '123456789', 1), "
                "('C0003', 'Γιάννης', 'Αλεξίου', '6977000002', '087654321', 1), "
                "('C0005', 'Patrick', 'O''Neil', '6955000005', NULL, 1), "
                "('C0006', 'Old', 'Konstantinidis', NULL, NULL, 0), "
                "('C_%7', '100%', 'Literal', NULL, NULL, 1), "
                "('PDA-1A2B-0001', 'Eleni', 'Device', '697 123 4567', NULL, 1)");
    }
    TempDatabase db;
};

} // namespace

TEST_F(CustomerSearchTest, FindsByNameCodeMobileAndVatNumber)
{
    const auto catalogue = CustomerSearchCatalogue::load();
    EXPECT_EQ(catalogue.customerCount(), 5); // the default and the inactive customer are left out
    struct Case {
        const char* typed;
        QStringList expected;
    };
    // A hit needs a word that starts with the typed text. That is why % alone finds nothing
    // although C_%7 contains it, while 100% finds the customer of that name. Likewise konst leaves
    // out Konstantinidis, who is inactive.
    const QList<Case> cases = {
        {"konst", {"C0002"}},
        {"KONSTANTINOU", {"C0002"}},
        {"αλεξιου", {"C0003"}},    // accents folded
        {"ΑΛΕΞΊΟΥ", {"C0003"}},
        {"γιαν αλε", {"C0003"}},   // several words, each a prefix of a name word
        {"γιαν konst", {}},
        {"c000", {"C0003", "C0002", "C0005"}},
        {"6944", {"C0002"}},
        {"0876", {"C0003"}},
        {"o'neil", {"C0005"}},
        {"neil", {"C0005"}},
        {"%", {}},                 // typed text is literal: no wildcard
        {"100%", {"C_%7"}},
        {"c_%", {"C_%7"}},
        {"_", {}},
        {"'; DROP TABLE customer; --", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        QStringList found = customerCodes(catalogue.search(QString::fromUtf8(c.typed)));
        QStringList expected = c.expected;
        // Only membership is checked here, so both sides are sorted. Ranking is left to the
        // comparison with searchedOneByOne.
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(catalogue.search(QString(300, QLatin1Char('k'))).size(), 0);
    // All seven rows are still there, so the typed DROP TABLE was treated as text.
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM customer"), 7);
}

// A store that names no default customer hides none.
TEST_F(CustomerSearchTest, WithoutADefaultCustomerEveryActiveCustomerIsSearched)
{
    // Must come before load(), which decides who is left out. The count rises from 5 to 6: the
    // former default joins, the inactive customer does not.
    db.exec("UPDATE store SET def_customer = NULL");
    EXPECT_EQ(CustomerSearchCatalogue::load().customerCount(), 6);
}

TEST_F(CustomerSearchTest, AtMostFiftyHits)
{
    // Eighty customers with one name, codes P000 to P079, are more than the limit, so the answer
    // has to be cut.
    for (int i = 0; i < 80; ++i)
        db.exec("INSERT INTO customer (code, fname, lname, active) VALUES (?, 'Nikos', 'Papas', 1)",
                {QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))});
    EXPECT_EQ(CustomerSearchCatalogue::load().search("papas").size(), CustomerSearchCatalogue::MaxResults);
}

TEST_F(CustomerSearchTest, MobileNumbers)
{
    // Six to fifteen digits with at most one leading plus. The samples sit on both edges: 6 and 15
    // digits pass, 5 and 16 fail, as do letters, inner spaces and a plus without digits.
    for (const char* good : {"6944000001", "+306944000001", "123456", "123456789012345"})
        EXPECT_TRUE(CustomerModelMethods::isValidMobile(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "69x", "12345", "1234567890123456", "abcdefgh", "+", "69 44 00", "++3069440000"})
        EXPECT_FALSE(CustomerModelMethods::isValidMobile(QString::fromLatin1(bad))) << bad;
}

namespace {

// The answer the search must give, found the slow way: every customer's words tested in turn, the
// matches ordered by the smallest word the first typed word starts, then as read (surname, first name,
// code). A single typed word is compared whole, separators and all.
QStringList searchedOneByOne(const QString& text, int limit)
{
    // Folding and splitting are borrowed from the catalogue itself, so the comparison tests
    // lookup, order and limit, not the folding, which the hand-written cases cover.
    const QString typed = CustomerSearchCatalogue::searchKey(text.trimmed());
    if (typed.isEmpty() || limit <= 0)
        return {};
    // Text made of separators alone may give no words. It is then looked for as it stands, so that
    // the list is never empty when its first entry is taken.
    QStringList typedWords = CustomerSearchCatalogue::searchWords(typed);
    if (typedWords.isEmpty())
        typedWords = {typed};
    const QString first = typedWords.size() == 1 ? typed : typedWords.first();
    const QStringList rest = typedWords.mid(1);

    // COALESCE is needed because comparing a code with NULL is never true: a store without a
    // default customer would otherwise hide everyone. The ORDER BY fixes the reading order that
    // later breaks ties.
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        "SELECT code, fname, lname, mobile, afm FROM customer WHERE active <> 0 AND code <> "
        "COALESCE((SELECT def_customer FROM store WHERE code = 'S1'), '') ORDER BY lname, fname, code");
    struct Match {
        QString smallest;
        // Position in the query's order. It is unique, so no two matches compare as equal and the
        // sorted result is fully determined.
        int read;
        QString code;
    };
    QList<Match> matches;
    for (int i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        QStringList words;
        for (const char* column : {"code", "mobile", "afm"}) {
            const QString key = CustomerSearchCatalogue::searchKey(r.value(column).toString().trimmed());
            // These columns count both whole and in parts, so K-37 can be found by its full code
            // or by a piece of it. A NULL column reads as empty text and adds nothing.
            if (!key.isEmpty())
                words << key << CustomerSearchCatalogue::searchWords(key);
        }
        const QString name = (r.value("fname").toString().trimmed() + ' ' + r.value("lname").toString().trimmed()).trimmed();
        words += CustomerSearchCatalogue::searchWords(CustomerSearchCatalogue::searchKey(name));
        QString smallest;
        bool found = false;
        for (const QString& w : words) {
            // The found flag is needed because smallest starts empty and no word sorts before an
            // empty string, so the first match would never be taken.
            if (w.startsWith(first) && (!found || w < smallest)) {
                smallest = w;
                found = true;
            }
        }
        // Later words may match in any order, and one customer word may serve several typed ones:
        // "παπ παπ" finds a customer with a single such word. With one typed word, rest is empty
        // and this is true.
        const bool all = std::all_of(rest.begin(), rest.end(), [&](const QString& t) {
            return std::any_of(words.begin(), words.end(), [&](const QString& w) { return w.startsWith(t); });
        });
        if (found && all)
            matches.append({smallest, i, r.value("code").toString()});
    }
    std::sort(matches.begin(), matches.end(), [](const Match& a, const Match& b) {
        return a.smallest < b.smallest || (a.smallest == b.smallest && a.read < b.read);
    });
    QStringList out;
    for (const Match& m : matches.mid(0, limit))
        out << m.code;
    return out;
}

// A few hundred customers whose names share prefixes across words, accents and case, with mobiles and
// VAT numbers that share prefixes too, some missing, some inactive; fixed so a failure repeats.
void insertGeneratedCustomers(TempDatabase& db)
{
    const QStringList firstNames{"Μαρία", "ΜΑΡΊΑ", "Μάριος", "Μαρκος", "Γιάννης", "Ελένη", "Nikos", "Maria",
                                 "Jean-Paul", "Σοφός", "ΝΊΚΟΣ", ""};
    const QStringList lastNames{"Παπαδόπουλος", "Παπάς", "ΠΑΠΠΆ", "Κωνσταντίνου", "Konstantinou", "Kostas",
                                "O'Neil", "Μαρκόπουλος", "Παπαδοπούλου Γεωργίου", "Νικολάου", "Σοφού", "Παπα-Μαρκου"};
    quint32 seed = 12345;
    auto next = [&seed](quint32 range) {
        // Unsigned arithmetic wraps by definition, so the sequence is the same on all platforms.
        // The upper bits are used because the low bits of such a generator repeat after short
        // periods.
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % range;
    };
    for (int i = 0; i < 400; ++i) {
        const QString code = i % 37 == 0 ? QStringLiteral("K-%1").arg(i) : QStringLiteral("G%1").arg(i, 4, 10, QLatin1Char('0'));
        // Only 3000 different mobiles, 6900000000 to 6900002999, and 400 VAT numbers below, so
        // long shared prefixes and repeated values are likely.
        const QVariant mobile = next(7) == 0 ? QVariant() : QVariant(QStringLiteral("69%1").arg(next(3000), 8, 10, QLatin1Char('0')));
        const QVariant afm = next(5) == 0 ? QVariant() : QVariant(QStringLiteral("0%1").arg(next(400), 8, 10, QLatin1Char('0')));
        // A braced list is evaluated from left to right, so the draws for first and last name keep
        // a fixed order. Moving these calls to ordinary function arguments would lose that.
        db.exec("INSERT INTO customer (code, fname, lname, mobile, afm, active) VALUES (?, ?, ?, ?, ?, ?)",
                {code, firstNames[int(next(quint32(firstNames.size())))], lastNames[int(next(quint32(lastNames.size())))],
                 mobile, afm, i % 29 == 5 ? 0 : 1});
    }
}

} // namespace

// The search answers exactly what testing every customer in turn answers, in the same order, whichever
// way it takes to get there (one word, several, a rare later word, few or many hits).
TEST_F(CustomerSearchTest, AnswersAsTestingEveryCustomerWould)
{
    insertGeneratedCustomers(db);
    const auto catalogue = CustomerSearchCatalogue::load();
    // Of the 400 generated customers 14 are inactive (i = 5, 34, up to 382). The other 386 and the
    // fixture's 5 make 391.
    ASSERT_GT(catalogue.customerCount(), 350);

    QStringList typed{"", " ", "μ", "Μ", "π", "k", "'", "-", "0", "6", "c", "μαρ", "ΜΑΡ", "μάρ", "μαρι", "παπ",
                      "παπα", "ΠΑΠΑΔ", "κων", "kon", "o'n", "o'neil", "neil", "jean-p", "jean paul", "paul",
                      "σοφος", "σοφοσ", "ΣΟΦΌΣ", "σοφου", "μαρ παπ", "παπ μαρ", "μαρ π", "μ π", "π μ", "μαρια παπαδ",
                      "παπαδοπουλου γεωρ", "γεωρ μαρ", "μαρκ μαρκ", "g00 μαρ", "μαρ g00", "69 π", "π 69", "μαρ 690",
                      "690", "6900", "6910 ", "0000", "00001", "c0", "g0", "G01", "g0399", "k-", "k-37", "k 37", "37",
                      "μαρ παπ 69", "παπ παπ", "νικ νικ", "xyz", "μαρ xyz", "xyz μαρ", "%", "_", "μαρ,παπ",
                      "  μαρ   παπ  ", "(μαρ)"};
    // Whole mobiles and VAT numbers of stored customers, and some of their prefixes.
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        "SELECT mobile, afm FROM customer WHERE mobile IS NOT NULL AND afm IS NOT NULL LIMIT 6");
    // Values read back from the table, so whole numbers and their prefixes are sure to belong to
    // stored customers.
    for (const Row& r : rows)
        typed << r.value("mobile").toString() << r.value("mobile").toString().left(5) << r.value("afm").toString()
              << r.value("afm").toString().left(6);

    for (const QString& text : typed) {
        // 1 and 7 check that a cut keeps the best matches, while 1000 exceeds the number of
        // customers and compares the complete order.
        for (const int limit : {CustomerSearchCatalogue::MaxResults, 1, 7, 1000}) {
            SCOPED_TRACE(QStringLiteral("\"%1\" limit %2").arg(text).arg(limit).toStdString());
            EXPECT_EQ(customerCodes(catalogue.search(text, limit)), searchedOneByOne(text, limit));
        }
    }
    EXPECT_TRUE(catalogue.search("μαρ", 0).isEmpty());
    // Not vacuous: the common cases find customers, and the answers are cut at the limit.
    EXPECT_EQ(catalogue.search("π").size(), CustomerSearchCatalogue::MaxResults);
    // Searches with a second word take part as well: two empty answers would agree in the loop
    // above without proving anything.
    EXPECT_FALSE(catalogue.search("μαρ παπ").isEmpty());
    EXPECT_FALSE(catalogue.search("69 π").isEmpty());
}
