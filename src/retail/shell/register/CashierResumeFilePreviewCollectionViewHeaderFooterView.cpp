/*
 * Shows a header or footer of the cashier report, filling its labels by the same rules as the
 * amount rows. Applying the language empties both labels, so loading has to follow it.
 */
#include "retail/shell/register/CashierResumeFilePreviewCollectionViewHeaderFooterView.h"

#include "retail/shell/register/CashierResumeFilePreviewCollectionViewCell.h"

#include <QLayout>

CashierResumeFilePreviewCollectionViewHeaderFooterView::CashierResumeFilePreviewCollectionViewHeaderFooterView(
    QWidget* parent)
    : FilePreviewCollectionViewHeaderFooterReusableView(parent)
{
}

void CashierResumeFilePreviewCollectionViewHeaderFooterView::applyLanguage()
{
    FilePreviewCollectionViewHeaderFooterReusableView::applyLanguage();
    titleLabel()->clear();
    descrLabel()->clear();
}

void CashierResumeFilePreviewCollectionViewHeaderFooterView::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    FilePreviewCollectionViewHeaderFooterReusableView::loadWithFilePreviewObject(object);
    if (object)
        CashierResumeFilePreviewCollectionViewCell::fillLabelsFromObject(titleLabel(), descrLabel(), *object);
}

// A header shows its title only. Taking the description out of the layout frees its space, but the
// widget still exists and would stay visible, so it is hidden too.
void CashierResumeFilePreviewCollectionViewHeaderFooterView::loadAsHeader()
{
    titleLabel()->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    titleLabel()->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    if (layout())
        layout()->removeWidget(descrLabel());
    descrLabel()->hide();
}

// A footer keeps both labels and sets the title to the right, towards the emphasised amount.
void CashierResumeFilePreviewCollectionViewHeaderFooterView::loadAsFooter()
{
    titleLabel()->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    descrLabel()->applyThemeFontName(QStringLiteral("fontSectionHeader"));
}
