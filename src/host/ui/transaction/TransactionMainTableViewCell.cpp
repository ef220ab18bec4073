/*
 * Draws one document line as a table row, with the description above the code on the left and
 * quantity, price and value on the right. awakeFromNib builds the labels and must run before a
 * line is drawn, since updateUI writes to them without a null check. A reused row is given another
 * line and updateUI runs again: it compares the values with those last written and leaves the
 * labels alone when none moved.
 */
#include "ui/transaction/TransactionMainTableViewCell.h"

#include "core/GlobalFormatters.h"
#include "records/Item.h"
#include "records/Pt.h"

#include <QGridLayout>

TransactionMainTableViewCell::TransactionMainTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
{
}

void TransactionMainTableViewCell::awakeFromNib()
{
    XLNTableViewCell::awakeFromNib();
    setMinimumHeight(56);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(12, 4, 12, 4);
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(0);
    m_descr = new XLNLabel(this);
    m_descr->setObjectName(QStringLiteral("lineDescr"));
    m_descr->setProperty("elidesOnPurpose", true);
    m_descr->setMinimumWidth(40);
    // The ignored width hint lets a long description shrink to the 40 pixels above instead of
    // pushing the amounts out of the row.
    m_descr->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_descr->applyThemeFontName(QStringLiteral("fontBody"));
    m_code = new XLNLabel(this);
    m_code->setObjectName(QStringLiteral("lineCode"));
    m_code->setProperty("elidesOnPurpose", true);
    m_code->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_code->applyThemeFontName(QStringLiteral("fontSmall"));
    m_code->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_qty = new XLNLabel(this);
    m_qty->setObjectName(QStringLiteral("lineQty"));
    m_price = new XLNLabel(this);
    m_price->setObjectName(QStringLiteral("linePrice"));
    m_value = new XLNLabel(this);
    m_value->setObjectName(QStringLiteral("lineValue"));
    for (XLNLabel* amount : {m_qty, m_price, m_value}) {
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        amount->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    }
    m_value->applyThemeFontName(QStringLiteral("fontAmount"));
    grid->addWidget(m_descr, 0, 0);
    grid->addWidget(m_code, 1, 0);
    grid->addWidget(m_qty, 0, 1, 2, 1);
    grid->addWidget(m_price, 0, 2, 2, 1);
    grid->addWidget(m_value, 0, 3, 2, 1);
    // Column 0 takes the spare width. The row needs at least 12 + 40 + 16 + 64 + 16 + 96 + 16 +
    // 112 + 12 = 384 pixels, more when an amount is wider than its column minimum.
    grid->setColumnStretch(0, 1);
    grid->setColumnMinimumWidth(1, 64);
    grid->setColumnMinimumWidth(2, 96);
    grid->setColumnMinimumWidth(3, 112);
}

void TransactionMainTableViewCell::updateUI()
{
    if (!m_pt)
        return;
    // A long sale redraws only the rows whose values moved.
    const QVariantList shown{m_pt->item(), m_pt->qty() ? QVariant(*m_pt->qty()) : QVariant(),
                             m_pt->price() ? QVariant(*m_pt->price()) : QVariant(),
                             m_pt->linevalue() ? QVariant(*m_pt->linevalue()) : QVariant(), Language::currentLanguage()};
    // m_shown starts empty, so the first fill with a line differs from these five values and
    // draws.
    if (shown == m_shown)
        return;
    m_shown = shown;
    const auto item = m_pt->itemModel();
    // Without an item record, or with an empty description, the item code fills the upper label as
    // well as the lower one.
    const QString descr = item ? item->descr() : QString();
    m_descr->setText(descr.isEmpty() ? m_pt->item() : descr);
    m_descr->setToolTip(m_descr->text());
    m_code->setText(m_pt->item());
    m_qty->setText(GlobalFormatters::numFormatter().stringFromNumber(m_pt->qty()));
    m_price->setText(GlobalFormatters::decimalFormatter().stringFromNumber(m_pt->price()));
    m_value->setText(GlobalFormatters::decimalFormatter().stringFromNumber(m_pt->linevalue()));
}

void TransactionMainTableViewCell::applyLanguage()
{
    // The language is among the compared values, so a switch gets past the check in updateUI and
    // the amounts are formatted again.
    XLNTableViewCell::applyLanguage();
    updateUI();
}
