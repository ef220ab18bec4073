/*
 * Edits the header of a sale: it decides which rows appear, gives them their pickers, checks the
 * input and carries the result back to the transaction. Edits are made on a copy of the header
 * where one exists, and getEditDt is the way to reach it. As rows are built, attachPickerToItem
 * fetches choices from SalesMasterPickers and may drop a row. On saving,
 * shouldContinueRefreshModels checks the series number, and didRefreshModelsAndDismiss applies
 * linked and source documents first, then plain columns, free lists and campaign, and calls the
 * base class only when all of that succeeded.
 */
#include "retail/sale/ui/SalesMasterViewController.h"

#include "core/DateTimeMethods.h"
#include "core/Language.h"
#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/DocumentSetup.h"
#include "records/Customer.h"
#include "retail/shared/ReceiptPolicy.h"
#include "retail/sale/ui/SalesMasterPickers.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPicker.h"
#include "retail/sale/DocumentHandwrittenSeq.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

SalesMasterViewController::SalesMasterViewController(QWidget* parent)
    : TransactionMainInfoViewController(parent)
{
}

// Falls back to the transaction's own header when there is no copy of it. A caller that writes to
// the result may therefore be changing the live header, and one that compares the two must first
// check that they differ. Null is returned only without a transaction or header.
std::shared_ptr<Dt> SalesMasterViewController::getEditDt() const
{
    const auto header = tranObject() ? tranObject()->dt() : nullptr;
    const auto copy = std::dynamic_pointer_cast<Dt>(getCopiedModelFor(header));
    return copy ? copy : header;
}

std::shared_ptr<SalesTransactionObject> SalesMasterViewController::getSalesTranObject() const
{
    return std::dynamic_pointer_cast<SalesTransactionObject>(tranObject());
}

void SalesMasterViewController::viewDidLoad()
{
    TransactionMainInfoViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelTitleTransactionMain"));
    addNavigationItemType(XLNNavigationItem::Close);
    addNavigationItemType(XLNNavigationItem::Right);
    rightBarButtonVisible(!isDisplayOnly());
}

void SalesMasterViewController::didApplyTranObjectAsNew(bool asNew)
{
    TransactionMainInfoViewController::didApplyTranObjectAsNew(asNew);
    // Registered only for a newly applied transaction, after the base class has done its part.
    if (asNew && tranObject())
        addEditModel(tranObject()->dt());
}

QStringList SalesMasterViewController::headerColumns() const
{
    QStringList columns = TransactionMainInfoViewController::headerColumns();
    // Each insertion looks up the column placed before it, which gives the order seq_nr, linkedDt,
    // transformedDt. If seq_nr were absent, indexOf would give -1 and linkedDt would go to the
    // very front.
    columns.insert(columns.indexOf(QStringLiteral("seq_nr")) + 1, QStringLiteral("linkedDt"));
    columns.insert(columns.indexOf(QStringLiteral("linkedDt")) + 1, QStringLiteral("transformedDt"));
    columns << QString::fromLatin1(SalesMasterPickers::kCampaignColumn);
    return columns;
}

bool SalesMasterViewController::shouldAddItemWithItemColumnNameFromScenario(const std::shared_ptr<EditTableViewItem>& item,
                                                                            const QString& column, bool fromScenario)
{
    // The base class's answer is a starting point which the rules below can overrule in both
    // directions: customer is dropped whatever it says, and the number rows are kept.
    bool base = TransactionMainInfoViewController::shouldAddItemWithItemColumnNameFromScenario(item, column, fromScenario);
    const QString name = item && !item->columnName().isEmpty() ? item->columnName() : column;
    const auto header = getEditDt();
    // The picker is attached before base is looked at, so it is set even when the base class
    // refuses the row. The seq row needs this, as it can be kept below for a handwritten document
    // despite that refusal.
    if (item && header)
        base = attachPickerToItem(item, name, header) && base;
    if (name == QStringLiteral("customer"))
        return false;
    if (name == QStringLiteral("seq_nr") || name == QStringLiteral("tradecode"))
        return true;
    if (name == QStringLiteral("seq")) {
        const auto document = header ? header->documentModel() : nullptr;
        return (document && document->isHandwritten()) || base;
    }
    // For customer and gift card transactions the row needs a customer other than the default one.
    // Other document codes keep the answer reached so far.
    if (name == QStringLiteral("transformedDt") && base && header
        && (DocumentSetup::isCustomerTransactionDoccode(header->doccode())
            || DocumentSetup::isGiftCardTransactionDoccode(header->doccode())))
        return header->customer() != Customer::defCustomerCode();
    return base;
}

