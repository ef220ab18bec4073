/*
 * Drives the sale's header editor through its rules: which dates a document may take, which lists
 * it offers, what happens when a list cannot be read, and how a chosen campaign follows the
 * document. The editor is loaded from the sale's transaction object and works on a copy of the
 * header, which reaches the document and its temporary tables only at Done. Some tests build the
 * editor directly and call its methods, others open it on the sale screen by taps. Data must be
 * inserted, and cached records dropped, before the editor loads, because its rows and lists depend
 * on what is read then.
 */
#include "SaleScreenFixture.h"
#include "support/FitCheck.h"
#include "support/Taps.h"

#include "core/Language.h"
#include "db/RefusedReads.h"
#include "records/Dt.h"
#include "records/Store.h"
#include "transaction/TransactionsObject.h"
#include "retail/sale/ui/SalesMasterPickers.h"
#include "retail/sale/ui/SalesMasterViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPicker.h"

#include <QTest>

namespace {
// A moment in March 2024, so that the cases name only the day: at(12, 9, 30) is 12 March 09:30.
QDateTime at(int day, int hour = 0, int minute = 0)
{
    return QDateTime(QDate(2024, 3, day), QTime(hour, minute));
}
} // namespace

TEST_F(SaleScreenTest, PaidDocumentsAreDatedWithinTheOpeningUpToTheirOwnDay)
{
    db->exec("UPDATE pos_tran_master SET start = '2024-03-10 14:00:00.000' WHERE map = 1000");
    // Loaded after the UPDATE, so that the opening in force carries the changed start.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(1000, QStringLiteral("PDA1")).value());
    auto* sale = openFromMenu();
    // Each value gets a new editor, loaded from whatever document the sale holds at that moment,
    // so the same check serves after applyDocCode(). The document's own time is set to 12 March
    // 09:30 before loading, because that is the upper bound under test.
    auto check = [&](const QDateTime& value) {
        SalesMasterViewController editor;
        editor.xlnDidConstruct();
        sale->tranObject()->dt()->setCurdate(at(12, 9, 30));
        editor.loadWithTransactionObject(sale->tranObject());
        editor.loadViewIfNeeded();
        return editor.isInsDateValidForValueForItem(value, nullptr);
    };
    // The opening began on 10 March at 14:00, yet midnight of that day is accepted: the lower
    // bound goes by day. The upper one does not take in the whole day: 12 March 00:00 passes, but
    // 10:00 is refused against the document's 09:30.
    const QList<QPair<QDateTime, bool>> paid{{at(9), false}, {at(10), true}, {at(12), true}, {at(12, 10), false},
                                             {at(13), false}};
    for (const auto& [value, valid] : paid)
        EXPECT_EQ(check(value), valid) << value.toString().toStdString();

    sale->applyDocCode(QStringLiteral("PAR")); // no payment step: any date
    settle();
    for (const auto& [value, valid] : paid)
        EXPECT_TRUE(check(value)) << value.toString().toStdString();

    // Back to the code whose dates were bounded above, so that only the absent opening can explain
    // why 1 March is now accepted.
    sale->applyDocCode(QStringLiteral("ALP"));
    settle();
    GlobalsRetail::applyPosTranMaster(nullptr); // no opening to bound it
    EXPECT_TRUE(check(at(1)));
}

