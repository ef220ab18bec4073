/*
 * Edits one variable line on a working copy and touches the line itself only on confirmation.
 * Loading copies the line and builds the row entries around that copy. A tapped row opens a number
 * pad or a picker, whose answer changes the copy, recalculates it and redraws the rows and the
 * validation messages; the salesman strip works on the same copy. Confirming compares copy and
 * line, and if they differ copies the values over, then passes the line to the history handler or
 * lets the transaction refresh it. Loading may happen before or after the view is built.
 */
#include "retail/variables/TransactionVariableDetailViewController.h"
#include "ui/XLNRetire.h"

#include "records/Document.h"
#include "records/Dt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadButtonCodes.h"
#include "ui/controls/NumPadViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The rows: column, title key, protected in a sale (from the history every row is).
struct VariableDetailRow {
    const char* column;
    const char* titleKey;
    int protectedInSale;
};
// The order here is the order on screen, because the table's row index is used directly as an
// index into the list built from this array.
constexpr VariableDetailRow kVariableDetailRows[] = {
    {"variable", "labelVariable", 0}, {"linevalue", "labelLineValue", 0}, {"vat_value", "labelVatValue", 1},
    {"netvalue", "labelNetValue", 1}, {"notes", "labelNotes", 0},
};
constexpr int kFromHistoryProtection = 3;

// Taking the base pointer fixes the type held in the QVariant. A variant built from a VariableTran
// pointer would hold another type, and reading it back as a PersistentRecord pointer would give
// null.
QVariant variableRecordVariant(const std::shared_ptr<PersistentRecord>& record)
{
    return QVariant::fromValue(record);
}

// Invalid, null and empty text count as the same "no value". Two numbers are compared at three
// decimals, so 12.3401 equals 12.34 (both 12340) but 12.345 doesn't (12345). Anything else is
// compared as text.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull() || a.toString().isEmpty();
    const bool bNull = !b.isValid() || b.isNull() || b.toString().isEmpty();
    // An absent value equals only another absent one, so changing null to 0 is a difference.
    if (aNull || bNull)
        return aNull == bNull;
    bool aNumber = false;
    bool bNumber = false;
    const double x = a.toDouble(&aNumber);
    const double y = b.toDouble(&bNumber);
    if (aNumber && bNumber)
        return qRound64(x * 1000) == qRound64(y * 1000);
    return a.toString() == b.toString();
}

} // namespace

TransactionVariableDetailViewController::TransactionVariableDetailViewController(QWidget* parent)
    : XLNScrollViewController(parent)
{
}

// Starts a new editing session. The transaction is held weakly, so this screen doesn't keep it
// alive and each use has to lock it. A null line leaves no copy, and then there are no rows and
// nothing to write back.
void TransactionVariableDetailViewController::loadWithTransactionObjectForVariableTranModel(
    const std::shared_ptr<TransactionsObject>& tran, const std::shared_ptr<VariableTran>& line, bool fromHistory)
{
    m_tran = tran;
    m_origin = line;
    m_temp = line ? line->copy() : nullptr;
    m_fromHistory = fromHistory;
    // Must follow the copying above, since every entry carries the copy as its object; entries
    // from an earlier load would still point at the old one.
    m_details = getDetailsArray();
    // Before the view exists the table pointer is null, so drawing is left to the first
    // appearance.
    if (isViewLoaded()) {
        m_detailsTableView->reloadData();
        updateUIViews();
    }
}

ModelDataPickerObjectList TransactionVariableDetailViewController::getDetailsArray() const
{
    ModelDataPickerObjectList out;
    if (!m_temp)
        return out;
    for (const VariableDetailRow& row : kVariableDetailRows) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(QString::fromLatin1(row.column));
        entry->setTranslationKey(QString::fromLatin1(row.titleKey));
        entry->setObject(variableRecordVariant(m_temp));
        // From the history one value overrides the protection of each row, so the tap handler and
        // the pad refuse them all. In a sale just the VAT and net rows are protected.
        const int protection = m_fromHistory ? kFromHistoryProtection : row.protectedInSale;
        // Zero is passed on as no value at all, not as a stored 0.
        entry->setIsProtected(protection ? std::optional<int>(protection) : std::nullopt);
        out.append(entry);
    }
    return out;
}

