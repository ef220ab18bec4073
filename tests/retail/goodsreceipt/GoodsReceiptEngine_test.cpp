/*
 * Drives a goods receipt engine through loading, box selection, filters, scans, typed quantities
 * and accept-all, and checks its visible rows together with the stored lines. Rows are compared as
 * text in the form "item expected/scanned/difference", so one string shows all three figures.
 * Loading runs in the background, so tests wait for the finished signal before they read rows or
 * edit. A small delegate plays the part of a screen and records number pad requests, search bar
 * requests and errors. Several tests also compare database dumps to prove that a refused or failed
 * action wrote nothing.
 */
#include "GoodsReceiptFixture.h"

#include "concurrent/BackgroundWork.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Turns a document's lines into sorted text such as "A14", with an unset quantity read as 0. A
// missing document and one without lines both give an empty list.
QStringList docLines(const std::shared_ptr<SalesTransactionObject>& tran)
{
    QStringList out;
    if (!tran)
        return out;
    for (const auto& pt : tran->ptModelsArray())
        out << QStringLiteral("%1%2").arg(pt->item()).arg(pt->qty().value_or(0));
    out.sort();
    return out;
}

// Adds up expected and scanned quantities and derives the difference from the two sums, so it does
// not depend on the rows' own difference.
QString totals(const ReceiptTranDetailObjects& rows)
{
    qint64 doc = 0, scan = 0;
    for (const auto& r : rows) {
        doc += r->docQty();
        scan += r->scanQty();
    }
    return QStringLiteral("%1/%2/%3").arg(doc).arg(scan).arg(scan - doc);
}

// Records what the engine tells its screens; answers the number pad when asked to.
struct Observer : ReceiptTranDetailMethodsDelegate {
    int views = 0, boxViews = 0, searchBar = 0;
    bool answersPad = true;
    QStringList pads;
    QList<Error> errors;
    void receiptTranDetailMethodsShouldRefreshView(ReceiptTranDetailMethods*) override { ++views; }
    void receiptTranDetailMethodsShouldRefreshBoxView(ReceiptTranDetailMethods*) override { ++boxViews; }
    void receiptTranDetailMethodsShouldBecomeSearchBarFirstResponder(ReceiptTranDetailMethods*) override { ++searchBar; }
    bool receiptTranDetailMethodsPresentNumPadForTranDetailObject(ReceiptTranDetailMethods*,
                                                                 const ReceiptTranDetailObjectPtr& o, QObject*,
                                                                 const QString& column) override
    {
        // Item and column are kept together, as in "A scanQty", so a test can see which quantity
        // was asked for and not just that the pad was opened.
        if (answersPad)
            pads << o->item() + " " + column;
        return answersPad;
    }
    void receiptTranDetailMethodsDidFailWithError(ReceiptTranDetailMethods*, const Error& e) override { errors << e; }
};

} // namespace

class Engine : public GoodsReceiptTest {
protected:
    // The receipt of the walk-through: boxes B1, B2; lines without a box and in an unknown box X9.
    std::shared_ptr<ReceiptTranMaster> e1Receipt()
    {
        // By box the lines come to B1: A 10/8, B 5/0, E 0/1; B2: A 4/5; no box: C 2/2; X9: D 3/0.
        // No box row is stored for X9, which is what sends D to the pseudo box for undefined
        // boxes. Over the whole receipt that is 24 expected and 16 scanned.
        return makeReceipt("DOCS", {"B1", "B2"},
                           {{"B1", "A", 10, 501}, {"B1", "B", 5, 501}, {"B2", "A", 4, 501}, {"", "C", 2, 501},
                            {"X9", "D", 3, 501}},
                           {{"B1", "A", 8}, {"B2", "A", 5}, {"", "C", 2}, {"B1", "E", 1}});
    }
    ReceiptTranDetailMethods engine;
};

