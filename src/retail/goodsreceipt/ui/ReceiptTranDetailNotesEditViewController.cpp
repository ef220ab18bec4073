/*
 * Shows the notes of a receipt, or of one of its boxes, as multi-line rows in an edit form and
 * saves at most one record. The load call stores the engine and the box; building the form then
 * picks the rows and puts the record that may be written in m_edited, which stays empty when
 * nothing is editable. Each row's cell passes typed text to its item as it changes. Done saves and
 * hands the record back, while Close and destruction both undo unsaved changes, with m_saved
 * telling the two outcomes apart.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailNotesEditViewController.h"

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNTouch.h"

#include <QLayout>
#include <QPlainTextEdit>

ReceiptNotesEditTableViewCell::ReceiptNotesEditTableViewCell(QWidget* parent)
    : EditTableViewCell(parent)
    , m_notes(new QPlainTextEdit(this))
{
    textField()->hide();
    m_notes->setObjectName(QStringLiteral("receiptNotesTextView"));
    m_notes->setMinimumHeight(4 * XLNMinimumTouchSize);
    // Tab moves to the next control instead of putting a tab character into the notes.
    m_notes->setTabChangesFocus(true);
    XLNTouch::applyNoteBoxLook(m_notes);
    layout()->replaceWidget(textField(), m_notes);
    setMinimumHeight(4 * XLNMinimumTouchSize + 16);
    // Each change goes to the item at once, so the record is current without waiting for the
    // editor to lose focus. The read-only test also keeps out the text that loadNotesItem sets
    // itself.
    connect(m_notes, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_notes->isReadOnly())
            applyColumnValueAndRefreshDisplayValue(m_notes->toPlainText(), false);
    });
}

void ReceiptNotesEditTableViewCell::loadNotesItem(const std::shared_ptr<EditTableViewItem>& item)
{
    loadWithEditTableViewItem(item);
    // The order matters: setPlainText emits textChanged, and read-only mode makes the handler
    // ignore it, so loading a row does not count as an edit. The real state is set last, and a
    // null item leaves an empty, locked editor.
    m_notes->setReadOnly(true);
    m_notes->setPlainText(item ? item->displayValue() : QString());
    m_notes->setReadOnly(!item || item->isDisplayOnly());
}

ReceiptTranDetailNotesEditViewController::ReceiptTranDetailNotesEditViewController(QWidget* parent)
    : EditCustomListViewController(parent)
{
}

ReceiptTranDetailNotesEditViewController::~ReceiptTranDetailNotesEditViewController()
{
    // Closed without a save: the engine's record gets its stored notes back.
    if (m_edited && !m_saved && m_edited->hasChanges())
        m_edited->resetToOriginalRecord();
}

void ReceiptTranDetailNotesEditViewController::loadWithTranDetailMethodsModel(ReceiptTranDetailMethods* methods,
                                                                             const ReceiptTranBoxPtr& box,
                                                                             bool openedForTranDetailBoxVC)
{
    m_methods = methods;
    m_box = box;
    m_openedForBoxVC = openedForTranDetailBoxVC;
    if (isViewLoaded())
        reloadEditViewController();
}

// Asked again on each call, so a receipt closed while the form is open also stops Done from
// saving. With no engine or no receipt the answer is no.
bool ReceiptTranDetailNotesEditViewController::isEditable() const
{
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    return master && !master->isClosed();
}

void ReceiptTranDetailNotesEditViewController::viewDidLoad()
{
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonDone"));
    applyNavigationTitle(QStringLiteral("labelNotes"));
    EditCustomListViewController::viewDidLoad();
}

std::shared_ptr<EditTableViewItem> ReceiptTranDetailNotesEditViewController::notesItem(
    const QString& column, const std::shared_ptr<PersistentRecord>& model, const QString& titleKey, bool displayOnly)
{
    auto item = EditTableViewItem::initWithColumnNameForModel(column, model);
    item->setTitleTranslationKey(titleKey);
    item->setLeftImageNameFromBundlePath(QStringLiteral("notesButton"), 1);
    item->setIdentifier(NotesIdentifier);
    item->setIsDisplayOnly(displayOnly);
    return item;
}

void ReceiptTranDetailNotesEditViewController::buildEditViewController()
{
    const bool editable = isEditable();
    rightBarButtonEnable(editable);
    // A rebuild starts with no record to save, so one from an earlier build cannot linger when the
    // receipt or box is no longer writable.
    m_edited.reset();
    if (m_box) {
        if (!m_box->box_notes().isEmpty())
            addCellItem(notesItem(QStringLiteral("box_notes"), m_box, QStringLiteral("labelNotes"), true));
        // For an open receipt and a stored box with its own notes, the box screen gets two rows:
        // box_notes locked and box_notes_receipt writable. Opened from elsewhere, the same box
        // shows just the locked row and m_edited stays empty.
        if (m_openedForBoxVC) {
            // A pseudo box has no stored row to write.
            const bool writable = editable && m_box->map().has_value();
            if (writable) {
                m_box->prepareUpdate();
                addUpdateModel(m_box);
                m_edited = m_box;
            }
            addCellItem(notesItem(QStringLiteral("box_notes_receipt"), m_box, QStringLiteral("labelUserNotes"),
                                  !writable));
        }
        return;
    }
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    if (!master)
        return;
    if (editable) {
        // The record is prepared before its item is made, so typing starts from a record already
        // set up for an update.
        master->prepareUpdate();
        addUpdateModel(master);
        m_edited = master;
    }
    addCellItem(notesItem(QStringLiteral("notes"), master, QStringLiteral("labelUserNotes"), !editable));
}

EditTableViewCell* ReceiptTranDetailNotesEditViewController::getEditCellNibForIdentifierAndTableView(
    const QString& identifier, XLNTableView* tableView)
{
    // A scan with the cursor left in the notes is refused with a word (XLNScanRouter): the receipt under the
    // sheet is out of sight, and the notes keep what was typed.
    if (identifier == NotesIdentifier)
        return new ReceiptNotesEditTableViewCell;
    return EditCustomListViewController::getEditCellNibForIdentifierAndTableView(identifier, tableView);
}

XLNTableViewCell* ReceiptTranDetailNotesEditViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                          const XLNIndexPath& indexPath)
{
    // The base class builds the cell, and loadNotesItem then fills the multi-line editor, which
    // the base class does not know about.
    XLNTableViewCell* cell = EditCustomListViewController::tableViewCellForRowAtIndexPath(tableView, indexPath);
    if (auto* notes = qobject_cast<ReceiptNotesEditTableViewCell*>(cell)) {
        const auto items = cellItems();
        // Rows are in one section, in the order they were added.
        if (indexPath.row >= 0 && indexPath.row < items.size())
            notes->loadNotesItem(items.at(indexPath.row));
    }
    return cell;
}

void ReceiptTranDetailNotesEditViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (!m_edited || !isEditable())
        return;
    // An editor that commits when it loses focus gets to do so before the models are saved.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    Error error;
    if (!updateEditModels(&error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
        return;
    }
    // Set before the dismissal, because that can lead to the destructor, which would otherwise
    // treat the record as unsaved. After a failed save it stays false, so the form remains open
    // and Close can still undo.
    m_saved = true;
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject(QVariant::fromValue(m_edited));
    else
        EditCustomListViewController::didCloseButtonTapped(nullptr);
}

void ReceiptTranDetailNotesEditViewController::didCloseButtonTapped(QObject* sender)
{
    // The undo runs before the base class closes the form; the destructor repeats the test for
    // forms that go away without this button.
    if (m_edited && !m_saved && m_edited->hasChanges())
        m_edited->resetToOriginalRecord();
    EditCustomListViewController::didCloseButtonTapped(sender);
}
