/*
 * Builds a row of the stock list that serves either as a store's line or as the column header. The
 * constructor creates both amount columns, awakeFromNib removes the batch one unless it was asked
 * for by then, and setModelObject or loadAsHeader fills in what is left. After that step the batch
 * label may be null, so code that uses it checks first. The row shares ownership of its entry,
 * which lets a language change fill it again.
 */
#include "retail/sale/ui/stock/SalesItemBalanceTableViewCell.h"

#include "records/ItemBalanceInventory.h"
#include "records/Store.h"

#include <QHBoxLayout>

SalesItemBalanceTableViewCell::SalesItemBalanceTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_containerView(new XLNView(this))
    , m_storeTypeImageView(new XLNImageView(m_containerView))
    , m_descrLabel(new XLNLabel(m_containerView))
    , m_valueLabel(new XLNLabel(m_containerView))
    , m_batchValueLabel(new XLNLabel(m_containerView))
    , m_arrowImageView(new XLNImageView(m_containerView))
{
    setMinimumHeight(54);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_containerView);
    auto* row = new QHBoxLayout(m_containerView);
    row->setContentsMargins(16, 4, 12, 4);
    row->setSpacing(12);
    m_storeTypeImageView->setObjectName(QStringLiteral("storeTypeImageView"));
    m_storeTypeImageView->setFixedSize(28, 28);
    m_descrLabel->setObjectName(QStringLiteral("descrLabel"));
    m_descrLabel->setWordWrap(true);
    m_valueLabel->setObjectName(QStringLiteral("valueLabel"));
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setAdjustsFontSizeToFitWidth(true);
    m_valueLabel->setMinimumWidth(110);
    m_batchValueLabel->setObjectName(QStringLiteral("batchValueLabel"));
    m_batchValueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_batchValueLabel->setAdjustsFontSizeToFitWidth(true);
    m_batchValueLabel->setMinimumWidth(110);
    m_arrowImageView->setObjectName(QStringLiteral("arrowImageView"));
    m_arrowImageView->setFixedSize(20, 20);
    row->addWidget(m_storeTypeImageView);
    row->addWidget(m_descrLabel, 1);
    row->addWidget(m_valueLabel);
    row->addWidget(m_batchValueLabel);
    row->addWidget(m_arrowImageView);
    // Hidden until an entry says otherwise; the space stays so the names line up.
    QSizePolicy keep = m_storeTypeImageView->sizePolicy();
    // Without this a row with no icon would lose 28 pixels of icon and 12 of spacing, and its name
    // would start at 16 instead of 56.
    keep.setRetainSizeWhenHidden(true);
    m_storeTypeImageView->setSizePolicy(keep);
    m_storeTypeImageView->setVisible(false);
}

void SalesItemBalanceTableViewCell::awakeFromNib()
{
    XLNTableViewCell::awakeFromNib();
    // Deleting the label also takes it out of the layout and sets the QPointer to null, so later
    // code skips the column.
    if (!m_hasBatchNumber && m_batchValueLabel)
        delete m_batchValueLabel.data();
}

void SalesItemBalanceTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    XLNTheme::applyThemeTextColor(m_containerView, 5);
    for (XLNLabel* label : {m_descrLabel, m_valueLabel, m_batchValueLabel.data()}) {
        if (label)
            label->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    }
    m_valueLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_arrowImageView->applyImageName(QStringLiteral("rightArrowButton"));
    m_storeTypeImageView->applyImageName(QStringLiteral("retailStore"));
    m_storeTypeImageView->applyTintColorName(XLNTheme::themeColorNameForCode(5));
}

void SalesItemBalanceTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    // The clearing below would wipe the column titles, and loadAsHeader stores no entry to restore
    // them from.
    if (m_isHeader)
        return;
    m_descrLabel->clear();
    m_valueLabel->clear();
    if (m_batchValueLabel)
        m_batchValueLabel->clear();
    if (m_entry)
        setModelObject(m_entry);
}

void SalesItemBalanceTableViewCell::setModelObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // Only null is turned away, leaving the old entry and texts in place. An entry without a stock
    // record still shows its own text and quantity, with the batch amount blank.
    if (!entry)
        return;
    m_entry = entry;
    const auto record = entry->objectRecord<ItemBalanceInventory>();
    QString descr = entry->descr();
    // No text of its own: the store's name, or its code for a store this device does not know.
    if (descr.isEmpty() && record) {
        descr = Store::getDescrForStore(Store::getCachedStore(record->store()));
        if (descr.isEmpty())
            descr = record->store();
    }
    m_descrLabel->setText(descr);
    m_valueLabel->setText(entry->codeidValue() ? ItemBalanceInventory::quantityText(*entry->codeidValue()) : QString());
    // The flag is read only at this moment, so setAllButtonSelected has to come before this call;
    // a later change shows once the entry is set again.
    m_storeTypeImageView->setVisible(entry->code() == QLatin1String("R") && m_allButtonSelected);
    if (m_batchValueLabel) {
        // Blank both when there is no stock record and when the record has no batch quantity.
        const auto batch = record ? record->itemBalanceProcBatchQuantity() : std::nullopt;
        m_batchValueLabel->setText(batch ? ItemBalanceInventory::quantityText(*batch) : QString());
    }
}

void SalesItemBalanceTableViewCell::loadAsHeader()
{
    // Nothing sets this back, so a cell turned into a header stays one.
    m_isHeader = true;
    m_arrowImageView->setVisible(false);
    m_storeTypeImageView->setVisible(false);
    m_containerView->applyThemeBackgroundColorName(QStringLiteral("salesItemBalanceHeaderCellBackgroundColor"));
    m_descrLabel->applyTranslationKey(QStringLiteral("labelStores"));
    m_valueLabel->applyTranslationKey(QStringLiteral("labelStock"));
    m_valueLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    if (m_batchValueLabel)
        m_batchValueLabel->applyTranslationKey(QStringLiteral("labelStockPerBatch"));
    // The header keeps the arrow's room so its columns stay over the rows'.
    QSizePolicy keep = m_arrowImageView->sizePolicy();
    // A hidden arrow would otherwise give up its 20 pixels and the 12 of spacing before it, moving
    // the header's amounts 32 pixels to the right of those in the rows.
    keep.setRetainSizeWhenHidden(true);
    m_arrowImageView->setSizePolicy(keep);
    setMinimumHeight(40);
}
