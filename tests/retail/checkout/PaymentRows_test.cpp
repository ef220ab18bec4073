#include "CheckoutFixture.h"

#include "core/Language.h"
#include "core/Theme.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/shared/Ct.h"
#include "transaction/GiftCardPaywayTran.h"

namespace {

class PaymentRowsTest : public CheckoutTest {
protected:
    SalesPaymentRows rowsFor(double total, const QString& doctype = QStringLiteral("PS"))
    {
        SalesPaymentRows rows;
        rows.setHeader(sale->dt());
        rows.setPaywayDoctype(doctype);
        rows.setTotalPayValue(total);
        rows.setRemainingValue(total);
        return rows;
    }
    std::shared_ptr<SalesTransactionObject> sale;
    void SetUp() override
    {
        CheckoutTest::SetUp();
        sale = newSale();
        add(*sale, "A");
    }
};

} // namespace

TEST_F(PaymentRowsTest, RowsAreCutToTheRemainingValueAndTheExcessIsChange)
{
    struct Case {
        double total;
        QList<double> given;
        QList<double> rows;
        double change; // of the last row
        double remaining;
        bool done;
        bool tilesOff;
    };
    const QList<Case> cases = {
        {10, {50}, {10}, 40, 0, true, true},
        {10, {4}, {4}, 0, 6, false, false},
        {37.40, {20, 20}, {20, 17.40}, 2.60, 0, true, true},
        {131072.01, {131072.01}, {131072.01}, 0, 0, true, true},
        // Nothing remains: the row keeps its whole amount, the rows exceed the total.
        {10, {10, 5}, {10, 5}, 0, -5, false, true},
        // A negative total: no Done, and the rows (none) already exceed it.
        {-5, {}, {}, 0, -5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.total);
        SalesPaymentRows rows = rowsFor(c.total);
        rows.checkBottomViewStatus();
        double change = 0;
        for (double given : c.given) {
            const auto added = rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("01"), given);
            ASSERT_TRUE(added.row);
            change = added.change;
            rows.checkBottomViewStatus();
        }
        QList<double> values;
        for (const auto& row : rows.rows())
            values << row->value().value_or(0);
        EXPECT_EQ(values, c.rows);
        EXPECT_DOUBLE_EQ(change, c.change);
        EXPECT_DOUBLE_EQ(rows.remainingValue(), c.remaining);
        EXPECT_EQ(rows.isDoneEnabled(), c.done);
        EXPECT_EQ(rows.areTilesDisabled(), c.tilesOff);
    }
}

TEST_F(PaymentRowsTest, RowTakesTheDocumentTheTypeAndTheNextLine)
{
    SalesPaymentRows rows = rowsFor(10);
    const auto first = rows.createCtAndAddToArrayForPaywayAndValue(nullptr, 3).row; // default way of "PS"
    ASSERT_TRUE(first);
    rows.checkBottomViewStatus();
    const auto second = rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("02")).row;
    ASSERT_TRUE(second);
    EXPECT_EQ(first->payway(), "01");
    EXPECT_EQ(first->line(), 1);
    EXPECT_EQ(second->line(), 2);
    EXPECT_EQ(second->value(), 7.0); // the remaining value
    EXPECT_EQ(second->map(), sale->dt()->map());
    EXPECT_EQ(second->pda(), sale->dt()->pda());
    EXPECT_EQ(second->customer(), sale->dt()->customer());
    EXPECT_EQ(second->from_document(), 1);
    EXPECT_EQ(second->sign(), 1);
    EXPECT_EQ(second->payway_doctype(), "PS");
    EXPECT_EQ(second->paywayDescr(), "Card A");
    EXPECT_EQ(second->paywayType(), 2);
    // The way's name in the screen's language where the packet has it, else its own.
    db->exec("INSERT INTO payway_lang_descr (code, language, descr) VALUES ('02', 'en', 'Card A (en)'), "
             "('02', 'el', 'Κάρτα Α')");
    for (const auto& [language, shown] : {std::pair{"el", "Κάρτα Α"}, std::pair{"en", "Card A (en)"}}) {
        Language::setCurrentLanguage(QString::fromLatin1(language));
        const auto row = rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("02"), 1).row;
        ASSERT_TRUE(row);
        EXPECT_EQ(row->paywayDescr(), QString::fromUtf8(shown)) << language;
    }
    Language::setCurrentLanguage(QStringLiteral("el"));

    // No payment type, an unknown one, or a type without default way and no way given: no row.
    for (const QString& code : {QString(), QStringLiteral("XX"), QStringLiteral("PN"), QStringLiteral("PX")}) {
        SalesPaymentRows none = rowsFor(10, code);
        EXPECT_FALSE(none.createCtAndAddToArrayForPaywayAndValue(nullptr).row) << code.toStdString();
        EXPECT_TRUE(none.rows().isEmpty());
    }
}

