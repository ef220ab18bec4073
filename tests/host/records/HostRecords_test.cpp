/*
 * Runs the record classes against a database filled with the demo packet and checks their lookups,
 * caches and saves. Most expected codes and texts are demo rows, so a change to the packet can
 * break these tests. Lookups share cached objects, which is why tests that change such rows with
 * plain SQL empty the caches before asking again. The session's store code, set to S01 when the
 * demo is loaded, decides what the lookups without a store argument answer.
 */
#include "Fixture.h"

#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "records/Attendance.h"
#include "records/AttendanceSalesman.h"
#include "records/Country.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Item.h"
#include "records/Itemtype.h"
#include "records/Iuser.h"
#include "records/IuserPinPolicy.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "records/Store.h"
#include "records/Userstore.h"
#include "records/VatCategory.h"
#include "records/VoucherScenario.h"

#include <functional>

namespace {

// Keeps the order of the list, so comparing the result also checks the order in which records were
// fetched.
template <class T>
QStringList codes(const QList<std::shared_ptr<T>>& list)
{
    QStringList out;
    for (const auto& r : list)
        out << r->code();
    return out;
}

} // namespace

// The demo is loaded in SetUp, so a failed load is a fatal failure there and googletest does not
// run the test body.
class HostRecordsTest : public RecordsTest {
protected:
    void SetUp() override
    {
        RecordsTest::SetUp();
        loadDemo();
    }
};

TEST_F(HostRecordsTest, cachedLookupsGiveOneObjectPerKey)
{
    // Each lookup by a demo key, answering the record as its base.
    const std::vector<std::pair<const char*, std::function<std::shared_ptr<PersistentRecord>()>>> lookups = {
        {"store", [] { return Store::getCachedStore("S01"); }},
        {"logged-in store", [] { return Store::loggedInStore(); }},
        {"iuser", [] { return Iuser::cachedIuserWithCode("cashier"); }},
        {"pin policy", [] { return IuserPinPolicy::getIuserPinPolicyForStoreAndIuser("S01", "cashier"); }},
        {"document", [] { return Document::cachedDocument("ALP"); }},
        {"document setup", [] { return DocumentSetup::cachedDocumentSetupForStore(); }},
        {"payway", [] { return Payway::cachedPaywayForCode("10"); }},
        {"payway doctype", [] { return PaywayDoctype::cachedPaywayDoctypeForCode("SC"); }},
        {"customer", [] { return Customer::cachedCustomerForCode("C0001"); }},
        {"country", [] { return Country::cachedCountry("GR"); }},
        {"vat category", [] { return VatCategory::cachedVatCategory(2); }},
        {"item type", [] { return Itemtype::cachedItemtype("02"); }},
    };
    for (const auto& [name, lookup] : lookups) {
        const auto first = lookup();
        ASSERT_TRUE(first) << name;
        // Compares pointers, not values: the second lookup must hand out the very same object.
        EXPECT_EQ(lookup(), first) << name;
    }
    // Both ways to the store must end at one object, so a change made through one is seen through
    // the other.
    EXPECT_EQ(Store::loggedInStore(), Store::getCachedStore("S01"));

    // Emptying a class's cache gives a new object of the same row.
    const auto before = Payway::cachedPaywayForCode("10");
    // `before` still holds the old object, so its address cannot be reused and the pointer
    // comparison below is reliable.
    Payway::uncacheClassModelDictionary();
    const auto after = Payway::cachedPaywayForCode("10");
    ASSERT_TRUE(after);
    EXPECT_NE(after, before);
    // A new object, but filled from the same row.
    EXPECT_EQ(after->descr(), before->descr());
}

TEST_F(HostRecordsTest, unknownOrEmptyKeysGiveNoRecord)
{
    EXPECT_FALSE(Store::getCachedStore(""));
    EXPECT_FALSE(Store::getCachedStore("S99"));
    EXPECT_FALSE(Iuser::cachedIuserWithCode("nobody"));
    EXPECT_FALSE(Document::cachedDocument(""));
    // A missing category number is a legal argument and means no record.
    EXPECT_FALSE(VatCategory::cachedVatCategory(std::nullopt));
    // The salesman is a demo user, but this store and user pair has no policy; the lookup does not
    // fall back to another one.
    EXPECT_FALSE(IuserPinPolicy::getIuserPinPolicyForStoreAndIuser("S01", "salesman"));
    // A store code missing from the session: nothing is logged in.
    Globals::sharedSingletonInstance().setStoreCode(QString());
    // These three take the store from the session instead of an argument, so clearing the code
    // must leave each of them without an answer.
    EXPECT_FALSE(Store::loggedInStore());
    EXPECT_FALSE(DocumentSetup::cachedDocumentSetupForStore());
    EXPECT_TRUE(Customer::defCustomerCode().isEmpty());
}

