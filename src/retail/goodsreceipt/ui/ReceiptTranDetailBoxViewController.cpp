/*
 * Shows the boxes of a receipt as a single-choice list under a search bar and hands the user's
 * choices to the shared ReceiptTranDetailMethods object. The visible boxes, the selection and the
 * filter are held there; this controller keeps no copy and asks again whenever it refreshes. It
 * registers as a delegate of that object, which can then request a rebuild of the table and the
 * bar. A search result returns through the picker's Done callback as a filter and a selection.
 * Notes requests and failed saves of the row cells end up here too, as a form or an alert.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxViewController.h"

#include "retail/goodsreceipt/ui/ReceiptTranDetailBoxTableViewCell.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailNotesEditViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNScanRouter.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

ReceiptTranDetailBoxViewController::ReceiptTranDetailBoxViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

ReceiptTranDetailBoxViewController::~ReceiptTranDetailBoxViewController()
{
    // The pointer is null if the methods object died first. Otherwise it must drop this delegate,
    // or it would go on calling a destroyed controller.
    if (m_methods)
        m_methods->removeDelegate(this);
}

void ReceiptTranDetailBoxViewController::loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    // Leaves the previous object before taking the new one, so only the current receipt refreshes
    // this list. Loading the same object again removes the delegate and then adds it back.
    if (m_methods)
        m_methods->removeDelegate(this);
    m_methods = methods;
    if (m_methods)
        m_methods->addDelegate(this);
    refreshBoxesView();
}

void ReceiptTranDetailBoxViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_searchView = new XLNView(view());
    auto* bar = new QHBoxLayout(m_searchView);
    bar->setContentsMargins(8, 6, 8, 6);
    m_searchButton = new XLNButton(m_searchView);
    m_searchButton->setObjectName(QStringLiteral("boxSearchButton"));
    m_searchButton->applyTranslationKey(QStringLiteral("labelSearchReceiptTranBox"));
    m_searchButton->applyButtonStyle(XLNButton::Secondary);
    m_searchButton->setMinimumHeight(XLNMinimumTouchSize);
    m_clearButton = new XLNButton(m_searchView);
    m_clearButton->setObjectName(QStringLiteral("boxClearButton"));
    m_clearButton->setText(QStringLiteral("✕"));
    m_clearButton->applyButtonStyle(XLNButton::Secondary);
    m_clearButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    bar->addWidget(m_searchButton, 1);
    bar->addWidget(m_clearButton);
    column->addWidget(m_searchView);
    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("boxTableView"));
    m_table->setDataSource(this);
    // A till receives box by box: one box at a time.
    m_table->setAllowsMultipleSelection(false);
    m_table->hideEmptyCells();
    column->addWidget(m_table, 1);
    connect(m_searchButton, &QPushButton::clicked, this, [this] { didSearchButtonTapped(); });
    connect(m_clearButton, &QPushButton::clicked, this, [this] { didClearButtonTapped(); });
    refreshSearchView();
}

void ReceiptTranDetailBoxViewController::refreshBoxesView()
{
    // Methods may be loaded before the view exists; there is no table to fill then.
    if (!isViewLoaded() || !m_methods)
        return;
    m_table->reloadData();
    QPointer<ReceiptTranDetailBoxViewController> self(this);
    // The selection waits for the next pass of the event loop, after the reload. The row is asked
    // for inside the callback, so it is the one that is right at that moment, and the checks cover
    // a methods object that went away in between.
    QTimer::singleShot(0, this, [self] {
        if (!self || !self->m_methods)
            return;
        const int row = self->m_methods->getSelectedTranBoxRow();
        // Only a row the table really has is selected: with three rows, 0 to 2 pass, while -1 or 3
        // leaves the table alone.
        if (row >= 0 && row < self->m_table->numberOfRowsInSection(0)) {
            self->m_table->selectRowAtIndexPath({0, row});
            self->m_table->scrollToRowAtIndexPath({0, row});
        }
    });
}

void ReceiptTranDetailBoxViewController::refreshSearchView()
{
    if (!isViewLoaded())
        return;
    const bool filtered = m_methods && m_methods->hasBoxFilter();
    static_cast<XLNView*>(m_searchView)
        ->applyThemeBackgroundColorName(filtered ? QStringLiteral("receiptTranDetailBoxSearchViewSelectedBackgroundColor")
                                                 : QStringLiteral("receiptTranDetailBoxSearchViewBackgroundColor"));
    m_searchButton->applyButtonStyle(filtered ? XLNButton::Primary : XLNButton::Secondary);
    m_clearButton->setVisible(filtered);
    // The filter text is shown as it is, while the idle caption comes from a key. The style and
    // the clear button follow the same flag, so the three change together.
    if (filtered && m_methods)
        m_searchButton->setText(m_methods->boxFilterString());
    else
        m_searchButton->applyTranslationKey(QStringLiteral("labelSearchReceiptTranBox"));
}

ModelDataPickerTableViewController* ReceiptTranDetailBoxViewController::didSearchButtonTapped()
{
    if (!m_methods)
        return nullptr;
    // The picker is filled from receiptTranBoxArray, whereas the table counts its rows from
    // visibleTranBoxesArray.
    RecordList boxes;
    for (const auto& box : m_methods->receiptTranBoxArray())
        boxes << box;
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("ReceiptTranBox"), boxes);
    picker->setTitleTranslationKey(QStringLiteral("labelSearchReceiptTranBox"));
    picker->setRowHeight(70);
    // The search also looks at the notes typed at the receipt, which the result row does not show,
    // so a hit may come from text the user cannot see there.
    picker->setSearchColumns({QStringLiteral("box_number"), QStringLiteral("box_notes"),
                              QStringLiteral("box_notes_receipt")});
    picker->setCellFactory([] { return new ReceiptTranBoxSearchTableViewCell; });
    // The picker opens with the current selection already marked.
    RecordList selected;
    for (const auto& box : m_methods->getSelectedTranBoxesArray())
        selected << box;
    picker->applyPreselectedRecords(selected);
    auto* vc = newViewController<ModelDataPickerTableViewController>();
    vc->setModelDataPicker(picker);
    // Done comes back through didModelDataPickerDoneButtonTappedWithSelectedItem, where the choice
    // takes effect.
    vc->setDelegate(this);
    vc->setSearchViewType(1);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(vc, TopContainerViewController::Large, this);
    // A box's label is scanned into its search, which picks the one box it names.
    XLNScanRouter::addScreen(vc, vc->searchTextField());
    // The cashier types a box number at once.
    if (XLNTextField* field = vc->searchTextField())
        field->setFocus(Qt::OtherFocusReason);
    return vc;
}

void ReceiptTranDetailBoxViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    const auto box = item ? item->objectRecord<ReceiptTranBox>() : nullptr;
    if (!box || !m_methods)
        return;
    // Only a box with a stored row becomes the filter; a pseudo box is just selected.
    if (box->map())
        m_methods->applyBoxFilter(box->box_number());
    m_methods->applySelectedTranBoxes({box});
    // The bar shows the filter, so it is refreshed once the filter has been applied.
    refreshSearchView();
}

void ReceiptTranDetailBoxViewController::didClearButtonTapped()
{
    // Applying an empty string takes the filter off. The selection is not changed here.
    if (m_methods)
        m_methods->applyBoxFilter(QString());
    refreshSearchView();
}

int ReceiptTranDetailBoxViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return m_methods ? int(m_methods->visibleTranBoxesArray().size()) : 0;
}

XLNTableViewCell* ReceiptTranDetailBoxViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                    const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    // Each request builds a new cell, so the two connections below are made once per cell and a
    // tap is not answered twice.
    auto* cell = newFromXib<ReceiptTranDetailBoxTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("receiptTranDetailBoxTableViewCellIdentifier"));
    cell->loadWithTranDetailMethodsForRow(m_methods, indexPath.row);
    connect(cell, &ReceiptTranDetailBoxTableViewCell::notesRequested, this,
            [this](ReceiptTranDetailBoxTableViewCell* c) { presentNotesForCell(c); });
    // The cell has already put the old mark back when this signal arrives, so the alert only has
    // to explain the error.
    connect(cell, &ReceiptTranDetailBoxTableViewCell::completedSaveFailed, this, [this](const Error& error) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
    });
    return cell;
}

void ReceiptTranDetailBoxViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                         const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    if (!m_methods)
        return;
    // The row is resolved by the same call the cell used when it was loaded, so the chosen box is
    // the one the row shows. If the row has no box any more, an empty list clears the selection.
    const auto box = m_methods->getVisibleTranBoxForRow(indexPath.row);
    m_methods->applySelectedTranBoxes(box ? ReceiptTranBoxes{box} : ReceiptTranBoxes{});
}

XLNViewController* ReceiptTranDetailBoxViewController::presentNotesForCell(ReceiptTranDetailBoxTableViewCell* cell)
{
    // A cell whose row had no box has nothing to annotate.
    if (!cell || !cell->tranBox() || !m_methods)
        return nullptr;
    auto* notes = newFromXib<ReceiptTranDetailNotesEditViewController>();
    notes->loadWithTranDetailMethodsModel(m_methods, cell->tranBox(), true);
    auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
        notes, TopContainerViewController::NarrowTall, this);
    // Listening for the dismissal is how the list learns that the form was closed with a result.
    if (container)
        container->addDelegate(this);
    return notes;
}

void ReceiptTranDetailBoxViewController::receiptTranDetailMethodsShouldRefreshBoxView(ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    // A change of the filter alters both the rows and the bar, so both are redrawn.
    refreshBoxesView();
    refreshSearchView();
}

void ReceiptTranDetailBoxViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(container);
    Q_UNUSED(vc);
    // A form that hands nothing back leaves the rows alone. Otherwise they are rebuilt, which
    // works out the bullet and the notes button again.
    if (returnedObject.isValid())
        refreshBoxesView();
}
