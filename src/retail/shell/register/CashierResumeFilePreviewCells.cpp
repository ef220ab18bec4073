/*
 * Registers the cashier report's amount row, report cell and header or footer with the file
 * preview, each class under its own name as text.
 */
#include "retail/shell/register/CashierResumeFilePreviewCells.h"

#include "retail/shell/register/CashierResumeFilePreviewCollectionViewCell.h"
#include "retail/shell/register/CashierResumeFilePreviewCollectionViewHeaderFooterView.h"
#include "retail/shell/register/CashierResumeFilePreviewReportCollectionViewCell.h"
#include "ui/controls/FilePreviewCellRegistry.h"

void registerCashierResumeFilePreviewCellClasses()
{
    // The text is what the report's cell names are matched with, so renaming a class means
    // changing its text here as well.
    FilePreviewCellRegistry::registerCellClass<CashierResumeFilePreviewReportCollectionViewCell>(
        QStringLiteral("CashierResumeFilePreviewReportCollectionViewCell"));
    FilePreviewCellRegistry::registerCellClass<CashierResumeFilePreviewCollectionViewCell>(
        QStringLiteral("CashierResumeFilePreviewCollectionViewCell"));
    FilePreviewCellRegistry::registerCellClass<CashierResumeFilePreviewCollectionViewHeaderFooterView>(
        QStringLiteral("CashierResumeFilePreviewCollectionViewHeaderFooterView"));
}
