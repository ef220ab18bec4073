/*
 * Shows a document's variable lines and keeps them in step with the document. Loading registers
 * this controller as the document's delegate; additions and deletions are made on the document,
 * and m_lines is then read back from it before the table reloads. Rows are found in m_lines by
 * index, so the two must change together. The variable type allowed by the document decides both
 * the add button and the cover over the list, and is looked up again when the document code
 * changes. The document is held weakly, so actions lock it first and stop when it is gone.
 */
#include "retail/variables/TransactionVariablesViewController.h"

#include "records/Document.h"
#include "records/Dt.h"
#include "records/Variable.h"
#include "records/VariableTran.h"
#include "retail/variables/TransactionVariableDetailViewController.h"
#include "retail/variables/TransactionVariablesTableViewCell.h"
#include "transaction/TransactionsObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Follows the document to its dt and on to the document model. A gap at any step gives an empty
// string, the same answer as a type that allows no variables, so callers treat a missing document
// as not set up.
QString allowedVariableType(const std::shared_ptr<TransactionsObject>& tran)
{
    const auto dt = tran ? tran->dt() : nullptr;
    const auto document = dt ? dt->documentModel() : nullptr;
    return document ? document->allows_variable_type() : QString();
}

} // namespace

TransactionVariablesViewController::TransactionVariablesViewController(QWidget* parent)
    : ModelSearchTableViewController(parent)
{
}

void TransactionVariablesViewController::loadView()
{
    // The base class comes first: the view and search view changed below have to exist.
    ModelSearchTableViewController::loadView();
    XLNTheme::applyThemeBackgroundColorName(view(), QStringLiteral("searchBarBackgroundColor"));
    // The list has no criteria: the search view holds the add button only.
    for (auto* button : searchView()->findChildren<XLNButton*>())
        button->hide();
    searchView()->setMinimumHeight(XLNMinimumTouchSize + 16);
    // The cover is in no layout, so the view's resizes are watched to keep it at full size.
    view()->installEventFilter(this);
}

bool TransactionVariablesViewController::eventFilter(QObject* watched, QEvent* event)
{
    // Qt sends Resize after the new size is set, so rect() is already the new one. The event is
    // still passed on to the base class.
    if (watched == view() && event->type() == QEvent::Resize && m_blur)
        m_blur->setGeometry(view()->rect());
    return ModelSearchTableViewController::eventFilter(watched, event);
}

void TransactionVariablesViewController::viewWillAppear()
{
    ModelSearchTableViewController::viewWillAppear();
    checkDocumentAndSetUserInteraction();
}

void TransactionVariablesViewController::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    // Leaves the former document, which would otherwise go on reporting its changes to this list.
    if (const auto old = m_tran.lock(); old && old != tran)
        old->removeDelegate(this);
    m_tran = tran;
    // Without a document the list stays empty.
    m_lines.clear();
    if (tran) {
        tran->addDelegate(this);
        m_lines = tran->variableTranModelsArray();
    }
    // The view must be loaded before the calls below: the two checks return at once without it,
    // and the button and cover would be left out.
    loadViewIfNeeded();
    searchResultsTableView()->reloadData();
    checkAddButton();
    checkDocumentAndSetUserInteraction();
}

bool TransactionVariablesViewController::isDocumentSetUpForVariables() const
{
    return !allowedVariableType(m_tran.lock()).isEmpty();
}

bool TransactionVariablesViewController::isBlocked() const
{
    // isVisible is also false while a parent is hidden, so this tells whether the cover is really
    // on show, not just whether it exists.
    return m_blur && m_blur->isVisible();
}

// Brings the cover in line with the document type. Repeated calls are harmless to it: one is built
// only when none exists, and removed only when the type allows variables again.
void TransactionVariablesViewController::checkDocumentAndSetUserInteraction()
{
    if (!isViewLoaded())
        return;
    const bool setUp = isDocumentSetUpForVariables();
    if (!setUp && !m_blur) {
        // Over the whole list: it takes the touches the list must not get.
        m_blur = new QWidget(view());
        m_blur->setAttribute(Qt::WA_StyledBackground, true);
        // An alpha of 225 out of 255 is about 88 percent, so the rows stay faintly visible
        // beneath.
        m_blur->setStyleSheet(QStringLiteral("background-color: rgba(244, 246, 248, 225);"));
        auto* layout = new QVBoxLayout(m_blur);
        auto* label = new XLNLabel(QStringLiteral("alertMessageWrongParameterization"), m_blur);
        label->setWordWrap(true);
        label->setAlignment(Qt::AlignCenter);
        label->setMinimumHeight(150);
        label->applyThemeFontName(QStringLiteral("fontTitle"));
        layout->addWidget(label, 0, Qt::AlignCenter);
        m_blur->setGeometry(view()->rect());
        // A child added to a parent already on screen stays hidden until shown; raise then puts it
        // above its siblings.
        m_blur->show();
        m_blur->raise();
    } else if (setUp && m_blur) {
        // deleteLater waits for the event loop, so the cover is hidden at once. Clearing the
        // pointer lets a later check build a new one even before the old is destroyed.
        m_blur->hide();
        m_blur->deleteLater();
        m_blur.clear();
    }
    if (m_blur)
        m_blur->setGeometry(view()->rect());
}

