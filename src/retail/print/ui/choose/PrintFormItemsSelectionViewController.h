#pragma once

#include "retail/print/PrintJobPresenter.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/ItemsAddVoucherViewController.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionTableViewCell.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"

#include <QPointer>

// The change cards or vouchers of a document that the cashier picks to print or reprint. It edits the job's
// own selection and prints through the job; its opener owns the job.
//
// One rule says which item can be printed, for the check controls, the row taps, select all and Print: a
// change card always; a voucher when it has a code and has not been printed, or when reprints are allowed
// and the screen was not opened from the sale completion.
class PrintFormItemsSelectionViewController : public XLNViewController,
                                              public XLNTableViewDataSource,
                                              public PrintJobPresenter,
                                              public PrintTranFormObjectDelegate,
                                              public ItemsAddVoucherVCDelegate,
                                              public PrintFormItemsSelectionCellDelegate {
    Q_OBJECT
public:
    explicit PrintFormItemsSelectionViewController(QWidget* parent = nullptr);
    static QString storyboardName() { return QStringLiteral("SalesStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("PrintFormItemsSelectionViewControllerStoryboardIdentifier"); }

    // Before `loadWithPrintFormObject` when the sale completion opens the screen.
    void setFromSalesCompletion(bool from) { m_fromSalesCompletion = from; }
    bool fromSalesCompletion() const { return m_fromSalesCompletion; }
    void loadWithPrintFormObject(PrintTranFormObject* job);

    bool isPrintableItem(const std::shared_ptr<PersistentRecord>& item) const;
    RecordList itemsArrayToPrint() const;
    void checkAndEnableButtons();

    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;

    void didSelectAllButtonTapped();
    void didPreviewButtonTapped();
    // Print or Reprint.
    void didDoneButtonTapped(QObject* sender) override;

    // What the screen shows, for the openers and tests.
    QString printButtonKey() const { return m_buttonKey; }
    XLNButton* selectAllButton() const { return m_selectAllButton; }
    XLNButton* previewButton() const { return m_previewButton; }
    QWidget* topView() const { return m_topView; }
    XLNTableView* printItemDetailsTableView() const { return m_tableView; }
    PrintFormItemsSelectionTableViewCell* cellAt(int row) const;

    // List.
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    // Rows.
    void printFormItemsSelectionCellDidButtonTapped(PrintFormItemsSelectionTableViewCell* cell, XLNButton* button) override;
    void printFormItemsSelectionCellDidAddVoucherButtonTapped(PrintFormItemsSelectionTableViewCell* cell,
                                                             XLNButton* button) override;
    // The job and the code form.
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void itemsAddVoucherVCDidRefreshValueForVoucherTran(ItemsAddVoucherViewController* vc,
                                                       const std::shared_ptr<VoucherTran>& voucher) override;
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    XLNViewController* alertViewController() const override;

signals:
    void didPrint(bool success);

private:
    // The print indicator up and the print item off, until the job reports.
    void willPrint();
    bool canPrintData() const;
    bool isAddMode(const std::shared_ptr<PersistentRecord>& item) const;
    void applySelectAllState(bool on);
    void refreshSelectAllState();
    void reloadList();

    QPointer<PrintTranFormObject> m_job;
    bool m_fromSalesCompletion = false;
    bool m_printRequested = false;
    QString m_titleKey;
    QString m_buttonKey;
    QWidget* m_topView = nullptr;
    XLNButton* m_selectAllButton = nullptr;
    XLNLabel* m_selectAllLabel = nullptr;
    XLNImageView* m_selectAllImageView = nullptr;
    XLNButton* m_previewButton = nullptr;
    XLNTableView* m_tableView = nullptr;
};
