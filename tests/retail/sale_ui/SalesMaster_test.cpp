#include "SaleScreenFixture.h"

#include "records/Dt.h"
#include "records/Store.h"
#include "transaction/TransactionsObject.h"
#include "retail/sale/SalesMasterViewController.h"
#include "retail/shell/PosTranMaster.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPicker.h"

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
    db->exec("INSERT INTO dt_freelist_value (list, code, descr) VALUES (2, 'WEB', 'Web'), (2, 'TEL', 'Phone')");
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

namespace {
std::shared_ptr<ModelDataPickerObject> entryWithCode(const std::shared_ptr<EditTableViewItem>& item, const QString& code)
{
    for (const auto& e : item->modelDataPicker()->modelResultsArray())
        if (e->code() == code)
            return e;
    return nullptr;
}
} // namespace

// Series, free lists, days and source documents are chosen from lists; a list with nothing to offer is
// no row. A source whose code is received as a delivery note gives a handwritten document its number.
TEST_F(SaleScreenTest, HeaderEditorListsOfferSeriesFreeListsDaysAndSources)
{
    db->exec("INSERT INTO document_handwritten_seq (doccode, code, descr, check_exists) VALUES "
             "('HW', 'XA', 'Series A', 0), ('HW', 'XB', 'Series B', 0)");
    db->exec("INSERT INTO dt_freelist_value (list, code, descr) VALUES (2, 'WEB', 'Web'), (2, 'TEL', 'Phone')");
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) VALUES "
             "('', 0, 'PAR', 'HW')");
    db->exec("INSERT INTO dt (map, pda, store, doccode, customer, insdate, curdate, status, seq_nr, totalvalue) VALUES "
             "(801, 'PDA9', 'S1', 'PAR', '00001', ?, ?, 1, 555, 12.5), "
             "(802, 'PDA9', 'S1', 'PAR', 'C9', ?, ?, 1, 556, 1), "   // another customer
             "(803, 'PDA9', 'S1', 'PAR', '00001', ?, ?, 1, 557, 1)", // too old
             {QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(-1),
              QDateTime::currentDateTime(), QDateTime::currentDateTime(),
              QDateTime::currentDateTime().addDays(-40), QDateTime::currentDateTime().addDays(-40)});
    db->exec("INSERT INTO pt (map, pda, line, item, qty, price, netvalue, vat_value, vat_category) VALUES "
             "(801, 'PDA9', 1, '1001', 5, 2.5, 10.08, 2.42, 1)");
    db->exec("INSERT INTO receipt_policy (code, descr, type, documents) VALUES ('GR1', 'Delivery notes', 1, 'PAR')");
    db->exec("INSERT INTO receipt_policy_scenario (code, policies) VALUES ('RS', 'GR1')");
    db->exec("UPDATE store SET receipt_policy_scenario = 'RS'");
    Store::uncacheClassModelDictionary();

    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("HW"));
    settle();
    SalesMasterViewController editor;
    editor.xlnDidConstruct();
    editor.loadWithTransactionObject(sale->tranObject());
    editor.loadViewIfNeeded();
    auto row = [&](const char* column) { return editor.getItemForColumnForModel(QString::fromLatin1(column), nullptr); };
    auto cell = [&](const char* column) { return editor.cellForEditTableViewItem(row(column).get()); };

    EXPECT_FALSE(row("freelist1")); // no values, no row
    EXPECT_FALSE(row("linkedDt"));  // no link rule into HW
    ASSERT_TRUE(row("seq") && row("seq")->isPickerRow());
    ASSERT_TRUE(row("freelist2") && row("insdate") && row("transformedDt"));
    EXPECT_EQ(row("freelist2")->modelDataPicker()->count(), 3); // "—", Phone, Web
    EXPECT_EQ(row("transformedDt")->modelDataPicker()->count(), 1);
    EXPECT_TRUE(row("transformedDt")->modelDataPicker()->allowsMultipleSelection());

    ASSERT_TRUE(cell("seq") && cell("freelist2") && cell("transformedDt") && cell("insdate"));
    cell("seq")->applyPickerSelection({entryWithCode(row("seq"), QStringLiteral("XB"))});
    cell("freelist2")->applyPickerSelection({entryWithCode(row("freelist2"), QStringLiteral("TEL"))});
    EXPECT_EQ(editor.getEditDt()->seq(), QStringLiteral("XB"));
    EXPECT_EQ(row("freelist2")->displayValue(), QStringLiteral("Phone"));
    const QDateTime today = QDateTime(QDate::currentDate(), QTime(0, 0));
    cell("insdate")->applyPickerSelection({entryWithCode(row("insdate"), today.toString(QStringLiteral("yyyy-MM-dd")))});
    EXPECT_EQ(editor.getEditDt()->insdate(), today);
    cell("transformedDt")->applyPickerSelection({entryWithCode(row("transformedDt"), QStringLiteral("801/PDA9"))});
    EXPECT_EQ(editor.getEditDt()->seq_nr().value_or(0), 555);
    EXPECT_TRUE(sale->tranObject()->dt()->seq().isEmpty()); // a copy until Done

    editor.didDoneButtonTapped(nullptr);
    settle();
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        ADD_FAILURE() << a.titleKey.toStdString() << " " << a.message.toStdString();
    const auto header = sale->tranObject()->dt();
    EXPECT_EQ(header->seq(), QStringLiteral("XB"));
    EXPECT_EQ(header->seq_nr().value_or(0), 555);
    EXPECT_EQ(header->columnValue(QStringLiteral("freelist2")).toString(), QStringLiteral("TEL"));
    const auto sources = sale->tranObject()->getTransformedDtModelsArray();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources.first()->map().value_or(0), 801);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE item = '1001' AND from_map = 801"), 1);

    // "—" clears a free list.
    SalesMasterViewController again;
    again.xlnDidConstruct();
    again.loadWithTransactionObject(sale->tranObject());
    again.loadViewIfNeeded();
    const auto list2 = again.getItemForColumnForModel(QStringLiteral("freelist2"), nullptr);
    ASSERT_TRUE(list2);
    EXPECT_EQ(list2->displayValue(), QStringLiteral("Phone"));
    again.cellForEditTableViewItem(list2.get())->applyPickerSelection({entryWithCode(list2, QString())});
    EXPECT_TRUE(again.getEditDt()->columnValue(QStringLiteral("freelist2")).toString().isEmpty());
}