TEST_F(Engine, ReceiptFromDocumentsGroupsByBoxWithPseudoBoxesAndSums)
{
    load(engine, e1Receipt());
    EXPECT_TRUE(engine.shouldBeGroupedByBox());
    // The two pseudo boxes come before the stored ones. The first holds lines without a box, the
    // second lines whose box number is not among the receipt's boxes, and the first entry is what
    // a fresh load selects.
    EXPECT_EQ(boxNumbers(engine.tranBoxesArray()),
              QStringList({RECEIPT_TRAN_BOX_NO_NUM, RECEIPT_TRAN_UNDEFINED_BOX_NUM, "B1", "B2"}));
    EXPECT_EQ(boxNumbers(engine.getSelectedTranBoxesArray()), QStringList({RECEIPT_TRAN_BOX_NO_NUM}));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"C 2/2/0"}));
    // These are the highest line numbers in use on the expected and the scanned side, counted
    // separately since each side is a table of its own.
    EXPECT_EQ(engine.docMaxLine(), 5);
    EXPECT_EQ(engine.scanMaxLine(), 4);

    engine.applySelectedTranBoxes({box(engine, "B1")});
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 10/8/-2", "B 5/0/-5", "E 0/1/1"}));
    EXPECT_EQ(totals(engine.visibleDetailObjectsArray()), "15/9/-6");

    engine.addSelectedTranBox(box(engine, "B2"));
    // With two boxes selected, rows of the same item are summed: A is 10 + 4 expected and 8 + 5
    // scanned. The shortage of 2 in B1 and the surplus of 1 in B2 partly cancel to -1.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 14/13/-1", "B 5/0/-5", "E 0/1/1"}));
    // A single selected row does not exist while two boxes are selected, so the answer is -1.
    EXPECT_EQ(engine.getSelectedTranBoxRow(), -1);

    // The preview ignores the selection and covers the whole receipt, and its rows carry the
    // all-boxes number in place of a real box.
    const auto preview = engine.getPreviewTranDetailObjectsArray();
    EXPECT_EQ(totals(preview), "24/16/-8");
    for (const auto& o : preview)
        EXPECT_EQ(o->box_number, RECEIPT_TRAN_ALL_BOXES);
    // C is missing because 2 expected and 2 scanned leave no difference. The ungrouped list nets A
    // over its boxes, while the grouped one below keeps -2 for B1 and 1 for B2 apart.
    EXPECT_EQ(rows(engine.getDifferencesTranDetailObjectsArray()),
              QStringList({"A 14/13/-1", "B 5/0/-5", "D 3/0/-3", "E 0/1/1"}));
    const auto grouped = engine.getGroupedByBoxDifferencesTranDetailObjectsDictionary();
    EXPECT_EQ(grouped.keys(), QStringList({"B1", "B2", RECEIPT_TRAN_UNDEFINED_BOX_NUM}));
    EXPECT_EQ(rows(grouped.value("B1")), QStringList({"A 10/8/-2", "B 5/0/-5", "E 0/1/1"}));
    EXPECT_EQ(rows(grouped.value("B2")), QStringList({"A 4/5/1"}));
    EXPECT_EQ(rows(grouped.value(RECEIPT_TRAN_UNDEFINED_BOX_NUM)), QStringList({"D 3/0/-3"}));

    // The receipt document takes the expected sums, so E is absent with 0 expected. The difference
    // document takes the netted differences of all boxes, so A appears once with -1 and C not at
    // all.
    engine.createDocs();
    EXPECT_EQ(docLines(engine.receiptTran()), QStringList({"A14", "B5", "C2", "D3"}));
    EXPECT_EQ(docLines(engine.differenceTran()), QStringList({"A-1", "B-5", "D-3", "E1"}));
}

TEST_F(Engine, FiltersStartFromTheSelectedBoxRowsAndTreatTextAsText)
{
    load(engine, e1Receipt());
    engine.applySelectedTranBoxes({box(engine, "B1")});
    // On these rows status 3 keeps the surplus, 4 keeps the shortages, 1 matches nothing and 0
    // sets no limit. A lone "%" must find nothing: read as a wildcard it would match all three
    // rows. The apostrophe in "O'B%" must not end a quoted string either.
    struct Case {
        QString text;
        uint status;
        QStringList rows;
    } cases[] = {
        {"", 3, {"E 0/1/1"}},
        {"", 4, {"A 10/8/-2", "B 5/0/-5"}},
        {"", 1, {}},
        {"bre", 0, {"B 5/0/-5"}}, // by the item's description, any case
        {"oli", 4, {"A 10/8/-2"}},
        {"O'B%", 0, {}},
        {"%", 0, {}},
        {"", 0, {"A 10/8/-2", "B 5/0/-5", "E 0/1/1"}},
    };
    for (const Case& c : cases) {
        // Both filters are set again for each case, so nothing carries over from the one before.
        // The last case shows that clearing them brings back the full rows of the box.
        engine.applyItemFilter(c.text);
        engine.applyStatusFilter(c.status);
        EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), c.rows) << c.text.toStdString() << " " << c.status;
    }
    EXPECT_EQ(ReceiptTranDetailMethods::statusFilters().size(), 5);
}

