/*
 * Lists the register's document sequences as number fields, lets the user type or reset a number
 * and stores the changes only after checking them against what was already issued. The sequences
 * are read once and kept, so rows, checks and the display value work on the same shared records.
 * Typing and resetting change those records in memory; Done or the update notification leads to
 * saveDocumentSequences, which checks every changed record before the first is written. Closing
 * with changes pending asks first and then puts the records back.
 */
#include "retail/shell/ui/DocumentSequenceEditViewController.h"

#include "core/Language.h"
#include "retail/shared/DocumentSequence.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shell/ui/DocumentSequenceEditTableViewCell.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/EditTableViewCell.h"

DocumentSequenceEditViewController::DocumentSequenceEditViewController(QWidget* parent)
    : EditCustomListViewController(parent)
{
}

Fetched<QList<std::shared_ptr<DocumentSequence>>> DocumentSequenceEditViewController::fetchDocumentSequences()
{
    using Read = Fetched<QList<std::shared_ptr<DocumentSequence>>>;
    // The kept list holds shared pointers, so each caller gets the very records the rows edit,
    // with typed but unsaved numbers in them.
    if (m_documentSequences)
        return Read::found(*m_documentSequences);
    // A failed read is not kept: the next ask reads again.
    const auto read = DocumentSequence::fetchDocumentSequenceForStoreAndCashRegister();
    // The failure is passed on under this screen's own message key, so the user reads which list
    // could not be read.
    if (read.failed())
        return Read::failure(read.failureAs(QStringLiteral("alertMessageDocumentSequencesUnread")));
    m_documentSequences = read.value();
    return Read::found(*m_documentSequences);
}

QList<std::shared_ptr<DocumentSequence>> DocumentSequenceEditViewController::documentSequenceArray()
{
    // A failed read looks like an empty list here. Code that must tell the two apart calls
    // fetchDocumentSequences, as the building of the rows does.
    return fetchDocumentSequences().valueOrEmpty();
}

void DocumentSequenceEditViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
    xlnNavigationItem()->applyNavigationTitle(QStringLiteral("labelDocumentSequence"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonDone"));
    // Lets other code ask for a save without closing the screen.
    registerNotification(UpdateDocumentSequenceModelsNotif);
}

void DocumentSequenceEditViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    const auto read = fetchDocumentSequences();
    if (read.failed()) {
        // An empty list without a word would read as a register that numbers nothing.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(read.error(),
                                                                            QStringLiteral("alertTitleError"), this);
        return;
    }
    for (const auto& sequence : read.value()) {
        // Binds the row to the record's seq_nr, so an edit goes to the shared record rather than
        // to a copy.
        auto item = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("seq_nr"), sequence);
        // A sequence without a description is named by its document code; the save's messages do
        // the same.
        item->setTitle(sequence->document_descr().isEmpty() ? sequence->doccode() : sequence->document_descr());
        item->setKeyboardType(EditTableViewItem::KeyboardNumberPad);
        // Registers the record for change tracking; getModelsShouldBeUpdated, and with it saving
        // and the question on closing, depends on this.
        addUpdateModel(sequence);
        addCellItem(item);
    }
}

EditTableViewCell* DocumentSequenceEditViewController::getEditCellNibForIdentifierAndTableView(const QString& identifier,
                                                                                                XLNTableView* tableView)
{
    Q_UNUSED(identifier);
    Q_UNUSED(tableView);
    // All rows use one class, so the identifier does not matter.
    return new DocumentSequenceEditTableViewCell();
}

void DocumentSequenceEditViewController::editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(
    EditTableViewCell* cell, EditTableViewItem* item, bool firstTime, const XLNIndexPath& indexPath)
{
    Q_UNUSED(item);
    Q_UNUSED(indexPath);
    // The button is added once per cell; a cell that already has one is left as it is.
    if (!firstTime || !cell || cell->hasRightButton())
        return;
    cell->applyRightButtonImageNameFromBundlePathForState(QStringLiteral("timeout"), 2, 0);
    cell->applyRightButtonTintColorName(QStringLiteral("emailSettingsRightButtonBackgroundColor"));
}

