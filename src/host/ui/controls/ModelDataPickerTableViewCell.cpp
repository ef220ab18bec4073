/*
 * Lays out one picker row and fills it from its entry. The constructor fixes the order of image,
 * caption, code and tick; updateUI then copies the entry's texts, colours and image into those
 * widgets. The tick is kept in the row rather than in the entry, so whoever owns the choice has to
 * push it in through setChecked.
 */
#include "ui/controls/ModelDataPickerTableViewCell.h"

#include <QHBoxLayout>

ModelDataPickerTableViewCell::ModelDataPickerTableViewCell(QWidget* parent)
    : ModelTableViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
    , m_detailLabel(new XLNLabel(this))
    , m_checkLabel(new XLNLabel(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(10);
    m_imageView->setFixedSize(32, 32);
    m_imageView->hide();
    m_titleLabel->setWordWrap(true);
    m_detailLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The fixed width holds the tick's place while it is empty, so the other columns do not shift
    // when a row is chosen.
    m_checkLabel->setFixedWidth(32);
    m_checkLabel->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_imageView);
    layout->addWidget(m_titleLabel, 1);
    layout->addWidget(m_detailLabel);
    layout->addWidget(m_checkLabel);
}

void ModelDataPickerTableViewCell::setChecked(bool checked)
{
    m_checked = checked;
    setSelected(checked);
    m_checkLabel->setText(checked ? QStringLiteral("✓") : QString());
}

void ModelDataPickerTableViewCell::updateUI()
{
    ModelTableViewCell::updateUI();
    // Without an entry only the base refresh runs, and the labels keep what they had.
    if (!m_entry)
        return;
    m_titleLabel->setText(m_entry->displayText());
    if (!m_entry->labelTextColorName().isEmpty())
        m_titleLabel->applyThemeTextColorName(m_entry->labelTextColorName());
    if (!m_entry->labelFontRole().isEmpty())
        m_titleLabel->applyThemeFontName(m_entry->labelFontRole());
    // The code helps tell apart records of one description (two stores named alike); a fixed choice named
    // by a translation key ("All") has an inner code only.
    const bool showCode = !m_entry->code().isEmpty() && m_entry->translationKey().isEmpty()
        && m_entry->code() != m_entry->displayText();
    // With code "12" and description "Store" the detail reads "12". With no description the
    // caption is already the code, so the detail stays blank.
    m_detailLabel->setText(showCode ? m_entry->code() : QString());
    if (!m_entry->imageName().isEmpty()) {
        m_imageView->applyImageName(m_entry->imageName());
        if (!m_entry->imageTintColorName().isEmpty())
            m_imageView->applyTintColorName(m_entry->imageTintColorName());
        m_imageView->show();
    } else {
        m_imageView->hide();
    }
    // Draws the tick again from the stored state, so a refresh does not change whether the row is
    // chosen.
    setChecked(m_checked);
}
