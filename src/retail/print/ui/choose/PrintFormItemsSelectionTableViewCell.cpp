/*
 * Draws one row for a record that can be chosen for printing: a Pt with code, description,
 * quantity and picture, or a voucher with its code and value. The constructor builds the widgets
 * once, and setPrintItem then decides what they show. The selection lives in the base cell, and
 * the check button and its image follow it from two sides: setSelected when code changes it,
 * didSelectButtonTapped when the user does. Only the tap handlers call the delegate.
 */
#include "retail/print/ui/choose/PrintFormItemsSelectionTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "images/Pictures.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "records/VoucherTran.h"
#include "core/Theme.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

PrintFormItemsSelectionTableViewCell::PrintFormItemsSelectionTableViewCell(QWidget* parent) : XLNTableViewCell(parent)
{
    setFixedHeight(70);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 4, 16, 4);
    row->setSpacing(12);
    m_selectButton = new XLNButton(this);
    m_selectButton->setObjectName(QStringLiteral("selectButton"));
    // Checkable, so the button flips its own checked state before clicked is emitted;
    // didSelectButtonTapped relies on that.
    m_selectButton->setCheckable(true);
    m_selectButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_selectButton->applyButtonStyle(XLNButton::Secondary);
    m_selectImageView = new XLNImageView(m_selectButton);
    m_selectImageView->setFixedSize(28, 28);
    m_selectImageView->move(10, 10);
    // The image lies on top of the button, so mouse events pass through it to reach the button
    // below.
    m_selectImageView->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_selectImageView->setImageNameForState(QStringLiteral("completedImageView"), 4);
    m_selectImageView->applyTintColorName(QStringLiteral("documentViewPolicyUnlockAllLinesCheckBackgroundColor"));
    applyCheckImageState(m_selectImageView, 0);
    connect(m_selectButton, &QPushButton::clicked, this, [this] { didSelectButtonTapped(); });
    row->addWidget(m_selectButton);

    m_itemImageView = new XLNImageView(this);
    m_itemImageView->setObjectName(QStringLiteral("itemImageView"));
    m_itemImageView->setFixedSize(48, 48);
    row->addWidget(m_itemImageView);

    auto* texts = new QVBoxLayout();
    texts->setSpacing(2);
    m_codeLabel = new XLNLabel(this);
    m_codeLabel->setObjectName(QStringLiteral("codeLabel"));
    m_codeLabel->setAdjustsFontSizeToFitWidth(true);
    m_descrLabel = new XLNLabel(this);
    m_descrLabel->setObjectName(QStringLiteral("descrLabel"));
    m_descrLabel->setAdjustsFontSizeToFitWidth(true);
    texts->addWidget(m_codeLabel);
    texts->addWidget(m_descrLabel);
    row->addLayout(texts, 1);

    m_addVoucherButton = new XLNButton(QStringLiteral("buttonAddVoucherCode"), this);
    m_addVoucherButton->setObjectName(QStringLiteral("addVoucherButton"));
    m_addVoucherButton->applyButtonStyle(XLNButton::Secondary);
    m_addVoucherButton->setMinimumHeight(XLNMinimumTouchSize);
    connect(m_addVoucherButton, &QPushButton::clicked, this, [this] { didAddVoucherButtonTapped(); });
    row->addWidget(m_addVoucherButton);

    auto* amounts = new QVBoxLayout();
    amounts->setSpacing(2);
    m_quantityLabel = new XLNLabel(this);
    m_quantityLabel->setObjectName(QStringLiteral("quantityLabel"));
    m_quantityLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_quantityLabel->setAdjustsFontSizeToFitWidth(true);
    m_quantityLabel->setMinimumWidth(110);
    m_voucherTypeLabel = new XLNLabel(this);
    m_voucherTypeLabel->setObjectName(QStringLiteral("voucherTypeLabel"));
    m_voucherTypeLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_voucherTypeLabel->setAdjustsFontSizeToFitWidth(true);
    m_voucherTypeLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    amounts->addWidget(m_quantityLabel);
    amounts->addWidget(m_voucherTypeLabel);
    row->addLayout(amounts);
    // Comes last because applySkin colours the code label, which has to exist by then.
    applySkin();
}

void PrintFormItemsSelectionTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    if (m_codeLabel)
        m_codeLabel->applyThemeTextColorName(QStringLiteral("salesCellCodeLabelTextColor"));
}

