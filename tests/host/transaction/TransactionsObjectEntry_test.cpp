/*
 * Follows a document from creation through entry of lines, discounts and header changes to its
 * finished, read-only state. Each change goes through the transaction object, which recomputes the
 * amounts, writes the temporary tables and then tells its listeners, so the tests compare the
 * object, the rows and the callbacks. Resuming starts from a stored temporary header, while a
 * finished document is loaded from the permanent one. The expected amounts rest on the fixture's
 * prices, such as 12.40 for A and 1.30 for B, VAT included.
 */
#include "TransactionFixture.h"

#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Item.h"
#include "records/Pt.h"

namespace {

// Refuses every line unless told otherwise, as an item check does.
class RefusingTransaction : public TransactionsObject {
public:
    bool refuse = true;
    // The answer covers the whole list handed over, not single lines.
    bool shouldAddItemModels(const QList<std::shared_ptr<Pt>>&) override { return !refuse; }
};

// Counts every callback it hears.
class CountingListener : public TransactionsObjectDelegate {
public:
    // A name that was never heard is absent and reads as 0 through value(), so an empty map means
    // complete silence.
    QMap<QString, int> calls;
    QStringList columns;
    void transactionsObjectDidRefreshTransactionColumnFromOldValue(TransactionsObject*, const QString& column,
                                                                  const QVariant&) override
    {
        ++calls["column"];
        columns << column;
    }
    void transactionsObjectDidRefreshPtModels(TransactionsObject*) override { ++calls["lines"]; }
    void transactionsObjectLogErrorWithTitleAndErrorMessageWithType(TransactionsObject*, const QString&, const QString&,
                                                                    int) override
    {
        ++calls["error"];
    }
    void transactionsObjectModuleStatusChangedFor(TransactionsObject*, int module) override
    {
        // Each module gets its own key, such as "module4", so a test can check one of them alone.
        ++calls[QStringLiteral("module%1").arg(module)];
    }
    void transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject*, const RecordList&) override
    {
        ++calls["others"];
    }
    void transactionsObjectDidValidated(TransactionsObject*, bool) override { ++calls["validated"]; }
};

} // namespace

TEST_F(TransactionTest, NewDocumentIsWrittenToTheTemporaryTablesAtOnce)
{
    auto tran = newReceipt();
    ASSERT_TRUE(tran->dt());
    EXPECT_TRUE(tran->useTemporaryModels());
    EXPECT_TRUE(tran->dt()->isTemporary());
    EXPECT_FALSE(tran->isFinalized());
    EXPECT_EQ(tran->dt()->customer(), QStringLiteral("00001"));
    EXPECT_EQ(tran->dt()->store(), QStringLiteral("S1"));
    // The new header is applied before its creation is announced.
    EXPECT_EQ(tran->log(), (QStringList{"didApplyTransaction", "didCreateNewTransaction"}));
    // The header row is there before any line is added.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE map = ?", {*tran->dt()->map()}), 1);

    add(*tran, "A");
    add(*tran, "B", 2);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE map = ?", {*tran->dt()->map()}), 2);
    // 12.40 for A and twice 1.30 for B make 15.00.
    EXPECT_DOUBLE_EQ(number("SELECT SUM(netvalue + vat_value) FROM pt_temp WHERE map = ?", {*tran->dt()->map()}), 15.00);
    // The permanent table stays empty while the document is being entered.
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt"), 0);
}

TEST_F(TransactionTest, WorkedCaseThroughTheDocument)
{
    auto tran = newReceipt();
    add(*tran, "A");
    add(*tran, "B", 2);
    // Prices include VAT: 12.40 / 1.24 is 10.00 net and 2.40 VAT, and 2.60 / 1.13 rounds to 2.30
    // net, leaving 0.30 VAT.
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 15.00);
    EXPECT_DOUBLE_EQ(tran->totalQty(), 3.0);
    // This counts lines, whereas totalQty adds up their quantities, 1 + 2.
    EXPECT_EQ(tran->totalTransactionItems(), 2);
    const auto vat = tran->vatAnalysisArray();
    ASSERT_EQ(vat.size(), 2);
    EXPECT_DOUBLE_EQ(*vat.at(0)->vat_perc(), 24.0);
    EXPECT_DOUBLE_EQ(*vat.at(0)->netvalue(), 10.00);
    EXPECT_DOUBLE_EQ(*vat.at(0)->vatvalue(), 2.40);
    EXPECT_DOUBLE_EQ(*vat.at(1)->vat_perc(), 13.0);
    EXPECT_DOUBLE_EQ(*vat.at(1)->netvalue(), 2.30);
    EXPECT_DOUBLE_EQ(*vat.at(1)->vatvalue(), 0.30);
    EXPECT_DOUBLE_EQ(*tran->valueAnalysis()->totalvalue(), 15.00);
    // The named values screens and print forms read.
    const auto line = tran->ptModelsArray().at(1);
    EXPECT_EQ(line->columnValue("itemDescr").toString(), QStringLiteral("Bread"));
    EXPECT_DOUBLE_EQ(line->columnValue("finalValue").toDouble(), 2.60);
}

