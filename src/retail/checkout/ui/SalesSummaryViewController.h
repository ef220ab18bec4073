#pragma once

#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "ui/XLNTableView.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <QMap>

#include <memory>

class NumPadViewController;
class SalesSummaryTableViewCell;

class SalesSummaryTableViewCellDelegate {
public:
    virtual ~SalesSummaryTableViewCellDelegate() = default;
    virtual void salesSummaryTableViewCellDidAddDiscountButtonTapped(SalesSummaryTableViewCell* cell) = 0;
};

// One summary row: caption (with its percentage) and amount; the discount row is a button.
class SalesSummaryTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit SalesSummaryTableViewCell(QWidget* parent = nullptr);
    void setModelObject(const std::shared_ptr<ModelDataPickerObject>& row);
    void setDelegate(SalesSummaryTableViewCellDelegate* delegate) { m_delegate = delegate; }
    XLNLabel* summaryDescrLabel() const { return m_descrLabel; }
    XLNLabel* summaryValueLabel() const { return m_valueLabel; }
    XLNButton* addDiscountButton() const { return m_addDiscountButton; }

private:
    SalesSummaryTableViewCellDelegate* m_delegate = nullptr;
    XLNLabel* m_descrLabel;
    XLNLabel* m_valueLabel;
    XLNButton* m_addDiscountButton;
};

// The totals of the sale being entered, embedded in the sale screen: discounts by kind, total discount, gift
// cards and VAT per rate under the initial value. Its discount row takes the document discount on the pad,
// as a percentage, an amount or the final amount to pay.
class SalesSummaryViewController : public XLNViewController,
                                   public SalesSummaryScreen,
                                   public XLNTableViewDataSource,
                                   public SalesSummaryTableViewCellDelegate,
                                   public NumPadViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesSummaryViewController(QWidget* parent = nullptr);

    static QString storyboardName() { return SalesCheckoutScreens::StoryboardName; }
    static QString storyboardIdentifier() { return SalesCheckoutScreens::SummaryIdentifier; }

    void loadWithTransactionObject(const std::shared_ptr<SalesTransactionObject>& object) override;
    void refreshView() override;
    int getSalesSummaryViewControllerHeight() const override;

    void viewDidLoad() override;
    ModelDataPickerObjectList getSummarySubCategoriesArrayForSection(int section) const
    {
        return m_sections.value(section);
    }
    SalesSummaryTableViewCell* headerCell() const { return m_headerCell; }
    XLNTableView* salesSummaryTableView() const { return m_tableView; }
    // Opens the discount pad (the discount row's tap).
    NumPadViewController* openDiscountPad();

    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    void salesSummaryTableViewCellDidAddDiscountButtonTapped(SalesSummaryTableViewCell* cell) override;
    bool numPadViewControllerShouldContinueWithTappedButtonCode(NumPadViewController* pad, const QString& code) override;
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

private:
    std::weak_ptr<SalesTransactionObject> m_tranObject;
    QMap<int, ModelDataPickerObjectList> m_sections;
    SalesSummaryTableViewCell* m_headerCell;
    XLNTableView* m_tableView;
};
