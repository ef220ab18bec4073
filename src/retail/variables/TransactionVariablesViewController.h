#pragma once

#include "transaction/TransactionsObjectDelegate.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/ModelSearchTableViewController.h"

#include <QPointer>

#include <memory>

class TransactionsObject;
class VariableTran;

// The variable lines of a register document, shown by the sale screen in place of the item lines: adds
// lines from the variables the document type allows, takes a line's value on a number pad, deletes lines
// and opens a line's editor. A document type not set up for variables blurs the list under a notice and
// takes no touches.
class TransactionVariablesViewController : public ModelSearchTableViewController,
                                           public TransactionsObjectDelegate,
                                           public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit TransactionVariablesViewController(QWidget* parent = nullptr);

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    std::shared_ptr<TransactionsObject> tranObject() const { return m_tran.lock(); }
    QList<std::shared_ptr<VariableTran>> searchResultsMutableArray() const { return m_lines; }
    // Whether the document's type names the variables it takes.
    bool isDocumentSetUpForVariables() const;
    void checkDocumentAndSetUserInteraction();
    void checkAddButton();
    bool isBlocked() const;
    XLNButton* addButton() const { return m_addButton; }

    void didAddVariableButtonTapped();
    void deleteVariableTranModel(const std::shared_ptr<VariableTran>& line);
    // Opens the editor of a line.
    XLNViewController* presentDetailForRow(int row);

    void loadView() override;
    void viewWillAppear() override;
    int numberOfSearchResults() const override { return int(m_lines.size()); }
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject* tran, const RecordList& models) override;
    // Another document code on the same document: it may take variables or not.
    void transactionsObjectDidRefreshTransactionColumnFromOldValue(TransactionsObject* tran, const QString& column,
                                                                   const QVariant& oldValue) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                  const ModelDataPickerObjectList& items) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::weak_ptr<TransactionsObject> m_tran;
    QList<std::shared_ptr<VariableTran>> m_lines;
    QPointer<XLNButton> m_addButton;
    QPointer<QWidget> m_blur;
};