TEST_F(TransactionTest, DocumentBeingEnteredSurvivesAReopenedDatabase)
{
    // Kept outside the block because the number is all that is needed to find the sale once its
    // object is gone.
    qint64 map = 0;
    {
        auto tran = newReceipt();
        map = *tran->dt()->map();
        add(*tran, "A");
        add(*tran, "B", 2);
        ASSERT_TRUE(tran->applyDiscPerc(10));
        // The object is dropped without finishing, as a power cut would.
    }
    const QString path = DatabaseConnection::databaseFile();
    // Switching the path away and back, with a connection requested in between, makes the load
    // below use a reopened database.
    DatabaseConnection::setDatabaseFile(QString());
    DatabaseConnection::forCurrentThread();
    DatabaseConnection::setDatabaseFile(path);
    // Without this a cached record could answer in place of the stored row.
    PersistentRecord::uncacheAllModels();

    auto header = DtTemp::loadWithMapAndPda(map, QStringLiteral("PDA1"));
    ASSERT_TRUE(header);
    RecordingTransaction tran;
    ASSERT_TRUE(tran.editTransaction(header));
    EXPECT_TRUE(tran.isSalesRestoredTransaction());
    EXPECT_TRUE(tran.useTemporaryModels());
    // A resumed document sends the restore hook and not didCreateNewTransaction.
    EXPECT_EQ(tran.log(), (QStringList{"didApplyTransaction", "willLoadRestoredTransaction"}));
    ASSERT_EQ(tran.ptModelsArray().size(), 2);
    EXPECT_EQ(tran.ptModelsArray().at(1)->item(), QStringLiteral("B"));
    // 15.00 less the stored 10 percent.
    EXPECT_DOUBLE_EQ(tran.totalPayValue(), 13.50);
    EXPECT_DOUBLE_EQ(*tran.valueAnalysis()->disc_perc(), 10.0);
    // Continuing the document goes on writing to the same rows.
    add(tran, "C");
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp WHERE map = ?", {map}), 3);
    // Numbering carries on after the two restored lines.
    EXPECT_EQ(tran.ptModelsArray().at(2)->line(), 3);
}

// Two unfinished sales share the temporary tables, and resuming one must bring back only its own
// lines.
TEST_F(TransactionTest, ParkedSaleResumesWithAllItsLines)
{
    auto parked = newReceipt();
    add(*parked, "A", 3);
    add(*parked, "Z");
    const qint64 parkedMap = *parked->dt()->map();
    auto next = newReceipt();
    add(*next, "B");

    const auto headers = DtTemp::fetchDtTempWithPayWay();
    ASSERT_EQ(headers.size(), 2);
    // The sale started first heads the list.
    EXPECT_EQ(*headers.first()->map(), parkedMap);

    RecordingTransaction resumed;
    ASSERT_TRUE(resumed.editTransaction(DtTemp::loadWithMapAndPda(parkedMap, QStringLiteral("PDA1"))));
    ASSERT_EQ(resumed.ptModelsArray().size(), 2);
    // Three times 12.40 is 37.20, and Z adds 5.00.
    EXPECT_DOUBLE_EQ(resumed.totalPayValue(), 42.20);
    EXPECT_DOUBLE_EQ(*resumed.ptModelsArray().at(0)->qty(), 3.0);
    EXPECT_EQ(next->ptModelsArray().size(), 1);
}

