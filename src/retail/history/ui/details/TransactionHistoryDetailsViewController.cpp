/*
 * Turns one row of a history list into a screen that shows the whole document. On first appearance
 * the header record is found, a SalesTransactionObject is loaded around it, the kind of lines is
 * decided, and three tables that use this object as their data source are filled. Heading and
 * detail rows are built on first use and cached, so code that changes the document clears the
 * matching cache before it reloads the table. Taps open editors; their dismissal, customer edits
 * and e-invoicing notifications come back here to refresh the part concerned. Going back copies
 * the current header into the row object.
 */
#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"

#include "ui/XLNNavigationController.h"

#include "core/GlobalFormatters.h"
#include "core/NotificationCenter.h"
#include "records/CustomerModelMethods.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "records/GiftcardTran.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "retail/checkout/ui/SalesPaymentViewController.h"
#include "core/GlobalFormatters.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/history/ui/details/MyDataAuthenticationInfoViewController.h"
#include "retail/history/ui/details/TransactionHistoryInfoCells.h"
#include "retail/history/ui/TransactionsHistoryViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/PrintersSelectionPicker.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/sale/ui/lines/SalesItemDetailsViewController.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/SynchroMethods.h"
#include "ui/controls/DataPickerCollectionViewController.h"
#include "ui/customer/CustomerContainerViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/VoucherRedeemSearchViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

TransactionHistoryDetailsViewController::PrintFormFactory& detailsPrintFormFactory()
{
    // The static lives inside the function so that it is built on first use: a setter called
    // early, even from another static initialiser, finds it ready. Until a factory is installed it
    // is an empty std::function.
    static TransactionHistoryDetailsViewController::PrintFormFactory factory;
    return factory;
}
TransactionHistoryDetailsViewController::ItemsSelectionFactory& detailsItemsSelectionFactory()
{
    static TransactionHistoryDetailsViewController::ItemsSelectionFactory factory;
    return factory;
}
TransactionHistoryDetailsViewController::VariableDetailFactory& detailsVariableDetailFactory()
{
    static TransactionHistoryDetailsViewController::VariableDetailFactory factory;
    return factory;
}

// A gift-card line of a gift-card document: the card number, its kind and its value.
class DetailsGiftcardLineCell : public ModelTableViewCell {
public:
    DetailsGiftcardLineCell()
        : m_codeLabel(new XLNLabel(this))
        , m_typeLabel(new XLNLabel(this))
        , m_valueLabel(new XLNLabel(this))
    {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 4, 16, 4);
        // Number and kind share equally what the margins and the fixed value column leave: a 500
        // px wide cell has 500 - 32 - 140 = 328 px for the two, less the layout's spacing.
        row->addWidget(m_codeLabel, 1);
        row->addWidget(m_typeLabel, 1);
        m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        m_valueLabel->setAdjustsFontSizeToFitWidth(true);
        m_valueLabel->setFixedWidth(140);
        row->addWidget(m_valueLabel);
        // The same 85 that heightForLine answers for gift-card lines. The data source sets no
        // height on this cell, so the two numbers must change together.
        setFixedHeight(85);
    }
    void updateUI() override
    {
        // Without a card record the labels keep the text they had.
        const auto card = modelRecord<GiftcardTran>();
        if (!card)
            return;
        m_codeLabel->setText(card->code1());
        m_typeLabel->applyTranslationKey(card->getTypeTranslationKey());
        m_valueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(card->value()));
    }

private:
    XLNLabel* m_codeLabel;
    XLNLabel* m_typeLabel;
    XLNLabel* m_valueLabel;
};

} // namespace

void TransactionHistoryDetailsViewController::setPrintFormFactory(PrintFormFactory factory)
{
    // The slot is static, so one call serves every instance of this screen, and an empty function
    // uninstalls the factory.
    detailsPrintFormFactory() = std::move(factory);
}
void TransactionHistoryDetailsViewController::setItemsSelectionFactory(ItemsSelectionFactory factory)
{
    detailsItemsSelectionFactory() = std::move(factory);
}
void TransactionHistoryDetailsViewController::setVariableDetailFactory(VariableDetailFactory factory)
{
    detailsVariableDetailFactory() = std::move(factory);
}

