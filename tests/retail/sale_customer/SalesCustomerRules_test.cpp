/*
 * These tests check how a sale header is judged to name a customer, which details an anonymous
 * customer must supply, and what a reset puts back. Each starts from a header with default values,
 * changes a few fields and passes it to the static rules. The first two run tables of cases,
 * building a new header for each so that no change carries over. The last feeds the reset header
 * back into the first rule. The rows inserted before each test supply the store's default
 * customer, which the rules compare against.
 */
#include "support/CoreTestApplication.h"
#include "support/TempDatabase.h"

#include "records/Customer.h"
#include "records/Dt.h"
#include "retail/sale/customer/SalesCustomerRules.h"

#include <gtest/gtest.h>

namespace {

class SalesCustomerRulesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CoreTestApplication::ensure();
        // def_customer has to match the code that header() uses by default, since the tests count
        // 00001 as nobody chosen.
        db.exec("INSERT INTO store (code, descr, def_customer) VALUES ('S1', 'Store', '00001')");
        db.exec("INSERT INTO customer (code, fname, lname) VALUES ('00001', 'Retail', 'Customer'), "
                "('C2', 'Maria', 'Konstantinou')");
    }
    // Passing QString() gives a header without any customer code, which differs from the default
    // customer but must be judged the same way.
    std::shared_ptr<Dt> header(const QString& customer = QStringLiteral("00001"))
    {
        auto dt = Dt::initWithDefaultValues();
        dt->setCustomer(customer);
        return dt;
    }
    TempDatabase db;
};

} // namespace