TEST_F(TransactionTest, FailedWriteLeavesObjectAndDatabaseAsTheyWere)
{
    auto tran = newReceipt();
    add(*tran, "A");
    // Only inserts of B are refused, so the line of A stays as the state to return to.
    db->exec("CREATE TRIGGER refuse_b BEFORE INSERT ON pt_temp WHEN NEW.item = 'B' BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    CountingListener listener;
    // Added after A, so the listener can only hear the failing calls.
    tran->addDelegate(&listener);

    Error error;
    EXPECT_FALSE(tran->addItemWithCode("B", 2, &error));
    EXPECT_FALSE(error.isNull());
    EXPECT_EQ(tran->ptModelsArray().size(), 1);
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 12.40);
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 1);
    // Listeners must not hear of a change that was not kept.
    EXPECT_TRUE(listener.calls.isEmpty());

    // A change of the document discount that cannot be written is undone in memory as well.
    db->exec("CREATE TRIGGER refuse_update BEFORE UPDATE ON pt_temp BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    // The discount changes the share held in the row of A, and the trigger stops that update.
    EXPECT_FALSE(tran->applyDiscPerc(50, &error));
    EXPECT_FALSE(tran->dt()->disc_perc());
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 12.40);
    // The share computed for the refused 50 percent must be gone as well, or the next total would
    // be wrong.
    EXPECT_DOUBLE_EQ(*tran->ptModelsArray().first()->dt_disc_value(), 0.0);
}

TEST_F(TransactionTest, ListenersHearEachCallbackOnce)
{
    auto tran = newReceipt();
    CountingListener first;
    CountingListener second;
    tran->addDelegate(&first);
    // Adding the same listener again must not double its callbacks, hence the counts of 1 below.
    tran->addDelegate(&first);
    tran->addDelegate(&second);

    add(*tran, "A");
    EXPECT_EQ(first.calls.value("lines"), 1);
    EXPECT_EQ(first.calls.value("validated"), 1);
    EXPECT_EQ(first.calls.value("module4"), 1); // the document became complete-able
    EXPECT_EQ(second.calls, first.calls);

    first.calls.clear();
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("C2"), QStringLiteral("customer")));
    EXPECT_EQ(first.calls.value("column"), 1);
    EXPECT_EQ(first.columns.last(), QStringLiteral("customer"));
    EXPECT_EQ(first.calls.value("validated"), 1);
    // A change of customer is reported as a column and does not announce the lines again.
    EXPECT_EQ(first.calls.value("lines"), 0);

    first.calls.clear();
    {
        // Destroyed while still registered; the error logged next must reach the remaining
        // listeners without touching it.
        CountingListener gone;
        tran->addDelegate(&gone);
    }
    tran->logErrorMessageWithTitle(Error::errorWithTranslationKey("x"), "title");
    EXPECT_EQ(first.calls.value("error"), 1);

    tran->removeDelegate(&second);
    // Cleared after the removal, so anything counted later would come from a listener still
    // registered.
    second.calls.clear();
    add(*tran, "B");
    EXPECT_TRUE(second.calls.isEmpty());
}