TransactionHistoryDetailsViewController::PrintFormFactory TransactionHistoryDetailsViewController::printFormFactory()
{
    // Returns a copy: installing another factory later does not change what the caller holds, and
    // the copy is empty when nothing was installed.
    return detailsPrintFormFactory();
}
TransactionHistoryDetailsViewController::ItemsSelectionFactory TransactionHistoryDetailsViewController::itemsSelectionFactory()
{
    return detailsItemsSelectionFactory();
}
TransactionHistoryDetailsViewController::VariableDetailFactory TransactionHistoryDetailsViewController::variableDetailFactory()
{
    return detailsVariableDetailFactory();
}

TransactionHistoryDetailsViewController::TransactionHistoryDetailsViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Defaulted here and not in the header: the unique_ptr members point to print classes the header
// only forward-declares, and deleting them needs the full types included above.
TransactionHistoryDetailsViewController::~TransactionHistoryDetailsViewController() = default;

void TransactionHistoryDetailsViewController::setTransactionHistoryVC(TransactionsHistoryViewController* list)
{
    m_transactionHistoryVC = list;
}

TransactionsHistoryViewController* TransactionHistoryDetailsViewController::transactionHistoryVC() const
{
    // Null once the list has been destroyed, because the member is a QPointer.
    return m_transactionHistoryVC;
}

MyDataAuthenticationInfoViewController* TransactionHistoryDetailsViewController::myDataAuthenticationInfoVC() const
{
    return m_myDataAuthenticationInfoVC;
}

// Builds the widgets only: a button bar on top, two columns in the middle and the action strip at
// the bottom. The document is loaded later, on first appearance.
void TransactionHistoryDetailsViewController::loadView()
{
    XLNViewController::loadView();
    auto* root = new QVBoxLayout(view());
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(12, 4, 12, 4);
    top->addStretch(1);
    m_actionMenuButton = ActionMenuButton::buttonWithType(0);
    m_actionMenuButton->setParent(view());
    m_actionMenuButton->setObjectName(QStringLiteral("actionMenuButton"));
    // Stays hidden until loadViewForTransactionObject has a document for its menu to act on.
    m_actionMenuButton->hide();
    top->addWidget(m_actionMenuButton);
    root->addLayout(top);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_mainView = new XLNView(view());
    m_mainView->setObjectName(QStringLiteral("mainView"));
    auto* left = new QVBoxLayout(m_mainView);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    m_mainTable = new XLNTableView(m_mainView);
    m_mainTable->setObjectName(QStringLiteral("tranHistoryMainDetailsTableView"));
    // The three tables share this data source, so the callbacks compare the table pointer with
    // m_mainTable and m_detailsTable and treat whatever is left as the table of lines.
    m_mainTable->setDataSource(this);
    m_mainTable->setCustomSeparatorStyle(false);
    // The heading takes the free height of the column. The detail table below it has no stretch,
    // because applyTableHeights gives it an exact height.
    left->addWidget(m_mainTable, 1);
    m_detailsTable = new XLNTableView(m_mainView);
    m_detailsTable->setObjectName(QStringLiteral("tranHistoryDetailsInfoTableView"));
    m_detailsTable->setDataSource(this);
    m_detailsTable->setCustomSeparatorStyle(false);
    left->addWidget(m_detailsTable);
    m_mainView->setMinimumWidth(360);
    // Stretch 2 against 3: at 1000 px the left column gets about 400 and the right 600. Below 900
    // px two fifths would be less than the 360 minimum, so the left column stops shrinking.
    body->addWidget(m_mainView, 2);
    m_detailsView = new XLNView(view());
    m_detailsView->setObjectName(QStringLiteral("detailsView"));
    auto* right = new QVBoxLayout(m_detailsView);
    right->setContentsMargins(0, 0, 0, 0);
    m_itemsTable = new XLNTableView(m_detailsView);
    m_itemsTable->setObjectName(QStringLiteral("tranHistoryItemDetailsTableView"));
    m_itemsTable->setDataSource(this);
    right->addWidget(m_itemsTable);
    body->addWidget(m_detailsView, 3);
    root->addLayout(body, 1);

    m_menuContainer = new QWidget(view());
    m_menuContainer->setObjectName(QStringLiteral("menuContainerView"));
    m_menu = newFromXib<DataPickerCollectionViewController>();
    m_menu->setHideNavBar(true);
    // One row of actions, scrolled sideways when they do not fit.
    m_menu->applyScrollDirection(DataPickerCollectionViewController::Horizontal);
    m_menu->applyTotalRows(1);
    // Two lines of room: an action says what it does in full ("Ακύρωση παραστατικού").
    m_menu->applyItemSize(QSize(220, 80));
    // Five actions on a 1024 px screen: the tiles narrow to share the width rather than run past its edge.
    m_menu->applyFillsWidth(true);
    root->addWidget(m_menuContainer);
    setChildViewControllerToView(m_menu, m_menuContainer);
}

void TransactionHistoryDetailsViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // Pushed over a history list it goes back to the list; presented on its own it closes. The lists' stacks
    // hide their bars: pushed, this screen keeps its own, or the way back and the document's name are gone.
    const XLNNavigationController* stack = xlnNavigationController();
    // The root of a stack does not count as pushed, since there is nothing beneath it to go back
    // to.
    const bool pushed = stack && stack->rootViewController() != this;
    // Close is offered only where a top container exists to be closed. Outside one the button is
    // Back even when the screen was not pushed.
    addNavigationItemType(pushed || !topContainerViewController() ? XLNNavigationItem::Back : XLNNavigationItem::Close);
    if (pushed)
        setNavigationBarHidden(false);
    // The title comes from the list's row, because the document itself is not loaded until the
    // first appearance.
    const QString descr = m_transactionObject.transactionDescr();
    if (!descr.isEmpty())
        xlnNavigationItem()->applyNavigationTitleText(
            QStringLiteral("%1 - %2").arg(descr, tr_(QStringLiteral("labelDetails"))));
    // E-invoicing answers the synchroniser brings reach this screen while it is open.
    SynchroMethods::enableSyncNotificationModule(SYNC_SEND_API_EINVOICING);
    // The callback holds a guarded pointer: if a notification arrives after the screen was
    // destroyed, self is null and the call does nothing.
    QPointer<TransactionHistoryDetailsViewController> self(this);
    SynchroMethods::registerSyncNotificationsToWithSelector(this, [self](const Notification& n) {
        if (self)
            self->synchroNotificationCenter(n);
    });
    // Handled in notificationCenter, which updates the heading when the edited customer is the one
    // of this document.
    registerNotification(CUSTOMER_EDIT_NOTIF);
}

void TransactionHistoryDetailsViewController::applySkin()
{
    XLNViewController::applySkin();
    XLNTheme::applyThemeBackgroundColor(view(), 6);
}

void TransactionHistoryDetailsViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    // A document that is already loaded is kept as it is, with any changes made to it in memory.
    if (!m_salesTranObject)
        loadViewForTransactionObject();
}

