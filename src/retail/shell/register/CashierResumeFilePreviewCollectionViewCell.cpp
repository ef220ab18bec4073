/*
 * Shows one row of the cashier report by filling the base cell's two labels from a preview object
 * and drawing a line along the bottom edge. Applying the skin empties the labels, so it has to
 * come before loading.
 */
#include "retail/shell/register/CashierResumeFilePreviewCollectionViewCell.h"

#include "core/GlobalFormatters.h"

CashierResumeFilePreviewCollectionViewCell::CashierResumeFilePreviewCollectionViewCell(QWidget* parent)
    : FilePreviewCollectionViewCell(parent)
    , m_bottomLineImageView(new XLNImageView(this))
{
    // Qt child widgets do not fill their own background by default, and this line consists of
    // nothing else.
    m_bottomLineImageView->setAutoFillBackground(true);
}

void CashierResumeFilePreviewCollectionViewCell::applySkin()
{
    FilePreviewCollectionViewCell::applySkin();
    titleLabel()->clear();
    descrLabel()->clear();
    XLNTheme::applyThemeBackgroundColorName(m_bottomLineImageView, QStringLiteral("editLineColor"));
}

void CashierResumeFilePreviewCollectionViewCell::fillLabelsFromObject(XLNLabel* titleLabel, XLNLabel* descrLabel,
                                                                     const FilePreviewObject& object)
{
    if (!object.translationKey().isEmpty())
        titleLabel->applyTranslationKey(object.translationKey());
    else if (!object.code().isEmpty())
        titleLabel->setText(object.code());
    // An amount wins over a description: with both `codeid` 12.5 and a `descr`, only 12.5 is
    // shown, as currency.
    if (object.codeid())
        descrLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(*object.codeid()));
    else if (!object.descr().isEmpty())
        descrLabel->setText(object.descr());
}

void CashierResumeFilePreviewCollectionViewCell::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    FilePreviewCollectionViewCell::loadWithFilePreviewObject(object);
    if (object)
        fillLabelsFromObject(titleLabel(), descrLabel(), *object);
}

void CashierResumeFilePreviewCollectionViewCell::resizeEvent(QResizeEvent* event)
{
    FilePreviewCollectionViewCell::resizeEvent(event);
    // One pixel high on the last row: at a height of 40 it lies at y 39.
    m_bottomLineImageView->setGeometry(0, height() - 1, width(), 1);
}
