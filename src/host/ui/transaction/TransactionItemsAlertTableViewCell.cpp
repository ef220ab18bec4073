/*
 * Lays out a row of a small image and a wrapping message, and fills both from the entry last
 * given, which is kept so that a language change can fill them again.
 */
#include "ui/transaction/TransactionItemsAlertTableViewCell.h"

#include <QHBoxLayout>

TransactionItemsAlertTableViewCell::TransactionItemsAlertTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
{
}

void TransactionItemsAlertTableViewCell::awakeFromNib()
{
    XLNTableViewCell::awakeFromNib();
    setMinimumHeight(50);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(10);
    m_image = new XLNImageView(this);
    m_image->setFixedSize(22, 22);
    m_label = new XLNLabel(this);
    m_label->setObjectName(QStringLiteral("alertMessageLabel"));
    m_label->setWordWrap(true);
    row->addWidget(m_image);
    row->addWidget(m_label, 1);
}

void TransactionItemsAlertTableViewCell::applyLanguage()
{
    XLNTableViewCell::applyLanguage();
    setEntry(m_entry);
}

void TransactionItemsAlertTableViewCell::setEntry(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    m_entry = entry;
    // An entry given before awakeFromNib finds no label yet: it is kept, and the next
    // applyLanguage shows it. A null entry leaves the earlier image and text standing.
    if (!entry || !m_label)
        return;
    m_image->applyImageName(entry->imageName());
    m_image->applyTintColorName(entry->imageTintColorName());
    // The message with its arguments as the validation wrote it.
    m_label->setText(entry->descr().isEmpty() ? entry->displayText() : entry->descr());
}