// Loads the document and resets everything derived from it. It needs loadView to have run, as
// tables and button are used unchecked. When no header is found or the load fails, the screen ends
// up with no lines and no action button.
void TransactionHistoryDetailsViewController::loadViewForTransactionObject()
{
    // Two sources, in this order: the header attached to the row, otherwise a lookup by map and
    // pda, tried only when the row names a customer. An unset status counts as 0 and so reads the
    // temporary tables.
    std::shared_ptr<Dt> dt;
    if (const auto attached = m_transactionObject.dtModel()) {
        // Works on a copy, so that changes made here do not reach the list's record until
        // didBackButtonTapped hands the header back.
        dt = attached->copy();
    } else if (!m_transactionObject.customer.isEmpty()) {
        // A document still in the temporary tables (a parked sale) has status 0.
        if (m_transactionObject.status.value_or(0) == 0)
            dt = DtTemp::loadWithMapAndPda(m_transactionObject.map, m_transactionObject.pda);
        else
            dt = Dt::loadWithMapAndPda(m_transactionObject.map, m_transactionObject.pda);
    }
    std::shared_ptr<SalesTransactionObject> tran;
    if (dt) {
        tran = std::make_shared<SalesTransactionObject>();
        Error error;
        // A load that leaves no header counts as failed. This gives the rule the rest relies on:
        // when m_salesTranObject is set, its dt() was present at loading.
        if (!tran->loadTransaction(dt, &error) || !tran->dt())
            tran.reset();
    }
    m_salesTranObject = tran;
    // The old print helper belongs to the previous document. A new one is made only for a
    // finalized document, so printTranForm() is null for the others and has to be tested.
    m_printTranForm.reset();
    m_itemsArray.clear();
    m_transactionType = ItemLines;
    if (tran) {
        if (tran->dt()->isFinalized()) {
            m_printTranForm = std::make_unique<PrintTranFormMethods>(tran);
            m_printTranForm->applyDelegate(this);
        }
        // The gift-card test comes first, so a document that answered yes to both tests would be
        // shown as gift cards.
        if (tran->isGiftCardTransaction()) {
            m_transactionType = GiftcardLines;
            for (const auto& card : tran->giftCardTranArray())
                m_itemsArray.append(card);
        } else if (tran->isVariableTransaction()) {
            m_transactionType = VariableLines;
            m_itemsArray = tran->otherModelsArray();
        } else {
            for (const auto& pt : tran->ptModelsArray())
                m_itemsArray.append(pt);
        }
        addRightMenuButton();
    }
    m_actionMenuButton->setVisible(tran != nullptr);
    m_itemsTable->setCustomSeparatorStyle(m_transactionType != GiftcardLines);
    reloadBottomMenu();
    reloadInfoTables();
    // Comes after the type and the lines are settled, because the data source picks the cell class
    // and the row count from them.
    m_itemsTable->reloadData();
}

// Reloads from the cached rows without clearing them. After a change to the document, call the
// matching reset method first or the old rows are drawn again.
void TransactionHistoryDetailsViewController::reloadInfoTables()
{
    m_mainTable->reloadData();
    m_detailsTable->reloadData();
    applyTableHeights();
}

void TransactionHistoryDetailsViewController::applyTableHeights()
{
    // Asking for the rows builds them when they are not cached yet, so this also works before the
    // table has requested any.
    m_mainTable->setVisible(!mainTransactionInfoArray().isEmpty());
    m_detailsHeight = calculateHeightOfTableViews();
    m_detailsTable->setVisible(m_detailsHeight > 0);
    // The row heights do not include the table's border, which is added for top and bottom: 210 of
    // rows with a 1 px frame gives 212. Without this the last row would be cut and could scroll.
    m_detailsTable->setFixedHeight(qMax(0, m_detailsHeight + 2 * m_detailsTable->frameWidth()));
}

ModelDataPickerObjectList& TransactionHistoryDetailsViewController::mainTransactionInfoArray()
{
    // The flag and not the size tells whether the rows were built, so a document that yields no
    // rows is not worked out again at every call. The reference returned is to the cache itself,
    // which a reset empties.
    if (!m_mainBuilt) {
        m_mainRows = getMainTransactionInfoObjectsArray();
        m_mainBuilt = true;
    }
    return m_mainRows;
}

ModelDataPickerObjectList& TransactionHistoryDetailsViewController::detailsTransactionInfoArray()
{
    if (!m_detailsBuilt) {
        m_detailRows = getTransactionInfoObjectsArray();
        m_detailsBuilt = true;
    }
    return m_detailRows;
}