TEST_F(SaleScreenTest, HeaderEditorAppliesOnlyOnDoneAndSequencedNumbersAreReadOnly)
{
    // A free list without values gets no row, so list 2 needs some before the editor loads.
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
    // Changes the row and the editor's copy as a choice would, without going through a picker.
    editor.applyColumnValueAndRefreshDisplayValue(list2.get(), QStringLiteral("WEB"), true);
    EXPECT_TRUE(sale->tranObject()->dt()->columnValue(QStringLiteral("freelist2")).toString().isEmpty()); // a copy until Done
    editor.didDoneButtonTapped(nullptr);
    settle();
    // An alert still on screen means that Done was refused; its text is reported here, ahead of
    // the value checks that would fail without saying why.
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        ADD_FAILURE() << a.titleKey.toStdString() << " " << a.message.toStdString();
    EXPECT_EQ(list2->columnValue().toString(), QStringLiteral("WEB"));
    EXPECT_EQ(sale->tranObject()->dt()->columnValue(QStringLiteral("freelist2")).toString(), QStringLiteral("WEB"));
    // The document in memory is not enough: the choice must also be in the temporary header row.
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE freelist2 = 'WEB'"), 1);
}

namespace {
// Finds a picker's entry by its code, or gives null when the list does not offer it. An empty code
// finds the "—" entry, which is how a choice is cleared. The item must have a picker.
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
    // Source documents are dated from the current time, because their age decides whether they are
    // offered: one day old is offered, forty days old is not.
    const QDateTime now = QDateTime::currentDateTime();
    db->exec("INSERT INTO document_handwritten_seq (doccode, code, descr, check_exists) VALUES "
             "('HW', 'XA', 'Series A', 0), ('HW', 'XB', 'Series B', 0)");
    db->exec("INSERT INTO dt_freelist_value (list, code, descr) VALUES (2, 'WEB', 'Web'), (2, 'TEL', 'Phone')");
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) VALUES "
             "('', 0, 'PAR', 'HW')");
    // Three candidate sources, of which only 801 qualifies: 802 has another customer and 803 is
    // too old. The picker count of 1 further down rests on this.
    db->exec("INSERT INTO dt (map, pda, store, doccode, customer, insdate, curdate, status, seq_nr, totalvalue) VALUES "
             "(801, 'PDA9', 'S1', 'PAR', '00001', ?, ?, 1, 555, 12.5), "
             "(802, 'PDA9', 'S1', 'PAR', 'C9', ?, ?, 1, 556, 1), "   // another customer
             "(803, 'PDA9', 'S1', 'PAR', '00001', ?, ?, 1, 557, 1)", // too old
             {now.addDays(-1), now.addDays(-1), now, now, now.addDays(-40), now.addDays(-40)});
    // The source needs a line of its own, so that the transfer at Done has something to bring into
    // the new document.
    db->exec("INSERT INTO pt (map, pda, line, item, qty, price, netvalue, vat_value, vat_category) VALUES "
             "(801, 'PDA9', 1, '1001', 5, 2.5, 10.08, 2.42, 1)");
    // The policy lists PAR, the scenario holds the policy and the store points to the scenario.
    // The whole chain is needed for the source's number to be taken over as the handwritten
    // number.
    db->exec("INSERT INTO receipt_policy (code, descr, type, documents) VALUES ('GR1', 'Delivery notes', 1, 'PAR')");
    db->exec("INSERT INTO receipt_policy_scenario (code, policies) VALUES ('RS', 'GR1')");
    db->exec("UPDATE store SET receipt_policy_scenario = 'RS'");
    // The store may already be cached without its scenario.
    Store::uncacheClassModelDictionary();

    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("HW"));
    settle();
    SalesMasterViewController editor;
    editor.xlnDidConstruct();
    editor.loadWithTransactionObject(sale->tranObject());
    editor.loadViewIfNeeded();
    // Both helpers look the row up again at each call, so they hold no item between steps. cell()
    // needs a row that exists, which is why the rows are asserted before the cells.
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
    // Applied through the cell, the way the picker hands over its result, so that the editor's own
    // handling of a selection runs too.
    cell("seq")->applyPickerSelection({entryWithCode(row("seq"), QStringLiteral("XB"))});
    cell("freelist2")->applyPickerSelection({entryWithCode(row("freelist2"), QStringLiteral("TEL"))});
    EXPECT_EQ(editor.getEditDt()->seq(), QStringLiteral("XB"));
    EXPECT_EQ(row("freelist2")->displayValue(), QStringLiteral("Phone"));
    // The register's opening day, among the days offered whenever the test runs.
    const QDateTime today = QDateTime(now.addSecs(-3600).date(), QTime(0, 0));
    // Day entries are coded as yyyy-MM-dd, and the choice is stored as midnight of that day.
    cell("insdate")->applyPickerSelection({entryWithCode(row("insdate"), today.toString(QStringLiteral("yyyy-MM-dd")))});
    EXPECT_EQ(editor.getEditDt()->insdate(), today);
    // A source's code joins its map and pda with a slash. Choosing 801/PDA9 also fills the number
    // at once: 555 is the seq_nr of that source.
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
    // Done must do more than copy header fields: the source is recorded on the document, and its
    // line arrives in the temporary lines with from_map 801.
    const auto sources = sale->tranObject()->getTransformedDtModelsArray();
    ASSERT_EQ(sources.size(), 1);
    EXPECT_EQ(sources.first()->map().value_or(0), 801);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE item = '1001' AND from_map = 801"), 1);

    // "—" clears a free list.
    SalesMasterViewController again;
    // A second editor on the same document starts from what Done stored, so Phone is shown before
    // it is cleared.
    again.xlnDidConstruct();
    again.loadWithTransactionObject(sale->tranObject());
    again.loadViewIfNeeded();
    const auto list2 = again.getItemForColumnForModel(QStringLiteral("freelist2"), nullptr);
    ASSERT_TRUE(list2);
    EXPECT_EQ(list2->displayValue(), QStringLiteral("Phone"));
    again.cellForEditTableViewItem(list2.get())->applyPickerSelection({entryWithCode(list2, QString())});
    EXPECT_TRUE(again.getEditDt()->columnValue(QStringLiteral("freelist2")).toString().isEmpty());
}