// The result says whether the row may stay, not whether it got a picker: a column that is not
// handled here gets none and still returns true. False means that the choices were read and there
// are none.
bool SalesMasterViewController::attachPickerToItem(const std::shared_ptr<EditTableViewItem>& item, const QString& name,
                                                   const std::shared_ptr<Dt>& header)
{
    // Makes the row's value the entry's object: a code, a day, or no value for "—". The document
    // rows do not set it, since their selected records are read from the item when saving.
    const auto codeOf = [](const std::shared_ptr<ModelDataPickerObject>& entry) { return entry->object(); };
    std::shared_ptr<ModelDataPicker> picker;
    if (name == QStringLiteral("seq")) {
        picker = SalesMasterPickers::seriesPicker(header);
        if (picker)
            item->setValueForEntry(codeOf);
        // A handwritten document without series of its own keeps the typed row.
        item->setModelDataPicker(picker);
        return true;
    }
    // Unknown is not none: a row whose choices could not be read stays and says so, and what the document
    // holds cannot be changed from a list that was not read.
    const auto sayUnread = [&item] {
        item->setIsDisplayOnly(true);
        item->setShownTextInPlaceOfValue(Language::translate(QStringLiteral("labelChoicesUnread")));
        return true;
    };
    Error unread;
    if (name.startsWith(QStringLiteral("freelist"))) {
        // The name's 8 leading letters are skipped, so "freelist3" gives list 3. A name without a
        // number gives 0, which freelistPicker refuses, and the row is dropped.
        picker = SalesMasterPickers::freelistPicker(header, name.mid(8).toInt(), &unread);
        if (unread)
            return sayUnread();
        if (!picker)
            return false;
        item->setValueForEntry(codeOf);
    } else if (name == QLatin1String(SalesMasterPickers::kCampaignColumn)) {
        picker = SalesMasterPickers::campaignPicker(header, &unread);
        if (unread)
            return sayUnread();
        if (!picker)
            return false;
        item->setValueForEntry(codeOf);
    } else if (name == QStringLiteral("insdate")) {
        const auto document = header->documentModel();
        const bool paid = document && !document->payway_doctype().isEmpty();
        const auto opening = GlobalsRetail::activePosTranMaster();
        const QDateTime last = header->curdate().isValid() ? header->curdate() : QDateTime::currentDateTime();
        // The active opening's start limits the days only for a document that has a
        // payway_doctype. In other cases the invalid date lets dayPicker go back 30 days. This
        // range has to agree with isInsDateValidForValueForItem, which checks the chosen value.
        picker = SalesMasterPickers::dayPicker(header, paid && opening ? opening->start() : QDateTime(), last);
        if (picker)
            item->setValueForEntry(codeOf);
    } else if (name == QStringLiteral("linkedDt") || name == QStringLiteral("transformedDt")) {
        const auto tran = tranObject();
        const bool link = name == QStringLiteral("linkedDt");
        // What the transaction holds now is passed along so that it is preselected: at most one
        // linked document, or the whole list of transformed ones.
        QList<std::shared_ptr<Dt>> chosen;
        if (tran && link) {
            if (const auto linked = tran->getLinkedDtModel())
                chosen << linked;
        } else if (tran) {
            chosen = tran->getTransformedDtModelsArray();
        }
        picker = SalesMasterPickers::documentsPicker(
            header, link ? DocumentRelative::Link : DocumentRelative::Transformation, chosen, &unread);
        if (unread)
            return sayUnread();
        if (!picker)
            return false;
    }
    if (picker)
        item->setModelDataPicker(picker);
    return true;
}

