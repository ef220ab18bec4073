// Completing a receipt into its receipt and difference documents, unlocking it, deleting it.

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"

#include "core/GlobalMethods.h"
#include "core/NotificationCenter.h"
#include "db/DatabaseConnection.h"
#include "db/RecordQuery.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/sale/SalesTransactionObject.h"

namespace {

// Puts a record back to a snapshot after a failed write. Columns that were set since and are not
// in the snapshot must be nulled first, as the second loop cannot know them. With a snapshot of
// is_closed 0 and a record now holding is_closed 1 and a finishdate, the date becomes null and
// is_closed returns to 0.
void restoreValues(PersistentRecord& record, const QVariantMap& before)
{
    const QVariantMap now = record.recordDictionary();
    for (auto it = now.begin(); it != now.end(); ++it) {
        if (!before.contains(it.key()))
            record.setColumnValue(it.key(), QVariant());
    }
    for (auto it = before.begin(); it != before.end(); ++it)
        record.setColumnValue(it.key(), it.value());
}

// A QVariant keeps the exact type it was given, so a receiver has to take out a
// `shared_ptr<PersistentRecord>` and cast it down. Asking for the derived pointer would yield
// null.
QVariant headerVariant(const std::shared_ptr<ReceiptTranMaster>& header)
{
    return QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(header));
}

} // namespace

std::shared_ptr<ReceiptTranDoc> ReceiptTranDetailMethods::lastReceiptTranDoc() const
{
    std::shared_ptr<ReceiptTranDoc> last;
    for (const auto& d : m_docs) {
        if (!last || d->line().value_or(0) > last->line().value_or(0))
            last = d;
    }
    return last;
}

bool ReceiptTranDetailMethods::shouldFinalize() const
{
    return m_tranMaster && !m_tranMaster->isClosed() && !m_g.objects.isEmpty() && !isUnread();
}

bool ReceiptTranDetailMethods::shouldCreateReceiptTran() const
{
    const auto policy = receiptPolicy();
    // Needs both a document code in the policy and at least one item with expected lines. The rows
    // are grouped anew on each call, so the answer follows the current objects.
    return policy && !policy->doc_receipt().isEmpty() && !getReceiptTranDetailObjectsArray().isEmpty();
}

bool ReceiptTranDetailMethods::shouldCreateDifferenceTran() const
{
    const auto policy = receiptPolicy();
    return policy && !policy->doc_difference().isEmpty() && !getDifferencesTranDetailObjectsArray().isEmpty();
}

void ReceiptTranDetailMethods::createDocs()
{
    std::shared_ptr<SalesTransactionObject> receipt;
    std::shared_ptr<SalesTransactionObject> difference;
    const auto policy = receiptPolicy();
    if (!m_g.objects.isEmpty() && shouldFinalize() && policy) {
        const auto doc = lastReceiptTranDoc();
        if (!policy->doc_receipt().isEmpty())
            receipt = createTransactionWithDocCode(policy->doc_receipt(), getReceiptTranDetailObjectsArray(), doc,
                                                   ReceiptDoc);
        if (!policy->doc_difference().isEmpty())
            difference = createTransactionWithDocCode(policy->doc_difference(), getDifferencesTranDetailObjectsArray(),
                                                      doc, DifferenceDoc);
    }
    // Both members are overwritten even when nothing was made, so a call that finds the receipt
    // closed, unread or without a policy clears the documents held before.
    m_differenceTran = difference;
    m_receiptTran = receipt;
}