// A list row's choices could not be read (the documents a sale may be made from, the rules that lead to its
// code, the campaigns, a free list's values): unknown is not none. The row stays, says so in the cashier's words
// and cannot be changed; the header editor opened again reads again and offers them. The unread row reads whole
// in both languages and sizes.
TEST_F(SaleScreenTest, HeaderEditorSaysARowsChoicesCouldNotBeRead)
{
    db->exec("INSERT INTO document_relative (document_relative_scenario, type, doccode_from, doccode_to) VALUES "
             "('', 0, 'PAR', 'HW')");
    db->exec("INSERT INTO dt (map, pda, store, doccode, customer, insdate, curdate, status, seq_nr, totalvalue) VALUES "
             "(801, 'PDA9', 'S1', 'PAR', '00001', ?, ?, 1, 555, 12.5)",
             {QDateTime::currentDateTime().addDays(-1), QDateTime::currentDateTime().addDays(-1)});
    db->exec("INSERT INTO campaign (code, descr, active) VALUES ('SPRING', 'Spring offers', 1)");
    db->exec("INSERT INTO dt_freelist_value (list, code, descr) VALUES (2, 'WEB', 'Web')");
    // A failed ASSERT leaves the test at once; the destructor still lifts the refusal, which would
    // otherwise reach the tests that follow.
    struct AllowReads {
        ~AllowReads() { RefusedReads::clear(); }
    } allowAfter;
    auto* sale = openFromMenu();
    sale->applyDocCode(QStringLiteral("HW"));
    settle();
    // Opens the header as the cashier does and gives the editor inside the top sheet, or null when
    // no sheet came up. Each call makes a new reading of the lists possible, so the callers close
    // the sheets in between.
    const auto openEditor = [&]() -> SalesMasterViewController* {
        EXPECT_TRUE(Taps::tapName(QStringLiteral("masterInfoButton")));
        Taps::settle();
        return Taps::topSheet() ? Taps::topSheet()->findChild<SalesMasterViewController*>() : nullptr;
    };
    const auto closeEditor = [] {
        for (TopContainerViewController* container : Taps::visibleSheets())
            container->dismissWithReturnedObject();
        Taps::settle();
    };
    const QString words = Language::translate(QStringLiteral("labelChoicesUnread"));
    // Were the text missing and the key itself returned, the comparisons below would pass without
    // any words for the cashier.
    ASSERT_NE(words, QStringLiteral("labelChoicesUnread"));
    // Each fragment picks out one query by its SQL text and must follow that query when it
    // changes. The last number is the size of the list once read: the campaign and free list count
    // "—" besides their one value, while the source documents have no such entry, hence 1.
    const struct {
        const char* read;
        const char* fragment;
        QString row;
        int offered; // once read
    } reads[] = {{"the rules", "type = ? AND doccode_to = ?", QStringLiteral("transformedDt"), 1},
                 {"the documents", "FROM dt WHERE store = ? AND customer = ?", QStringLiteral("transformedDt"), 1},
                 {"the campaigns", "FROM campaign WHERE active = 1", QString::fromLatin1(SalesMasterPickers::kCampaignColumn), 2},
                 {"a free list", "FROM dt_freelist_value WHERE list = ?", QStringLiteral("freelist2"), 2}};
    for (const auto& r : reads) {
        SCOPED_TRACE(r.read);
        RefusedReads::refuse(QString::fromLatin1(r.fragment), -1);
        auto* editor = openEditor();
        ASSERT_TRUE(editor);
        // Without this, a fragment that no longer matches its query would refuse nothing and the
        // case would test an ordinary opening.
        EXPECT_GE(RefusedReads::refusedCount(), 1) << "the read was reached";
        const auto row = editor->getItemForColumnForModel(r.row, nullptr);
        ASSERT_TRUE(row) << "left out as if there were nothing to choose";
        EXPECT_TRUE(row->isDisplayOnly());
        EXPECT_EQ(row->displayValue(), words);
        // The item's state alone does not show what the cashier sees, so the cell's field is
        // checked for the same words too.
        auto* shown = editor->cellForEditTableViewItem(row.get());
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->textField()->text(), words);
        EXPECT_TRUE(shown->textField()->isVisible());
        closeEditor();

        // The refusal is lifted only after the first editor is closed, so the choices found next
        // come from a new read and not from a list corrected in place.
        RefusedReads::clear();
        editor = openEditor();
        ASSERT_TRUE(editor);
        const auto offered = editor->getItemForColumnForModel(r.row, nullptr);
        ASSERT_TRUE(offered && offered->modelDataPicker());
        EXPECT_FALSE(offered->isDisplayOnly());
        EXPECT_EQ(offered->modelDataPicker()->count(), r.offered);
        closeEditor();
    }

    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        sale, QStringLiteral("header_sources_unread"),
        [&]() -> QWidget* {
            // Set inside the opener, so that the refusal is in place again each time the header is
            // opened for a check.
            RefusedReads::refuse(QStringLiteral("FROM dt WHERE store = ? AND customer = ?"), 1);
            sale->didMasterInfoButtonTapped();
            settle();
            return Taps::topSheet();
        },
        closeEditor);
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

