/*
 * Puts one controller between the rows, the line editor, the number pad and their container by
 * making it the delegate of each. A row reports its quantity tap, the pad its keys and the
 * container its dismissal, and the overrides of the base hooks lead into the same few methods that
 * open an editor or a pad. To its base it adds only two guarded pointers and a flag; the values
 * stay in the line records.
 */
#pragma once

#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "retail/sale/ui/lines/SalesTableViewCell.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/TransactionMainTableViewController.h"

#include <QPointer>

class NumPadViewController;
class SalesItemDetailsTableViewCell;
class SalesItemDetailsViewController;

// The lines of a sale: retail rows, the line editor on a tap, the quantity pad within the document's
// bounds, the results of the justification and batch pickers, and the rows redrawn after the selected
// salesman changed.
class SalesViewController : public TransactionMainTableViewController,
                            public XLNTableViewCellDelegate,
                            public NumPadViewControllerDelegate,
                            public TopContainerViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesViewController(QWidget* parent = nullptr);

    void viewDidLoad() override;
    void viewWillAppear() override;
    void applySkin() override;
    // Only marks the rows as outdated; they change at the next viewWillAppear.
    void notificationCenter(const Notification& notification) override;

    // Null while no editor exists, so callers must check it.
    SalesItemDetailsViewController* salesItemDetailsVC() const { return m_salesItemDetailsVC; }
    bool shouldRefreshTransactionsTableView() const { return m_shouldRefreshTransactionsTableView; }
    // The pad may be closed and still be returned, so being non-null does not mean that it is on
    // screen.
    NumPadViewController* lastNumPad() const { return m_numPad; }

    // Hooks of the lines table.
    TransactionMainTableViewCell* getTranCellNib(QWidget* parent) override;
    // Also makes this controller the delegate of the row.
    void prepareCellWithPtAtIndexPath(TransactionMainTableViewCell* cell, const std::shared_ptr<Pt>& pt,
                                      int row) override;
    void didSelectCellAtIndexPathWithCellPt(int row, const std::shared_ptr<Pt>& pt) override;
    void selectValueForPtModelAndColumnFromTransactionCellWithIndexPath(const std::shared_ptr<Pt>& pt,
                                                                       const QString& column,
                                                                       TransactionMainTableViewCell* cell,
                                                                       int row) override;
    void presentDataPickerViewControllerFromTextEditViewForPtModelAndColumn(ModelDataPickerTableViewController* picker,
                                                                          QWidget* editView,
                                                                          const std::shared_ptr<Pt>& pt,
                                                                          const QString& column) override;
    // Opens the pad when the edit view is a row of the list, otherwise refreshes the open editor.
    void shouldReloadViewForColumnAndPtModelFromTextEditView(const QString& column, const std::shared_ptr<Pt>& pt,
                                                             QWidget* editView) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void documentViewPolicyPasswordVerifyViewControllerDidUnlock(DocumentViewPolicyPasswordVerifyViewController* vc) override;

    // The line editor for a line (opened over the list).
    SalesItemDetailsViewController* openLineEditorForPt(const std::shared_ptr<Pt>& pt);
    // Builds a pad with its bounds and its start value but does not show it. Gives nullptr without
    // a line, or for a column other than qty, price, disc_perc and disc_value.
    NumPadViewController* getNumPadVCForModelAndColumn(const std::shared_ptr<Pt>& pt, const QString& column);
    // Gives nullptr when no row is passed, when a pad is still visible or when the column has no
    // pad.
    NumPadViewController* presentNumPadVCFromCellForColumnWithAddingValueEnabled(TransactionMainTableViewCell* cell,
                                                                                 const QString& column, bool adding);
    // A field of the line editor asks for its picker.
    void selectValueForPtModelAndColumnFromSalesItemDetailsCell(const std::shared_ptr<Pt>& pt, const QString& column,
                                                                SalesItemDetailsTableViewCell* cell);

    void xlnTableViewCellDidButtonTappedWithButtonTypeAtIndexPath(SalesTableViewCell* cell, XLNButton* button,
                                                                 const QString& buttonType, int row) override;
    // Writes to the line on the Done key alone.
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;
    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;

private:
    // A QPointer, because the editor can be destroyed without this class being told; a plain
    // pointer would then block every later editor and be used after its end.
    QPointer<SalesItemDetailsViewController> m_salesItemDetailsVC;
    QPointer<NumPadViewController> m_numPad;
    // True from a salesman change until the next appearance of the list; several changes in
    // between cost one reload.
    bool m_shouldRefreshTransactionsTableView = false;
};