TEST_F(PaymentRowsTest, DoneGateAndRowPadMaximum)
{
    SalesPaymentRows rows = rowsFor(10);
    EXPECT_FALSE(rows.shouldProceedDone()); // no rows for a positive total
    auto row = rows.createCtAndAddToArrayForPaywayAndValue(nullptr, 4).row;
    rows.checkBottomViewStatus();
    EXPECT_DOUBLE_EQ(rows.maxValueForRow(*row), 10);
    EXPECT_TRUE(rows.hasFooter());
    EXPECT_EQ(rows.footerTranslationKey(), "labelRemainingValue");
    row->setValue(10);
    rows.checkBottomViewStatus();
    EXPECT_TRUE(rows.isDoneEnabled());
    EXPECT_TRUE(rows.shouldProceedDone());
    EXPECT_FALSE(rows.hasFooter());
    row->setValue(12);
    rows.checkBottomViewStatus();
    EXPECT_EQ(rows.footerTranslationKey(), "labelExceededValue");
    EXPECT_FALSE(rows.shouldProceedDone());

    // An even exchange: no rows, Done on, and Done proceeds with nothing to hand over.
    SalesPaymentRows even = rowsFor(0);
    even.checkBottomViewStatus();
    EXPECT_TRUE(even.isDoneEnabled());
    EXPECT_TRUE(even.shouldProceedDone());
}

TEST_F(PaymentRowsTest, RemovedRowsAreFoundByKeyOnce)
{
    SalesPaymentRows rows = rowsFor(10);
    const auto a = rows.createCtAndAddToArrayForPaywayAndValue(nullptr, 4).row;
    const auto b = rows.createCtAndAddToArrayForPaywayAndValue(nullptr, 6).row;
    QList<std::shared_ptr<Ct>> initial;
    for (const auto& row : rows.rows())
        initial << std::static_pointer_cast<Ct>(PersistentRecord::fromRow(Ct::staticRecordClass(), row->recordDictionary()));
    rows.rows().removeAll(a);
    const auto removed = SalesPaymentRows::removedRows(initial + QList<std::shared_ptr<Ct>>{initial.first()}, rows.rows());
    ASSERT_EQ(removed.size(), 1);
    EXPECT_EQ(removed.first()->line(), 1);
}

TEST_F(PaymentRowsTest, GiftCardRedemptionsAreMirroredOnTopAndMadeAgainWhenTheirRowWent)
{
    SalesPaymentRows rows = rowsFor(10);
    rows.createCtAndAddToArrayForPaywayAndValue(nullptr, 6);
    auto entry = std::make_shared<GiftCardPaywayTran>();
    entry->setPayway_redeem("40");
    entry->setValue(4);
    auto unknown = std::make_shared<GiftCardPaywayTran>();
    unknown->setPayway_redeem("99");
    unknown->setValue(1);
    EXPECT_TRUE(rows.mirrorGiftCardRedemptions({entry, unknown}));
    ASSERT_EQ(rows.rows().size(), 2);
    EXPECT_EQ(rows.rows().first()->isFromGiftCard(), 1);
    EXPECT_EQ(entry->ct_line(), rows.rows().first()->line());
    EXPECT_FALSE(rows.mirrorGiftCardRedemptions({entry}));

    // A change of payment type that does not allow the gift-card way drops the mirror ...
    EXPECT_TRUE(rows.applyNewPaywayDoctype(PaywayDoctype::cachedPaywayDoctypeForCode("PR")));
    ASSERT_EQ(rows.rows().size(), 1);
    EXPECT_EQ(rows.rows().first()->sign(), -1);
    // ... and the next appearance mirrors it again, so the redeemed part is not paid twice.
    EXPECT_TRUE(rows.mirrorGiftCardRedemptions({entry}));
    EXPECT_EQ(rows.rows().size(), 2);
    // The redemption removed: its row goes.
    EXPECT_TRUE(rows.mirrorGiftCardRedemptions({}));
    EXPECT_EQ(rows.rows().size(), 1);
}