namespace {
const QString kCampaignRow = QString::fromLatin1(SalesMasterPickers::kCampaignColumn);

// The offered codes in list order, with an empty string for "—". Comparing the whole list catches
// a campaign too many as well as one missing or out of place. The item must have a picker.
QStringList campaignCodesOffered(const std::shared_ptr<EditTableViewItem>& item)
{
    QStringList codes;
    for (const auto& e : item->modelDataPicker()->modelResultsArray())
        codes << e->code();
    return codes;
}
} // namespace

// The campaign is chosen on the header editor's own row and list, by the cashier's taps: the document takes
// it at Done, not before, keeps it through the finalisation, and a restarted till's read-only header still
// names it after the campaign has ended. Only the campaigns running in the store on the document's day
// are offered.
TEST_F(SaleScreenTest, TheCampaignChosenInTheHeaderGoesWithTheDocument)
{
    const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
    const QString tomorrow = QDate::currentDate().addDays(1).toString(QStringLiteral("yyyy-MM-dd"));
    // Each row differs in one reason to be offered or not: SPRING has no store and no dates, OPEN
    // is bound to this store and to today, and the others fail by store, by end date, by start
    // date or by the active flag. OPEN also shows that an end date without a time still covers its
    // day.
    db->exec("INSERT INTO campaign (code, descr, store, fdate, tdate, active) VALUES "
             "('SPRING', 'Spring offers', NULL, NULL, NULL, 1), "
             "('OPEN', 'Store opening', 'S1', ?, ?, 1), "            // today only, dates without a time
             "('ELSE', 'Other store', 'S2', NULL, NULL, 1), "
             "('OVER', 'Ended', '', '2020-01-01 00:00:00.000', '2020-02-01 00:00:00.000', 1), "
             "('LATER', 'Not yet', NULL, ?, NULL, 1), "
             "('OFF', 'Switched off', NULL, NULL, NULL, 0)",
             {today, today, tomorrow + QStringLiteral(" 00:00:00.000")});
    auto* sale = openFromMenu();
    sale->activateWindow();
    // The result is not checked: the test goes on after two seconds at most, whether or not the
    // platform made the window active.
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(sale, 2000);
    sale->applyDocCode(QStringLiteral("PAR")); // completes without a payment step
    settle();
    scan(QStringLiteral("5200000000011"));
    // Held for the whole test: its map and pda find the document again after the sale has moved on
    // to the next one and after the screen is gone.
    const auto header = sale->tranObject()->dt();

    ASSERT_TRUE(Taps::tapName(QStringLiteral("masterInfoButton")));
    Taps::settle();
    auto* editor = Taps::topSheet() ? Taps::topSheet()->findChild<SalesMasterViewController*>() : nullptr;
    ASSERT_TRUE(editor);
    const auto row = editor->getItemForColumnForModel(kCampaignRow, nullptr);
    ASSERT_TRUE(row && row->isPickerRow());
    // "—" comes first, then the two running campaigns; the other four must not appear.
    EXPECT_EQ(campaignCodesOffered(row), (QStringList{QString(), QStringLiteral("SPRING"), QStringLiteral("OPEN")}));
    // Tapping the row's field opens the list as a sheet of its own, so the choice is looked for in
    // the new top sheet and not in the editor.
    ASSERT_TRUE(Taps::tap(editor->cellForEditTableViewItem(row.get())->textField()));
    Taps::settle();
    ASSERT_TRUE(Taps::tapText(QStringLiteral("Store opening"), Taps::topSheet()));
    Taps::settle();
    EXPECT_EQ(row->displayValue(), QStringLiteral("Store opening"));
    EXPECT_TRUE(header->columnValue(kCampaignRow).toString().isEmpty()) << "a copy until Done";
    // The bar button on the right is the editor's Done.
    ASSERT_TRUE(Taps::tap(editor->rightBarButton()));
    Taps::settle();
    for (const auto& a : AlertControllerMethods::visibleAlerts())
        ADD_FAILURE() << a.titleKey.toStdString() << " " << a.message.toStdString();
    EXPECT_EQ(header->columnValue(kCampaignRow).toString(), QStringLiteral("OPEN"));
    EXPECT_EQ(count("SELECT count(*) FROM dt_temp WHERE map = ? AND campaignTranDetailProgram = 'OPEN'",
                    {*header->map()}),
              1);

    // Taken before the tap, because completing the document puts a new one in its place on the
    // sale.
    const auto finished = sale->tranObject();
    ASSERT_TRUE(Taps::tapName(QStringLiteral("paymentButton")));
    Taps::settle();
    ASSERT_TRUE(finished->isFinalized());
    // The campaign must pass from the temporary header to the final one under the same map.
    EXPECT_EQ(count("SELECT count(*) FROM dt WHERE map = ? AND campaignTranDetailProgram = 'OPEN'", {*header->map()}), 1);
    EXPECT_TRUE(sale->tranObject()->dt()->columnValue(kCampaignRow).isNull()) << "the next document starts without one";

    // A restarted till: the campaign has ended meanwhile, and the finished document still names it.
    screen.reset();
    db->exec("UPDATE campaign SET tdate = '2020-01-31' WHERE code = 'OPEN'");
    // Campaigns and documents read earlier are dropped, so that the name below has to come from
    // the database, as after a start.
    PersistentRecord::uncacheAllModels();
    auto restarted = std::make_shared<SalesTransactionObject>();
    Error error;
    ASSERT_TRUE(restarted->loadTransaction(Dt::loadWithMapAndPda(*header->map(), header->pda()), &error));
    SalesMasterViewController shown;
    shown.xlnDidConstruct();
    // Display mode is set before loading, so that the rows are built read-only.
    shown.setIsOnDisplayMode(true);
    shown.loadWithTransactionObject(restarted);
    shown.loadViewIfNeeded();
    const auto kept = shown.getItemForColumnForModel(kCampaignRow, nullptr);
    ASSERT_TRUE(kept);
    // An ended campaign is no longer in the offered list, so the name must be found from the
    // stored code and not among the choices.
    EXPECT_EQ(kept->displayValue(), QStringLiteral("Store opening"));
    EXPECT_TRUE(kept->isDisplayOnly());
}

