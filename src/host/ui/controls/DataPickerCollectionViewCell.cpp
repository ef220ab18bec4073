#include "ui/controls/DataPickerCollectionViewCell.h"

#include <QVBoxLayout>

DataPickerCollectionViewCell::DataPickerCollectionViewCell(QWidget* parent)
    : XLNCollectionViewCell(parent)
    , m_imageView(new XLNImageView(this))
    , m_titleLabel(new XLNLabel(this))
    , m_bubbleLabel(new XLNLabel(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->setSpacing(4);
    m_imageView->setFixedSize(40, 40);
    m_imageView->hide();
    m_titleLabel->setWordWrap(true);
    m_titleLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The image sits just above the middle, the caption just below, however many lines it takes.
    layout->addWidget(m_imageView, 1, Qt::AlignHCenter | Qt::AlignBottom);
    layout->addWidget(m_titleLabel, 1);
    m_bubbleLabel->setAlignment(Qt::AlignCenter);
    m_bubbleLabel->setFixedSize(26, 26);
    m_bubbleLabel->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    m_bubbleLabel->applyThemeTextColorName(QStringLiteral("accentTextColor"));
    m_bubbleLabel->hide();
}

void DataPickerCollectionViewCell::updateUI()
{
    XLNCollectionViewCell::updateUI();
    if (!m_entry)
        return;
    m_titleLabel->setText(m_entry->displayText());
    if (!m_entry->labelTextColorName().isEmpty())
        m_titleLabel->applyThemeTextColorName(m_entry->labelTextColorName());
    if (!m_entry->imageName().isEmpty()) {
        m_imageView->applyImageName(m_entry->imageName());
        if (!m_entry->imageTintColorName().isEmpty())
            m_imageView->applyTintColorName(m_entry->imageTintColorName());
        m_imageView->show();
    } else {
        m_imageView->hide();
    }
    if (!m_entry->imageBackgroundColorName().isEmpty())
        applyThemeBackgroundColorName(m_entry->imageBackgroundColorName());
    const int bubble = m_entry->getBubbleNumber();
    m_bubbleLabel->setText(bubble > 0 ? QString::number(bubble) : QString());
    m_bubbleLabel->setVisible(bubble > 0);
    m_bubbleLabel->raise();
    setEnabled(!m_entry->isProtectedEntry());
}

void DataPickerCollectionViewCell::applyLanguage()
{
    XLNCollectionViewCell::applyLanguage();
    if (m_entry)
        m_titleLabel->setText(m_entry->displayText());
}

void DataPickerCollectionViewCell::resizeEvent(QResizeEvent* event)
{
    XLNCollectionViewCell::resizeEvent(event);
    m_bubbleLabel->move(width() - m_bubbleLabel->width() - 4, 4);
}
