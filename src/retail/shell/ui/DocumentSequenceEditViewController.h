#pragma once

#include "db/Fetched.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/EditCustomListViewController.h"

#include <optional>

class DocumentSequence;

// The running numbers of the device's store and register, one row per document code. A row's right button
// resets it to the highest number already issued. "UpdateDocumentSequenceModels" (and Done) writes the
// changed rows in one save; a failed save puts the rows back as stored and says why. Leaving with typed
// numbers not saved asks first.
class DocumentSequenceEditViewController : public EditCustomListViewController, public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    static inline const QString UpdateDocumentSequenceModelsNotif = QStringLiteral("UpdateDocumentSequenceModels");
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("DocumentSequenceEditViewController"); }

    explicit DocumentSequenceEditViewController(QWidget* parent = nullptr);

    // Read once, on first use; a failed read is the refusal in the user's words and is read again next time.
    Fetched<QList<std::shared_ptr<DocumentSequence>>> fetchDocumentSequences();
    // For what only shows: nothing while the rows cannot be read.
    QList<std::shared_ptr<DocumentSequence>> documentSequenceArray();

    // The reset of one row; answers the number put in, nothing when the row was left as it was, or the
    // failure of the read (the row left as it was).
    Fetched<std::optional<qint64>> resetDocumentSequenceForEditTableViewItem(EditTableViewItem* item);
    // Writes the changed rows; on failure restores them and shows "alertTitleError" with the reason.
    bool saveDocumentSequences(Error* error = nullptr);

    void viewDidLoad() override;
    void buildEditViewController() override;
    EditTableViewCell* getEditCellNibForIdentifierAndTableView(const QString& identifier,
                                                               XLNTableView* tableView) override;
    QString displayValue() override;
    void notificationCenter(const Notification& notification) override;
    void didDoneButtonTapped(QObject* sender) override;
    void didCloseButtonTapped(QObject* sender) override;
    bool dismissesOnOutsideTap() const override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    void editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(EditTableViewCell* cell,
                                                                              EditTableViewItem* item, bool firstTime,
                                                                              const XLNIndexPath& indexPath) override;
    void editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(EditTableViewCell* cell, QWidget* editView,
                                                                            EditTableViewItem* item) override;

private:
    std::optional<QList<std::shared_ptr<DocumentSequence>>> m_documentSequences;
};
