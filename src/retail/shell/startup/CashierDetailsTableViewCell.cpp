/*
 * Draws one totals row, with a title that takes the spare width and a right-aligned figure beside
 * it. The constructor builds the labels and layout once; updateUI then fills them from the model
 * object, while applySkin sets colours and fonts and leaves the texts alone.
 */
#include "retail/shell/startup/CashierDetailsTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "retail/shell/startup/SalesReportInfoObject.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

// The container is declared ahead of the labels in the class, so it already exists when they take
// it as their parent; that parent also deletes them.
CashierDetailsTableViewCell::CashierDetailsTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_containerView(new XLNView(this))
    , m_detailDataLabel(new XLNLabel(m_containerView))
    , m_detailTitleLabel(new XLNLabel(m_containerView))
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_containerView);
    auto* row = new QHBoxLayout(m_containerView);
    row->setContentsMargins(16, 4, 16, 4);
    row->addWidget(m_detailTitleLabel, 1);
    row->addWidget(m_detailDataLabel);
    m_detailDataLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
}

void CashierDetailsTableViewCell::updateUI()
{
    ModelTableViewCell::updateUI();
    if (!modelObject().canConvert<SalesReportInfoObject>())
        return;
    const auto info = modelObject().value<SalesReportInfoObject>();
    if (info.unread()) {
        // Tested first because an unread row has neither value nor descr, and would otherwise show
        // a blank figure.
        m_detailDataLabel->applyTranslationKey(QStringLiteral("labelTotalUnread"));
    } else {
        // A reused cell keeps nothing of the row it showed before, its words included.
        m_detailDataLabel->applyTranslationKey({});
        // The test is for a value being present, not for it being non-zero: 0.0 still prints as
        // currency, while the receipts row has no value and shows its count from descr.
        m_detailDataLabel->setText(info.value() ? GlobalFormatters::currencyFormatter().stringFromNumber(*info.value())
                                                : info.descr());
    }
    if (!info.translationKey().isEmpty())
        m_detailTitleLabel->applyTranslationKey(info.translationKey());
}

void CashierDetailsTableViewCell::applySkin()
{
    ModelTableViewCell::applySkin();
    m_containerView->applyThemeBackgroundColorName(XLNTheme::themeColorNameForCode(6));
    m_detailDataLabel->applyThemeTextColorName(QStringLiteral("cashierDetailsCellDataLabelTextColor"));
    m_detailDataLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_detailTitleLabel->applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));
    m_detailTitleLabel->applyThemeFontName(QStringLiteral("fontSmall"));
}