// The row without a codeid is the payments row and grows with its entries: 60 for one payment, 80
// for two, 120 for three. Other rows, and a payments row with no entries, take 50.
// calculateHeightOfTableViews uses the same numbers and has to change along with this.
int TransactionHistoryDetailsViewController::heightForDetailRow(const ModelDataPickerObject& row)
{
    const auto payments = row.modelDataPickerObjectsArray();
    if (!row.hasCodeid() && !payments.isEmpty())
        return payments.size() == 1 ? 60 : 40 * int(payments.size());
    return 50;
}

// Adds up the rows by formula, since the table's fixed height is needed without measuring its
// cells.
int TransactionHistoryDetailsViewController::calculateHeightOfTableViews()
{
    const ModelDataPickerObjectList& rows = detailsTransactionInfoArray();
    const int count = int(rows.size());
    // A document on temporary models is counted at a flat 50 a row, whatever its payments.
    if (m_salesTranObject && m_salesTranObject->useTemporaryModels())
        return 50 * count;
    // Picks up the number of payments from the row without a codeid. It stays 0 when there is no
    // such row.
    int payments = 0;
    for (const auto& row : rows) {
        if (!row->hasCodeid())
            payments = int(row->modelDataPickerObjectsArray().size());
    }
    // One row is the payments row at 60 and the others take 50: four rows give 3 * 50 + 60 = 210.
    if (payments == 1)
        return (count - 1) * 50 + 60;
    if (count == 0)
        return 0;
    // With several payments their row counts 40 for each and leaves the 50s: four rows, one of
    // them holding three payments, give 3 * 50 + 3 * 40 = 270. With none, every row takes 50.
    return (payments > 0 ? (count - 1) * 50 : count * 50) + 40 * payments;
}

int TransactionHistoryDetailsViewController::heightForLine(const std::shared_ptr<PersistentRecord>& line) const
{
    if (m_transactionType == GiftcardLines)
        return 85;
    if (m_transactionType == VariableLines)
        return 90;
    // A line that is not a Pt, or a Pt without its item, falls back to 90. An unset item_mode
    // counts as 0; another value gives the taller 120.
    const auto pt = std::dynamic_pointer_cast<Pt>(line);
    const auto item = pt ? pt->itemModel() : nullptr;
    return item && item->item_mode().value_or(0) != 0 ? 120 : 90;
}

int TransactionHistoryDetailsViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(section);
    if (tableView == m_mainTable)
        return int(mainTransactionInfoArray().size());
    if (tableView == m_detailsTable)
        return int(detailsTransactionInfoArray().size());
    return int(m_itemsArray.size());
}

XLNTableViewCell* TransactionHistoryDetailsViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                         const XLNIndexPath& indexPath)
{
    if (tableView == m_mainTable) {
        // Each call makes a new cell. The model object is set before updateUI, which draws from
        // it; the same order holds for the other cells below.
        auto* cell = newFromXib<TransactionHistoryMainInfoTableViewCell>();
        cell->setReuseIdentifier(mainTransactionDetailsCellIdentifier);
        cell->setModelObject(QVariant::fromValue(mainTransactionInfoArray().at(indexPath.row)));
        cell->updateUI();
        // 45 points, or two lines when a caption or a name needs them.
        cell->setMinimumHeight(45);
        return cell;
    }
    if (tableView == m_detailsTable) {
        const auto row = detailsTransactionInfoArray().at(indexPath.row);
        auto* cell = newFromXib<TransactionHistoryDetailsInfoTableViewCell>();
        cell->setReuseIdentifier(transactionDetailsCellIdentifier);
        cell->setModelObject(QVariant::fromValue(row));
        cell->updateUI();
        cell->setFixedHeight(heightForDetailRow(*row));
        return cell;
    }
    const auto line = m_itemsArray.at(indexPath.row);
    if (m_transactionType == GiftcardLines) {
        auto* cell = newFromXib<DetailsGiftcardLineCell>();
        cell->setReuseIdentifier(itemDetailsCellIdentifier);
        cell->setModelObject(line);
        cell->updateUI();
        return cell;
    }
    auto* cell = newFromXib<TransactionHistoryItemTableViewCell>();
    cell->setReuseIdentifier(itemDetailsCellIdentifier);
    // The item cell needs the document, the line and its delegate before updateUI. The delegate is
    // how a salesman change gets back to didUpdateSalesmanForTransactionHistoryItemCell.
    cell->setTranObject(m_salesTranObject);
    cell->setModelObject(line);
    cell->setXlnViewController(this);
    cell->setTransactionItemDelegate(this);
    cell->updateUI();
    cell->setFixedHeight(heightForLine(line));
    return cell;
}

