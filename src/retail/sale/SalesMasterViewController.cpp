/*
 * Edits a sale's header on a copy and writes the changes back only once they are accepted. Fields
 * are filtered, marked required or locked as they are added, and dates are held to the register
 * opening's days. On the way out shouldContinueRefreshModels checks the handwritten series, then
 * didRefreshModelsAndDismiss moves the changed columns into the document. An error in either step
 * shows an alert instead of closing, and a Yes there goes straight to the second step.
 */
#include "retail/sale/SalesMasterViewController.h"

#include "core/DateTimeMethods.h"
#include "records/Document.h"
#include "retail/sale/DocumentHandwrittenSeq.h"
#include "records/Dt.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/PosTranMaster.h"

SalesMasterViewController::SalesMasterViewController(QWidget* parent)
    : TransactionMainInfoViewController(parent)
{
}

// Gives the copy being edited when there is one, else the document's own header; null without a
// document. Checks in this class read through it so that they see values not yet applied.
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
    // Registers the header for editing only for a new document; a repeated call with asNew false
    // adds nothing.
    if (asNew && tranObject())
        addEditModel(tranObject()->dt());
}

bool SalesMasterViewController::shouldAddItemWithItemColumnNameFromScenario(const std::shared_ptr<EditTableViewItem>& item,
                                                                            const QString& column, bool fromScenario)
{
    const bool base = TransactionMainInfoViewController::shouldAddItemWithItemColumnNameFromScenario(item, column, fromScenario);
    // The item's own column name wins over the one passed in.
    const QString name = item && !item->columnName().isEmpty() ? item->columnName() : column;
    // Left out even when the base or the scenario would show it.
    if (name == QStringLiteral("customer"))
        return false;
    if (name == QStringLiteral("seq_nr") || name == QStringLiteral("tradecode"))
        return true;
    if (name == QStringLiteral("seq")) {
        const auto header = getEditDt();
        const auto document = header ? header->documentModel() : nullptr;
        // A handwritten document gets its series field whatever the base says; for others the
        // base's answer stands.
        return (document && document->isHandwritten()) || base;
    }
    return base;
}

void SalesMasterViewController::didAddCellItem(const std::shared_ptr<EditTableViewItem>& item)
{
    TransactionMainInfoViewController::didAddCellItem(item);
    const QString column = item->columnName();
    if (column != QStringLiteral("tradecode") && column != QStringLiteral("seq_nr") && column != QStringLiteral("seq"))
        return;
    item->setIsRequired(true);
    const auto sale = getSalesTranObject();
    // Once the sale has a document sequence, its trade code, number and series can be seen but not
    // changed.
    if (sale && sale->documentSequence())
        item->setIsDisplayOnly(true);
}

// Narrows the base's check for documents with a payment type: the date must lie between the day
// the register opening started and the day the document was made, both included. Made on 5 May
// under an opening of 3 May, a document takes 3, 4 or 5 May, while 2 and 6 May are refused.
bool SalesMasterViewController::isInsDateValidForValueForItem(const QDateTime& value,
                                                              const std::shared_ptr<EditTableViewItem>& item)
{
    if (!TransactionMainInfoViewController::isInsDateValidForValueForItem(value, item))
        return false;
    const auto header = getEditDt();
    const auto document = header ? header->documentModel() : nullptr;
    if (!document || document->payway_doctype().isEmpty())
        return true;
    // A document without a valid creation date counts as made now.
    const QDateTime created = header->curdate().isValid() ? header->curdate() : QDateTime::currentDateTime();
    const QDateTime lastDay = DateTimeMethods::getDateStart(created);
    if (value.isNull() || value == lastDay)
        return true;
    const auto opening = GlobalsRetail::activePosTranMaster();
    const QDateTime firstDay = opening ? DateTimeMethods::getDateStart(opening->start()) : QDateTime();
    if (firstDay.isNull())
        return true;
    return !(value < firstDay || value > lastDay);
}

bool SalesMasterViewController::shouldContinueRefreshModels()
{
    const auto item = getItemForColumnForModel(QStringLiteral("seq"), nullptr);
    const auto header = getEditDt();
    // With no series field on screen or no series chosen, there is nothing to check.
    if (!item || !header || header->seq().isEmpty())
        return true;
    const auto series = DocumentHandwrittenSeq::fetchSeqForDoccode(header->doccode(), header->seq());
    if (!series)
        return true;
    Error error;
    // The outcome is read from the error alone: if it is set, the refresh stops here and the alert
    // takes over.
    SalesTransactionObject::checkDtAndDocumentHandwrittenSeqWithError(header, series, &error);
    if (!error)
        return true;
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
    return false;
}

void SalesMasterViewController::didRefreshModelsAndDismiss()
{
    const auto object = tranObject();
    const auto header = object ? object->dt() : nullptr;
    const auto copy = getEditDt();
    // Skipped when no copy exists or the header is not among the modified models; the screen then
    // just closes.
    if (header && copy && copy != header && getOriginalModifiedModelsArray().contains(header)) {
        // Free lists go to the document together, as one map of the changed columns.
        QVariantMap freelists;
        for (int n = 1; n <= 4; ++n) {
            const QString column = QStringLiteral("freelist%1").arg(n);
            const auto item = getItemForColumnForModel(column, nullptr);
            // Changing only freelist2 to B gives a map with the single entry freelist2 = B.
            if (item && itemValueChanged(item))
                freelists.insert(column, copy->columnValue(column));
        }
        const QVariantMap values = copy->recordDictionary();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            // Only columns that differ are written, and free lists are held back for their own
            // call below.
            if (!it.key().startsWith(QStringLiteral("freelist")) && header->columnValue(it.key()) != it.value())
                header->setColumnValue(it.key(), it.value());
        }
        Error error;
        bool done = object->refreshValuesForTransactionModel(header, &error);
        // Free lists follow only after the header's refresh succeeded, so the error shown belongs
        // to the first step that failed.
        if (done && !freelists.isEmpty())
            done = object->refreshTransactionValueForColumn(freelists, QStringLiteral("freelist"), &error);
        if (!done) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                               this);
            // Returning before the base call keeps the screen open for a correction or another
            // try.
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
    // Yes does not repeat the series check: after a series alert it applies the edits, after a
    // failed apply it tries again.
    if (titleKey == QStringLiteral("alertTitleError") && actionType == AlertControllerMethods::ActionYes)
        didRefreshModelsAndDismiss();
}
