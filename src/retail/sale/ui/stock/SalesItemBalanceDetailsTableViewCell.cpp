/*
 * Builds one row of the store list, a wrapping name beside an arrow, and fills the name from the
 * entry handed to setDataPickerObject. The row does not own that entry, so a language change can
 * fill the name again only while the entry is still held elsewhere.
 */
#include "retail/sale/ui/stock/SalesItemBalanceDetailsTableViewCell.h"

#include "records/ItemBalanceInventory.h"
#include "records/Store.h"

#include <QHBoxLayout>

SalesItemBalanceDetailsTableViewCell::SalesItemBalanceDetailsTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_storeLabel(new XLNLabel(this))
    , m_arrowImageView(new XLNImageView(this))
{
    setMinimumHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 12, 4);
    row->setSpacing(12);
    m_storeLabel->setObjectName(QStringLiteral("storeLabel"));
    m_storeLabel->setWordWrap(true);
    m_arrowImageView->setFixedSize(20, 20);
    row->addWidget(m_storeLabel, 1);
    row->addWidget(m_arrowImageView);
}

void SalesItemBalanceDetailsTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_storeLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_arrowImageView->applyImageName(QStringLiteral("rightArrowButton"));
}

void SalesItemBalanceDetailsTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    // Cleared first, so that a row whose entry has gone ends up blank instead of keeping text in
    // the old language.
    m_storeLabel->clear();
    if (const auto entry = m_entry.lock())
        setDataPickerObject(entry);
}

void SalesItemBalanceDetailsTableViewCell::setDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    m_entry = entry;
    // A null entry drops the old one but leaves the label's text as it is.
    if (!entry)
        return;
    QString text = entry->descr();
    const auto record = entry->objectRecord<ItemBalanceInventory>();
    // The entry's own text wins, then the store's description, then the bare store code.
    if (text.isEmpty() && record) {
        text = Store::getDescrForStore(Store::getCachedStore(record->store()));
        if (text.isEmpty())
            text = record->store();
    }
    m_storeLabel->setText(text);
}