void TransactionVariableDetailViewController::loadView()
{
    XLNScrollViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_alertView = new QWidget(view());
    XLNTheme::applyThemeBackgroundColorName(m_alertView, QStringLiteral("transactionAlertViewBackroundColor"));
    m_alertLayout = new QVBoxLayout(m_alertView);
    m_alertLayout->setContentsMargins(16, 0, 16, 0);
    m_alertLayout->setSpacing(0);
    m_alertView->hide();
    layout->addWidget(m_alertView);
    m_detailsTableView = new XLNTableView(view());
    m_detailsTableView->setDataSource(this);
    // Taps arrive through the cell's button delegate, so the table's own row selection isn't
    // needed.
    m_detailsTableView->setAllowsSelection(false);
    // The stretch gives the table the height left over by the message strip above and the salesman
    // strip below.
    layout->addWidget(m_detailsTableView, 1);
    m_salesmanContainerView = new QWidget(view());
    m_salesmanContainerView->setMinimumHeight(XLNMinimumTouchSize + 16);
    auto* salesman = new QHBoxLayout(m_salesmanContainerView);
    salesman->setContentsMargins(16, 8, 16, 8);
    layout->addWidget(m_salesmanContainerView);
}

void TransactionVariableDetailViewController::viewDidLoad()
{
    XLNScrollViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("labelUpdate"));
    // From the history the button starts disabled, and choosing a salesman enables it. The flag is
    // read only once here, so the load that sets it has to come before.
    rightBarButtonEnable(!m_fromHistory);
}

// Draws what a load before the view existed could not.
void TransactionVariableDetailViewController::viewWillAppearForFirstTime()
{
    XLNScrollViewController::viewWillAppearForFirstTime();
    m_detailsTableView->reloadData();
    updateUIViews();
}

void TransactionVariableDetailViewController::applyLanguage()
{
    XLNScrollViewController::applyLanguage();
    // The messages are whole texts, not keys: they are made again in the new language.
    if (m_alertLayout)
        refreshAlertView();
}

void TransactionVariableDetailViewController::updateUIViews()
{
    if (!m_temp)
        return;
    xlnNavigationItem()->applyNavigationTitleText(m_temp->getVariableDescr());
    // The strip is created once and then reused; a later load only hands it the new copy.
    if (!m_salesmanView) {
        m_salesmanView = newFromXib<SalesmanSelectionView>(m_salesmanContainerView);
        m_salesmanView->setParentViewController(this);
        m_salesmanView->setDelegate(this);
        m_salesmanContainerView->layout()->addWidget(m_salesmanView);
    }
    m_salesmanView->loadWithModelObject(m_temp);
    refreshAlertView();
}

