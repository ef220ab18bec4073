#pragma once

#include "ui/controls/EditCustomListViewController.h"

#include <QDateTime>

#include <memory>

class Dt;
class TransactionsObject;

// The header editor of a document: one row per header field, edited on copies of the header records;
// nothing reaches the document until Done applies the changes (`didRefreshModelsAndDismiss`), so a way
// out changes nothing. Modules decide which rows show and what Done applies.
class TransactionMainInfoViewController : public EditCustomListViewController {
    Q_OBJECT
public:
    explicit TransactionMainInfoViewController(QWidget* parent = nullptr);

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject; }
    void setIsOnDisplayMode(bool displayOnly) { m_displayOnly = displayOnly; }
    bool isDisplayOnly() const { return m_displayOnly; }

    // The editor's copy of a record it edits, or nullptr.
    std::shared_ptr<PersistentRecord> getCopiedModelFor(const std::shared_ptr<PersistentRecord>& model) const;
    // Adds a record to edit through a copy.
    void addEditModel(const std::shared_ptr<PersistentRecord>& model);
    // The originals whose copies differ from them.
    RecordList getOriginalModifiedModelsArray() const;
    // The row of a column of a record (the first record edited when `model` is null).
    std::shared_ptr<EditTableViewItem> getItemForColumnForModel(const QString& column,
                                                                const std::shared_ptr<PersistentRecord>& model) const;
    // Whether a row's value differs from the original record's.
    bool itemValueChanged(const std::shared_ptr<EditTableViewItem>& item) const;
    bool isInsDateValid();

    // ---- Hooks
    virtual void didApplyTranObjectAsNew(bool asNew);
    virtual bool shouldAddItemWithItemColumnNameFromScenario(const std::shared_ptr<EditTableViewItem>& item,
                                                             const QString& column, bool fromScenario);
    virtual void didAddCellItem(const std::shared_ptr<EditTableViewItem>& item) { Q_UNUSED(item); }
    virtual bool isInsDateValidForValueForItem(const QDateTime& value, const std::shared_ptr<EditTableViewItem>& item);
    // Applies the edits to the document and closes.
    virtual void didRefreshModelsAndDismiss();
    virtual bool shouldContinueRefreshModels() { return true; }
    void dismissEditViewController() { closeVC(); }

    void buildEditViewController() override;
    void didDoneButtonTapped(QObject* sender) override;
    void viewDidLoad() override;

protected:
    // The header columns offered, in order.
    virtual QStringList headerColumns() const;

private:
    std::shared_ptr<TransactionsObject> m_tranObject;
    QList<QPair<std::shared_ptr<PersistentRecord>, std::shared_ptr<PersistentRecord>>> m_copies;
    bool m_displayOnly = false;
};
