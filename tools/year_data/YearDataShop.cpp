/*
 * Makes one original of each special document of the shop through the application's own sale and
 * goods receipt objects, then writes copies of the gift card and receipt ones onto other days.
 * makeOriginals() must succeed before copyDay(), which works from the rows the originals left in
 * the database. Cards sold on one day wait in m_unusedCards for a later call, so days are to be
 * copied in ascending order. Document keys are drawn through `taken` and running numbers through
 * `seq`, both shared with the caller.
 */
#include "YearDataShop.h"

#include "app/GlobalsDelegateObject.h"
#include "core/MadeUpMoments.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/Payway.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/demo/DemoKeys.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ReceiptTranLines.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QEventLoop>
#include <QTimer>

namespace {

bool shopFail(Error* error, const QString& what)
{
    setError(error, Error::errorWithText(what));
    return false;
}

// A document of the logged-in store made at `when`, kept only when finished, as the demo's are.
std::shared_ptr<SalesTransactionObject> newDocumentAt(const QString& doccode, const QDateTime& when, Error* error)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    if (!sale->createTransactionWithDocCode(doccode, error))
        return nullptr;
    // Date and key are set before the caller adds a line or payment. The key comes from the same
    // moment, and callers read it back through dt()->map() to find the document again.
    sale->dt()->setCurdate(when);
    sale->dt()->setInsdate(when);
    sale->dt()->setMap(demoDocumentKeyAt(when));
    return sale;
}

// What is still due paid in cash, as the payment screen does it: the gift-card redemptions mirrored as
// rows, then a cash row for the rest.
bool payInCash(SalesTransactionObject& sale, Error* error)
{
    const auto header = sale.dt();
    const auto document = header->documentModel();
    SalesPaymentRows rows;
    rows.setHeader(header);
    rows.setPaywayDoctype(document ? document->payway_doctype() : QString());
    rows.setTotalPayValue(sale.totalPayValue());
    rows.setRows(sale.ctModelsArray());
    rows.mirrorGiftCardRedemptions(sale.giftCardPaywayTranArray());
    // Called after each change to the rows, before remainingValue() or shouldProceedDone() is
    // asked.
    rows.checkBottomViewStatus();
    // A sale of 40 with 15 redeemed from a card gets a cash row of 25; one the card covers in full
    // gets none.
    if (rows.remainingValue() > 0) {
        const Rows cash = DatabaseConnection::forCurrentThread().query(
            QStringLiteral("SELECT code FROM payway WHERE type = ? ORDER BY code LIMIT 1"), {int(Payway::Cash)});
        if (cash.isEmpty())
            return shopFail(error, QStringLiteral("no cash payment way"));
        rows.createCtAndAddToArrayForPaywayAndValue(
            Payway::cachedPaywayForCode(cash.first().value(QStringLiteral("code")).toString()));
        rows.checkBottomViewStatus();
    }
    if (!rows.shouldProceedDone())
        return shopFail(error, QStringLiteral("the payments of %1 do not cover it").arg(header->doccode()));
    return sale.applyCtModelsAndUpdateWithError(rows.rows(), false, error);
}

// The table name goes into the SQL text, as a placeholder can only stand for a value, so pass
// fixed names here. `key` is bound by position: map first, then pda.
Rows rowsOf(DatabaseConnection& db, const QString& table, const QVariantList& key)
{
    return db.query(QStringLiteral("SELECT * FROM %1 WHERE map = ? AND pda = ? ORDER BY 1, 2, 3").arg(table), key);
}

} // namespace

// Two fixed digits and the counter padded to eleven: a counter of 42 gives "9100000000042".
// Originals and copies draw on the same counter, so no number is given twice.
QString YearDataShop::nextCardNumber()
{
    return QStringLiteral("91%1").arg(++m_nextCard, 11, 10, QLatin1Char('0'));
}

bool YearDataShop::makeOriginals(DatabaseConnection& db, const QString& store, const QDate& today,
                                 const QStringList& items, Error* error)
{
    // makeReceipt() takes the first four items, and copyReceipt() redraws until it has four
    // different ones, a loop that could not end with fewer.
    if (items.size() < 4)
        return shopFail(error, QStringLiteral("too few items for goods receipts"));
    m_items = items;
    Globals& globals = Globals::sharedSingletonInstance();
    m_pda = globals.pda();
    // Set before any document is made, since the document setup and the receipt policies are
    // looked up for the logged-in store. Store, user and register stay set on return.
    globals.setStoreCode(store);
    globals.setIuserCode(QStringLiteral("cashier"));
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    // The first failure skips the remaining steps. The result is held in `ok` so that the cache is
    // emptied after a failure too.
    const bool ok = makeGiftcards(db, today, error) && makeReceipt(db, today, error) && makeLongSales(today, error);
    // Records cached while working in the store must not leak into what follows.
    PersistentRecord::uncacheAllModels();
    return ok;
}

