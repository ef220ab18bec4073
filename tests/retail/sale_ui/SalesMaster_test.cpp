#include "SaleScreenFixture.h"

#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "retail/sale/SalesMasterViewController.h"
#include "retail/shell/PosTranMaster.h"

namespace {
QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}
} // namespace

TEST_F(SaleScreenTest, PaidDocumentsAreDatedWithinTheOpeningUpToTheirOwnDay)
{
    db->exec("UPDATE pos_tran_master SET start = '2024-03-10 14:00:00.000' WHERE map = 1000");
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")));
    auto* sale = openFromMenu();
    auto check = [&](const QDateTime& value) {
        SalesMasterViewController editor;
        editor.xlnDidConstruct();
        sale->tranObject()->dt()->setCurdate(at(12, 9, 30));
        editor.loadWithTransactionObject(sale->tranObject());
        editor.loadViewIfNeeded();
        return editor.isInsDateValidForValueForItem(value, nullptr);
    };
    const QList<QPair<QDateTime, bool>> paid{{at(9), false}, {at(10), true}, {at(12), true}, {at(12, 10), false},
                                             {at(13), false}};
    for (const auto& [value, valid] : paid)
        EXPECT_EQ(check(value), valid) << value.toString().toStdString();

    sale->applyDocCode(QStringLiteral("PAR")); // no payment step: any date
    settle();
    for (const auto& [value, valid] : paid)
        EXPECT_TRUE(check(value)) << value.toString().toStdString();

    sale->applyDocCode(QStringLiteral("ALP"));
    settle();
    GlobalsRetail::applyPosTranMaster(nullptr); // no opening to bound it
    EXPECT_TRUE(check(at(1)));
}

TEST_F(SaleScreenTest, HeaderEditorAppliesOnlyOnDoneAndSequencedNumbersAreReadOnly)
{
    auto* sale = openFromMenu();
    SalesMasterViewController editor;
    editor.xlnDidConstruct();
    editor.loadWithTransactionObject(sale->tranObject());
    editor.loadViewIfNeeded();
    const auto number = editor.getItemForColumnForModel(QStringLiteral("seq_nr"), nullptr);
    ASSERT_TRUE(number);
    EXPECT_TRUE(number->isDisplayOnly()); // the code has a sequence
    EXPECT_TRUE(number->isRequired());
    EXPECT_FALSE(editor.getItemForColumnForModel(QStringLiteral("customer"), nullptr));
    const auto list2 = editor.getItemForColumnForModel(QStringLiteral("freelist2"), nullptr);
    ASSERT_TRUE(list2);
    editor.applyColumnValueAndRefreshDisplayValue(list2.get(), QStringLiteral("WEB"), true);
    EXPECT_TRUE(sale->tranObject()->dt()->columnValue(QStringLiteral("freelist2")).toString().isEmpty()); // a copy until Done
    editor.didDoneButtonTapped(nullptr);
    settle();
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        ADD_FAILURE() << a.titleKey.toStdString() << " " << a.message.toStdString();
    EXPECT_EQ(list2->columnValue().toString(), QStringLiteral("WEB"));
    EXPECT_EQ(sale->tranObject()->dt()->columnValue(QStringLiteral("freelist2")).toString(), QStringLiteral("WEB"));
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE freelist2 = 'WEB'"), 1);
}
