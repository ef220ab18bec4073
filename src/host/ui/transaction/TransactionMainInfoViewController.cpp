/*
 * Edits a document's header on a copy: addEditModel pairs each Dt with a copy of it, the cells are
 * built on the first copy, and changes are found by comparing the copy with its original. Loading
 * a document empties the pairs, calls didApplyTranObjectAsNew and rebuilds the list if the view is
 * loaded. A pair has to be there before buildEditViewController runs, as without one it adds no
 * header cell. Done checks the date and asks shouldContinueRefreshModels before it dismisses the
 * screen.
 */
#include "ui/transaction/TransactionMainInfoViewController.h"

#include "records/Dt.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"

TransactionMainInfoViewController::TransactionMainInfoViewController(QWidget* parent)
    : EditCustomListViewController(parent)
{
}

void TransactionMainInfoViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
}

void TransactionMainInfoViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject)
{
    m_tranObject = tranObject;
    // A pair left from the document before would stay first, and the cells would be built on that
    // document's header.
    m_copies.clear();
    didApplyTranObjectAsNew(true);
    if (isViewLoaded())
        reloadEditViewController();
}

void TransactionMainInfoViewController::didApplyTranObjectAsNew(bool asNew)
{
    Q_UNUSED(asNew);
}

void TransactionMainInfoViewController::addEditModel(const std::shared_ptr<PersistentRecord>& model)
{
    // A model already paired is passed over, so a second call cannot replace a copy that holds
    // edits.
    if (!model || getCopiedModelFor(model))
        return;
    std::shared_ptr<PersistentRecord> copy;
    if (auto dt = std::dynamic_pointer_cast<Dt>(model)) {
        auto header = std::make_shared<Dt>();
        header->copyAllFromModel(*dt);
        copy = header;
    } else {
        return;
    }
    m_copies.append({model, copy});
}

std::shared_ptr<PersistentRecord> TransactionMainInfoViewController::getCopiedModelFor(
    const std::shared_ptr<PersistentRecord>& model) const
{
    for (const auto& [original, copy] : m_copies) {
        // Compared by pointer: another object with the same values is another model.
        if (original == model)
            return copy;
    }
    return nullptr;
}

RecordList TransactionMainInfoViewController::getOriginalModifiedModelsArray() const
{
    RecordList out;
    for (const auto& [original, copy] : m_copies) {
        const QVariantMap values = copy->recordDictionary();
        // The first column that differs settles it: the original goes in once, however many of its
        // columns changed.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            if (it.value() != original->columnValue(it.key())) {
                out.append(original);
                break;
            }
        }
    }
    return out;
}

std::shared_ptr<EditTableViewItem> TransactionMainInfoViewController::getItemForColumnForModel(
    const QString& column, const std::shared_ptr<PersistentRecord>& model) const
{
    // The header cells hold the copy, so `model` has to be the copy too: its original would match
    // none of them. Null stands for the first copy or, with no pairs, for any model.
    const auto target = model ? model : (m_copies.isEmpty() ? nullptr : m_copies.first().second);
    for (const auto& item : cellItems()) {
        if (item->columnName() == column && (!target || item->getMainModel() == target))
            return item;
    }
    return nullptr;
}

bool TransactionMainInfoViewController::itemValueChanged(const std::shared_ptr<EditTableViewItem>& item) const
{
    if (!item)
        return false;
    // A cell whose model is none of the copies counts as unchanged.
    for (const auto& [original, copy] : m_copies) {
        if (copy == item->getMainModel())
            return copy->columnValue(item->columnName()) != original->columnValue(item->columnName());
    }
    return false;
}

QStringList TransactionMainInfoViewController::headerColumns() const
{
    return {QStringLiteral("insdate"),   QStringLiteral("tradecode"), QStringLiteral("seq"),
            QStringLiteral("seq_nr"),    QStringLiteral("freelist1"), QStringLiteral("freelist2"),
            QStringLiteral("freelist3"), QStringLiteral("freelist4")};
}

bool TransactionMainInfoViewController::shouldAddItemWithItemColumnNameFromScenario(
    const std::shared_ptr<EditTableViewItem>& item, const QString& column, bool fromScenario)
{
    Q_UNUSED(item);
    Q_UNUSED(fromScenario);
    // headerColumns lists seq too, but it gets no cell here: seven of its eight columns do.
    return column != QStringLiteral("seq");
}

void TransactionMainInfoViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    if (m_copies.isEmpty())
        return;
    const auto header = m_copies.first().second;
    for (const QString& column : headerColumns()) {
        auto item = EditTableViewItem::initWithColumnNameForModel(column, header);
        item->setTitleTranslationKey(QStringLiteral("labelDt_%1").arg(column));
        if (column == QStringLiteral("seq_nr"))
            item->setKeyboardType(EditTableViewItem::KeyboardNumberPad);
        if (!shouldAddItemWithItemColumnNameFromScenario(item, column, false))
            continue;
        if (m_displayOnly || column == QStringLiteral("tradecode"))
            item->setIsDisplayOnly(true);
        addCellItem(item);
        didAddCellItem(item);
        // Set again after didAddCellItem, so that the cell ends up display only whatever that call
        // did to it.
        if (m_displayOnly)
            item->setIsDisplayOnly(true);
    }
}

bool TransactionMainInfoViewController::isInsDateValidForValueForItem(const QDateTime& value,
                                                                      const std::shared_ptr<EditTableViewItem>& item)
{
    Q_UNUSED(item);
    // An empty date passes; one that is set but is no real date does not.
    return value.isNull() || value.isValid();
}

bool TransactionMainInfoViewController::isInsDateValid()
{
    // Only a date the user chose is checked: the document's own stamp (with its time of day) stands.
    const auto item = getItemForColumnForModel(QStringLiteral("insdate"), nullptr);
    if (!item || !itemValueChanged(item))
        return true;
    const auto header = std::dynamic_pointer_cast<Dt>(item->getMainModel());
    return !header || isInsDateValidForValueForItem(header->insdate(), item);
}

void TransactionMainInfoViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    // The field being edited loses the focus first, so that a value it hands over on losing it is
    // in the copy before the date is checked.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (!isInsDateValid()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitleError"), QStringLiteral("messageValidationDate"), this);
        return;
    }
    if (shouldContinueRefreshModels())
        didRefreshModelsAndDismiss();
}

void TransactionMainInfoViewController::didRefreshModelsAndDismiss()
{
    dismissEditViewController();
}