bool YearDataShop::makeGiftcards(DatabaseConnection& db, const QDate& today, Error* error)
{
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup || setup->doccode_issue_giftcard().isEmpty() || setup->doccode_sales().isEmpty())
        return shopFail(error, QStringLiteral("the store sells no gift cards"));
    // Kept because copyDay() finds the places to renumber by comparing `code1` with this number.
    m_card = nextCardNumber();
    const auto issue = newDocumentAt(setup->doccode_issue_giftcard(), at(today, QTime(20, 1, 7)), error);
    if (!issue || !issue->addGiftcardWithCodeAndValue(m_card, 50.0, error) || !payInCash(*issue, error)
        || !issue->finalizeTransactionWithError(error))
        return false;
    // The sale comes second because it redeems the card the first document issues, which must be
    // finalized by then.
    const auto use = newDocumentAt(setup->doccode_sales(), at(today, QTime(20, 4, 41)), error);
    if (!use || !use->addItemWithCode(m_items.first(), 2, error))
        return false;
    // Never more than the sale is worth: a total of 8 takes 8 from the card and leaves nothing for
    // cash, a total of 40 takes 15.
    const double fromCard = std::min(15.0, use->totalPayValue());
    if (!use->addGiftcardRedemptionWithCodeAndValue(m_card, fromCard, error) || !payInCash(*use, error)
        || !use->finalizeTransactionWithError(error))
        return false;
    const QList<YearDataCopy::Document> made =
        YearDataCopy::readDocuments(db, error, {*issue->dt()->map(), *use->dt()->map()});
    if (made.size() != 2)
        return shopFail(error, QStringLiteral("the gift card's documents were not kept"));
    // The two are told apart by key, so the order in which readDocuments() returns them does not
    // matter.
    const bool issueFirst = made.first().map == *issue->dt()->map();
    m_issue = made.at(issueFirst ? 0 : 1);
    m_use = made.at(issueFirst ? 1 : 0);
    ++m_cardsIssued;
    ++m_cardsUsed;
    return true;
}

bool YearDataShop::makeLongSales(const QDate& today, Error* error)
{
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    if (!setup || setup->doccode_sales().isEmpty())
        return shopFail(error, QStringLiteral("the store has no sales document"));
    const int count = int(std::size(LongSaleLines));
    for (int s = 0; s < count; ++s) {
        // The sales start at 19:03:19 and follow seven minutes apart. The minute must stay below
        // 60, so LongSaleLines can have at most nine entries with this step.
        const auto sale = newDocumentAt(setup->doccode_sales(), at(today, QTime(19, 3 + 7 * s, 19)), error);
        if (!sale)
            return false;
        // Consecutive items of the catalogue: no two lines on one item.
        const int lines = std::min(LongSaleLines[s], int(m_items.size()));
        for (int i = 0; i < lines; ++i) {
            // Each sale starts 101 items after the one before and wraps at the end of the list:
            // with 300 items, the third starts at index 202 and reaches index 0 on its 99th line.
            // Capping `lines` at the list's size keeps a sale from coming round to its first item.
            // Quantities run 1, 2, 3 and again.
            if (!sale->addItemWithCode(m_items.at((s * 101 + i) % m_items.size()), 1 + i % 3, error))
                return false;
        }
        if (!payInCash(*sale, error) || !sale->finalizeTransactionWithError(error))
            return false;
        // Only the key is kept here, not the rows as for the gift card documents.
        m_longSales << *sale->dt()->map();
    }
    return true;
}