void TransactionVariablesViewController::checkAddButton()
{
    if (!isViewLoaded())
        return;
    if (isDocumentSetUpForVariables()) {
        // Built on first need and afterwards only shown or hidden, so the layout never gets a
        // second stretch and button.
        if (!m_addButton) {
            m_addButton = new XLNButton(searchView());
            // Named in words beside its mark: a bare small ⊕ is neither read nor easily hit by a finger.
            m_addButton->setObjectName(QStringLiteral("addVariableButton"));
            m_addButton->applyImageName(QStringLiteral("addButton"));
            m_addButton->applyTranslationKey(QStringLiteral("buttonAddVariable"));
            m_addButton->applyButtonStyle(XLNButton::Secondary);
            m_addButton->setMinimumSize(2 * XLNMinimumTouchSize, XLNMinimumTouchSize);
            connect(m_addButton, &QPushButton::clicked, this, [this] { didAddVariableButtonTapped(); });
            searchViewAccessoryLayout()->addStretch(1);
            searchViewAccessoryLayout()->addWidget(m_addButton);
        }
        m_addButton->show();
    } else if (m_addButton) {
        m_addButton->hide();
    }
}

void TransactionVariablesViewController::didAddVariableButtonTapped()
{
    // Looked up at the tap, so the choice follows the document's present type.
    const QString type = allowedVariableType(m_tran.lock());
    if (type.isEmpty())
        return;
    RecordList variables;
    for (const auto& v : Variable::fetchVariblesForDocumentVariableType(type))
        variables.append(v);
    auto picker = ModelDataPicker::initWithPickerClassNameAndResultsArray(QStringLiteral("Variable"), variables);
    // Several variables may be picked at once; they come back together in
    // didModelDataPickerDoneButtonTappedWithSelectedItemsArray.
    picker->setAllowsMultipleSelection(true);
    picker->setRowHeight(60);
    picker->setTitleTranslationKey(QStringLiteral("labelVariables"));
    auto* vc = newViewController<ModelDataPickerTableViewController>();
    vc->setModelDataPicker(picker);
    vc->setSearchViewType(0);
    vc->setDelegate(this);
    TopContainerViewController::presentVCWithSizeFromVC(vc, 2, this);
}

void TransactionVariablesViewController::didModelDataPickerDoneButtonTappedWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    Q_UNUSED(picker);
    const auto tran = m_tran.lock();
    // The first item tells whether the answer holds variables at all; later items of another kind
    // are skipped one by one.
    if (!tran || items.isEmpty() || !items.first()->objectRecord<Variable>())
        return;
    QList<std::shared_ptr<Variable>> variables;
    for (const auto& item : items) {
        if (auto v = item->objectRecord<Variable>())
            variables.append(v);
    }
    Error error;
    // The whole choice goes to the document in one call, so a failure gives one alert. m_lines is
    // not touched here; the rows follow when the list is next read from the document.
    if (!tran->addVariableModels(variables, &error))
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                            this);
}

void TransactionVariablesViewController::transactionsObjectDidModifiedOtherTransactionModels(TransactionsObject* tran,
                                                                                           const RecordList& models)
{
    Q_UNUSED(models);
    // The document's own order; a removed line is gone from it.
    if (tran)
        m_lines = tran->variableTranModelsArray();
    searchResultsTableView()->reloadData();
}

void TransactionVariablesViewController::transactionsObjectDidRefreshTransactionColumnFromOldValue(
    TransactionsObject* tran, const QString& column, const QVariant& oldValue)
{
    Q_UNUSED(tran);
    Q_UNUSED(oldValue);
    // Of the columns reported, only the document code can change which variable type is allowed.
    if (column != QLatin1String("doccode"))
        return;
    checkAddButton();
    checkDocumentAndSetUserInteraction();
}

void TransactionVariablesViewController::deleteVariableTranModel(const std::shared_ptr<VariableTran>& line)
{
    const auto tran = m_tran.lock();
    // Finalized is tested again here because a row's Delete button shows only the state at its
    // last updateUI.
    if (!tran || !line || tran->isFinalized())
        return;
    tran->removeOtherTransactionModels({line});
    // Read back from the document rather than edited here, so the order stays the document's own.
    m_lines = tran->variableTranModelsArray();
    searchResultsTableView()->reloadData();
}

int TransactionVariablesViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return section == 0 ? int(m_lines.size()) : 0;
}

XLNTableViewCell* TransactionVariablesViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                    const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    // A new cell is made on each call. Its three setters must run before updateUI, which draws
    // from what they stored.
    auto* cell = newFromXib<TransactionVariablesTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("TransactionVariablesTableViewCell"));
    cell->setViewController(this);
    cell->setTranObject(m_tran.lock());
    // value() gives a null line for a row outside the list, which the cell draws as blank.
    cell->setModelObject(m_lines.value(indexPath.row));
    cell->updateUI();
    return cell;
}

void TransactionVariablesViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                         const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    presentDetailForRow(indexPath.row);
}

XLNViewController* TransactionVariablesViewController::presentDetailForRow(int row)
{
    const auto tran = m_tran.lock();
    // A row of -1 or past the end gives a null line, and so nullptr instead of an editor.
    const auto line = m_lines.value(row);
    if (!tran || !line)
        return nullptr;
    auto* editor = newFromXib<TransactionVariableDetailViewController>();
    editor->setParentVC(this);
    editor->loadWithTransactionObjectForVariableTranModel(tran, line);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(editor, 2, this);
    return editor;
}