TEST_F(TransactionTest, DoccodeChangeSendsItsHooksAndCarriesTheDocumentType)
{
    auto tran = newReceipt();
    tran->log().clear();
    ASSERT_TRUE(tran->refreshTransactionValueForColumn(QStringLiteral("INV"), QStringLiteral("doccode")));
    // The hook with the old code comes before the general one for the column.
    EXPECT_EQ(tran->log(), (QStringList{"doccodeDidChangedFrom:RCP", "didTransactionModifiedForColumn:doccode"}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM dt_temp WHERE doccode = 'INV'"), 1);

    Error error;
    // An unknown code is refused before it replaces the current one, so the document stays INV.
    EXPECT_FALSE(tran->refreshTransactionValueForColumn(QStringLiteral("NOPE"), QStringLiteral("doccode"), &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionDocumentNotFound"));
    EXPECT_EQ(tran->dt()->doccode(), QStringLiteral("INV"));
}

TEST_F(TransactionTest, LinesFromBarcodesAndTheirErrors)
{
    auto tran = newReceipt();
    Error error;
    // The line keeps the scanned barcode next to the item code it was resolved to.
    auto line = tran->addItemWithBarcode(QStringLiteral("1002"), 2, &error);
    ASSERT_TRUE(line);
    EXPECT_EQ(line->item(), QStringLiteral("B"));
    EXPECT_EQ(line->item_barcode(), QStringLiteral("1002"));
    EXPECT_DOUBLE_EQ(*line->vat(), 13.0);

    // A line of a given price and discount.
    auto priced = tran->newPtModelForItem(Item::fetchItemWithCode("A"), 2, 10.00, std::nullopt, 1.50);
    ASSERT_TRUE(tran->addPtModels({priced}));
    EXPECT_DOUBLE_EQ(priced->finalValue(), 18.50);
    ASSERT_TRUE(tran->removePtModels({priced}));

    // Pasted into the query text, this would make the condition true for every row; as a plain
    // value it matches no barcode.
    EXPECT_FALSE(tran->addItemWithBarcode(QStringLiteral("x' OR '1'='1"), 1, &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionItemNotFound"));
    EXPECT_EQ(tran->ptModelsArray().size(), 1);

    ASSERT_TRUE(tran->removePtModels({line}));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);
    // With its last line removed, the document can no longer be completed.
    EXPECT_FALSE(tran->shouldCompleteTransaction());
}

TEST_F(TransactionTest, LineChangesRecompute)
{
    auto tran = newReceipt();
    auto line = add(*tran, "A", 2);
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(line, 10.0, QStringLiteral("disc_perc")));
    // Two at 12.40 are 24.80, and 10 percent of that is 2.48.
    EXPECT_DOUBLE_EQ(*line->disc_value(), 2.48);
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 22.32);
    // An amount replaces the percentage.
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(line, 1.00, QStringLiteral("disc_value")));
    // The percentage has to be emptied, because it would win over the amount at the next pricing.
    EXPECT_FALSE(line->disc_perc());
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 23.80);
    ASSERT_TRUE(tran->refreshTransactionModelWithValueForColumn(line, 3.0, QStringLiteral("qty")));
    // The 1.00 belongs to the line and does not grow with the quantity: 3 x 12.40 - 1.00 = 36.20.
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 36.20);
    EXPECT_DOUBLE_EQ(number("SELECT netvalue + vat_value FROM pt_temp WHERE line = 1"), 36.20);

    // A caller that changed a line directly asks for the recomputation.
    line->setPrice(10.00);
    // The setter alone recomputes nothing; after this call the total is 3 x 10.00 - 1.00 = 29.00.
    ASSERT_TRUE(tran->refreshValuesForTransactionModel(line));
    EXPECT_DOUBLE_EQ(tran->totalPayValue(), 29.00);
}

// Checks the refusal twice, on the object that finished the document and on another that loaded it
// from the permanent tables.
TEST_F(TransactionTest, FinishedDocumentIsReadOnly)
{
    auto tran = newReceipt();
    add(*tran, "A");
    ASSERT_TRUE(tran->finalizeTransaction());
    Error error;
    EXPECT_FALSE(tran->addItemWithCode(QStringLiteral("B"), 1, &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionIsFinalized"));
    // The discount and the header are closed to changes just as the lines are.
    EXPECT_FALSE(tran->applyDiscPerc(5));
    EXPECT_FALSE(tran->refreshTransactionValueForColumn(QStringLiteral("C2"), QStringLiteral("customer")));

    RecordingTransaction loaded;
    ASSERT_TRUE(loaded.loadTransaction(Dt::loadWithMapAndPda(*tran->dt()->map(), QStringLiteral("PDA1"))));
    EXPECT_TRUE(loaded.isFinalized());
    EXPECT_FALSE(loaded.useTemporaryModels());
    EXPECT_DOUBLE_EQ(loaded.totalPayValue(), 12.40);
    EXPECT_EQ(loaded.vatAnalysisArray().size(), 1);
    EXPECT_FALSE(loaded.addItemWithCode(QStringLiteral("B")));
}

TEST_F(TransactionTest, RefusedLinesAreNotAdded)
{
    RefusingTransaction tran;
    ASSERT_TRUE(tran.createTransactionWithDocCode(QStringLiteral("RCP")));
    Error error;
    EXPECT_FALSE(tran.addItemWithCode(QStringLiteral("A"), 1, &error));
    EXPECT_EQ(error.messageTranslationKey(), QStringLiteral("alertMessageTransactionItemsNotAdded"));
    // A refused line must leave no trace in the object or in the table.
    EXPECT_TRUE(tran.ptModelsArray().isEmpty());
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 0);
    // Lines the user accepted after a warning are added without asking again.
    auto line = tran.newPtModelForItem(Item::fetchItemWithCode("A"));
    // The last argument skips shouldAddItemModels, which would still refuse here.
    EXPECT_TRUE(tran.addPtModels({line}, &error, false));
    EXPECT_EQ(count("SELECT COUNT(*) FROM pt_temp"), 1);
}