bool TransactionHistoryDetailsViewController::isAnonymousCustomer() const
{
    const auto dt = m_salesTranObject ? m_salesTranObject->dt() : nullptr;
    // Without a header the answer is true, so a caller that gets false knows there is a dt and may
    // use it unchecked.
    return !dt || dt->customer().isEmpty() || dt->customer() == Customer::defCustomerCode();
}

void TransactionHistoryDetailsViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                               const XLNIndexPath& indexPath)
{
    // A tap acts like a button here, so the selection is not left standing on the row.
    tableView->deselectAll();
    const auto tran = m_salesTranObject;
    const auto dt = tran ? tran->dt() : nullptr;
    if (tableView == m_mainTable) {
        if (indexPath.row < 0 || indexPath.row >= mainTransactionInfoArray().size())
            return;
        if (mainTransactionInfoArray().at(indexPath.row)->codeid() != CustomerRow || isAnonymousCustomer())
            return;
        auto* customer = newViewController<CustomerContainerViewController>();
        // dt needs no test: isAnonymousCustomer has just answered false, which it does only when a
        // header exists.
        customer->setCustomer(dt->customerModel());
        presentViewControllerFromTopContainer(customer, TopContainerViewController::BottomSheet);
        return;
    }
    if (tableView == m_detailsTable) {
        if (!dt || indexPath.row < 0 || indexPath.row >= detailsTransactionInfoArray().size())
            return;
        const auto row = detailsTransactionInfoArray().at(indexPath.row);
        // Only the presence of the protected flag is tested, so a flag holding false blocks the
        // tap just as true does. On a cancelled document no detail row opens anything.
        if (row->isProtected().has_value() || dt->canceled().value_or(0) == 1)
            return;
        // The payments row. This screen becomes the container's delegate, so closing the editor
        // rebuilds the detail rows with the new payments.
        if (!row->hasCodeid()) {
            auto* payment = newViewController<SalesPaymentViewController>();
            payment->setTranObject(tran);
            if (auto* container = presentViewControllerFromTopContainer(payment, TopContainerViewController::BottomSheet))
                container->addDelegate(this);
        } else if (row->codeid() == VoucherRow) {
            auto* vouchers = newViewController<VoucherRedeemSearchViewController>();
            vouchers->loadWithTransactionObject(tran);
            presentViewControllerFromTopContainer(vouchers, TopContainerViewController::BottomSheet);
        } else if (row->codeid() == GiftcardsRow && m_transactionType != GiftcardLines) {
            auto* cards = newViewController<GiftcardSearchViewController>();
            cards->loadWithTransactionObject(tran);
            presentViewControllerFromTopContainer(cards, TopContainerViewController::Medium);
        }
        return;
    }
    // Gift-card lines have no editor. The range is tested before at(), which requires a valid
    // index.
    if (!tran || m_transactionType == GiftcardLines || indexPath.row < 0 || indexPath.row >= m_itemsArray.size())
        return;
    const auto line = m_itemsArray.at(indexPath.row);
    if (m_transactionType == ItemLines) {
        const auto pt = std::dynamic_pointer_cast<Pt>(line);
        if (!pt)
            return;
        auto* editor = newFromXib<SalesItemDetailsViewController>();
        editor->setParentVC(this);
        editor->loadWithTransactionObjectForPtModelFromHistory(tran, pt, true);
        if (auto* container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
                editor, false, this, true, QSize(), QMargins(112, 50, 112, 108)))
            container->addDelegate(this);
        return;
    }
    // Copied out and tested first, as calling an empty std::function throws. A factory may also
    // return null, and then nothing is opened.
    const auto factory = detailsVariableDetailFactory();
    XLNViewController* editor = factory ? factory(tran, line, this) : nullptr;
    if (!editor)
        return;
    if (auto* container = TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
            editor, false, this, true, QSize(550, 550), QMargins(0, 0, 0, 0)))
        container->addDelegate(this);
}