TEST_F(PaymentRowsTest, TilesFollowTheWaysTheTypeAllows)
{
    const auto tiles = SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype("PS");
    QStringList codes;
    for (const auto& tile : tiles)
        codes << tile->code;
    EXPECT_EQ(codes, QStringList({"cash", "credit", "other"}));
    EXPECT_EQ(SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype("PR").size(), 1);
    EXPECT_TRUE(SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype("").isEmpty());
    EXPECT_EQ(SalesPaywayObject::pickerPopoverSizeForEntryCount(2), QSize(420, 200));
    EXPECT_EQ(SalesPaywayObject::pickerPopoverSizeForEntryCount(6), QSize(420, 456));
    EXPECT_EQ(SalesPaywayObject::bankImageNameForPaywayCode("04"), "nbgIcon");
    EXPECT_EQ(SalesPaywayObject::bankImageNameForPaywayCode("07"), "bankGeneralIcon");
}

// Every image name the payment rows build while they run (a way's type, a card way's bank, a tile's kind)
// is one the theme holds: an unknown one draws no icon.
TEST_F(PaymentRowsTest, EveryImageNameTheRowsBuildIsInTheTheme)
{
    QStringList names;
    for (const std::optional<qint64> type : {std::optional<qint64>(), std::optional<qint64>(0), std::optional<qint64>(Payway::Cash),
                                             std::optional<qint64>(Payway::Card), std::optional<qint64>(Payway::GiftCard),
                                             std::optional<qint64>(4), std::optional<qint64>(99)})
        names << Payway::getImageNameForPaywayType(type);
    names << SalesPaywayObject::bankImageNameForPaywayCode(QString());
    for (int code = 0; code < 100; ++code)
        names << SalesPaywayObject::bankImageNameForPaywayCode(QStringLiteral("%1").arg(code, 2, 10, QLatin1Char('0')));
    for (const auto& tile : SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype("PS"))
        names << tile->imageName;
    names.removeDuplicates();
    // The ways' four types and the banks' five images at least: the functions were read, not skipped.
    EXPECT_GE(names.size(), 9) << names.join(", ").toStdString();
    Theme::forgetUnknownNames();
    for (const QString& name : std::as_const(names))
        EXPECT_FALSE(Theme::image(name).isNull()) << name.toStdString();
    EXPECT_EQ(Theme::unknownNames(), QStringList());
}

// A card payment whose outcome is unknown holds its amount: what remains is counted after it, and Done stays
// off until it is settled, even when the rows cover the rest.
TEST_F(PaymentRowsTest, APendingCardPaymentHoldsItsAmountAndKeepsDoneOff)
{
    const struct {
        double pending;
        QList<double> given;
        double remaining;
        bool done;
        bool tilesOff;
    } cases[] = {
        {12.99, {}, 22.01, false, false},
        {12.99, {22.01}, 0, false, true},
        // Cash above what remains after the pending payment is cut to it.
        {12.99, {30}, 0, false, true},
        {0, {35}, 0, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pending);
        SalesPaymentRows rows = rowsFor(35);
        rows.setPendingValue(c.pending);
        for (const double value : c.given) {
            rows.checkBottomViewStatus();
            rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode("01"), value);
        }
        rows.checkBottomViewStatus();
        EXPECT_DOUBLE_EQ(rows.remainingValue(), c.remaining);
        EXPECT_EQ(rows.isDoneEnabled(), c.done);
        EXPECT_EQ(rows.shouldProceedDone(), c.done);
        EXPECT_EQ(rows.areTilesDisabled(), c.tilesOff);
    }
}