TEST_F(HostRecordsTest, itemLookupByBarcodeBindsTheScannedText)
{
    const auto item = Item::fetchItemWithBarcode("5201234000018");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->code(), "100001");
    EXPECT_EQ(item->vatPerc(), 24.0);

    Error error;
    // Pasted into the SQL text this would read barcode = '5201234000018' OR '1'='1' and match
    // every item. As a bound value it is just a long barcode that no item has.
    EXPECT_FALSE(Item::fetchItemWithBarcode("5201234000018' OR '1'='1", &error));
    // Finding nothing is not a failure: the result is null and the error stays null too. A null
    // error is how a caller tells "unknown barcode" from a failed query.
    EXPECT_TRUE(error.isNull()) << error.detail().toStdString();

    // A quote is an ordinary character of a barcode.
    m_db->exec("INSERT INTO item (code, descr, barcode, vat_category, price) VALUES ('Q1', 'quoted', ?, 1, 2.5)",
               {QStringLiteral("12'34")});
    // The same text inside quotes in the SQL would end the literal after 12 and break the
    // statement.
    const auto quoted = Item::fetchItemWithBarcode("12'34", &error);
    ASSERT_TRUE(quoted);
    EXPECT_EQ(quoted->code(), "Q1");
    EXPECT_TRUE(error.isNull());
    EXPECT_FALSE(Item::fetchItemWithBarcode(""));
}