TEST_F(Engine, BoxFilterHidesPseudoBoxesAndTellsTheSearchBar)
{
    Observer observer;
    engine.addDelegate(&observer);
    load(engine, e1Receipt());
    // Lower case finds B2, and the pseudo boxes drop out while text is set.
    engine.applyBoxFilter("b2");
    EXPECT_EQ(boxNumbers(engine.visibleTranBoxesArray()), QStringList({"B2"}));
    // One box is visible, so row 1 lies just past the end and -1 before the start. Both give null,
    // which spares callers a range check.
    EXPECT_EQ(engine.getVisibleTranBoxForRow(1), nullptr);
    EXPECT_EQ(engine.getVisibleTranBoxForRow(-1), nullptr);
    EXPECT_EQ(engine.getSelectedTranBoxRow(), -1); // the selected box is filtered out
    engine.applyBoxFilter("");
    EXPECT_EQ(engine.visibleTranBoxesArray().size(), 4);
    EXPECT_EQ(engine.getSelectedTranBoxRow(), 0);
    // Each of the two filter calls asks for the focus once, and the load adds none.
    EXPECT_EQ(observer.searchBar, 2);
    EXPECT_EQ(engine.getRowForTranDetailObject(nullptr), -1);
}

TEST_F(Engine, ReceiptsWithoutBoxesAreNotGrouped)
{
    // Grouping needs both a policy that works from documents and stored boxes. This receipt lacks
    // the boxes; the next one has a box but follows a free policy.
    load(engine, makeReceipt("DOCS", {}, {}, {}));
    EXPECT_FALSE(engine.shouldBeGroupedByBox());
    EXPECT_TRUE(engine.tranBoxesArray().isEmpty());

    load(engine, makeReceipt("FREE", {"B1"}, {{"B1", "B", 1}}, {{"B1", "A", 2}, {"", "C", 1}}));
    EXPECT_FALSE(engine.shouldBeGroupedByBox());
    // Without grouping, the lines of B1 and those without a box stand in one list, ordered by item
    // here.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 0/2/2", "B 1/0/-1", "C 0/1/1"}));
}

TEST_F(Engine, ANewerLoadWinsAndEditsWaitForTheLoad)
{
    const auto first = e1Receipt();
    const auto second = makeReceipt("FREE", {}, {{"", "B", 1}}, {});
    // The spy is attached before the first load starts, so a signal from either load would be
    // counted.
    QSignalSpy finished(&engine, &ReceiptTranDetailMethods::loadingFinished);
    engine.loadWithReceiptTranMaster(first);
    EXPECT_FALSE(engine.addItemModels({item("A")}));
    // The second load starts before the event loop has run, so the first cannot have delivered its
    // answer yet.
    engine.loadWithReceiptTranMaster(second);
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_EQ(engine.tranMaster(), second);
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"B 1/0/-1"}));
    // The first load's answer, whenever it comes, is dropped.
    BackgroundWork::waitForAll(10000);
    // Waiting for the workers alone is not enough, as results posted to this thread are handled
    // only when events are processed. The count must still be 1 afterwards.
    QCoreApplication::processEvents();
    EXPECT_EQ(finished.size(), 1);
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"B 1/0/-1"}));
}

