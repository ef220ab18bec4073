// The option rows of the completion screen (change cards, vouchers) and the item selection they open.
#include "retail/checkout/ui/completion/SalesCompletionViewController.h"

#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"

#include <QDebug>

namespace {
SalesCompletionViewController::ItemSelectionPresenter& itemSelectionPresenter()
{
    // Built on first use and shared by all instances of the screen, so one installed presenter
    // serves each of them.
    static SalesCompletionViewController::ItemSelectionPresenter presenter;
    return presenter;
}
} // namespace

// Needs to be called before an option row is opened, otherwise the tap ends in a warning in the
// log. A later call replaces the presenter.
void SalesCompletionViewController::setPrintFormItemsSelectionPresenter(ItemSelectionPresenter presenter)
{
    itemSelectionPresenter() = std::move(presenter);
}

std::shared_ptr<ModelDataPickerObject>
SalesCompletionViewController::setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails(
    int codeId, const QString& translationKey, const QString& imageName, int imageBundle, int numberOfItems,
    const QStringList& buttonDetails)
{
    auto row = ModelDataPickerObject::create();
    row->setCodeid(codeId);
    row->setTranslationKey(translationKey);
    row->setImageName(imageName);
    row->setImageBundlePath(imageBundle);
    row->applyBubbleNumber(numberOfItems);
    // The first button detail is the caption key and the last is the colour name; an empty list
    // gives two empty strings. The table cell reads the map by these same two keys, so they must
    // change together.
    row->setObject(QVariantMap{{QStringLiteral("translationKey"), buttonDetails.value(0)},
                               {QStringLiteral("backgroundColor"), buttonDetails.value(buttonDetails.size() - 1)}});
    return row;
}

// Needs the print jobs, so it runs after they are made. The order here is the order on screen, and
// the counts are those of this moment: items added to a job later do not change the bubble.
void SalesCompletionViewController::buildOptionsArray()
{
    m_optionsArray.clear();
    if (PrintTranFormObject* cards = changeCardJob(); cards && cards->shouldPrintData())
        m_optionsArray.append(setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails(
            ChangeCardsOption, QStringLiteral("labelChangeCards"), QStringLiteral("printCard"), 91,
            int(cards->itemsArray().size()),
            {QStringLiteral("buttonView"), QStringLiteral("salesCompletionChangeCardButtonBackgroundColor")}));
    // Mode 3 keeps the row even when shouldPrintData() says no, provided there are items: four
    // such vouchers still give a row with the count 4.
    if (PrintTranFormObject* vouchers = voucherJob();
        vouchers
        && (vouchers->shouldPrintData() || (!vouchers->itemsArray().isEmpty() && vouchers->autoPrint().value_or(0) == 3)))
        m_optionsArray.append(setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails(
            VouchersOption, QStringLiteral("labelVouchers"), QStringLiteral("printVoucher"), 91,
            int(vouchers->itemsArray().size()),
            {QStringLiteral("buttonView"), QStringLiteral("salesCompletionViewVouchersButtonBackgroundColor")}));
}

int SalesCompletionViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_optionsArray.size());
}

XLNTableViewCell* SalesCompletionViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<SalesCompletionTableViewCell>();
    // An index out of range yields a null row, which the cell shows with blank texts.
    cell->setPickerObject(m_optionsArray.value(indexPath.row));
    cell->setSalesCompletionCellDelegate(this);
    return cell;
}

void SalesCompletionViewController::salesCompletionTableViewCellDidButtonTappedForType(SalesCompletionTableViewCell* cell,
                                                                                       QObject* button, int type)
{
    Q_UNUSED(cell);
    Q_UNUSED(button);
    // Any type other than ChangeCardsOption is taken as vouchers. The job may be null; the method
    // called here ignores that.
    presentPrintFormItemsSelectionVCWithPrintFormObject(type == ChangeCardsOption ? changeCardJob() : voucherJob());
}

void SalesCompletionViewController::presentPrintFormItemsSelectionVCWithPrintFormObject(PrintTranFormObject* job)
{
    if (!job)
        return;
    if (!itemSelectionPresenter()) {
        qWarning() << "SalesCompletionViewController: no item selection installed";
        return;
    }
    itemSelectionPresenter()(job, this);
    // Read only after the presenter has run, when the selection is the presented screen.
    // isPresentingAnotherScreen() compares against it to tell the selection from alerts.
    m_itemSelection = presentedViewController();
}
