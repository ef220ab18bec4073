#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/list/ReceiptTranMasterCriteriaMethods.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/ModelSearchTableViewController.h"
#include "ui/controls/SearchTextFieldView.h"

#include <QList>
#include <QPointer>

class ReceiptTranMasterTableViewCell;

// The goods receipts of a search (by default the last ten days), pending first, then completed; a text
// narrows them by receipt number, a pending one can be deleted, and Add starts a new one. Each row holds
// the engine of its receipt, loaded with it.
class ReceiptTranMasterViewController : public ModelSearchTableViewController,
                                        public AlertControllerMethodsDelegate,
                                        public SearchViewTextFieldDelegate {
    Q_OBJECT
public:
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("ReceiptTranViewController"); }

    explicit ReceiptTranMasterViewController(QWidget* parent = nullptr);
    ~ReceiptTranMasterViewController() override;

    // Engines of the shown rows (after the text filter) and of the whole last search.
    QList<ReceiptTranDetailMethods*> searchResultsMutableArray() const { return m_shown; }
    QList<ReceiptTranDetailMethods*> receiptTranDetailMethodsOriginArray() const { return m_origin; }
    QList<ReceiptTranDetailMethods*> enginesInSection(int section) const;
    bool shouldReloadTable() const { return m_shouldReloadTable; }

    void filterReceiptTranMasterForString(const QString& text);
    // A scanned code: the list narrows to the receipts whose number holds it, or a word says none does.
    bool takeScannedCode(const QString& code);
    // Asks to delete the row's receipt (pending rows only); the answer arrives through the alert.
    bool askToDeleteRowAtIndexPath(const XLNIndexPath& indexPath);
    bool canEditRowAtIndexPath(const XLNIndexPath& indexPath) const;
    XLNTextField* searchTextField() const { return m_searchField ? m_searchField->textField() : nullptr; }
    void searchTextFieldViewDidChangeText(SearchTextFieldView* view, const QString& text) override;

    QList<Criterio> loadCriteriaForUserAndModelSearchView() override;
    int executeSystemQueryOrProcedureForCriteria(const QList<Criterio>& criteria, Error* error) override;
    int numberOfSearchResults() const override { return int(m_shown.size()); }
    void cellActionViewDidButtonTapped(const QString& action) override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void viewWillAppear() override;
    void notificationCenter(const Notification& notification) override;

    int numberOfSectionsInTableView(XLNTableView* tableView) override { Q_UNUSED(tableView); return 2; }
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;
    void tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    ReceiptTranDetailMethods* newEngineForHeader(const std::shared_ptr<ReceiptTranMaster>& header);
    // The receipts of the last search whose number holds `text` (all for an empty text).
    QList<ReceiptTranDetailMethods*> receiptsMatching(const QString& text) const;
    void reloadTable();
    void followChangedReceipt(const std::shared_ptr<ReceiptTranMaster>& header);
    void openRow(const XLNIndexPath& indexPath);

    ReceiptTranMasterCriteriaMethods m_criteriaMethods;
    QList<ReceiptTranDetailMethods*> m_shown;
    QList<ReceiptTranDetailMethods*> m_origin;
    SearchTextFieldView* m_searchField = nullptr;
    bool m_shouldReloadTable = true;
};
