#include "support/TempDatabase.h"

#include "records/CustomerModelMethods.h"
#include "records/CustomerSearchCatalogue.h"

#include <gtest/gtest.h>

namespace {

QStringList customerCodes(const QList<CustomerSearchCatalogue::Hit>& hits)
{
    QStringList out;
    for (const auto& h : hits)
        out << h.code;
    return out;
}

class CustomerSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.exec("INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Store', '00001')");
        db.exec("INSERT INTO customer (code, fname, lname, mobile, afm, active) VALUES "
                "('00001', '', 'Πελάτης λιανικής', NULL, NULL, 1), "
                "('C0002', 'Maria', 'Konstantinou', '6944000001', '123456789', 1), "
                "('C0003', 'Γιάννης', 'Αλεξίου', '6977000002', '087654321', 1), "
                "('C0005', 'Patrick', 'O''Neil', '6955000005', NULL, 1), "
                "('C0006', 'Old', 'Konstantinidis', NULL, NULL, 0), "
                "('C_%7', '100%', 'Literal', NULL, NULL, 1)");
    }
    TempDatabase db;
};

} // namespace

TEST_F(CustomerSearchTest, FindsByNameCodeMobileAndVatNumber)
{
    const auto catalogue = CustomerSearchCatalogue::load();
    EXPECT_EQ(catalogue.customerCount(), 4); // the default and the inactive customer are left out
    struct Case {
        const char* typed;
        QStringList expected;
    };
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
        found.sort();
        expected.sort();
        EXPECT_EQ(found, expected);
    }
    EXPECT_EQ(catalogue.search(QString(300, QLatin1Char('k'))).size(), 0);
    EXPECT_EQ(db.scalar("SELECT COUNT(*) FROM customer"), 6);
}

// A store that names no default customer hides none.
TEST_F(CustomerSearchTest, WithoutADefaultCustomerEveryActiveCustomerIsSearched)
{
    db.exec("UPDATE store SET def_customer = NULL");
    EXPECT_EQ(CustomerSearchCatalogue::load().customerCount(), 5);
}

TEST_F(CustomerSearchTest, AtMostFiftyHits)
{
    for (int i = 0; i < 80; ++i)
        db.exec("INSERT INTO customer (code, fname, lname, active) VALUES (?, 'Nikos', 'Papas', 1)",
                {QStringLiteral("P%1").arg(i, 3, 10, QLatin1Char('0'))});
    EXPECT_EQ(CustomerSearchCatalogue::load().search("papas").size(), CustomerSearchCatalogue::MaxResults);
}

TEST_F(CustomerSearchTest, MobileNumbers)
{
    for (const char* good : {"6944000001", "+306944000001", "123456", "123456789012345"})
        EXPECT_TRUE(CustomerModelMethods::isValidMobile(QString::fromLatin1(good))) << good;
    for (const char* bad : {"", "69x", "12345", "1234567890123456", "abcdefgh", "+", "69 44 00", "++3069440000"})
        EXPECT_FALSE(CustomerModelMethods::isValidMobile(QString::fromLatin1(bad))) << bad;
}