// The header editor with its campaign row, and the campaign list open over it, read whole in both languages
// at both sizes.
TEST_F(SaleScreenTest, TheHeaderEditorAndItsCampaignListFitInBothLanguagesAndSizes)
{
    // Long Greek descriptions, since texts the shop enters itself take up room in the rows and the
    // list, whatever the language of the screen.
    db->exec("INSERT INTO campaign (code, descr) VALUES ('LOYAL', 'Πελάτες κάρτας μέλους'), "
             "('SPRING', 'Ανοιξιάτικες προσφορές για όλα τα καταστήματα')");
    db->exec("INSERT INTO dt_freelist_value (list, code, descr) VALUES (2, 'WEB', 'Από το e-shop')");
    auto* sale = openFromMenu();
    scan(QStringLiteral("5200000000011"));
    QStringList problems;
    // One pass checks the editor alone, the other the campaign list above it; the problems of both
    // are gathered and reported together.
    for (const bool listOpen : {false, true}) {
        problems << FitCheck::unreadableTextsInEveryLanguageAndSize(
            sale, listOpen ? QStringLiteral("header_campaign_list") : QStringLiteral("header_editor"),
            [&]() -> QWidget* {
                sale->didMasterInfoButtonTapped();
                settle();
                auto* editor = Taps::topSheet() ? Taps::topSheet()->findChild<SalesMasterViewController*>() : nullptr;
                if (!editor) {
                    // ASSERT cannot be used in a lambda that returns a value, so the failure is
                    // recorded by hand and null is returned.
                    ADD_FAILURE() << "the header editor did not open";
                    return nullptr;
                }
                const auto row = editor->getItemForColumnForModel(kCampaignRow, nullptr);
                EXPECT_TRUE(row);
                if (!listOpen || !row)
                    return Taps::topSheet();
                // The list opens as a further sheet, so the top sheet returned next is the list
                // and not the editor.
                editor->cellForEditTableViewItem(row.get())->presentChoicePicker();
                settle();
                return Taps::topSheet();
            },
            [&] {
                // With the list open there are two sheets to close; one left behind would be taken
                // for the top sheet at the next opening.
                for (TopContainerViewController* container : Taps::visibleSheets())
                    container->dismissWithReturnedObject();
                settle();
            });
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