void DocumentSequenceEditViewController::editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(
    EditTableViewCell* cell, QWidget* editView, EditTableViewItem* item)
{
    Q_UNUSED(cell);
    Q_UNUSED(editView);
    if (!item)
        return;
    // A running number is fiscal: the user sees what the reset did, or that it changed nothing.
    const QVariant before = item->columnValue();
    // Three outcomes follow: a failure shows its error, a number reports the reset, and no number
    // reports that nothing changed.
    const Fetched<std::optional<qint64>> reset = resetDocumentSequenceForEditTableViewItem(item);
    if (reset.failed()) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(reset.error(),
                                                                            QStringLiteral("alertTitleError"), this);
        return;
    }
    const std::optional<qint64> highest = reset.value();
    // The stored number is the last one used, so the message names it and the next: a highest
    // issued number of 41 shows 41 and 42. Without an issued document it shows the row's present
    // number, or a dash when there is none.
    const QString message = highest
        ? Language::translate(QStringLiteral("messageDocumentSequenceReset"))
              .arg(item->titleText(), QString::number(*highest), QString::number(*highest + 1))
        : Language::translate(QStringLiteral("messageDocumentSequenceResetNothing"))
              .arg(item->titleText(), before.isNull() ? QStringLiteral("-") : before.toString());
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("labelDocumentSequence"),
                                                                          message, this);
}

Fetched<std::optional<qint64>> DocumentSequenceEditViewController::resetDocumentSequenceForEditTableViewItem(
    EditTableViewItem* item)
{
    // A missing item, or below a record of another type, is answered as a successful read without
    // a number, which the caller reports as nothing changed.
    if (!item)
        return Fetched<std::optional<qint64>>::found(std::nullopt);
    const auto sequence = std::dynamic_pointer_cast<DocumentSequence>(item->getMainModel());
    if (!sequence)
        return Fetched<std::optional<qint64>>::found(std::nullopt);
    // No document issued yet: nothing to reset to, the row keeps its number. Unread: nothing changes.
    const auto highest = DocumentSequence::getDefaultSequenceNumberForDoccode(sequence->doccode());
    // Hands back the failure or the empty result as it is, so the caller can still tell the two
    // apart.
    if (highest.failed() || !highest.value())
        return highest;
    // The row is tried first because that also refreshes its display. If it does not take the
    // value, the record is set directly, so the reset holds either way. Nothing is stored until
    // the save.
    if (!applyColumnValueAndRefreshDisplayValue(item, *highest.value(), true))
        sequence->setSeq_nr(*highest.value());
    return highest;
}

bool DocumentSequenceEditViewController::saveDocumentSequences(Error* error)
{
    // Only changed records are checked and written. Every refusal below returns before
    // updateEditModels, so one bad number keeps all the others from being stored as well.
    const RecordList changed = getModelsShouldBeUpdated();
    // An emptied number would restart the numbering at 1 and repeat issued documents: refused, and the
    // screen stays as typed so that a number can be entered (Close leaves everything as stored).
    for (const auto& record : changed) {
        const auto sequence = std::dynamic_pointer_cast<DocumentSequence>(record);
        // Refuses an empty or negative number; 0 passes here and is left to the comparison with
        // the issued numbers. This check also guarantees a value for the dereference of seq_nr
        // further down.
        if (sequence && (!sequence->seq_nr() || *sequence->seq_nr() < 0)) {
            const QString title = sequence->document_descr().isEmpty() ? sequence->doccode()
                                                                        : sequence->document_descr();
            const Error refused =
                Error::errorWithTranslationKey(QStringLiteral("alertMessageDocumentSequenceEmptyNumber"))
                    .withArguments({title});
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                refused, QStringLiteral("alertTitleError"), this);
            // Besides the alert, the reason goes to the caller through error.
            setError(error, refused);
            return false;
        }
        // A number below one already issued in the register's series makes the next receipts repeat
        // numbers the provider already holds.
        const auto pos = PosPerStore::globalPosPerStore();
        // Looks in the series of this register, taken from the global PosPerStore. A record that
        // is no DocumentSequence gets an empty result and so skips the comparison.
        const auto issued = sequence ? DocumentSequence::highestIssuedNumberForDoccodeAndSeries(
                                           sequence->doccode(), pos ? pos->seq() : QString())
                                     : Fetched<std::optional<qint64>>::found(std::nullopt);
        // Unread, the highest number may be above the one typed: nothing is saved.
        if (issued.failed()) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                issued.error(), QStringLiteral("alertTitleError"), this);
            setError(error, issued.error());
            return false;
        }
        const std::optional<qint64> highest = issued.value();
        // With 41 as the highest issued number, 40 is refused because 41 would be given out again,
        // while 41 itself is accepted since 42 comes next. If nothing was issued there is no lower
        // limit.
        if (sequence && highest && *sequence->seq_nr() < *highest) {
            const QString title = sequence->document_descr().isEmpty() ? sequence->doccode()
                                                                        : sequence->document_descr();
            const Error refused =
                Error::errorWithTranslationKey(QStringLiteral("alertMessageDocumentSequenceBelowIssued"))
                    .withArguments({title, QString::number(*highest)});
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                refused, QStringLiteral("alertTitleError"), this);
            setError(error, refused);
            return false;
        }
    }
    Error failure;
    // Reached only when every changed record has passed the checks.
    if (updateEditModels(&failure))
        return true;
    // What is on screen must be what is stored: a number that was not saved must not look saved.
    for (const auto& record : changed)
        record->resetToOriginalRecord();
    // Putting the records back does not redraw the rows, so each cell is refreshed from its
    // record; a row without a cell at the moment is passed over.
    for (const auto& item : cellItems()) {
        if (EditTableViewCell* cell = cellForEditTableViewItem(item.get()))
            cell->refreshDisplayValue();
    }
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(failure, QStringLiteral("alertTitleError"),
                                                                        this);
    setError(error, failure);
    return false;
}

