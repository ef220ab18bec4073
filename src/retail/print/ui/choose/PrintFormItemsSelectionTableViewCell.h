#pragma once

#include "db/PersistentRecord.h"
#include "ui/XLNViewController.h"

#include <memory>

class PrintFormItemsSelectionTableViewCell;
class Pt;
class VoucherTran;

// The taps of a selection row.
class PrintFormItemsSelectionCellDelegate {
public:
    virtual ~PrintFormItemsSelectionCellDelegate() = default;
    virtual void printFormItemsSelectionCellDidButtonTapped(PrintFormItemsSelectionTableViewCell* cell, XLNButton* button)
    {
        Q_UNUSED(cell);
        Q_UNUSED(button);
    }
    virtual void printFormItemsSelectionCellDidAddVoucherButtonTapped(PrintFormItemsSelectionTableViewCell* cell,
                                                                     XLNButton* button)
    {
        Q_UNUSED(cell);
        Q_UNUSED(button);
    }
};

// One change card (a line: code, description, quantity) or one voucher (its code, value or percentage and
// kind) with its check control and, for a code typed at the counter, the button that opens the code form.
class PrintFormItemsSelectionTableViewCell : public XLNTableViewCell {
    Q_OBJECT
public:
    explicit PrintFormItemsSelectionTableViewCell(QWidget* parent = nullptr);

    // Filled by the screen: whether the check control shows, whether the code form is offered.
    void setPrintItem(const std::shared_ptr<PersistentRecord>& item, bool checkable, bool addMode);
    std::shared_ptr<PersistentRecord> printItem() const { return m_printItem; }
    void setPrintFormItemsSelectionCellDelegate(PrintFormItemsSelectionCellDelegate* delegate) { m_delegate = delegate; }

    void setSelected(bool selected) override;
    void applySkin() override;

    XLNButton* selectButton() const { return m_selectButton; }
    XLNImageView* selectImageView() const { return m_selectImageView; }
    XLNButton* addVoucherButton() const { return m_addVoucherButton; }
    // The item's picture of a line (hidden for a voucher).
    XLNImageView* itemImageView() const { return m_itemImageView; }
    XLNLabel* codeLabel() const { return m_codeLabel; }
    XLNLabel* descrLabel() const { return m_descrLabel; }
    XLNLabel* quantityLabel() const { return m_quantityLabel; }
    XLNLabel* voucherTypeLabel() const { return m_voucherTypeLabel; }
    bool isCheckable() const { return m_checkable; }
    // The check box look shared with the screen's select all: a framed empty box (0) or a ticked filled one (4).
    static void applyCheckImageState(XLNImageView* imageView, int state);

    void didSelectButtonTapped();
    void didAddVoucherButtonTapped();

private:
    std::shared_ptr<PersistentRecord> m_printItem;
    PrintFormItemsSelectionCellDelegate* m_delegate = nullptr;
    bool m_checkable = false;
    XLNButton* m_selectButton = nullptr;
    XLNImageView* m_selectImageView = nullptr;
    XLNButton* m_addVoucherButton = nullptr;
    XLNImageView* m_itemImageView = nullptr;
    XLNLabel* m_codeLabel = nullptr;
    XLNLabel* m_descrLabel = nullptr;
    XLNLabel* m_quantityLabel = nullptr;
    XLNLabel* m_voucherTypeLabel = nullptr;
};