TEST_F(Engine, ScansOnAFreeReceiptTypedQuantitiesAcceptAndCancelAll)
{
    const auto header = makeReceipt("FREE", {}, {}, {});
    load(engine, header);
    ASSERT_TRUE(engine.addItemModels({item("A")}));
    ASSERT_TRUE(engine.addItemModels({item("A")}));
    // On a free receipt there is no independent expectation, so a scan raises the expected
    // quantity along with the scanned one. Two scans of A give one row with 2/2, not two rows.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 2/2/0"}));
    ASSERT_TRUE(engine.addItemModels({item("B")}));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 2/2/0", "B 1/1/0"}));
    // The row of the latest scan becomes the selected one.
    EXPECT_EQ(engine.getSelectedTranDetailObject()->item(), "B");

    const auto a = engine.getVisibleTranDetailObjectForRow(0);
    const auto b = engine.getVisibleTranDetailObjectForRow(1);
    // One typed value can go to several columns at once: A gets 5 on both sides. B gets 3 only as
    // its expected quantity, which leaves 1 scanned and a difference of -2.
    ASSERT_TRUE(engine.applyValueToColumnsForTranDetailObject(5, {RECEIPT_SCAN_QTY, RECEIPT_DOC_QTY}, a));
    ASSERT_TRUE(engine.applyValueToColumnsForTranDetailObject(3, {RECEIPT_DOC_QTY}, b));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 5/5/0", "B 3/1/-2"}));

    // Accepting sets scanned to expected, so B goes from 1 to 3. A already matches and is skipped,
    // which the log shows by holding a single entry of A with 5.
    ASSERT_TRUE(engine.acceptAll(true));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 5/5/0", "B 3/3/0"}));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2_log WHERE item = 'A' AND qty = 5"), 1); // not saved again
    // Cancelling removes the scanned lines and leaves the expected 5 + 3 = 8 alone.
    ASSERT_TRUE(engine.acceptAll(false));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 5/0/-5", "B 3/0/-3"}));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2"), 0);
    EXPECT_EQ(count("SELECT sum(qty) FROM receipt_tran_detail"), 8);

    ASSERT_TRUE(engine.addItemModels({item("C")}));
    EXPECT_EQ(count("SELECT line FROM receipt_tran_detail2 WHERE item = 'C'"), 3);

    // What was written is what a new load finds.
    ReceiptTranDetailMethods again;
    load(again, header);
    EXPECT_EQ(rows(again.visibleDetailObjectsArray()), rows(engine.visibleDetailObjectsArray()));
}

TEST_F(Engine, MergeModeAsksForTheQuantityInstead)
{
    Observer observer;
    engine.addDelegate(&observer);
    load(engine, makeReceipt("MERGE", {}, {}, {}));
    ASSERT_TRUE(engine.addItemModels({item("A")}));
    // The row is created with zero quantities so that there is something to type into; the scan
    // itself counts nothing.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 0/0/0"}));
    EXPECT_TRUE(observer.pads.isEmpty()); // asked once the view has redrawn
    ASSERT_TRUE(QTest::qWaitFor([&] { return !observer.pads.isEmpty(); }, 60000));
    EXPECT_EQ(observer.pads, QStringList({"A scanQty"}));
    const auto a = engine.getVisibleTranDetailObjectForRow(0);
    ASSERT_TRUE(engine.applyValueToColumnsForTranDetailObject(12, {RECEIPT_SCAN_QTY, RECEIPT_DOC_QTY}, a));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 12/12/0"}));

    const QString before = dump();
    ASSERT_TRUE(engine.addItemModels({item("A")}));
    ASSERT_TRUE(QTest::qWaitFor([&] { return observer.pads.size() == 2; }, 60000));
    // Scanning an item that already has a row only asks for a quantity again and writes nothing.
    EXPECT_EQ(dump(), before);
    // Two results of a search never merge.
    ASSERT_TRUE(engine.addItemModels({item("A"), item("B")}));
    // Items added together are counted like ordinary scans: A goes from 12 to 13 and B starts at
    // 1.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 13/13/0", "B 1/1/0"}));
}