TopContainerViewController* TransactionHistoryDetailsViewController::presentViewControllerFromTopContainer(
    XLNViewController* vc, int sizeCode)
{
    // Null in, null out: a caller tests the result before adding itself as delegate.
    if (!vc)
        return nullptr;
    return TopContainerViewController::presentFromBottomVCWithSizeFromVC(vc, sizeCode, this);
}

// ---- Saving a line's salesman

void TransactionHistoryDetailsViewController::didUpdateSalesmanForTransactionHistoryItemCell(
    TransactionHistoryItemTableViewCell* cell)
{
    const auto line = cell ? cell->modelRecord<PersistentRecord>() : nullptr;
    if (!line || !TransactionHistoryItemTableViewCell::isSalesmanLine(line))
        return;
    if (updateSalesmanForDetailRecord(line))
        cell->updateSalesmanButtonAndLabel();
    else
        cell->updateUI(); // the line is back as it was: so is the row
}

// Finds the line by pointer, not by key: another copy of the same record is not matched and gives
// false. True means the change was saved.
bool TransactionHistoryDetailsViewController::updateSalesmanForDetailModel(const std::shared_ptr<Pt>& pt)
{
    if (!pt)
        return false;
    for (int i = 0; i < m_itemsArray.size(); ++i) {
        if (m_itemsArray.at(i) != pt)
            continue;
        if (!updateSalesmanForDetailRecord(pt))
            return false;
        // The cast gives null when there is no such cell for the row. The save has succeeded all
        // the same, so the method still answers true.
        if (auto* cell = dynamic_cast<TransactionHistoryItemTableViewCell*>(
                m_itemsTable->cellForRowAtIndexPath(XLNIndexPath{0, i})))
            cell->updateSalesmanButtonAndLabel();
        return true;
    }
    return false;
}

// Saves one line and puts it back to its original values if the save fails, so that memory and
// database agree. Both salesman paths, the cell's and the editor's, end here.
bool TransactionHistoryDetailsViewController::updateSalesmanForDetailRecord(const std::shared_ptr<PersistentRecord>& line)
{
    if (!line)
        return false;
    line->prepareUpdate();
    Error error;
    if (updateModelsArray({line}, &error))
        return true;
    // Nothing changed in the database: neither does the line (the save logged the failure).
    line->resetToOriginalRecord();
    return false;
}

// ---- Refreshing

void TransactionHistoryDetailsViewController::listShouldRefresh()
{
    // Only marks the list as needing a refresh. A screen opened without a list, or one whose list
    // is gone, skips this.
    if (m_transactionHistoryVC)
        m_transactionHistoryVC->setShouldRefreshView(true);
}

void TransactionHistoryDetailsViewController::topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
    TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject)
{
    Q_UNUSED(returnedObject);
    // A continued sale that ended other than by its discard road takes the document along: this screen goes.
    if (auto* sale = qobject_cast<SalesContainerViewController*>(container ? container->containerXLNViewController() : vc)) {
        // Only the sale continued from this document is handled here; a different sale goes on to
        // the ordinary refresh below.
        if (sale == m_continuedSale) {
            // When the sale was left by its close button the document is still here, so the screen
            // stays open without a refresh.
            if (!sale->closeButtonTapped()) {
                listShouldRefresh();
                didBackButtonTapped(nullptr);
            }
            return;
        }
    }
    if (!isVisible())
        return;
    // The editor may have changed payments, vouchers or cards. The cache is cleared before the
    // reload, and the heights follow because the number of payments can differ.
    resetDetailsTransactionInfoArray();
    m_detailsTable->reloadData();
    applyTableHeights();
    listShouldRefresh();
}

