#pragma once

#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/sale/ui/SalesMasterViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"

#include <QMap>
#include <QPointer>

#include <functional>

class ReceiptTranDetailItemTableViewCell;

// The header editor of the document a completion makes (the receipt document, else the difference
// document). It saves nothing: Done checks the required fields, applies the edits to the document
// object and hands back to the completion, which saves everything in one transaction.
class ReceiptTranDetailCompletionDocViewController : public SalesMasterViewController {
    Q_OBJECT
public:
    explicit ReceiptTranDetailCompletionDocViewController(QWidget* parent = nullptr);

    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    // Called with "shouldFinalize" once the editor applied its edits and closed.
    void setDidFinishHandler(std::function<void(const QString&)> handler) { m_didFinish = std::move(handler); }

    void viewDidLoad() override;
    bool shouldAddItemWithItemColumnNameFromScenario(const std::shared_ptr<EditTableViewItem>& item,
                                                     const QString& column, bool fromScenario) override;
    void didRefreshModelsAndDismiss() override;

private:
    QPointer<ReceiptTranDetailMethods> m_methods;
    std::function<void(const QString&)> m_didFinish;
};

// The differences of a receipt box by box, with a subtotal per box and the grand total; Complete makes
// the documents (checked in the header editor first), closes the receipt and goes back.
class ReceiptTranDetailCompletionViewController : public XLNViewController,
                                                  public XLNTableViewDataSource,
                                                  public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    explicit ReceiptTranDetailCompletionViewController(QWidget* parent = nullptr);

    void loadWithTranDetailMethods(ReceiptTranDetailMethods* methods);
    QStringList boxNumbersArray() const { return m_boxNumbers; }
    QMap<QString, ReceiptTranDetailObjects> itemsDictionary() const { return m_items; }
    ReceiptTranDetailObjects totalDiffItemsArray() const { return m_total; }
    ReceiptTranDetailObjects getItemsSortedArrayForBox(const QString& boxNumber) const;
    // The title of a section: the translation for a pseudo box, else the number.
    static QString sectionTitleForBoxNumber(const QString& boxNumber);
    // Box numbers in the order of the user's language, ignoring case ("B10" before "b2").
    static QStringList sortedBoxNumbers(QStringList numbers);

    // Complete: makes the documents and opens the editor, or finalises at once.
    void didDoneButtonTapped(QObject* sender) override;
    bool finalizeReceiptTran();
    ReceiptTranDetailCompletionDocViewController* presentedDocEditor() const { return m_editor; }

    ReceiptTranDetailItemTableViewCell* summaryViewCell() const { return m_summaryCell; }
    XLNTableView* itemsTableView() const { return m_table; }

    void loadView() override;
    void viewDidLoad() override;

    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

private:
    QPointer<ReceiptTranDetailMethods> m_methods;
    QStringList m_boxNumbers;
    QMap<QString, ReceiptTranDetailObjects> m_items;
    ReceiptTranDetailObjects m_total;
    QPointer<ReceiptTranDetailCompletionDocViewController> m_editor;
    XLNTableView* m_table = nullptr;
    XLNLabel* m_captionLabel = nullptr;
    ReceiptTranDetailItemTableViewCell* m_headerCell = nullptr;
    ReceiptTranDetailItemTableViewCell* m_summaryCell = nullptr;
};