// Null means that no document is called for. An object without a `dt()` means that its creation
// failed, and `finalizeReceiptTranWithError` relies on this difference to refuse the completion.
std::shared_ptr<SalesTransactionObject> ReceiptTranDetailMethods::createTransactionWithDocCode(
    const QString& doccode, const ReceiptTranDetailObjects& objects, const std::shared_ptr<ReceiptTranDoc>& tranDoc,
    int type)
{
    if (doccode.isEmpty() || objects.isEmpty() || (type != ReceiptDoc && type != DifferenceDoc))
        return nullptr;
    QList<std::shared_ptr<Item>> records;
    for (const auto& o : objects) {
        const auto item = o->itemModel();
        // The receipt document takes the expected quantity, not the scanned one; whatever was over
        // or short goes into the difference document through `diffQty`.
        const qint64 qty = type == ReceiptDoc ? o->docQty() : o->diffQty();
        // A line of quantity 0 is refused by the document: such an item makes no line.
        if (!item || item->code().isEmpty() || qty == 0)
            continue;
        // The quantity travels on the item record itself, because `addItemModels` below is given
        // nothing but the records.
        item->applyDefaultQty(double(qty));
        records << item;
    }
    if (records.isEmpty())
        return nullptr;
    auto tran = std::make_shared<SalesTransactionObject>();
    tran->setShouldCreateTempTransaction(false);
    Error error;
    if (!tran->createTransactionWithDocCodeForCustomerCode(doccode, tranDoc ? tranDoc->doc_customer() : QString(),
                                                           &error)
        || !tran->dt())
        return tran;
    const auto dt = tran->dt();
    if (tranDoc) {
        // Only the difference document takes over the date of the source document; the receipt
        // document keeps the one it was created with.
        if (type == DifferenceDoc && tranDoc->doc_insdate().isValid())
            dt->setInsdate(tranDoc->doc_insdate());
        if (!tranDoc->doc_tradecode().isEmpty())
            dt->setTradecode(tranDoc->doc_tradecode());
        // The source number is used only where the new document has no sequence of its own to
        // number it.
        if (!tran->documentSequence() && tranDoc->doc_seq_nr())
            dt->setSeq_nr(tranDoc->doc_seq_nr());
        // Without a trade code from the source document the transaction works out its own, after
        // the date and number above are set.
        if (tranDoc->doc_tradecode().isEmpty())
            dt->refreshTradecode();
    }
    tran->addItemModels(records, &error);
    return tran;
}

bool ReceiptTranDetailMethods::finalizeReceiptTranWithError(Error* error)
{
    setError(error, Error());
    if (!shouldFinalize())
        return false;
    // Documents already made by `createDocs` are used as they are; new ones are made only when
    // neither exists.
    if (!m_receiptTran && !m_differenceTran && shouldFinalizeWithDocCreation())
        createDocs();
    const auto header = m_tranMaster;
    const auto receipt = m_receiptTran && m_receiptTran->dt() ? m_receiptTran : nullptr;
    const auto difference = m_differenceTran && m_differenceTran->dt() ? m_differenceTran : nullptr;
    if ((m_receiptTran && !receipt) || (m_differenceTran && !difference)) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageReceiptDocumentNotCreated")));
        return false;
    }

    // The snapshot must come before `prepareUpdate`, so that a failed write can also undo whatever
    // that call sets on the header.
    const QVariantMap before = header->recordDictionary();
    header->prepareUpdate();
    header->setFinishdate(GlobalMethods::now());
    header->setIs_closed(1);
    // The header stores the keys of its documents, so each `dt()` must already have its key here.
    // For a document that was not made, the link is cleared.
    header->setMap_receipt(receipt ? receipt->dt()->map() : std::nullopt);
    header->setPda_receipt(receipt ? receipt->dt()->pda() : QString());
    header->setMap_difference(difference ? difference->dt()->map() : std::nullopt);
    header->setPda_difference(difference ? difference->dt()->pda() : QString());

    // The order matters: `align` copies from the receipt document and needs it prepared before its
    // turn comes for the difference document.
    QList<std::shared_ptr<TransactionsObject>> objects;
    if (receipt)
        objects << receipt;
    if (difference)
        objects << difference;
    // The difference document follows the receipt document, which is prepared (and numbered) first.
    auto align = [receipt, difference](TransactionsObject& object) {
        // Compared by address, so the receipt document passes through unchanged. Without a receipt
        // document there is nothing to align to.
        if (!receipt || &object != difference.get())
            return;
        const auto from = receipt->dt();
        const auto to = difference->dt();
        to->setCustomer(from->customer());
        difference->issueTogetherWith(*from);
        // The receipt's number is copied only when the difference document has no sequence of its
        // own; the customer and the trade code are copied in either case.
        if (!difference->documentSequence())
            to->setSeq_nr(from->seq_nr());
        to->setTradecode(from->tradecode());
    };
    Error e;
    // On failure only the header is put back. The documents stay in their members, so another
    // attempt finds them and does not create new ones.
    if (!TransactionsObject::finalizeTransactionsWithError(objects, {header}, &e, align)) {
        restoreValues(*header, before);
        setError(error, e);
        return false;
    }
    // The flag is held by each object as well as by the grouping, and both must change together.
    // This happens only after the write succeeded.
    for (const auto& o : m_g.objects)
        o->isDocQtyEditable = false;
    m_g.docQtyEditable = false;
    refreshBoxView();
    refreshView();
    postNotificationNamed(RECEIPT_TRAN_FINALIZED_NOTIF, headerVariant(header));
    return true;
}

