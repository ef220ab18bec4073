#pragma once

#include "retail/goodsreceipt/docs/ReceiptDocSelectionObject.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"

#include <QVariantMap>

class ReceiptDocSelectionTableViewCell;

// The back office's documents of a policy and period; the user chooses the available ones and Done makes
// one receipt from all of them, saved in one go. The list and the receipt are fetched off the GUI thread
// behind the progress indicator.
class ReceiptDocSelectionViewController : public XLNViewController, public XLNTableViewDataSource {
    Q_OBJECT
public:
    explicit ReceiptDocSelectionViewController(QWidget* parent = nullptr);

    void setCriteriaDictionary(const QVariantMap& criteria);
    QVariantMap criteriaDictionary() const { return m_criteria; }
    bool shouldRefreshDocListData() const { return m_shouldRefresh; }
    // Starts fetching the list (the answer arrives later on the GUI thread).
    void refreshDocListData();
    bool isWorking() const { return m_working; }

    ReceiptDocSelectionObjects docListArray() const { return m_docs; }
    ReceiptDocSelectionObjects selectedDocsArray() const { return m_selected; }
    XLNTableView* tableView() const { return m_tableView; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void didDoneButtonTapped(QObject* sender) override;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

signals:
    // The list's answer was shown, or the receipt's work ended (saved or not).
    void docListRefreshed();
    void receiptWorkFinished(bool saved);

private:
    void applyDoneEnabled();
    // The build was cancelled (the application is closing): the screen stops waiting.
    void cancelReceipt();
    void finishReceipt(const RecordList& records, const Error& error);

    QVariantMap m_criteria;
    bool m_shouldRefresh = false;
    bool m_working = false;
    ReceiptDocSelectionObjects m_docs;
    ReceiptDocSelectionObjects m_selected;
    XLNTableView* m_tableView = nullptr;
    ReceiptDocSelectionTableViewCell* m_header = nullptr;
};