TEST_F(HostRecordsTest, paymentWaysOfADoctypeByKindInTheirListedOrder)
{
    // Each expected list is compared in order. For SC the kinds cash, credit and other split its
    // eight ways into 1, 5 and 2. A type without ways of the kind, such as OPEN, gives an empty
    // list, as does the unknown NOPE.
    const struct {
        const char* doctype;
        const char* kind;
        QStringList expected;
    } cases[] = {
        {"SC", "cash", {"01"}},
        {"SC", "credit", {"02", "03", "04", "05", "10"}},
        {"SC", "other", {"20", "30"}},
        {"SC", "", {"01", "02", "03", "04", "05", "10", "20", "30"}},
        {"RP", "credit", {"10"}},
        {"OPEN", "credit", {}},
        {"NOPE", "", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(codes(Payway::fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode(c.doctype, c.kind)), c.expected)
            << c.doctype << "/" << c.kind;

    // The listed order wins over code order; an inactive way is left out; a type listing no ways allows
    // its default way alone.
    m_db->exec("UPDATE payway_doctype SET payways_allowed = '20, 01,10' WHERE code = 'SC'");
    m_db->exec("UPDATE payway SET active = 0 WHERE code = '10'");
    m_db->exec("UPDATE payway_doctype SET payways_allowed = NULL WHERE code = 'RP'");
    // The updates above went straight to the database, so cached payment ways and types would
    // still answer with the old values.
    PersistentRecord::uncacheAllModels();
    // The list '20, 01,10' is split at the commas and its blanks are dropped. Of 20, 01 and 10 the
    // last is inactive, which leaves 20 and 01 in that order.
    EXPECT_EQ(codes(Payway::fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode("SC", "")), QStringList({"20", "01"}));
    EXPECT_EQ(codes(Payway::fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode("RP", "")), QStringList({"01"}));
    EXPECT_EQ(codes(Payway::fetchPaywaysForType(Payway::Cash)), QStringList({"01"}));
}

// First checks the demo's setup as it ships, then rewrites the row of S01 to tell its two lists
// apart.
TEST_F(HostRecordsTest, documentSetupAnswersForTheLoggedInStore)
{
    EXPECT_EQ(DocumentSetup::salesTranDoccodesArray(), QStringList({"ALP", "PEP", "TPY", "PAR", "GCI", "GCR"}));
    EXPECT_TRUE(DocumentSetup::isCustomerTransactionDoccode("TPY"));
    // GCI is among the sales codes above, yet it is no customer transaction: the sales list joins
    // several kinds of document.
    EXPECT_FALSE(DocumentSetup::isCustomerTransactionDoccode("GCI"));
    EXPECT_TRUE(DocumentSetup::isGiftCardTransactionDoccode("GCR"));
    EXPECT_FALSE(DocumentSetup::isGiftCardTransactionDoccode(""));
    EXPECT_EQ(Document::getDefaultDocCodeForTransactionType(Document::SalesTransactionType), "ALP");
    // A transaction type with no default document gives an empty code.
    EXPECT_TRUE(Document::getDefaultDocCodeForTransactionType(1).isEmpty());
    EXPECT_EQ(Customer::defCustomerCode(), "00001");

    // The blank after the comma is deliberate input: PAR and ALP must come out without it.
    m_db->exec("UPDATE document_setup SET allowed_doccodes = 'PAR, ALP', allowed_doccodes_variable = 'GCI' "
               "WHERE store = 'S01'");
    PersistentRecord::uncacheAllModels();
    EXPECT_TRUE(DocumentSetup::isStoreTransactionDoccode("ALP"));
    EXPECT_TRUE(DocumentSetup::isVariableTransactionDoccode("GCI"));
    // The allowed codes come first and the variable ones after them, each in the order of its
    // column.
    EXPECT_EQ(DocumentSetup::otherTranDoccodesArray(), QStringList({"PAR", "ALP", "GCI"}));
    // The documents themselves come as ALP, PAR although the setup lists PAR first, so this fetch
    // does not keep the setup's order.
    EXPECT_EQ(codes(Document::fetchStoreDocumentsArray()), QStringList({"ALP", "PAR"}));
    // The order takes no payment; the receipt does.
    EXPECT_EQ(codes(Document::fetchStoreDocumentsWithoutPayWay(true)), QStringList({"PAR"}));
    EXPECT_EQ(codes(Document::fetchStoreVariableDocumentsArray()), QStringList({"GCI"}));
}

// The language is read from the settings at each call: Country answers "Germany" and then
// "Γερμανία" for the same code, with no cache emptied in between.
TEST_F(HostRecordsTest, textsFollowTheSelectedLanguage)
{
    SettingsBundle::writeToSettingsValueForKey("en", "LanguageSelection");
    EXPECT_EQ(Document::getDescrForDocumentCode("ALP"), "Retail sales receipt");
    EXPECT_EQ(Country::getDescrForCountryCode("DE"), "Germany");
    SettingsBundle::writeToSettingsValueForKey("el", "LanguageSelection");
    EXPECT_EQ(Document::cachedDocument("TPY")->getDocumentDescrForPrint(), "Τιμολόγιο πώλησης");
    EXPECT_EQ(Country::getDescrForCountryCode("DE"), "Γερμανία");
    // Without a text of the language the record's own text stands, and an unknown code stands for itself.
    m_db->exec("DELETE FROM document_lang_descr WHERE code = 'PAR'");
    // PAR is first asked for in this test after its texts are deleted, so the answer can only be
    // the record's own text.
    EXPECT_EQ(Document::getDescrForDocumentCode("PAR"), "Παραγγελία πελάτη");
    EXPECT_EQ(Document::getDescrForDocumentCode("XYZ"), "XYZ");
    EXPECT_EQ(Country::getDescrForCountryCode("FR"), "FR");
}

TEST_F(HostRecordsTest, usersStoresAndSalesmen)
{
    EXPECT_EQ(codes(Userstore::fetchStoresForIuser("cashier")), QStringList({"S01", "S02"}));
    EXPECT_TRUE(Userstore::fetchStoresForIuser("nobody").isEmpty());
    EXPECT_TRUE(Userstore::fetchStoresForIuser("").isEmpty());
    // Salesmen of the store by name; the cashier is no salesman.
    EXPECT_EQ(codes(Iuser::fetchAvailableSalesmanIusers()), QStringList({"salesman", "manager"}));
    EXPECT_EQ(Iuser::getDescrForIuserCode("salesman"), "Nikos Georgiou");
    // Unlike a document or country code, which stands for itself when unknown, an unknown user
    // gives empty text.
    EXPECT_TRUE(Iuser::getDescrForIuserCode("nobody").isEmpty());
    EXPECT_EQ(Store::getDescrForStoreCode("S02"), "Κατάστημα Θεσσαλονίκης");
    EXPECT_EQ(Store::getFullAddressForStore(Store::getCachedStore("S01")), "Ερμού 25, Αθήνα, Σύνταγμα");
    // The demo's Athens store (logged in) names a voucher scenario; without one vouchers are off.
    EXPECT_TRUE(VoucherScenario::isVoucherModuleActive());
    // Changes only the cached object and saves nothing. It works because the logged-in store is
    // that same object.
    Store::getCachedStore("S01")->setVoucher_scenario(QString());
    EXPECT_FALSE(VoucherScenario::isVoucherModuleActive());
}

// Follows one shift from its defaults through insert and fetch to its end. A shift counts as
// opened only between its insert and the setting of its finish time.
TEST_F(HostRecordsTest, startingAShiftStoresItAndOpensIt)
{
    Globals::sharedSingletonInstance().setPda("PDA1");
    auto att = Attendance::initWithDefaultValues();
    att->setIuser("cashier");
    EXPECT_EQ(att->store(), "S01");
    EXPECT_EQ(att->type(), Attendance::CashierType);
    EXPECT_FALSE(att->isOpened());
    // The id is empty until the insert, which fills it into the object passed in; the caller needs
    // no second fetch.
    EXPECT_FALSE(att->attid());

    Error error;
    ASSERT_TRUE(Attendance::insertAttendanceWithError(att, &error)) << error.detail().toStdString();
    EXPECT_TRUE(att->isOpened());
    EXPECT_TRUE(att->attid());
    // A stored row with an id and no finish is what the database holds for an open shift.
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM attendance WHERE attid IS NOT NULL AND finish IS NULL"), 1);

    const auto open = Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, "", "S01");
    // Must be fatal, since first() on an empty list is not allowed.
    ASSERT_EQ(open.size(), 1);
    EXPECT_EQ(open.first()->iuser(), "cashier");
    // The user and the store each narrow the result: the open shift is the cashier's in S01, so
    // another user or another store finds nothing.
    EXPECT_TRUE(Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, "manager", "S01").isEmpty());
    EXPECT_TRUE(Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, "", "S02").isEmpty());

    // An ended shift is no longer open.
    att->prepareUpdate();
    att->setFinish(QDateTime::currentDateTime());
    ASSERT_TRUE(att->save(&error));
    EXPECT_FALSE(att->isOpened());
    EXPECT_TRUE(Attendance::fetchAttendancesForTypeForIuserAndStore(Attendance::CashierType, "", "S01").isEmpty());
}