bool ReceiptTranDetailMethods::unlockReceiptTranWithError(Error* error)
{
    setError(error, Error());
    if (!m_tranMaster || !m_tranMaster->isClosed() || isUnread())
        return false;
    // What the deletion of its documents takes with them is read first: a failed read refuses the unlock.
    for (const auto& tran : {m_receiptTran, m_differenceTran}) {
        if (tran && !tran->readForDeletionWithError(error))
            return false;
    }
    const auto header = m_tranMaster;
    // As in completion, the snapshot precedes every change to the header, including those of
    // `prepareUpdate`.
    const QVariantMap before = header->recordDictionary();
    header->prepareUpdate();
    header->setFinishdate(QDateTime());
    header->setIs_closed(0);
    header->setMap_receipt(std::nullopt);
    header->setPda_receipt(QString());
    header->setMap_difference(std::nullopt);
    header->setPda_difference(QString());

    // Collects the records of both documents, so the single call below can delete them together
    // with the header's update.
    RecordList toDelete;
    if (m_receiptTran)
        toDelete += m_receiptTran->prepareCancelationForDelete(true);
    if (m_differenceTran)
        toDelete += m_differenceTran->prepareCancelationForDelete(true);
    // The header and the documents go together: never a reopened receipt beside its old documents.
    Error e;
    if (!PersistentRecord::saveAndDeleteModelsArrays({header}, toDelete, &e)) {
        restoreValues(*header, before);
        setError(error, e);
        return false;
    }
    // Dropped only after the write succeeded. With both members null, the next completion makes
    // new documents from the lines as they are then.
    m_receiptTran.reset();
    m_differenceTran.reset();
    const bool editable = !header->isFromDocs();
    m_g.docQtyEditable = editable;
    for (const auto& o : m_g.objects)
        o->isDocQtyEditable = editable;
    refreshBoxView();
    refreshView();
    postNotificationNamed(RECEIPT_TRAN_UNLOCKED_NOTIF, headerVariant(header));
    return true;
}

// Static, as it works from the header's key alone and needs no loaded engine. It first collects
// all records, then deletes them.
bool ReceiptTranDetailMethods::deleteAllForReceiptTranMaster(const std::shared_ptr<ReceiptTranMaster>& tranMaster,
                                                             Error* error)
{
    setError(error, Error());
    if (!tranMaster || !tranMaster->map() || tranMaster->pda().isEmpty())
        return false;
    const auto map = tranMaster->map();
    const QString pda = tranMaster->pda();
    // The four reads share this error, which is tested once after the last of them. Nothing has
    // been deleted by then, so a failed read cannot lead to a partial deletion.
    Error e;
    RecordList records;
    for (const auto& r : ReceiptTranDetail::fetchWithMapAndPda(map, pda, &e))
        records << r;
    for (const auto& r : ReceiptTranDetail2::fetchWithMapAndPda(map, pda, &e))
        records << r;
    // Boxes and source documents go by key whatever the policy says now: nothing is left behind.
    for (const auto& r : ReceiptTranBox::fetchWithMapAndPda(map, pda, &e))
        records << r;
    for (const auto& r : RecordQuery::initWithModel<ReceiptTranDoc>()
                             .where(QStringLiteral("map"), QStringLiteral("="), *map)
                             .where(QStringLiteral("pda"), QStringLiteral("="), pda)
                             .query(&e))
        records << r;
    if (e) {
        setError(error, e);
        return false;
    }
    // The header goes last, after everything that carries its key.
    records << tranMaster;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    return db.inTransaction(
        [&](Error* te) {
            // Each deletion uses the connection that holds the transaction. The first failure
            // returns false, which ends the transaction without keeping the earlier deletions.
            for (const auto& r : records) {
                if (!r->deleteOnConnection(db, te))
                    return false;
            }
            return true;
        },
        error);
}