// Validates the copy, not the line, so the messages follow each edit before anything is confirmed.
// The list and its rows are rebuilt from scratch on every call. If the transaction is gone there
// are no messages and the strip is hidden.
void TransactionVariableDetailViewController::refreshAlertView()
{
    m_errors.clear();
    const auto tran = m_tran.lock();
    if (tran && m_temp) {
        for (const Error& e : tran->validateVariableTranModel(m_temp)) {
            auto entry = ModelDataPickerObject::create();
            // An error without a translation key uses its message text as the key.
            entry->setTranslationKey(e.messageTranslationKey().isEmpty() ? e.errorMessage() : e.messageTranslationKey());
            // The message as the user reads it, its amounts filled in ("above 0,00 €").
            entry->setDescr(e.errorMessage());
            entry->setImageName(QStringLiteral("errorImage"));
            // Error types 1 and 2 get the warning colour, all others the error colour.
            entry->setImageTintColorName(e.errorType() == 1 || e.errorType() == 2 ? QStringLiteral("warningLabelColor")
                                                                                  : QStringLiteral("errorLabelColor"));
            m_errors.append(entry);
        }
    }
    // The error list is filled even when the view isn't built yet; only the drawing is skipped.
    if (!m_alertLayout)
        return;
    XLNRetire::layoutItems(m_alertLayout);
    for (const auto& entry : m_errors) {
        auto* row = new QWidget(m_alertView);
        row->setFixedHeight(50);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* icon = new XLNImageView(row);
        icon->setFixedSize(24, 24);
        icon->applyImageName(entry->imageName());
        icon->applyTintColorName(entry->imageTintColorName());
        auto* text = new XLNLabel(row);
        text->setText(entry->descr());
        text->setWordWrap(true);
        h->addWidget(icon);
        h->addWidget(text, 1);
        m_alertLayout->addWidget(row);
    }
    m_alertView->setVisible(!m_errors.isEmpty());
    // Matches the fixed row height of 50 set above, so three messages take 150. Change both
    // together.
    m_alertView->setFixedHeight(50 * int(m_errors.size()));
}

int TransactionVariableDetailViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return section == 0 ? int(m_details.size()) : 0;
}

XLNTableViewCell* TransactionVariableDetailViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                         const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<SalesItemDetailsTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("salesItemDetailsCellIdentifier"));
    cell->setParentViewController(this);
    cell->setDelegate(this);
    // An index outside the list gives a null entry instead of an out-of-range read.
    cell->setModelObject(m_details.value(indexPath.row));
    cell->updateUI();
    return cell;
}

void TransactionVariableDetailViewController::salesItemDetailsTableViewCellDidCellButtonTapped(
    SalesItemDetailsTableViewCell* cell, XLNButton* button)
{
    Q_UNUSED(button);
    const auto entry = cell ? cell->modelObject() : nullptr;
    if (!entry || entry->isProtectedEntry())
        return;
    if (entry->code() == QStringLiteral("linevalue")) {
        // The entry is looked up by pointer. If a reload has replaced the list since the cell was
        // made, the index is -1, the pad method gets a null entry and nothing opens.
        presentNumPadViewControllerForRow(int(m_details.indexOf(entry)));
    } else if (entry->code() == QStringLiteral("variable")) {
        const auto tran = m_tran.lock();
        const auto dt = tran ? tran->dt() : nullptr;
        const auto document = dt ? dt->documentModel() : nullptr;
        RecordList variables;
        // The document's allowed type decides which variables are offered. Without a transaction,
        // its record or a document, an empty type is passed.
        for (const auto& v : Variable::fetchVariblesForDocumentVariableType(document ? document->allows_variable_type()
                                                                                      : QString()))
            variables.append(v);
        auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("Variable"), variables);
        picker->setRowHeight(60);
        picker->setTitleTranslationKey(entry->translationKey());
        auto* vc = newViewController<ModelDataPickerTableViewController>();
        vc->setModelDataPicker(picker);
        vc->setSearchViewType(0);
        vc->setMyInfoObject(QVariant::fromValue(entry));
        vc->setDelegate(this);
        TopContainerViewController::presentVCWithSizeFromVC(vc, 2, this);
    }
}

void TransactionVariableDetailViewController::presentNumPadViewControllerForRow(int row)
{
    const auto entry = m_details.value(row);
    if (!entry || entry->isProtectedEntry() || !m_temp)
        return;
    auto* pad = newViewController<NumPadViewController>();
    pad->setDelegate(this);
    pad->applyDecimalDigits(2);
    pad->setEnableRightLayout(true);
    pad->setModel(m_temp);
    pad->setColumn(entry->code());
    // The pad must not write by itself: the Done handler stores the number, because recalculation
    // and redrawing have to follow it.
    pad->setShouldApplyValueToModel(false);
    pad->setNumPadTitle(entry->translationKey());
    const QVariant current = m_temp->columnValue(entry->code());
    // A null value opens the pad with no number rather than with 0.
    pad->applySelectedNumber(current.isNull() ? std::nullopt : std::optional<double>(current.toDouble()));
    pad->presentAsKeyboardFromViewController(this);
}

void TransactionVariableDetailViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad,
                                                                                     const QString& code)
{
    // Acts on Done alone, and only for a pad opened on the current copy. A pad left over from
    // before another load holds the old copy and is ignored.
    if (code != NUMPAD_BUTTON_DONE || !pad || !m_temp || pad->model() != m_temp)
        return;
    const auto number = pad->getNumberValue();
    // A pad left empty clears the column to null. Recalculation comes next, before the table and
    // the validation read the copy.
    m_temp->setColumnValue(pad->column(), number ? QVariant(*number) : QVariant());
    m_temp->calculateValues();
    m_detailsTableView->reloadData();
    refreshAlertView();
}

void TransactionVariableDetailViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    if (item)
        applyVariable(item->objectRecord<PersistentRecord>());
}

// A null record or one that isn't a Variable changes nothing. The title is set again because it
// shows the variable's description.
void TransactionVariableDetailViewController::applyVariable(const std::shared_ptr<PersistentRecord>& record)
{
    const auto variable = std::dynamic_pointer_cast<Variable>(record);
    if (!variable || !m_temp)
        return;
    m_temp->setVariableModel(variable);
    m_temp->calculateValues();
    xlnNavigationItem()->applyNavigationTitleText(m_temp->getVariableDescr());
    m_detailsTableView->reloadData();
    refreshAlertView();
}

void TransactionVariableDetailViewController::salesmanSelectionViewDidSelectSalesmanForModel(
    SalesmanSelectionView* view, const std::shared_ptr<PersistentRecord>& model)
{
    Q_UNUSED(view);
    if (!m_temp || !std::dynamic_pointer_cast<VariableTran>(model))
        return;
    // When the strip hands back the copy itself there is nothing to transfer. From any other line
    // only the salesman is taken.
    if (model != m_temp)
        m_temp->setSalesman(model->columnValue(QStringLiteral("salesman")).toString());
    // This is what makes Update available from the history, where it starts disabled.
    rightBarButtonEnable(true);
}

QStringList TransactionVariableDetailViewController::updatesColumnsArray() const
{
    QStringList out;
    if (!m_origin || !m_temp)
        return out;
    // These columns alone decide whether Update writes anything, so a new editable column has to
    // be added here or a change to it alone would be dropped.
    for (const char* column : {"salesman", "variable", "linevalue", "vat_value", "netvalue", "notes"}) {
        const QString c = QString::fromLatin1(column);
        if (!sameValue(m_origin->columnValue(c), m_temp->columnValue(c)))
            out.append(c);
    }
    return out;
}

void TransactionVariableDetailViewController::updateOriginPtModel()
{
    // The list is also empty when line or copy is missing, so this check guards the dereferences
    // below.
    if (updatesColumnsArray().isEmpty())
        return;
    // Writes into the shared line object, so whoever else holds it sees the new values.
    m_origin->copyFromModel(*m_temp, {});
    // A history line goes to the handler and never to the transaction's refresh. With no handler
    // set, only the object in memory changes.
    if (m_fromHistory) {
        if (m_historyUpdate)
            m_historyUpdate(m_origin);
        return;
    }
    const auto tran = m_tran.lock();
    Error error;
    // The alert prefers the parent screen, since this one is closed right after the update.
    if (tran && !tran->refreshValuesForTransactionModel(m_origin, &error))
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            m_parentVC ? m_parentVC.data() : this);
}

// The update must run before closing. The screen closes even if nothing changed or the refresh
// reported an error.
void TransactionVariableDetailViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    updateOriginPtModel();
    didCloseButtonTapped(nullptr);
}