TEST_F(Engine, ScansFindTheirBox)
{
    load(engine, e1Receipt());
    // The stored box and the box of the row differ where a pseudo box is involved. D is stored
    // under X9 but shown under the undefined box, and Z1 is stored with an empty box number but
    // shown under the no-box entry. The last case shows that a selected box wins: B is expected
    // only in B1, yet the scan goes to B2.
    struct Case {
        QString selected; // "" : no box selected
        QString item;
        QString storedBox; // the box number of the scanned line that carries the scan
        QString rowBox;
    } cases[] = {
        {"B1", "A", "B1", "B1"},
        {"", "A", "B1", "B1"}, // the item's first box
        {"", "Z1", "", RECEIPT_TRAN_BOX_NO_NUM},
        {RECEIPT_TRAN_UNDEFINED_BOX_NUM, "D", "X9", RECEIPT_TRAN_UNDEFINED_BOX_NUM},
        {"B2", "B", "B2", "B2"},
    };
    db.exec("INSERT INTO item (code, descr, vat_category, price) VALUES ('Z1', 'Zucchini', 1, 1)");
    for (const Case& c : cases) {
        if (c.selected.isEmpty())
            engine.applySelectedTranBoxes({});
        else
            engine.applySelectedTranBoxes({box(engine, c.selected)});
        // The row may not exist before the scan, as with Z1, and first() must not be called on an
        // empty list. Such a row counts as 0.
        const qint64 before = engine.getTranDetailObjectsForBoxAndItem(c.rowBox, c.item).isEmpty()
            ? 0
            : engine.getTranDetailObjectsForBoxAndItem(c.rowBox, c.item).first()->scanQty();
        ASSERT_TRUE(engine.addItemModels({item(c.item)})) << c.item.toStdString();
        const auto objects = engine.getTranDetailObjectsForBoxAndItem(c.rowBox, c.item);
        ASSERT_EQ(objects.size(), 1) << c.item.toStdString();
        EXPECT_EQ(objects.first()->scanQty(), before + 1);
        EXPECT_EQ(objects.first()->getScannedItems().first()->box_number(), c.storedBox);
    }
    // Only a single stored scanned line of A in B1, raised twice.
    EXPECT_EQ(count("SELECT qty FROM receipt_tran_detail2 WHERE item = 'A' AND box_number = 'B1'"), 10);
    // Search results already in the box come first and alone when only one is.
    engine.applySelectedTranBoxes({box(engine, "B1")});
    QList<std::shared_ptr<Item>> found = {item("C"), item("E"), item("D")};
    const auto sorted = engine.getSortedItemModelsFrom(found);
    // Only E has a line in B1, so C and D are dropped and E comes back already marked as selected.
    // The caller's list is emptied by the call, so it must not be read for the candidates
    // afterwards.
    ASSERT_EQ(sorted.size(), 1);
    EXPECT_EQ(sorted.first()->code(), "E");
    EXPECT_TRUE(sorted.first()->isSelectedInList());
    EXPECT_TRUE(found.isEmpty());
}

TEST_F(Engine, RowsSummingBoxesAreReadOnlyAndAcceptAllActsPerBox)
{
    load(engine, e1Receipt());
    engine.applySelectedTranBoxes({box(engine, "B1"), box(engine, "B2")});
    const auto a = engine.getVisibleTranDetailObjectForRow(0);
    // A has lines in both selected boxes, so its row is a sum. A typed value would not say which
    // box it belongs to, hence the refusals below of edit, delete and number pad alike.
    ASSERT_TRUE(a->isAggregate());
    Observer observer;
    engine.addDelegate(&observer);
    EXPECT_FALSE(engine.applyValueToColumnsForTranDetailObject(3, {RECEIPT_SCAN_QTY}, a));
    EXPECT_FALSE(engine.removeTranDetailObject(a));
    EXPECT_FALSE(engine.canDeleteTranDetailObjectAtRow(0));
    EXPECT_FALSE(engine.presentNumPadForTranDetailObject(a, nullptr, RECEIPT_SCAN_QTY));

    // Accepting works on the boxes behind the sums: A becomes 10 in B1 and 4 in B2, which shows as
    // 14, and B gets a new scanned line of 5 in B1.
    ASSERT_TRUE(engine.acceptAll(true));
    // E was expected nowhere: its scan goes, and with it the row.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 14/14/0", "B 5/5/0"}));
    // A row summing boxes must not have its combined box number written to a stored line.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2 WHERE box_number LIKE '%,%'"), 0);
    EXPECT_EQ(count("SELECT qty FROM receipt_tran_detail2 WHERE item = 'A' AND box_number = 'B2'"), 4);
    EXPECT_EQ(count("SELECT qty FROM receipt_tran_detail2 WHERE item = 'B' AND box_number = 'B1'"), 5);
    ASSERT_TRUE(engine.acceptAll(false));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2 WHERE box_number IN ('B1', 'B2')"), 0);
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2"), 1); // the line without box stays
    // Only lines of objects left empty drop out; E had only a scanned line.
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 14/0/-14", "B 5/0/-5"}));
}