// A failed insert must leave the object as it was, with no id and no start, or the till would take
// the shift for an open one.
TEST_F(HostRecordsTest, aShiftThatCannotBeStoredStaysUnstarted)
{
    auto att = Attendance::initWithDefaultValues();
    att->setIuser(QString()); // a required value missing
    Error error;
    EXPECT_FALSE(Attendance::insertAttendanceWithError(att, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_FALSE(att->attid());
    EXPECT_FALSE(att->start().isValid());
    EXPECT_FALSE(att->isOpened());
    // Looks at the table as well, as a clean object alone would not prove that no row was left
    // behind.
    EXPECT_EQ(m_db->scalar("SELECT count(*) FROM attendance"), 0);
    // A null attendance is refused with false.
    EXPECT_FALSE(Attendance::insertAttendanceWithError(nullptr, &error));
}

// Three rows are saved and one may come back: `finished` is dropped for its finish time and
// `elsewhere` for its store, S02.
TEST_F(HostRecordsTest, activeSalesmanAttendancesOfTheStore)
{
    auto a = AttendanceSalesman::initWithDefaultValues();
    a->setIuser("salesman");
    EXPECT_EQ(a->change_allowed(), 1);
    // Here the defaults already give a start, so the record is active as soon as it is saved.
    EXPECT_TRUE(a->start().isValid());
    EXPECT_EQ(a->pda(), Globals::sharedSingletonInstance().pda());
    auto finished = AttendanceSalesman::initWithDefaultValues();
    finished->setIuser("manager");
    finished->setFinish(QDateTime::currentDateTime());
    auto elsewhere = AttendanceSalesman::initWithDefaultValues();
    elsewhere->setIuser("manager");
    elsewhere->setStore("S02");
    Error error;
    ASSERT_TRUE(PersistentRecord::saveModelsArray({a, finished, elsewhere}, &error)) << error.detail().toStdString();

    const auto active = AttendanceSalesman::fetchActiveAttendanceSalesman();
    ASSERT_EQ(active.size(), 1);
    // Compares as records, since the fetch need not return the object that was saved.
    EXPECT_TRUE(active.first()->isEqualToRecord(*a));
}