// Fills the row by the record's runtime type; null or a record of neither type leaves the texts
// and picture as they are. addMode matters to vouchers only, where it centres the code and offers
// the add button.
void PrintFormItemsSelectionTableViewCell::setPrintItem(const std::shared_ptr<PersistentRecord>& item, bool checkable,
                                                        bool addMode)
{
    m_printItem = item;
    m_checkable = checkable;
    // Hidden first for every record; only the voucher branch can bring it back, in add mode.
    m_addVoucherButton->setVisible(false);
    if (const auto line = std::dynamic_pointer_cast<Pt>(item)) {
        m_codeLabel->setText(line->item());
        m_descrLabel->setText(line->itemDescr());
        m_quantityLabel->setText(GlobalFormatters::numFormatter().stringFromNumber(line->qty()));
        m_voucherTypeLabel->hide();
        const auto product = line->itemModel();
        const QPixmap picture = product ? Pictures::itemImage(*product) : QPixmap();
        m_itemImageView->showPictureOrImageName(picture, QStringLiteral("offerIcon"));
        // A picture that was found keeps its own colours; only the fallback icon gets the tint.
        if (picture.isNull())
            m_itemImageView->applyTintColorName(QStringLiteral("salesCellMultiplierIconBackgroundColor"));
        m_itemImageView->show();
    } else if (const auto voucher = std::dynamic_pointer_cast<VoucherTran>(item)) {
        m_codeLabel->hide();
        m_itemImageView->hide();
        m_descrLabel->setText(voucher->code2());
        m_descrLabel->setAlignment((addMode ? Qt::AlignHCenter : Qt::AlignLeft) | Qt::AlignVCenter);
        m_addVoucherButton->setVisible(addMode);
        QString kindKey;
        // Type 1 shows a plain value, type 2 a percentage. A missing type counts as 0 and, like
        // any other number, leaves amount and kind blank.
        switch (voucher->type_of_calc().value_or(0)) {
        case 1:
            m_quantityLabel->setText(GlobalFormatters::decimalFormatter().stringFromNumber(voucher->value()));
            kindKey = QStringLiteral("labelVoucherDiscountValue");
            break;
        case 2:
            m_quantityLabel->setText(
                GlobalFormatters::percentFormatter().stringFromNumber(voucher->pcnt_value().value_or(0) / 100.0));
            kindKey = QStringLiteral("labelVoucherDiscountPercent");
            break;
        default:
            m_quantityLabel->setText(QString());
            break;
        }
        m_voucherTypeLabel->applyTranslationKey(kindKey);
        if (kindKey.isEmpty())
            m_voucherTypeLabel->setText(QString());
    }
    m_selectButton->setVisible(checkable);
    // Passes the current selection through setSelected again, now that m_checkable is set, so that
    // a checkable row's tick matches it.
    setSelected(isSelected());
}

// setChecked does not emit clicked, so a selection made from code neither enters
// didSelectButtonTapped nor reaches the delegate. A row that is not checkable changes only its
// base selection.
void PrintFormItemsSelectionTableViewCell::setSelected(bool selected)
{
    XLNTableViewCell::setSelected(selected);
    if (m_selectButton && m_checkable) {
        m_selectButton->setChecked(selected);
        applyCheckImageState(m_selectImageView, selected ? 4 : 0);
    }
}

void PrintFormItemsSelectionTableViewCell::didSelectButtonTapped()
{
    // The button already flipped itself; the row and its image follow it.
    const bool on = m_selectButton->isChecked();
    // The base version is called directly because the button is already in its new state. The
    // delegate is told last, so it finds row, button and image agreeing.
    XLNTableViewCell::setSelected(on);
    applyCheckImageState(m_selectImageView, on ? 4 : 0);
    if (m_delegate)
        m_delegate->printFormItemsSelectionCellDidButtonTapped(this, m_selectButton);
}

void PrintFormItemsSelectionTableViewCell::didAddVoucherButtonTapped()
{
    if (m_delegate)
        m_delegate->printFormItemsSelectionCellDidAddVoucherButtonTapped(this, m_addVoucherButton);
}

// State 4 is the checked look, a filled box without a border; any other state gets a transparent
// box with a 2px frame. The colours are looked up at each call.
void PrintFormItemsSelectionTableViewCell::applyCheckImageState(XLNImageView* imageView, int state)
{
    if (!imageView)
        return;
    imageView->setCurrentState(state);
    const QString frame = Theme::cssColor(XLNTheme::themeColorNameForCode(9));
    const QString fill = Theme::cssColor(QStringLiteral("salesPrintItemCheckButtonBackgroundColor"));
    imageView->setStyleSheet(
        state == 4 ? QStringLiteral("background-color: %1; border: none; border-radius: 4px;").arg(fill)
                   : QStringLiteral("background-color: transparent; border: 2px solid %1; border-radius: 4px;").arg(frame));
}
