/*
 * Checks what happens when a return line made from a scanned exchange card is added to a sale: it
 * goes in, is refused, or is held back with a warning. A table row becomes settings in the
 * database and one line with the row's card, on a document dated 15 February 2026. The outcome is
 * read in three places that must agree: the result of addPtModels, the number of lines in the
 * sale, and the messages a delegate collected. The last test takes the warning case further and
 * adds the same line again with checking turned off.
 */
#include "SaleFixture.h"

#include "records/Dt.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "transaction/TransactionsObjectDelegate.h"

namespace {

// Records what the document tells its screen.
struct Listener : TransactionsObjectDelegate {
    // An entry is title and message joined by a bar, so one list comparison checks both texts and
    // how many times the sale reported.
    QStringList blocking;
    QStringList warnings;
    void transactionsObjectLogErrorWithTitleAndErrorMessageWithType(TransactionsObject*, const QString& title,
                                                                    const QString& message, int) override
    {
        blocking << title + "|" + message;
    }
    // Kept apart from the blocking list, so a refusal that arrives as a warning, or the reverse,
    // fails its row.
    void transactionsObjectDidAddReturnItemsWithErrorTitleAndErrorMessage(TransactionsObject*,
                                                                           const QList<std::shared_ptr<Pt>>&,
                                                                           const QString& title,
                                                                           const QString& message) override
    {
        warnings << title + "|" + message;
    }
};

struct ReturnCase {
    const char* name;
    const char* scenarioPerDoc; // changecard_scenario of RCP; nullptr: the code has no settings
    // Reaches the database only when scenarioPerDoc is set, so the 0 in the first row has no
    // effect.
    int allowsReturn;
    int typeOfCheck;
    QVariantMap scan; // the line's scanned card
    bool added;
    // Null means the list must be empty, not that it goes unchecked.
    const char* blockingKey;
    const char* warningKey;
};

const QVariantMap Expired{{"expirationdate", "2026-01-31"}};
const QVariantMap Valid{{"expirationdate", "2026-12-31"}};

} // namespace

class SalesItemChecksTest : public SaleTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(SalesItemChecksTest, ReturnedExchangeCardItems)
{
    const ReturnCase c = GetParam();
    db.exec("UPDATE store SET changecard_scenario = 'CC' WHERE code = 'S1'");
    db.exec("INSERT INTO change_card_scenario (code, type_of_check) VALUES ('CC', ?)", {c.typeOfCheck});
    // An empty string still inserts a row, one that names no scenario; nullptr inserts none. Both
    // must let the expired card through.
    if (c.scenarioPerDoc)
        db.exec("INSERT INTO change_card_scenario_per_doc (doccode, changecard_scenario, allows_return) VALUES "
                "('RCP', ?, ?)",
                {QString::fromLatin1(c.scenarioPerDoc), c.allowsReturn});

    auto sale = newSale();
    // Puts Expired 15 days past its end, while Valid still has months to run.
    sale->dt()->setInsdate(QDateTime(QDate(2026, 2, 15), QTime(10, 0)));
    Listener listener;
    sale->delegateMethods().addDelegate(&listener);

    auto line = sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("A")), -1);
    line->setQrScanDictionary(c.scan);
    Error error;
    EXPECT_EQ(sale->addPtModels({line}, &error), c.added) << c.name;
    EXPECT_EQ(sale->ptModelsArray().size(), c.added ? 1 : 0) << c.name;
    EXPECT_EQ(listener.blocking, c.blockingKey ? QStringList{QString("itemReturnValidationTitle|") + c.blockingKey}
                                               : QStringList{}) << c.name;
    EXPECT_EQ(listener.warnings, c.warningKey ? QStringList{QString("itemReturnValidationTitle|") + c.warningKey}
                                              : QStringList{}) << c.name;
    // The listener is declared after the sale and so is destroyed first; without this the sale
    // would be left with a dangling pointer.
    sale->delegateMethods().removeDelegate(&listener);
}

// The first four rows have allowsReturn 0 and still expect the line in, for want of a scenario or
// of a card still to be handled. "returns not allowed" pairs a valid card with check type 0, so
// expiry cannot be what refuses it.
INSTANTIATE_TEST_SUITE_P(
    Cases, SalesItemChecksTest,
    ::testing::Values(
        ReturnCase{"no settings for the code", nullptr, 0, 2, Expired, true, nullptr, nullptr},
        ReturnCase{"settings without a scenario", "", 0, 2, Expired, true, nullptr, nullptr},
        ReturnCase{"line not from a card", "CC", 0, 2, {}, true, nullptr, nullptr},
        ReturnCase{"card already handled", "CC", 0, 2, {{"changeStatus", 1}}, true, nullptr, nullptr},
        ReturnCase{"returns not allowed", "CC", 0, 0, Valid, false,
                   "itemReturnValidationReturnNotAllowedErrorMessage", nullptr},
        ReturnCase{"expired, warn", "CC", 1, 1, Expired, false, nullptr,
                   "itemReturnValidationExpiredDateWarningMessage"},
        ReturnCase{"expired, refuse", "CC", 1, 2, Expired, false, "itemReturnValidationExpiredDateErrorMessage",
                   nullptr},
        ReturnCase{"expired, no check", "CC", 1, 0, Expired, true, nullptr, nullptr},
        ReturnCase{"expired, unknown check", "CC", 1, 5, Expired, true, nullptr, nullptr},
        ReturnCase{"still valid", "CC", 1, 2, Valid, true, nullptr, nullptr},
        ReturnCase{"no expiry on the card", "CC", 1, 2, {{"item", "A"}}, true, nullptr, nullptr}));

TEST_F(SaleTest, AcceptedWarningAddsTheReturnedLines)
{
    db.exec("UPDATE store SET changecard_scenario = 'CC' WHERE code = 'S1'");
    db.exec("INSERT INTO change_card_scenario (code, type_of_check) VALUES ('CC', 1)");
    db.exec("INSERT INTO change_card_scenario_per_doc (doccode, changecard_scenario, allows_return) "
            "VALUES ('RCP', 'CC', 1)");
    auto sale = newSale();
    sale->dt()->setInsdate(QDateTime(QDate(2026, 2, 15), QTime(10, 0)));
    auto line = sale->newPtModelForItem(Item::fetchItemWithCode(QStringLiteral("A")), -1);
    line->setQrScanDictionary(Expired);
    ASSERT_FALSE(sale->addPtModels({line}));
    // The user accepted the warning: the screen adds the same lines unchecked.
    EXPECT_TRUE(sale->addPtModels({line}, nullptr, false));
    // Exactly 1: had the refused call kept the line, the second would make it 2.
    EXPECT_EQ(sale->ptModelsArray().size(), 1);
}