void DocumentSequenceEditViewController::notificationCenter(const Notification& notification)
{
    // The result is not needed here, since a refused or failed save shows its own alert.
    if (notification.name == UpdateDocumentSequenceModelsNotif)
        saveDocumentSequences();
}

void DocumentSequenceEditViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    // A number still being typed counts.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    // A refused or failed save leaves the screen open, with the alert telling why.
    if (saveDocumentSequences())
        closeVC();
}

void DocumentSequenceEditViewController::didCloseButtonTapped(QObject* sender)
{
    // A number still being typed counts as a change.
    if (QWidget* focused = focusWidget())
        focused->clearFocus();
    if (!getModelsShouldBeUpdated().isEmpty()) {
        // The title key and the "leave" mark are what the answer is recognised by below; change
        // them in both places.
        AlertControllerMethods::showDestructiveQuestion(QStringLiteral("labelDocumentSequence"),
                                                        QStringLiteral("alertMessageDiscardSettings"),
                                                        QStringLiteral("buttonDiscardChanges"), this,
                                                        QStringLiteral("leave"));
        return;
    }
    EditCustomListViewController::didCloseButtonTapped(sender);
}

bool DocumentSequenceEditViewController::dismissesOnOutsideTap() const
{
    // The cast is needed because getModelsShouldBeUpdated is not const. With changes pending a tap
    // outside does not close the screen, so typed numbers are not lost without the question.
    auto* self = const_cast<DocumentSequenceEditViewController*>(this);
    return self->getModelsShouldBeUpdated().isEmpty() && EditCustomListViewController::dismissesOnOutsideTap();
}

void DocumentSequenceEditViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    // The title alone would not do: the message after a reset carries the same title key, and only
    // the "leave" mark tells the question about closing from it.
    if (titleKey != QLatin1String("labelDocumentSequence") || info.toString() != QLatin1String("leave")
        || actionType != AlertControllerMethods::ActionYes)
        return;
    // What is stored stays; the typed numbers go with the screen.
    for (const auto& record : getModelsShouldBeUpdated())
        record->resetToOriginalRecord();
    // Calls the base's close directly, past this class's own check, so the question is not asked a
    // second time.
    EditCustomListViewController::didCloseButtonTapped(nullptr);
}

QString DocumentSequenceEditViewController::displayValue()
{
    // Pending changes take precedence: with two of five sequences changed the text starts with 2,
    // with none changed it starts with 5.
    const RecordList changed = getModelsShouldBeUpdated();
    if (!changed.isEmpty())
        return QStringLiteral("%1 %2").arg(changed.size()).arg(
            Language::translate(QStringLiteral("labelDocumentSequenceModified")));
    // May trigger the first read of the sequences; if that read fails, the count shown is 0.
    return QStringLiteral("%1 %2").arg(documentSequenceArray().size()).arg(
        Language::translate(QStringLiteral("labelDocumentSequence")));
}