void SalesMasterViewController::didAddCellItem(const std::shared_ptr<EditTableViewItem>& item)
{
    TransactionMainInfoViewController::didAddCellItem(item);
    const QString column = item->columnName();
    if (column != QStringLiteral("tradecode") && column != QStringLiteral("seq_nr") && column != QStringLiteral("seq"))
        return;
    // Required also when the row becomes read-only below: the number is then supplied by the
    // document sequence instead of being typed.
    item->setIsRequired(true);
    const auto sale = getSalesTranObject();
    if (sale && sale->documentSequence()) {
        item->setIsDisplayOnly(true);
        // The number in memory goes to whichever sale is finished next: an open sale shows none.
        const auto header = sale->dt();
        // Read from the transaction's header, not the edited copy. The series row is left out
        // because its value is already settled, and a finalized document shows its real number.
        if (column != QStringLiteral("seq") && header && !header->isFinalized())
            item->setShownTextInPlaceOfValue(Language::translate(QStringLiteral("labelNumberGivenOnCompletion")));
    }
}

// Adds a range to the base class's check for documents with a payway_doctype: from the day of the
// active opening to the day the document was created. Created on 10 May at 14:00 with an opening
// on 9 May, it accepts 9 and 10 May and refuses 8 and 11 May.
bool SalesMasterViewController::isInsDateValidForValueForItem(const QDateTime& value,
                                                              const std::shared_ptr<EditTableViewItem>& item)
{
    if (!TransactionMainInfoViewController::isInsDateValidForValueForItem(value, item))
        return false;
    const auto header = getEditDt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || document->payway_doctype().isEmpty())
        return true;
    const QDateTime created = header->curdate().isValid() ? header->curdate() : QDateTime::currentDateTime();
    const QDateTime lastDay = DateTimeMethods::getDateStart(created);
    // The creation day is accepted before the opening is looked at. A document created on 8 May
    // and edited under an opening of 9 May would otherwise fail even with its own day, as 8 May
    // lies before the first day.
    if (value.isNull() || value == lastDay)
        return true;
    const auto opening = GlobalsRetail::activePosTranMaster();
    const QDateTime firstDay = opening ? DateTimeMethods::getDateStart(opening->start()) : QDateTime();
    if (firstDay.isNull())
        return true;
    return !(value < firstDay || value > lastDay);
}

// Returning false stops the save. Without a seq row or a chosen series there is nothing to check,
// and a series that is not found for the document code does not block either; a failed read does.
bool SalesMasterViewController::shouldContinueRefreshModels()
{
    const auto item = getItemForColumnForModel(QStringLiteral("seq"), nullptr);
    const auto header = getEditDt();
    if (!item || !header || header->seq().isEmpty())
        return true;
    const auto read = DocumentHandwrittenSeq::fetchSeqForDoccode(header->doccode(), header->seq());
    Error error;
    if (!read.succeeded(&error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
        return false;
    }
    const auto series = read.value();
    if (!series)
        return true;
    // The verdict comes back through error alone, which is still empty at this point because the
    // read succeeded.
    SalesTransactionObject::checkDtAndDocumentHandwrittenSeqWithError(header, series, &error);
    if (!error)
        return true;
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
    return false;
}

void SalesMasterViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    TransactionMainInfoViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        sender, value, displayValue, column, model, item);
    // An invalid value means that the selection was cleared, and the number already entered is
    // then left alone.
    if (column != QStringLiteral("transformedDt") || !item || !value.isValid())
        return;
    const auto header = getEditDt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || !document->isHandwritten())
        return;
    // A handwritten document made from a received delivery note carries the note's number.
    const auto source = std::dynamic_pointer_cast<Dt>(item->firstSelectedObject().value<std::shared_ptr<PersistentRecord>>());
    // Receipt policies for the source's document code are what mark it as a received delivery note
    // here. A source without a number is skipped, so the row is not overwritten with nothing.
    if (!source || !source->seq_nr() || source->doccode().isEmpty()
        || ReceiptPolicy::fetchStoreReceiptPoliciesForDoccode(source->doccode()).isEmpty())
        return;
    const auto numberItem = getItemForColumnForModel(QStringLiteral("seq_nr"), header);
    if (!numberItem)
        return;
    // A row with a cell takes the number through that cell, so the shown text changes with the
    // value. Without a cell it is written directly to the header being edited.
    if (EditTableViewCell* cell = cellForEditTableViewItem(numberItem.get()))
        cell->applyColumnValueAndRefreshDisplayValue(*source->seq_nr(), true);
    else
        header->setSeq_nr(*source->seq_nr());
}