TEST_F(Engine, FailedWritesChangeNeitherDatabaseNorMemory)
{
    Observer observer;
    engine.addDelegate(&observer);
    // Three scanned lines of one item show as a single row of 3 + 2 + 1 = 6. Typing 5 has to put
    // the whole quantity on one line and delete the others, so one edit takes several writes.
    load(engine, makeReceipt("FREE", {}, {}, {{"", "A", 3}, {"", "A", 2}, {"", "A", 1}}));
    const auto a = engine.getVisibleTranDetailObjectForRow(0);
    db.exec("CREATE TRIGGER no_delete BEFORE DELETE ON receipt_tran_detail2 WHEN old.line = 3 "
            "BEGIN SELECT RAISE(ABORT, 'refused'); END");
    const QString before = dump();
    EXPECT_FALSE(engine.applyValueToColumnsForTranDetailObject(5, {RECEIPT_SCAN_QTY}, a));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 0/6/6"}));
    // The line object must keep its 3 as well, since a later edit starts from memory and not from
    // a new load.
    EXPECT_EQ(a->getScannedItems().first()->qty(), 3);
    // Each failed action reports to the delegate once, which gives 1 here and 3 after the two
    // further attempts.
    EXPECT_EQ(observer.errors.size(), 1);
    EXPECT_FALSE(engine.acceptAll(false));
    EXPECT_FALSE(engine.removeTranDetailObject(a));
    EXPECT_EQ(dump(), before);
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 0/6/6"}));
    EXPECT_EQ(observer.errors.size(), 3);

    db.exec("DROP TRIGGER no_delete");
    // The row object held since before the failure is still usable, so a retry needs no reload.
    ASSERT_TRUE(engine.applyValueToColumnsForTranDetailObject(5, {RECEIPT_SCAN_QTY}, a));
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 0/5/5"}));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2"), 1);
}

TEST_F(Engine, BoxesInMemoryAreNeverWritten)
{
    Observer observer;
    engine.addDelegate(&observer);
    load(engine, e1Receipt());
    Error error;
    // Pseudo boxes have no stored row. Updating one fails with its own message key and reaches the
    // delegate as well as the caller.
    EXPECT_FALSE(engine.updateTranBox(box(engine, RECEIPT_TRAN_BOX_NO_NUM), &error));
    EXPECT_EQ(error.messageTranslationKey(), "alertMessageReceiptBoxNotStored");
    EXPECT_EQ(observer.errors.size(), 1);
    const auto b1 = box(engine, "B1");
    b1->setCompleted(1);
    ASSERT_TRUE(engine.updateTranBox(b1, &error));
    EXPECT_EQ(count("SELECT completed FROM receipt_tran_box WHERE box_number = 'B1'"), 1);
    // Neither call added a box row: the refused one wrote nothing and the other changed B1 in
    // place.
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_box"), 2);
}

TEST_F(Engine, TypedExpectedQuantityKeepsSourceDocumentLinesAndFiltersLimitAcceptAll)
{
    load(engine, makeReceipt("DOCS", {"B1"}, {{"B1", "A", 4, 501}, {"B1", "A", 3, 502}, {"B1", "B", 2, 501}},
                             {{"B1", "A", 1}, {"B1", "A", 1}}));
    const auto a = engine.getVisibleTranDetailObjectForRow(0);
    ASSERT_EQ(a->item(), "A");
    // The typed 9 replaces the sum of 4 + 3 by going to the first line and setting the second to
    // 0. Both lines stay, as each belongs to a source document, whereas surplus scanned lines are
    // deleted.
    ASSERT_TRUE(engine.applyValueToColumnsForTranDetailObject(9, {RECEIPT_DOC_QTY}, a));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail WHERE item = 'A'"), 2);
    EXPECT_EQ(count("SELECT qty FROM receipt_tran_detail WHERE line = 1"), 9);
    EXPECT_EQ(count("SELECT qty FROM receipt_tran_detail WHERE line = 2"), 0);
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 9/2/-7", "B 2/0/-2"}));
    // A row with source-document lines cannot be deleted.
    EXPECT_FALSE(engine.canDeleteTranDetailObjectAtRow(0));
    EXPECT_FALSE(engine.removeTranDetailObject(a));

    engine.applyItemFilter("B");
    // Accept-all acts on the visible rows only. With the filter on B, A keeps its two scanned
    // lines and its difference of -7.
    ASSERT_TRUE(engine.acceptAll(true));
    engine.applyItemFilter("");
    EXPECT_EQ(rows(engine.visibleDetailObjectsArray()), QStringList({"A 9/2/-7", "B 2/2/0"}));
    EXPECT_EQ(count("SELECT count(*) FROM receipt_tran_detail2 WHERE item = 'A'"), 2);
}
