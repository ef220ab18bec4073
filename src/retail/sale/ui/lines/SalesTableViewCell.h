#pragma once

#include "ui/transaction/TransactionMainTableViewCell.h"

class Item;
class Pt;
class QGridLayout;
class QHBoxLayout;
class QVBoxLayout;
class SalesTableViewCell;

// Told when the quantity button of a row is tapped (the lines list opens the quantity pad).
class XLNTableViewCellDelegate {
public:
    virtual ~XLNTableViewCellDelegate() = default;
    virtual void xlnTableViewCellDidButtonTappedWithButtonTypeAtIndexPath(SalesTableViewCell* cell, XLNButton* button,
                                                                         const QString& buttonType, int row) = 0;
};

// The row of a sale line: item (code coloured by type, description, picture, colour and size), the
// quantity on a button, price, discount, value, the salesman, the batch's expiry, the disc-limit mark, the
// validation mark and a background that sets return lines apart. It never changes the line.
class SalesTableViewCell : public TransactionMainTableViewCell {
    Q_OBJECT
public:
    // Look of the quantity: underlined (editable from the row) or plain (not).
    enum QuantityLayer { QuantityEditableLayer = 11, QuantityLockedLayer = 19 };

    explicit SalesTableViewCell(QWidget* parent = nullptr);

    void awakeFromNib() override;
    void applySkin() override;
    void applyLanguage() override;
    void updateUI() override;
    void applyLastSelected(bool selected) override;

    void setXlnCellDelegate(XLNTableViewCellDelegate* delegate) { m_cellDelegate = delegate; }
    // Whether the quantity may be changed from the row.
    bool isQuantityEditable() const;
    void didQuantityChangeButtonTapped(QObject* sender);

    // The background colour name the row paints now.
    QString backgroundColorName() const { return m_backgroundColorName; }
    bool isLastSelected() const { return m_lastSelected; }
    int quantityLayerTheme() const { return m_quantityLayer; }
    // Validation mark: -1 hidden, 0 a blocking error, 4 a warning.
    int alertState() const { return m_alertState; }
    // Disc-limit mark: -1 hidden, else its state (0, 4, 2).
    int discLimitState() const { return m_discLimitState; }

    XLNLabel* codeLabel() const { return m_codeLabel; }
    XLNLabel* quantityLabel() const { return m_quantityLabel; }
    XLNLabel* itemPriceLabel() const { return m_itemPriceLabel; }
    XLNLabel* itemValueLabel() const { return m_itemValueLabel; }
    XLNLabel* discPercentLabel() const { return m_discPercentLabel; }
    XLNLabel* itemDiscountLabel() const { return m_itemDiscountLabel; }
    XLNLabel* salesmanLabel() const { return m_salesmanLabel; }
    XLNLabel* itemBatchExpiredDateLabel() const { return m_itemBatchExpiredDateLabel; }
    XLNLabel* colorLabel() const { return m_colorLabel; }
    XLNLabel* sizeLabel() const { return m_sizeLabel; }
    QWidget* itemDetailsView() const { return m_itemDetailsView; }
    QWidget* itemBatchView() const { return m_itemBatchView; }
    XLNImageView* discLimitImageView() const { return m_discLimitImageView; }
    XLNImageView* alertImageView() const { return m_alertImageView; }
    XLNButton* quantityChangeButton() const { return m_quantityChangeButton; }
    QWidget* selectedView() const { return m_selectedView; }
    XLNImageView* itemImageView() const { return m_itemImageView; }
    XLNImageView* salesmanImageView() const { return m_salesmanImageView; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The row's parts, left to right, made once by awakeFromNib.
    QVBoxLayout* buildItemColumn();
    // Colour and size, and the batch's expiry, under the name.
    void buildItemDetailsLine();
    // Colour and size (and a batch's expiry) on one line, or the size under the colour.
    void placeItemDetails(bool oneLine);
    int itemDetailsOneLineWidth() const;
    void fitItemDetails(int width);
    QVBoxLayout* buildSalesmanColumn();
    // Quantity, price, discount, value and the two marks, each a column of its own width.
    void addAmountColumns(QHBoxLayout* row);

    // The parts of a line updateUI shows.
    void colourCodeByItemType(const Item* item);
    void showQuantityEditable();
    void showDiscounts(const Pt& pt);
    void showDiscLimitMark(const std::shared_ptr<Pt>& pt);
    void showAlertMark(const QList<Error>& errors);
    void showBatchAndVariants(const QString& expired, const Item* item);

    // The salesman's column: as wide as the name needs on two lines, within what the row can spare.
    void fitSalesmanColumn();
    void refreshBackground();
    // The item's picture and the salesman's photo, or the fallback images.
    void showPictures();

    XLNTableViewCellDelegate* m_cellDelegate = nullptr;
    QVariantList m_shown;
    QString m_backgroundColorName;
    bool m_lastSelected = false;
    int m_quantityLayer = QuantityEditableLayer;
    int m_alertState = -1;
    int m_discLimitState = -1;

    XLNImageView* m_itemImageView = nullptr;
    XLNLabel* m_codeLabel = nullptr;
    XLNLabel* m_descrLabel = nullptr;
    QWidget* m_itemDetailsView = nullptr;
    QGridLayout* m_itemDetailsGrid = nullptr;
    bool m_itemDetailsOneLine = true;
    static constexpr int kItemDetailsPairGap = 12;
    XLNLabel* m_colorTitleLabel = nullptr;
    XLNLabel* m_colorLabel = nullptr;
    XLNLabel* m_sizeTitleLabel = nullptr;
    XLNLabel* m_sizeLabel = nullptr;
    XLNImageView* m_salesmanImageView = nullptr;
    XLNLabel* m_salesmanLabel = nullptr;
    QWidget* m_itemBatchView = nullptr;
    XLNLabel* m_itemBatchExpiredTitleLabel = nullptr;
    XLNLabel* m_itemBatchExpiredDateLabel = nullptr;
    XLNButton* m_quantityChangeButton = nullptr;
    XLNLabel* m_quantityLabel = nullptr;
    XLNImageView* m_multiplierImageView = nullptr;
    XLNLabel* m_itemPriceLabel = nullptr;
    XLNLabel* m_discPercentLabel = nullptr;
    XLNLabel* m_itemDiscountLabel = nullptr;
    XLNLabel* m_itemValueLabel = nullptr;
    XLNImageView* m_discLimitImageView = nullptr;
    XLNImageView* m_alertImageView = nullptr;
    QWidget* m_selectedView = nullptr;
};