bool YearDataShop::makeReceipt(DatabaseConnection& db, const QDate& today, Error* error)
{
    std::shared_ptr<ReceiptPolicy> policy;
    for (const auto& p : ReceiptPolicy::fetchReceiptPoliciesForLoggedInStore()) {
        // The first policy that needs no source document and names a receipt document; finishing
        // the receipt has to produce that document, which is checked below.
        if (!p->isFromDocuments() && !p->doc_receipt().isEmpty()) {
            policy = p;
            break;
        }
    }
    if (!policy)
        return shopFail(error, QStringLiteral("the store has no policy for free goods receipts"));
    // The goods come in before the shop opens; the counted lines match the expected ones.
    const QDateTime start = at(today, QTime(7, 5));
    auto header = ReceiptTranMaster::initWithDefaultValues();
    header->setMap(demoKeyAt(start, {QStringLiteral("receipt_tran_master")}));
    header->setStartdate(start);
    header->setReceipt_policy(policy->code());
    if (!header->save(error))
        return false;
    m_receiptItems = m_items.mid(0, 4);
    // Indexed along with m_receiptItems, so the two must keep the same length.
    const qint64 quantities[] = {6, 12, 3, 24};
    for (int i = 0; i < m_receiptItems.size(); ++i) {
        auto expected = ReceiptTranDetail::initWithDefaultValues();
        // Expected and counted lines carry the same key, line number, item and quantity, so the
        // count shows no difference.
        expected->setMap(header->map());
        expected->setPda(header->pda());
        expected->setLine(i + 1);
        expected->setItem(m_receiptItems.at(i));
        expected->setQty(quantities[i]);
        auto counted = ReceiptTranDetail2::initWithDefaultValues();
        counted->setMap(header->map());
        counted->setPda(header->pda());
        counted->setLine(i + 1);
        counted->setItem(m_receiptItems.at(i));
        counted->setQty(quantities[i]);
        if (!expected->save(error) || !counted->save(error))
            return false;
    }
    // Completed as its screen completes it: loaded, then finished into its receipt document.
    ReceiptTranDetailMethods engine;
    QEventLoop loop;
    // Connected before loading starts, so that a signal sent early is not missed. If loading has
    // already ended when the call returns, the loop is not entered: it would find no further
    // signal to end it.
    QObject::connect(&engine, &ReceiptTranDetailMethods::loadingFinished, &loop, &QEventLoop::quit);
    engine.loadWithReceiptTranMaster(header);
    if (engine.isLoading()) {
        // Ends the wait after 60 seconds. The loop stops the same way in both cases, so
        // isLoading() is asked again to tell a finished load from a timeout.
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        loop.exec();
    }
    if (engine.isLoading())
        return shopFail(error, QStringLiteral("the goods receipt did not load"));
    if (!engine.finalizeReceiptTranWithError(error))
        return error && *error ? false : shopFail(error, QStringLiteral("the goods receipt could not be completed"));
    if (!header->map_receipt())
        return shopFail(error, QStringLiteral("the goods receipt made no document"));
    const QVariantList key{*header->map(), header->pda()};
    // Read only after the receipt is finished, so the rows hold its final state. copyReceipt()
    // starts from these rows and changes just the columns that must differ.
    const Rows master = rowsOf(db, QStringLiteral("receipt_tran_master"), key);
    m_expected = rowsOf(db, QStringLiteral("receipt_tran_detail"), key);
    m_counted = rowsOf(db, QStringLiteral("receipt_tran_detail2"), key);
    const QList<YearDataCopy::Document> document = YearDataCopy::readDocuments(db, error, {*header->map_receipt()});
    if (master.isEmpty() || document.isEmpty())
        return shopFail(error, QStringLiteral("the goods receipt was not kept"));
    m_receipt = master.first();
    m_receiptDocument = document.first();
    ++m_receiptsMade;
    return true;
}

bool YearDataShop::copyDay(DatabaseConnection& db, const QDate& day, qint64 opening, QHash<QString, qint64>& seq,
                           QSet<qint64>& taken, QRandomGenerator& rng, Error* error)
{
    // The card's number wherever the original names it.
    auto cardEdit = [this](const QString& card) {
        return [this, card](const RecordClass&, QVariantMap& row) {
            // Applied to rows of any table; a row whose `code1` is something else stays as it was.
            if (row.value(QStringLiteral("code1")).toString() == m_card)
                row.insert(QStringLiteral("code1"), card);
        };
    };
    // Cards are sold in the evening, after the day's other sales.
    QStringList issued;
    // bounded() leaves out its upper limit, so the + 1 makes MaxCardsPerDay reachable.
    const int cards = MinCardsPerDay + int(rng.bounded(MaxCardsPerDay - MinCardsPerDay + 1));
    for (int i = 0; i < cards; ++i) {
        // 20:02:11, 20:11:11 and so on. Nine-minute steps keep the minute below 60 for up to seven
        // cards; the uses below start at minute 6 and have room for six.
        const QDateTime when = at(day, QTime(20, 2 + 9 * i, 11));
        const QString card = nextCardNumber();
        if (!YearDataCopy::copyDocument(db, m_issue, YearDataCopy::freeKey(taken, when), when, opening, seq,
                                        cardEdit(card), error))
            return false;
        issued << card;
        ++m_cardsIssued;
    }
    // Limited by the cards waiting from earlier days: with two waiting and a draw of three, two
    // are used, and with none waiting there is no use.
    const int uses = std::min(int(m_unusedCards.size()), 1 + int(rng.bounded(MaxCardUsesPerDay)));
    for (int i = 0; i < uses; ++i) {
        const QDateTime when = at(day, QTime(20, 6 + 9 * i, 37));
        // Takes the card that has waited longest and removes it, so each card is redeemed once at
        // most.
        if (!YearDataCopy::copyDocument(db, m_use, YearDataCopy::freeKey(taken, when), when, opening, seq,
                                        cardEdit(m_unusedCards.takeFirst()), error))
            return false;
        ++m_cardsUsed;
    }
    // Added only after the uses are written, so a card is not redeemed on the day it was sold.
    m_unusedCards += issued;
    // Goods come in before the shop opens.
    const int receipts = 1 + int(rng.bounded(MaxReceiptsPerDay));
    for (int i = 0; i < receipts; ++i) {
        // Starts are 15 minutes apart and a receipt takes 12, so one is done before the next
        // begins: 7:10:05 to 7:22:05, then 7:25:05. The minute allows four receipts a day.
        if (!copyReceipt(db, day, QTime(7, 10 + 15 * i, 5), opening, seq, taken, rng, error))
            return false;
    }
    return true;
}