// Each step runs only if the one before it succeeded. A failure shows its error and returns before
// the base class is called, so the dismissal there is not reached.
void SalesMasterViewController::didRefreshModelsAndDismiss()
{
    const auto object = tranObject();
    const auto header = object ? object->dt() : nullptr;
    const auto copy = getEditDt();
    // Documents to follow or to take lines from are applied first: a transformation may bring the
    // source's customer and lines, and the edited header fields go over them.
    const auto linkedItem = getItemForColumnForModel(QStringLiteral("linkedDt"), nullptr);
    const auto transformedItem = getItemForColumnForModel(QStringLiteral("transformedDt"), nullptr);
    if (object && ((linkedItem && linkedItem->valueChanged()) || (transformedItem && transformedItem->valueChanged()))) {
        Error error;
        bool done = true;
        // A cleared link has no selected object, so the cast gives null and the transaction is
        // told to follow no document.
        if (linkedItem && linkedItem->valueChanged())
            done = object->applyLinkedTransaction(
                std::dynamic_pointer_cast<Dt>(linkedItem->firstSelectedObject().value<std::shared_ptr<PersistentRecord>>()),
                linkedItem->columnName(), &error);
        if (done && transformedItem && transformedItem->valueChanged()) {
            QList<std::shared_ptr<Dt>> sources;
            for (const auto& entry : transformedItem->selectedItemsArray()) {
                if (auto dt = std::dynamic_pointer_cast<Dt>(entry->object().value<std::shared_ptr<PersistentRecord>>()))
                    sources << dt;
            }
            // Reached also with an empty list, when the user has deselected all sources.
            done = object->transformFromTransactions(sources, transformedItem->columnName(), &error);
        }
        if (!done) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                               this);
            return;
        }
    }
    // Needs a real copy and a header that is marked as modified; with no copy, getEditDt returns
    // the header itself and there is nothing to carry over. A non-null header also implies a
    // non-null object, which the calls below rely on.
    if (header && copy && copy != header && getOriginalModifiedModelsArray().contains(header)) {
        // Free lists go to the document together, as one map of the changed columns.
        QVariantMap freelists;
        for (int n = 1; n <= 4; ++n) {
            const QString column = QStringLiteral("freelist%1").arg(n);
            const auto item = getItemForColumnForModel(column, nullptr);
            if (item && itemValueChanged(item))
                freelists.insert(column, copy->columnValue(column));
        }
        const QString campaign = QString::fromLatin1(SalesMasterPickers::kCampaignColumn);
        const auto campaignItem = getItemForColumnForModel(campaign, nullptr);
        const bool campaignChanged = campaignItem && itemValueChanged(campaignItem);
        const QVariantMap values = copy->recordDictionary();
        // Writes just the columns that differ from the header. Free lists and the campaign are
        // held back because they go through refreshTransactionValueForColumn below, and setting
        // them here would put the new values in the header ahead of those calls.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (!it.key().startsWith(QStringLiteral("freelist")) && it.key() != campaign
                && header->columnValue(it.key()) != it.value())
                header->setColumnValue(it.key(), it.value());
        }
        Error error;
        // The transaction takes up the plain columns before free lists and campaign, so the later
        // changes work on the updated header.
        bool done = object->refreshValuesForTransactionModel(header, &error);
        if (done && !freelists.isEmpty())
            done = object->refreshTransactionValueForColumn(freelists, QStringLiteral("freelist"), &error);
        // The campaign goes to the document as its own change, so the document recomputes under it.
        if (done && campaignChanged) {
            const QString code = copy->columnValue(campaign).toString();
            // An empty code is passed as an invalid QVariant, the same form textEntry gives the
            // "—" entry, so clearing the campaign arrives as no value.
            done = object->refreshTransactionValueForColumn(code.isEmpty() ? QVariant() : QVariant(code), campaign,
                                                            &error);
        }
        if (!done) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                               this);
            return;
        }
    }
    TransactionMainInfoViewController::didRefreshModelsAndDismiss();
}

void SalesMasterViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    // The title key ties the answer to the error alerts raised above. Yes runs the save again from
    // its first step with the current selections; any other answer does nothing here.
    if (titleKey == QStringLiteral("alertTitleError") && actionType == AlertControllerMethods::ActionYes)
        didRefreshModelsAndDismiss();
}
