#pragma once

#include "retail/goodsreceipt/ReceiptTranGrouping.h"
#include "ui/controls/EditCustomListViewController.h"
#include "ui/controls/EditTableViewCell.h"

#include <QPointer>

class QPlainTextEdit;
class ReceiptTranDetailMethods;

// A notes row of several lines (the edit form's single-line field is hidden).
class ReceiptNotesEditTableViewCell : public EditTableViewCell {
    Q_OBJECT
public:
    explicit ReceiptNotesEditTableViewCell(QWidget* parent = nullptr);
    void loadNotesItem(const std::shared_ptr<EditTableViewItem>& item);
    QPlainTextEdit* notesTextView() const { return m_notes; }

private:
    QPlainTextEdit* m_notes;
};

// The notes of a receipt, or of one of its boxes: editable while the receipt is open, read only once it
// is closed. Done saves the one record and returns it to whoever opened the form; closing without Done
// puts the typed text back.
class ReceiptTranDetailNotesEditViewController : public EditCustomListViewController {
    Q_OBJECT
public:
    static inline const QString NotesIdentifier = QStringLiteral("receiptNotes");

    explicit ReceiptTranDetailNotesEditViewController(QWidget* parent = nullptr);
    ~ReceiptTranDetailNotesEditViewController() override;

    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
    {
        loadWithTranDetailMethodsModel(methods, nullptr, false);
    }
    void loadWithTranDetailMethodsModel(ReceiptTranDetailMethods* methods, const ReceiptTranBoxPtr& box,
                                        bool openedForTranDetailBoxVC);
    bool isEditable() const;
    // Where a scanner's burst typed into a notes box goes instead (the receipt's scan).
    // The record Done saves, none when the form only shows.
    std::shared_ptr<PersistentRecord> editedRecord() const { return m_edited; }

    void viewDidLoad() override;
    void buildEditViewController() override;
    EditTableViewCell* getEditCellNibForIdentifierAndTableView(const QString& identifier,
                                                               XLNTableView* tableView) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void didDoneButtonTapped(QObject* sender) override;
    void didCloseButtonTapped(QObject* sender) override;

private:
    std::shared_ptr<EditTableViewItem> notesItem(const QString& column, const std::shared_ptr<PersistentRecord>& model,
                                                 const QString& titleKey, bool displayOnly);

    QPointer<ReceiptTranDetailMethods> m_methods;
    ReceiptTranBoxPtr m_box;
    bool m_openedForBoxVC = false;
    std::shared_ptr<PersistentRecord> m_edited;
    bool m_saved = false;
};