QDateTime YearDataShop::at(const QDate& day, const QTime& time) const
{
    // The moments of originals and copies are all formed here, so they share one m_now.
    return madeUpMomentOfDay(day, time, m_now);
}

bool YearDataShop::copyReceipt(DatabaseConnection& db, const QDate& day, const QTime& time, qint64 opening,
                               QHash<QString, qint64>& seq, QSet<qint64>& taken, QRandomGenerator& rng, Error* error)
{
    const QDateTime when = at(day, time);
    // Formed as in makeReceipt(), from the start and the table name. The receipt document has a
    // key of its own, taken from the finishing time.
    const qint64 map = demoKeyAt(when, {QStringLiteral("receipt_tran_master")});
    const QDateTime done = at(day, time.addSecs(12 * 60));
    const qint64 documentMap = YearDataCopy::freeKey(taken, done);
    // Other items each time, a line each.
    QHash<QString, QString> itemOf;
    QSet<QString> chosen;
    for (const QString& item : std::as_const(m_receiptItems)) {
        QString other;
        // Redrawn until the item is new to this receipt. The one mapping in `itemOf` then serves
        // the expected lines, the counted lines and the document, which therefore agree on their
        // items.
        do
            other = m_items.at(int(rng.bounded(qint64(m_items.size()))));
        while (chosen.contains(other));
        chosen.insert(other);
        itemOf.insert(item, other);
    }
    auto dated = [](QVariantMap& row, const QString& column, const QDateTime& at) {
        // A date the original left null stays null in the copy.
        if (!row.value(column).isNull())
            row.insert(column, at);
    };

    QVariantMap header = m_receipt;
    header.insert(QStringLiteral("map"), map);
    header.insert(QStringLiteral("insdate"), when);
    header.insert(QStringLiteral("startdate"), when);
    header.insert(QStringLiteral("finishdate"), done);
    dated(header, QStringLiteral("upddate"), done);
    dated(header, QStringLiteral("dbupddate"), done);
    // Points to the document written at the end of this method; its key is already reserved in
    // `taken`.
    header.insert(QStringLiteral("map_receipt"), documentMap);
    // The copy refers to no difference document, whatever the original's row holds.
    header.insert(QStringLiteral("map_difference"), QVariant());
    header.insert(QStringLiteral("pda_difference"), QVariant());
    if (!YearDataCopy::insertRow(db, ReceiptTranMaster::staticRecordClass(), header, error))
        return false;
    const std::pair<const Rows*, const RecordClass*> lines[] = {
        {&m_expected, &ReceiptTranDetail::staticRecordClass()},
        {&m_counted, &ReceiptTranDetail2::staticRecordClass()},
    };
    for (const auto& [rows, cls] : lines) {
        for (QVariantMap row : *rows) {
            row.insert(QStringLiteral("map"), map);
            // Relies on each stored line being for one of m_receiptItems; another item would have
            // no entry and become an empty string.
            row.insert(QStringLiteral("item"), itemOf.value(row.value(QStringLiteral("item")).toString()));
            dated(row, QStringLiteral("dbupddate"), when);
            if (!YearDataCopy::insertRow(db, *cls, row, error))
                return false;
        }
    }
    // Only item lines are changed, and only for items that were swapped. `itemOf` is captured by
    // reference, which holds because the edit is used within this call.
    const auto edit = [&itemOf](const RecordClass& cls, QVariantMap& row) {
        if (cls.table == QLatin1String("pt") && itemOf.contains(row.value(QStringLiteral("item")).toString()))
            row.insert(QStringLiteral("item"), itemOf.value(row.value(QStringLiteral("item")).toString()));
    };
    // Dated at `done`, not at the start, to match the receipt's finish date.
    if (!YearDataCopy::copyDocument(db, m_receiptDocument, documentMap, done, opening, seq, edit, error))
        return false;
    ++m_receiptsMade;
    return true;
}