TEST_F(SalesCustomerRulesTest, WhetherACustomerIsChosen)
{
    // A null header, an empty code and the store's default customer all mean that no choice was
    // made. Only a code other than the default, here C2, counts by itself.
    EXPECT_FALSE(SalesCustomerRules::hasSelectCustomer(nullptr));
    EXPECT_FALSE(SalesCustomerRules::hasSelectCustomer(header(QString())));
    EXPECT_FALSE(SalesCustomerRules::hasSelectCustomer(header()));
    EXPECT_TRUE(SalesCustomerRules::hasSelectCustomer(header("C2")));

    struct Case {
        const char* what;
        std::function<void(Dt&)> change;
        bool chosen;
    };
    // Every change is made to a header still holding customer 00001, so the expected answer comes
    // from the changed fields alone.
    const QList<Case> cases = {
        {"card number only", [](Dt& d) { d.setCardnumber("123"); }, false},
        {"empty mobile", [](Dt& d) { d.setMobile(""); }, false},
        {"mobile", [](Dt& d) { d.setMobile("6944000001"); }, true},
        {"dial code", [](Dt& d) { d.setMobile_dial_code("+30"); }, true},
        {"club", [](Dt& d) { d.setClub("CL1"); }, true},
        {"nationality", [](Dt& d) { d.setCountry("DE"); }, true},
        {"tourist", [](Dt& d) { d.setIs_tourist(1); }, true},
        {"anonymous", [](Dt& d) { d.setExist_anonymous(1); }, true},
        // A header read back from the database holds 0 where a new one holds nothing.
        {"flags stored as 0", [](Dt& d) { d.setIs_tourist(0); d.setExist_anonymous(0); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto dt = header();
        c.change(*dt);
        EXPECT_EQ(SalesCustomerRules::hasSelectCustomer(dt), c.chosen);
    }
}

TEST_F(SalesCustomerRulesTest, AnonymousDetailsRules)
{
    struct Case {
        const char* mobile;
        const char* club;
        const char* card;
        std::optional<qint64> tourist;
        const char* country;
        const char* title; // nullptr: allowed
    };
    // The mobile numbers probe both content and length: 12345 is too short, a plus with 16 digits
    // is too long, and seven letters fail although ten digits pass. With 12 digits after the plus
    // the number is accepted. A club needs a mobile or a card, and either of those needs a club.
    const QList<Case> cases = {
        {nullptr, nullptr, nullptr, 0, nullptr, nullptr},
        {nullptr, "CL1", nullptr, 0, nullptr, "alertTitleTransactionsMobileOrCardNumberRequired"},
        {"6944000001", nullptr, nullptr, 0, nullptr, "alertTitleTransactionsAnonymousClubRequired"},
        {nullptr, nullptr, "77001", 0, nullptr, "alertTitleTransactionsAnonymousClubRequired"},
        {"69x", "CL1", nullptr, 0, nullptr, "alertTitleTransactionsAnonymousMobileValidation"},
        {"abcdefg", "CL1", nullptr, 0, nullptr, "alertTitleTransactionsAnonymousMobileValidation"},
        {"12345", "CL1", nullptr, 0, nullptr, "alertTitleTransactionsAnonymousMobileValidation"},
        {"+1234567890123456", "CL1", nullptr, 0, nullptr, "alertTitleTransactionsAnonymousMobileValidation"},
        {"6944000001", "CL1", nullptr, 0, nullptr, nullptr},
        {"+306944000001", "CL1", "77001", 0, nullptr, nullptr},
        {nullptr, "CL1", "77001", 0, nullptr, nullptr},
        // The nationality is asked of tourists only.
        {nullptr, nullptr, nullptr, 1, nullptr, "alertTitleNationalityAnonymousRequired"},
        {nullptr, nullptr, nullptr, 1, "DE", nullptr},
        {nullptr, nullptr, nullptr, 0, nullptr, nullptr},
        // The club rules come first.
        {"6944000001", nullptr, nullptr, 1, nullptr, "alertTitleTransactionsAnonymousClubRequired"},
    };
    for (const Case& c : cases) {
        // An absent tourist flag would print as -1, which keeps it apart from a stored 0.
        SCOPED_TRACE(QStringLiteral("%1 / %2 / %3 / %4").arg(c.mobile, c.club, c.card).arg(c.tourist.value_or(-1)).toStdString());
        auto dt = header();
        dt->setMobile(c.mobile ? QString::fromUtf8(c.mobile) : QString());
        dt->setClub(c.club ? QString::fromUtf8(c.club) : QString());
        dt->setCardnumber(c.card ? QString::fromUtf8(c.card) : QString());
        dt->setIs_tourist(c.tourist);
        dt->setCountry(c.country ? QString::fromUtf8(c.country) : QString());
        const auto failure = SalesCustomerRules::checkAnonymousDetails(*dt);
        if (c.title) {
            // ASSERT stops here when no failure came back, because the next lines dereference it.
            ASSERT_TRUE(failure);
            EXPECT_EQ(failure->titleKey, QString::fromUtf8(c.title));
            EXPECT_FALSE(failure->messageKey.isEmpty());
        } else {
            // The streamed text is evaluated only when the expectation fails, that is when failure
            // holds a value, so the dereference is valid.
            EXPECT_FALSE(failure) << failure->titleKey.toStdString();
        }
    }
}

TEST_F(SalesCustomerRulesTest, ResetBringsBackTheDefaultCustomer)
{
    auto dt = header("C2");
    dt->setMobile("6944000001");
    dt->setMobile_dial_code("+30");
    dt->setClub("CL1");
    dt->setCardnumber("77001");
    dt->setIs_tourist(1);
    dt->setCountry("DE");
    // The reset must replace the loaded customer record along with the code; a record still
    // reading C2 would show up below. The flags end as 0 and not as absent, so hasSelectCustomer
    // has to read 0 as not set.
    SalesCustomerRules::resetDtValuesToDefault(*dt);
    EXPECT_EQ(dt->customer(), QStringLiteral("00001"));
    ASSERT_TRUE(dt->customerModel());
    EXPECT_EQ(dt->customerModel()->code(), QStringLiteral("00001"));
    EXPECT_FALSE(SalesCustomerRules::hasSelectCustomer(dt));
    EXPECT_TRUE(dt->cardnumber().isEmpty());
    EXPECT_EQ(dt->is_tourist(), 0);
    EXPECT_EQ(dt->exist_anonymous(), 0);
}
