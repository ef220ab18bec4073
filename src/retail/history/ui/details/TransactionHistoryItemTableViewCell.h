#pragma once

#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/ModelTableViewCell.h"

#include <QPointer>

#include <memory>

class Item;
class Itemtype;
class Pt;
class SalesTransactionObject;
class TransactionHistoryItemTableViewCell;

class TransactionHistoryItemTableViewCellDelegate {
public:
    virtual ~TransactionHistoryItemTableViewCellDelegate() = default;
    // The line's salesman changed in memory; the listener saves the line.
    virtual void didUpdateSalesmanForTransactionHistoryItemCell(TransactionHistoryItemTableViewCell* cell)
    {
        Q_UNUSED(cell);
    }
};

// One line of a finished or parked document on its details: an item line (item, quantity x price, the line
// discount as it was given, the line's value, salesman with photo, batch expiry, colour and size) or a variable line (variable and value).
// Its one action: the salesman button picks another salesman among those at work (the current one picked
// again clears it) and tells the delegate, which saves the line.
class TransactionHistoryItemTableViewCell : public ModelTableViewCell, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit TransactionHistoryItemTableViewCell(QWidget* parent = nullptr);

    // A line that carries a salesman: an item line or a variable line.
    static bool isSalesmanLine(const std::shared_ptr<PersistentRecord>& line);
    static bool isVariableLine(const std::shared_ptr<PersistentRecord>& line);

    void setTranObject(const std::shared_ptr<SalesTransactionObject>& tran) { m_tranObject = tran; }
    void setTransactionItemDelegate(TransactionHistoryItemTableViewCellDelegate* delegate) { m_delegate = delegate; }
    void setXlnViewController(XLNViewController* vc) { m_xlnViewController = vc; }

    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;

    void didSalesmanButtonTapped();
    ModelDataPickerTableViewController* presentModelDataPickerVCForSalesPersonSelection();
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void updateSalesmanButtonAndLabel();

    XLNLabel* itemDescriptionLabel() const { return m_descriptionLabel; }
    XLNLabel* itemCodeLabel() const { return m_codeLabel; }
    XLNLabel* itemDiscountLabel() const { return m_discountLabel; }
    XLNLabel* itemQuantityLabel() const { return m_quantityLabel; }
    // The unit price beside the quantity; the value is the line's amount after its own discount.
    XLNLabel* itemPriceLabel() const { return m_priceLabel; }
    XLNLabel* itemValueLabel() const { return m_valueLabel; }
    XLNLabel* salesmanLabel() const { return m_salesmanLabel; }
    XLNButton* salesmanButton() const { return m_salesmanButton; }
    XLNImageView* itemImageView() const { return m_imageView; }
    QWidget* itemBatchView() const { return m_batchView; }
    XLNLabel* itemBatchExpiredDateLabel() const { return m_batchDateLabel; }
    QWidget* itemDetailsView() const { return m_detailsView; }
    XLNLabel* colorLabel() const { return m_colorLabel; }
    XLNLabel* sizeLabel() const { return m_sizeLabel; }
    // Whether the salesman button shows (opacity) and takes taps.
    bool isSalesmanButtonShown() const { return m_salesmanShown; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showItemLine(const std::shared_ptr<Pt>& pt, const std::shared_ptr<SalesTransactionObject>& tran);
    void showItemCode(const QString& code, const std::shared_ptr<Itemtype>& itemtype);
    void showItemAmounts(const Pt& pt);
    void showVariableLine(const std::shared_ptr<PersistentRecord>& line,
                          const std::shared_ptr<SalesTransactionObject>& tran);
    void applyDescriptionText(const QString& text);
    void fitDescription();
    void fitValueLabel();
    void fitSalesmanColumn();
    void showSalesmanPhoto(const QString& iuserCode);
    void showItemPicture(const std::shared_ptr<Item>& item);
    void setSalesmanShown(bool shown);

    std::weak_ptr<SalesTransactionObject> m_tranObject;
    TransactionHistoryItemTableViewCellDelegate* m_delegate = nullptr;
    QPointer<XLNViewController> m_xlnViewController;
    XLNImageView* m_imageView;
    XLNLabel* m_descriptionLabel;
    XLNLabel* m_codeLabel;
    XLNButton* m_salesmanButton;
    XLNLabel* m_salesmanLabel;
    XLNLabel* m_discountLabel;
    XLNLabel* m_quantityLabel;
    XLNLabel* m_priceLabel;
    XLNLabel* m_valueLabel;
    XLNImageView* m_multiplierImageView;
    QWidget* m_batchView;
    XLNLabel* m_batchTitleLabel;
    XLNLabel* m_batchDateLabel;
    QWidget* m_detailsView;
    XLNLabel* m_colorTitleLabel;
    XLNLabel* m_colorLabel;
    XLNLabel* m_sizeTitleLabel;
    XLNLabel* m_sizeLabel;
    QString m_descriptionText;
    bool m_variableLayout = false;
    bool m_salesmanShown = false;
};