void TransactionHistoryDetailsViewController::notificationCenter(const Notification& notification)
{
    XLNViewController::notificationCenter(notification);
    if (notification.name != CUSTOMER_EDIT_NOTIF || !isVisible() || !m_salesTranObject)
        return;
    std::shared_ptr<Customer> customer;
    // The customer may travel in the notification's object or under "Customer" in its info, and as
    // either pointer type. QVariant treats the two shared_ptr types as different, so each is tried
    // in turn.
    const QVariant object = notification.object;
    if (object.canConvert<std::shared_ptr<Customer>>())
        customer = object.value<std::shared_ptr<Customer>>();
    else if (object.canConvert<std::shared_ptr<PersistentRecord>>())
        customer = std::dynamic_pointer_cast<Customer>(object.value<std::shared_ptr<PersistentRecord>>());
    if (!customer) {
        const QVariant info = notification.userInfo.value(QStringLiteral("Customer"));
        if (info.canConvert<std::shared_ptr<Customer>>())
            customer = info.value<std::shared_ptr<Customer>>();
        else if (info.canConvert<std::shared_ptr<PersistentRecord>>())
            customer = std::dynamic_pointer_cast<Customer>(info.value<std::shared_ptr<PersistentRecord>>());
    }
    const auto dt = m_salesTranObject->dt();
    // An edit of some other customer is ignored, as this document does not show that customer.
    if (!customer || !dt || customer->code() != dt->customer())
        return;
    dt->setCustomerModel(customer);
    resetMainTransactionInfoArray();
    m_mainTable->reloadData();
    applyTableHeights();
}

void TransactionHistoryDetailsViewController::synchroNotificationCenter(const Notification& notification)
{
    // Only a document that already has a trace is followed; the others ignore the notification.
    if (!m_salesTranObject || !m_salesTranObject->myDataDocumentTrace())
        return;
    const auto status = SynchroMethods::getSynchroStatusForModuleAndNotification(SYNC_SEND_API_EINVOICING, notification);
    if (!status)
        return;
    const auto dt = m_salesTranObject->dt();
    for (const auto& trace : EInvoicingPacket::tracesOfStatus(*status)) {
        // Map and pda together identify the document, and only a trace with status 1 is taken
        // over. The first match ends the search.
        if (trace->map() == dt->map() && trace->pda() == dt->pda() && trace->status() == 1) {
            // The packet saved it; this screen only shows it.
            m_salesTranObject->applyMyDataDocumentTrace(trace);
            refreshViewForMyDataDocumentTrace();
            return;
        }
    }
}

// The header is copied back before the base class is called, since that call may take the screen
// away. Without a loaded document the row object stays as it was.
void TransactionHistoryDetailsViewController::didBackButtonTapped(QObject* sender)
{
    // The list and the next opening start from the header as it is now.
    if (m_salesTranObject && m_salesTranObject->dt())
        m_transactionObject.addDtToObject(m_salesTranObject->dt()->copy());
    XLNViewController::didBackButtonTapped(sender);
}

// ---- Presenter of the print jobs

void TransactionHistoryDetailsViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    // The list next to the menu that printed; the printer tapped prints at once.
    PrintersSelectionPicker::presentForJobFromView(job, printers, m_actionMenuButton ? static_cast<QWidget*>(m_actionMenuButton)
                                                                                     : view());
}

void TransactionHistoryDetailsViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(titleKey, message, this);
}

XLNViewController* TransactionHistoryDetailsViewController::alertViewController() const
{
    // The presenter interface asks through a const method but needs a controller it can present
    // from, hence the cast.
    return const_cast<TransactionHistoryDetailsViewController*>(this);
}
