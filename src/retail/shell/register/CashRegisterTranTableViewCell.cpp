/*
 * Turns one picker entry into a caption and a formatted amount. All text is written in updateUI,
 * which runs again when an entry is set and when the language changes. The entry is held weakly:
 * whoever hands it over must keep it alive, and a row whose entry is gone shows blank at its next
 * update.
 */
#include "retail/shell/register/CashRegisterTranTableViewCell.h"

#include "core/GlobalFormatters.h"

#include <QHBoxLayout>

CashRegisterTranTableViewCell::CashRegisterTranTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_titleLabel(new XLNLabel(this))
    , m_valueLabel(new XLNLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 4, 16, 4);
    layout->setSpacing(12);
    m_titleLabel->setWordWrap(true);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The stretch gives spare width to the wrapping title; the amount takes just the width it asks
    // for.
    layout->addWidget(m_titleLabel, 1);
    layout->addWidget(m_valueLabel);
    setMinimumHeight(60);
}

void CashRegisterTranTableViewCell::setDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    m_entry = entry;
    updateUI();
}

void CashRegisterTranTableViewCell::updateUI()
{
    XLNTableViewCell::updateUI();
    const auto entry = m_entry.lock();
    if (!entry) {
        m_titleLabel->clear();
        m_valueLabel->clear();
        return;
    }
    if (!entry->translationKey().isEmpty())
        m_titleLabel->applyTranslationKey(entry->translationKey());
    else
        m_titleLabel->clear();
    // An entry without an amount leaves the label empty, while an amount of 0 is still written as
    // a formatted zero.
    const std::optional<double> amount = entry->codeidValue();
    m_valueLabel->setText(amount ? GlobalFormatters::currencyFormatter().stringFromNumber(*amount) : QString());
}

void CashRegisterTranTableViewCell::applySkin()
{
    XLNTableViewCell::applySkin();
    m_titleLabel->applyThemeTextColorName(QStringLiteral("themeColor5"));
    m_titleLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_valueLabel->applyThemeTextColorName(QStringLiteral("themeColor5"));
    m_valueLabel->applyThemeFontName(QStringLiteral("fontAmount"));
}

void CashRegisterTranTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    // The amounts are written in the language's own way too.
    updateUI();
}
