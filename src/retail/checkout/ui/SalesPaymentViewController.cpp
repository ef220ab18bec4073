#include "retail/checkout/ui/SalesPaymentViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/GiftcardScenario.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/CardApproval.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/CardRequest.h"
#include "retail/checkout/DefaultPaymentWay.h"
#include "retail/checkout/SalesPaywayObject.h"
#include "retail/checkout/SetupPos.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosPerStore.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNFadedReason.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "core/Theme.h"
#include "ui/controls/NumPadViewController.h"
#include "ui/transaction/GiftcardSearchViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QDebug>

#include <algorithm>
#include <QGridLayout>
#include <QLocale>
#include <cmath>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
const QString kRefreshCashRegisterNotif = QStringLiteral("refreshCashRegisterNotif");
const QString kAlertTitleError = QStringLiteral("alertTitleError");
const QString kModificationError = QStringLiteral("alertMessagePaywayModificationError");
const QString kCardPaymentTitle = QStringLiteral("alertTitleCardPayment");

} // namespace

SalesPaymentViewController::SalesPaymentViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_paywayCollectionView(new XLNCollectionView(view()))
    , m_paywayTableView(new XLNTableView(view()))
    , m_footerLabel(new XLNLabel(view()))
    , m_bottomView(new XLNView(view()))
    , m_valueTitleLabel(new XLNLabel(QStringLiteral("labelValue"), m_bottomView))
    , m_valueDataLabel(new XLNLabel(m_bottomView))
    , m_changeTitleLabel(new XLNLabel(QStringLiteral("labelChanges"), m_bottomView))
    , m_changeDataLabel(new XLNLabel(m_bottomView))
    , m_doneButton(new XLNButton(QStringLiteral("labelTransactionCompleteButton"), m_bottomView))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 16, 16, 0);
    layout->setSpacing(8);
    m_paywayCollectionView->setItemSize(QSize(200, 200));
    m_paywayCollectionView->setFixedHeight(224);
    m_paywayCollectionView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_paywayCollectionView->setDataSource(this);
    m_paywayTableView->setDataSource(this);
    m_paywayTableView->setCustomSeparatorStyle(true);
    m_footerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footerLabel->setContentsMargins(0, 0, 81, 0);
    m_footerLabel->setMinimumHeight(50);
    layout->addWidget(m_paywayCollectionView);
    layout->addWidget(m_paywayTableView, 1);
    layout->addWidget(m_footerLabel);
    layout->addWidget(m_bottomView);

    // Value | change | Done, each amount under its caption, right-aligned.
    auto* bottom = new QGridLayout(m_bottomView);
    bottom->setContentsMargins(0, 8, 0, 16);
    bottom->setHorizontalSpacing(24);
    bottom->setVerticalSpacing(2);
    for (XLNLabel* label : {m_valueTitleLabel, m_valueDataLabel, m_changeTitleLabel, m_changeDataLabel})
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueDataLabel->setMinimumWidth(180);
    m_changeDataLabel->setMinimumWidth(180);
    m_doneButton->setMinimumSize(220, 64);
    bottom->addWidget(m_valueTitleLabel, 0, 0);
    bottom->addWidget(m_valueDataLabel, 1, 0);
    bottom->addWidget(m_changeTitleLabel, 0, 1);
    bottom->addWidget(m_changeDataLabel, 1, 1);
    bottom->addWidget(m_doneButton, 0, 2, 2, 1);
    bottom->setColumnStretch(0, 1);
    bottom->setColumnStretch(1, 1);
    connect(m_doneButton, &QPushButton::clicked, this, [this] { didDoneButtonTapped(m_doneButton); });
    // Whatever settles a charge of this sale (the terminal, the cashier on another screen), the list shows it.
    connect(&CardCharges::shared(), &CardCharges::saleChanged, this, &SalesPaymentViewController::cardChargesChanged);
    XLNFadedReason::attach(m_doneButton, [this] { sayWhyDoneIsFaded(); });
}

SalesPaymentViewController::~SalesPaymentViewController()
{
    if (m_noAnswerAlert)
        m_noAnswerAlert->dismissWithoutAnswer();
    keepRowsWithSale();
}

void SalesPaymentViewController::keepRowsWithSale()
{
    // The rows belong to the sale, not to this screen: leaving and coming back finds them again.
    const auto sale = salesTranObject();
    const auto header = m_rows.header();
    if (!sale || !header || !m_rowsMade || m_handedOver || header->isFinalized() || sale->dt() != header)
        return;
    // Only the cashier's rows are this screen's: the card rows come from the store, whatever copy it holds.
    Error error;
    if (!CardCharges::shared().keepCashierRows(*sale, m_rows, &error))
        qWarning().noquote() << "payment rows not kept with the sale:" << error.errorMessage();
}

void SalesPaymentViewController::viewWillDisappear()
{
    XLNViewController::viewWillDisappear();
    keepRowsWithSale();
}

void SalesPaymentViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    setDoneEnabled(false);
    m_footerLabel->setVisible(false);
}

void SalesPaymentViewController::applySkin()
{
    XLNViewController::applySkin();
    m_valueTitleLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_changeTitleLabel->applyThemeFontName(QStringLiteral("fontBody"));
    m_valueDataLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_changeDataLabel->applyThemeFontName(QStringLiteral("fontAmount"));
    m_changeDataLabel->applyThemeTextColorName(QStringLiteral("salesPaymentChangesTextColor"));
    m_footerLabel->applyThemeFontName(QStringLiteral("fontSubtitle"));
    m_footerLabel->applyThemeTextColorName(QStringLiteral("salesPaymentRemaingValueTextColor"));
    m_doneButton->applyThemeBackgroundColorName(QStringLiteral("salesPaymentPaywayDoneButtonColor"));
    m_doneButton->applyThemeTextColorName(QStringLiteral("textOnPrimary"));
}

void SalesPaymentViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    refreshFooter();
    if (m_paywayCollectionView->numberOfItemsInSection(0) > 0)
        m_paywayCollectionView->reloadData();
}

bool SalesPaymentViewController::isFinalized() const
{
    const auto header = m_rows.header();
    return header && header->isFinalized();
}

// ---- Binding

void SalesPaymentViewController::setTranObject(const std::shared_ptr<SalesTransactionObject>& object)
{
    m_tranObject = object;
    const auto header = object ? object->dt() : nullptr;
    m_rows.setHeader(header);
    const auto document = header ? header->documentModel() : nullptr;
    m_rows.setPaywayDoctype(document ? document->payway_doctype() : QString());
    // A return pays the customer back: its amount is one to refund, not one to pay.
    m_valueTitleLabel->applyTranslationKey(document && document->isReturn() ? QStringLiteral("labelValueRefund")
                                                                            : QStringLiteral("labelValue"));
    if (!object)
        return;
    // What the customer pays: the lines and what the other records add (a gift card issued, variables).
    const double total = withRoundedDouble(object->totalPayValue());
    if (header && header->isFinalized()) {
        m_rows.setTotalPayValue(total);
        m_initialPaywayMethodsArray.clear();
        for (const auto& row : object->ctModelsArray()) {
            auto copy = std::static_pointer_cast<Ct>(PersistentRecord::fromRow(Ct::staticRecordClass(),
                                                                               row->recordDictionary()));
            copy->setPaywayDescr(row->paywayDescr());
            copy->setPaywayType(row->paywayType());
            copy->setIsFromGiftCard(row->isFromGiftCard());
            m_initialPaywayMethodsArray.append(copy);
        }
        return;
    }
    if (total != withRoundedDouble(m_rows.totalPayValue()) || total == 0) {
        m_rows.setTotalPayValue(total);
        m_shouldRefreshView = true;
        if (isViewLoaded())
            m_valueDataLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(total));
    }
}

SalesPaymentRows& SalesPaymentViewController::paymentRows()
{
    if (m_rowsMade)
        return m_rows;
    const auto sale = salesTranObject();
    const auto header = m_rows.header();
    if (!sale || !header)
        return m_rows;
    const bool newGiftCard = DocumentSetup::isGiftCardTransactionDoccode(header->doccode()) && header->isNew();
    if (!newGiftCard) {
        // The sale's rows: a finished document's stored ones, or those an unfinished sale holds (kept with
        // a parked sale, or left here before). Unread, the screen holds none and offers nothing: what the
        // customer already paid would be asked again, and the rows kept would be replaced. Read again at
        // the next ask.
        const auto read = sale->fetchCtModels();
        m_rowsUnread = read.error();
        if (read.failed())
            return m_rows;
        auto rows = read.value();
        for (const auto& row : rows) {
            if (row->paywayType() == Payway::GiftCard)
                row->setIsFromGiftCard(1);
        }
        m_rows.setRows(rows);
    }
    m_rowsMade = true;
    if (!header->isFinalized())
        readCardCharges();
    return m_rows;
}

// ---- Appearance

void SalesPaymentViewController::viewWillAppearForFirstTime()
{
    XLNViewController::viewWillAppearForFirstTime();
    paymentRows();
    if (!m_rows.header()) {
        reloadRows();
        return;
    }
    if (rowsUnreadSaid())
        return;
    if (isFinalized()) {
        applyNavigationTitle(QStringLiteral("labelPaymentMethodTitle"));
        xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
        xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                     QStringLiteral("labelUpdate"));
        setDoneEnabled(false);
        m_bottomView->setVisible(false);
        m_rows.checkBottomViewStatus();
        m_rows.setDoneEnabled(false);
        setDoneEnabled(false);
        for (const auto& tile : availablePaywayObjectArray())
            tile->isDisabled = true;
        m_paywayCollectionView->reloadData();
        refreshFooter();
        reloadRows();
        return;
    }
    applyNavigationTitle(QStringLiteral("labelSalesPaymentTitle"));
    addNavigationItemType(XLNNavigationItem::Back);
    setDoneEnabled(false);
    m_valueDataLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_rows.totalPayValue()));
    m_changeDataLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(0));
    const double total = withRoundedDouble(m_rows.totalPayValue());
    if (!m_rows.paywayDoctype().isEmpty() && total >= 0) {
        if (m_rows.rows().isEmpty())
            m_rows.setRemainingValue(m_rows.totalPayValue() - m_rows.pendingValue());
        // An even exchange (total 0) gets no row of 0: Done turns on by itself and hands over nothing.
        // A card payment without an answer holds its amount: what is offered is the rest after it.
        // A default way that pays only through its own sheet gives no row: the cashier picks the way.
        const auto payway = DefaultPaymentWay::forBareRow(m_rows.paywayDoctype());
        if (total > 0 && m_rows.rows().isEmpty() && payway && withRoundedDouble(m_rows.remainingValue()) > 0)
            m_rows.createCtAndAddToArrayForPaywayAndValue(payway);
    }
    m_shouldRefreshView = false;
    checkBottomViewStatusForSumAndCashValue(std::nullopt);
    reloadRows();
}

void SalesPaymentViewController::viewWillAppear()
{
    XLNViewController::viewWillAppear();
    const auto sale = salesTranObject();
    const auto header = m_rows.header();
    if (sale && header && !header->isFinalized()) {
        paymentRows();
        if (!sale->isGiftCardTransaction() && m_rows.mirrorGiftCardRedemptions(sale->giftCardPaywayTranArray()))
            m_shouldRefreshView = true;
        // What the terminal or the cashier settled while the screen was away.
        readCardCharges();
        m_shouldRefreshView = true;
        for (const auto& row : m_rows.rows())
            row->setCustomer(header->customer());
    }
    if (m_shouldRefreshView && hasAppeared()) {
        m_shouldRefreshView = false;
        m_valueDataLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_rows.totalPayValue()));
        checkBottomViewStatusForSumAndCashValue(std::nullopt);
        reloadRows();
    }
}

// ---- Rows

bool SalesPaymentViewController::rowsUnreadSaid()
{
    if (!m_rowsUnread)
        return false;
    setDoneEnabled(false);
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(m_rowsUnread, kAlertTitleError, this);
    return true;
}

std::shared_ptr<Ct> SalesPaymentViewController::createCtAndAddToArrayForPayway(const std::shared_ptr<Payway>& payway)
{
    paymentRows();
    return createCtAndAddToArrayForPaywayAndValue(payway, m_rows.remainingValue());
}

std::shared_ptr<Ct> SalesPaymentViewController::createCtAndAddToArrayForPaywayAndValue(
    const std::shared_ptr<Payway>& payway, double value)
{
    paymentRows();
    const auto added = m_rows.createCtAndAddToArrayForPaywayAndValue(payway, value);
    if (added.row && hasAppeared()) {
        checkBottomViewStatusForSumAndCashValue(added.change);
        reloadRows();
    }
    return added.row;
}

void SalesPaymentViewController::checkBottomViewStatusForSumAndCashValue(std::optional<double> change)
{
    m_rows.checkBottomViewStatus();
    // Handed over, the sale is the sale screen's until it says it could not be finished.
    setDoneEnabled(m_rows.isDoneEnabled() && !m_handedOver);
    m_change = withRoundedDouble(change.value_or(0));
    m_changeDataLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(m_change));
    refreshFooter();
    const bool tilesOff = m_rows.areTilesDisabled();
    for (const auto& tile : availablePaywayObjectArray())
        tile->isDisabled = tilesOff;
    m_paywayCollectionView->reloadData();
}

void SalesPaymentViewController::setDoneEnabled(bool enabled)
{
    m_doneButton->setEnabled(enabled);
    rightBarButtonEnable(enabled);
}

void SalesPaymentViewController::refreshFooter()
{
    const bool shown = m_rows.hasFooter();
    m_footerLabel->setVisible(shown);
    if (shown) {
        m_footerLabel->setText(QStringLiteral("%1        %2")
                                   .arg(Language::translate(m_rows.footerTranslationKey()),
                                        GlobalFormatters::currencyFormatter().stringFromNumber(std::abs(m_rows.remainingValue()))));
    }
}

void SalesPaymentViewController::reloadRows()
{
    m_paywayTableView->reloadData();
}

void SalesPaymentViewController::couldNotFinilizeTransaction()
{
    m_handedOver = false;
    // Nothing of the sale was stored and its rows stand: Done is as they make it, so that the cashier tries
    // again once the cause is gone (room on a full disk) without making the rows again. A card answer that
    // came while the sale was handed over is shown now.
    readCardCharges();
    checkBottomViewStatusForSumAndCashValue(m_change);
    reloadRows();
}

std::optional<double> SalesPaymentViewController::getTransactionsChangesValue() const
{
    return m_change;
}

NumPadViewController* SalesPaymentViewController::editRowAtIndex(int index)
{
    auto& rows = paymentRows().rows();
    if (index < 0 || index >= rows.size())
        return nullptr;
    const auto row = rows.at(index);
    if (row->isFromGiftCard().value_or(0) == 1)
        return nullptr;
    // The terminal charged exactly this, on an open sale or a finished one: any other amount would be a
    // payment no approval covers. The alert names only what this screen allows.
    const auto approval = approvalOfRow(*row);
    if (approval.failed()) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(approval.error(), kAlertTitleError, this);
        return nullptr;
    }
    if (approval.value()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            kCardPaymentTitle,
            Language::translate(isRowRemovable(*row) ? QStringLiteral("alertMessageCardRowAmountFixedRemovable")
                                                     : QStringLiteral("alertMessageCardRowAmountFixed"))
                .arg(GlobalFormatters::currencyFormatter().stringFromNumber(row->value().value_or(0))),
            this);
        return nullptr;
    }
    auto* pad = newFromXib<NumPadViewController>();
    pad->setEditTextViewDelegate(this);
    pad->setDelegate(this);
    pad->setDecimalDigits(2);
    pad->setEnableRightLayout(true);
    pad->setModel(row);
    pad->setColumn(QStringLiteral("value"));
    pad->setNumPadTitle(row->paywayDescr());
    pad->applyMinValue(0);
    pad->applyMaxValue(m_rows.maxValueForRow(*row));
    pad->applySelectedNumber(row->value());
    pad->presentAsKeyboardFromViewController(this);
    return pad;
}

void SalesPaymentViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    Q_UNUSED(sender); Q_UNUSED(displayValue); Q_UNUSED(item);
    if (auto row = std::dynamic_pointer_cast<Ct>(model); row && column == QLatin1String("value"))
        row->setValue(value.isNull() ? std::optional<double>() : std::optional<double>(withRoundedDouble(value.toDouble())));
}

void SalesPaymentViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code)
{
    if (code != NUMPAD_BUTTON_DONE)
        return;
    const auto row = std::dynamic_pointer_cast<Ct>(pad->model());
    if (row && m_rows.rows().contains(row)) {
        checkBottomViewStatusForSumAndCashValue(std::nullopt);
        reloadRows();
    }
}

void SalesPaymentViewController::salesPaymentTableViewCellDidClearButtonTapped(SalesPaymentTableViewCell* cell)
{
    const int index = m_rows.rows().indexOf(cell->ct());
    if (index < 0 || !isRowRemovable(*cell->ct()))
        return;
    const auto sale = salesTranObject();
    Error error;
    // A card approval's row taken off by the cashier is settled by hand (refunded on the terminal) with it.
    if (sale && !isFinalized()) {
        if (!CardCharges::shared().takeRowOff(*sale, m_rows, cell->ct(), &error)) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, kAlertTitleError, this);
            return;
        }
    } else {
        m_rows.rows().removeAt(index);
    }
    checkBottomViewStatusForSumAndCashValue(std::nullopt);
    // The cell is the table's: reload after the tap has finished with it.
    QMetaObject::invokeMethod(this, [this] { reloadRows(); }, Qt::QueuedConnection);
}

// ---- Done and Close

void SalesPaymentViewController::didDoneButtonTapped(QObject* sender)
{
    // One sale is handed over once: a second tap (or an answer that came meanwhile) finishes nothing more.
    if (m_handedOver)
        return;
    // What reading the card charges tells (an approval that came on this screen, kept for a refund) is read
    // over the page Done leads to, or over this screen when Done stops here.
    const AlertControllerMethods::HoldToldWords told;
    const auto sale = salesTranObject();
    paymentRows();
    if (rowsUnreadSaid())
        return;
    // The rows handed over are what the store says now (an answer of the terminal may have changed one).
    if (!isFinalized() && !m_handedOver) {
        Error unread;
        const bool read = readCardCharges(&unread);
        m_rows.checkBottomViewStatus();
        // Not knowing what the terminal holds for the sale, it is not handed over as paid.
        if (!read) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(unread, kAlertTitleError, this);
            checkBottomViewStatusForSumAndCashValue(std::nullopt);
            return;
        }
    }
    if (hasUnansweredCardRequest() && !isFinalized()) {
        // Held until the cashier answers the card payment's row (or the terminal does).
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessagePaymentCardPending"), this);
        checkBottomViewStatusForSumAndCashValue(std::nullopt);
        return;
    }
    if (!sale || !m_rows.shouldProceedDone()) {
        checkBottomViewStatusForSumAndCashValue(std::nullopt);
        return;
    }
    if (isFinalized()) {
        doneFinalized();
        return;
    }
    // The rows go to the document unwritten: its finalisation writes them with the header, so a sale that
    // cannot be finished leaves no payment in the register's sums.
    Error error;
    if (!sale->applyCtModelsAndUpdateWithError(m_rows.rows(), false, &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, kAlertTitleError, this);
        return;
    }
    if (m_transactionDelegate) {
        m_handedOver = true;
        setDoneEnabled(false);
        m_transactionDelegate->transactionViewControllerDidButtonTappedWithUserInfo(this, sender, {});
    }
}

bool SalesPaymentViewController::doneFinalized()
{
    const auto sale = salesTranObject();
    const auto removed = SalesPaymentRows::removedRows(m_initialPaywayMethodsArray, m_rows.rows());
    const auto rows = m_rows.rows();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    Error error;
    // Removing and saving are one change: a refused save leaves the stored rows as they were.
    const bool ok = db.inTransaction(
        [&](Error* e) {
            for (const auto& row : removed) {
                if (!row->deleteOnConnection(db, e))
                    return false;
            }
            return sale->updateCtModelsWithError(rows, e);
        },
        &error);
    if (!ok) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, kAlertTitleError, this);
        return false;
    }
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject();
    postNotificationNamed(kRefreshCashRegisterNotif, QVariant::fromValue(static_cast<QObject*>(this)));
    return true;
}

void SalesPaymentViewController::didCloseButtonTapped(QObject* sender)
{
    const auto sale = salesTranObject();
    if (sale && isFinalized()) {
        // Undo the edits made to the loaded rows; the database still holds them as loaded.
        Error error;
        if (!sale->applyCtModelsWithError(m_initialPaywayMethodsArray, &error)) {
            sale->setCtModelsArray(m_initialPaywayMethodsArray);
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, kAlertTitleError, nullptr);
        }
    }
    XLNViewController::didCloseButtonTapped(sender);
}

void SalesPaymentViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    if (actionType == 1 && titleKey == kAlertTitleError && info.toString() == kModificationError)
        XLNViewController::didCloseButtonTapped(nullptr);
}

// ---- Change of payment type

void SalesPaymentViewController::refreshSelectedPaywaysWithNewPaywayDoctype(const QString& paywayDoctypeCode)
{
    if (paywayDoctypeCode == m_rows.paywayDoctype())
        return;
    m_tiles.clear();
    m_tilesMade = false;
    m_shouldRefreshView = true;
    paymentRows();
    m_rows.applyNewPaywayDoctype(PaywayDoctype::cachedPaywayDoctypeForCode(paywayDoctypeCode));
}

// ---- Tiles

QList<std::shared_ptr<SalesPaywayObject>> SalesPaymentViewController::availablePaywayObjectArray()
{
    if (!m_tilesMade && !m_rows.paywayDoctype().isEmpty()) {
        m_tiles = SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype(m_rows.paywayDoctype());
        m_tilesMade = true;
        // A gift card pays only through its sheet: where the sheet cannot open, its ways are not offered.
        if (!canOpenGiftcardSheet()) {
            for (const auto& tile : m_tiles) {
                tile->paywayAvailables.removeIf(
                    [](const std::shared_ptr<Payway>& p) { return p && p->type().value_or(0) == Payway::GiftCard; });
            }
            m_tiles.removeIf([](const std::shared_ptr<SalesPaywayObject>& t) { return t->paywayAvailables.isEmpty(); });
        }
    }
    return m_tiles;
}

bool SalesPaymentViewController::canOpenGiftcardSheet() const
{
    const auto sale = salesTranObject();
    return sale && !isFinalized() && !sale->isGiftCardTransaction() && GiftcardScenario::isGiftcardRedeemModuleActive();
}

GiftcardSearchViewController* SalesPaymentViewController::openGiftcardSheet()
{
    const auto sale = salesTranObject();
    if (!sale || !canOpenGiftcardSheet())
        return nullptr;
    auto* sheet = newViewController<GiftcardSearchViewController>();
    sheet->loadWithTransactionObject(sale);
    // Cash offered gives way to the card when the sheet closes; what the other rows pay does not.
    double otherwise = m_rows.pendingValue();
    for (const auto& row : m_rows.rows()) {
        if (row->paywayType().value_or(0) != Payway::Cash && row->isFromGiftCard().value_or(0) != 1)
            otherwise += row->value().value_or(0);
    }
    sheet->setPaidOtherwise(otherwise);
    auto* container = TopContainerViewController::presentFromBottomVCWithSizeFromVC(
        sheet, TopContainerViewController::BottomSheet, this);
    if (!container)
        return nullptr;
    connect(container, &QObject::destroyed, this, [this] { giftcardSheetClosed(); });
    return sheet;
}

void SalesPaymentViewController::giftcardSheetClosed()
{
    const auto sale = salesTranObject();
    if (!sale || isFinalized() || m_handedOver)
        return;
    paymentRows();
    if (!m_rows.mirrorGiftCardRedemptions(sale->giftCardPaywayTranArray()))
        return;
    m_rows.checkBottomViewStatus();
    // The cards pay part of what cash was offered for: the cash rows give way, newest first.
    double excess = -withRoundedDouble(m_rows.remainingValue());
    auto& rows = m_rows.rows();
    for (qsizetype i = rows.size() - 1; i >= 0 && excess > 0; --i) {
        const auto row = rows.at(i);
        if (row->paywayType().value_or(0) != Payway::Cash || row->isFromGiftCard().value_or(0) == 1)
            continue;
        const double cut = std::min(excess, withRoundedDouble(row->value().value_or(0)));
        excess = withRoundedDouble(excess - cut);
        if (withRoundedDouble(row->value().value_or(0) - cut) <= 0)
            rows.removeAt(i);
        else
            row->setValue(withRoundedDouble(row->value().value_or(0) - cut));
    }
    keepRowsWithSale();
    checkBottomViewStatusForSumAndCashValue(std::nullopt);
    reloadRows();
}

ModelDataPickerObjectList SalesPaymentViewController::getCardPaywayObjectFromArray(
    const QList<std::shared_ptr<Payway>>& payways)
{
    QStringList used;
    for (const auto& row : m_rows.rows())
        used << row->payway();
    // The terminal's own way first: it charges the card. A card way without the terminal only records a
    // payment taken elsewhere, and says so, so that no cashier believes the card was charged.
    const QString terminalPayway = isFinalized() ? QString() : SetupPos::activePosPayway();
    QList<std::shared_ptr<Payway>> ordered;
    for (const auto& payway : payways) {
        if (payway && payway->code() == terminalPayway)
            ordered.prepend(payway);
        else if (payway)
            ordered.append(payway);
    }
    ModelDataPickerObjectList entries;
    for (const auto& payway : ordered) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(payway->code());
        QString descr = Payway::getDescrForPayway(payway);
        if (payway->code() == terminalPayway)
            descr += QLatin1Char('\n') + Language::translate(QStringLiteral("labelCardWayChargesTerminal"));
        else if (payway->type().value_or(0) == 2)
            descr += QLatin1Char('\n') + Language::translate(QStringLiteral("labelCardWayRecordsOnly"));
        entry->setDescr(descr);
        entry->setObjectRecord(payway);
        entry->setImageName(SalesPaywayObject::bankImageNameForPaywayCode(payway->code()));
        entry->setImageBundlePath(91);
        entry->setSelectedAsChecked(used.contains(payway->code()));
        entries.append(entry);
    }
    return entries;
}

void SalesPaymentViewController::didSelectTileAtIndex(int index)
{
    const auto header = m_rows.header();
    if (!header || !header->documentModel())
        return;
    const auto tiles = availablePaywayObjectArray();
    if (index < 0 || index >= tiles.size() || tiles.at(index)->isDisabled)
        return;
    const auto tile = tiles.at(index);
    if (tile->code == QLatin1String("cash")) {
        const auto payway = tile->paywayAvailables.first();
        const auto pos = PosPerStore::globalPosPerStore();
        const qint64 viewType = pos ? pos->view_cash_screen().value_or(0) : 0;
        if (pos && !isFinalized() && (viewType == 1 || viewType == 2)) {
            auto* cash = newFromXib<SalesCashPaywayViewController>();
            cash->setCashScreenViewType(int(viewType));
            cash->setPayway(payway);
            cash->setRemainingValue(m_rows.remainingValue());
            cash->setDelegate(this);
            // Centred with a margin above and below, so that its last row of coins never meets the screen's edge.
            if (auto* container = TopContainerViewController::presentVCWithSizeFromVC(
                    cash, TopContainerViewController::NarrowTall, this))
                container->addDelegate(cash);
            return;
        }
        createCtAndAddToArrayForPayway(payway);
        return;
    }
    auto picker = ModelDataPicker::initWithPickerObjects(getCardPaywayObjectFromArray(tile->paywayAvailables));
    picker->setRowHeight(SalesPaywayObject::pickerRowHeight());
    picker->setTitleTranslationKey(QStringLiteral("labelCardType"));
    auto* pickerVC = newFromXib<ModelDataPickerTableViewController>();
    pickerVC->setDelegate(this);
    pickerVC->setModelDataPicker(picker);
    pickerVC->setSearchViewType(0);
    pickerVC->setShowCellCheckMarkWithoutSelection(true);
    // The list is its own title (the tile names the group); a tap outside closes it.
    pickerVC->setNavigationBarHidden(true);
    QStringList texts;
    for (const auto& entry : picker->modelResultsArray())
        texts << entry->displayText();
    pickerVC->setPreferredContentSize(SalesPaywayObject::pickerPopoverSizeForTexts(texts, Theme::font(QStringLiteral("fontBody"))));
    XLNCollectionViewCell* cell = m_paywayCollectionView->cellForItemAtIndexPath({0, index});
    pickerVC->presentAsPopoverFromView(cell ? static_cast<QWidget*>(cell) : m_paywayCollectionView);
}

void SalesPaymentViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    if (item)
        didModelDataPickerDoneButtonTappedWithSelectedItemsArray(picker, {item});
}

void SalesPaymentViewController::didModelDataPickerDoneButtonTappedWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    Q_UNUSED(picker);
    if (items.isEmpty() || !items.first())
        return;
    const auto payway = items.first()->objectRecord<Payway>();
    if (!payway)
        return;
    // A gift card is taken from its sheet (its number, its balance), never as a bare row.
    if (payway->type().value_or(0) == Payway::GiftCard) {
        openGiftcardSheet();
        return;
    }
    // The way of the only active terminal is charged on the terminal; any other way adds a row for what remains.
    const QString terminalPayway = SetupPos::activePosPayway();
    if (!terminalPayway.isEmpty() && payway->code() == terminalPayway && !isFinalized()) {
        openCardPaywayForPayway(payway);
        return;
    }
    createCtAndAddToArrayForPayway(payway);
}

void SalesPaymentViewController::salesCashPaywayViewControllerDidDoneButtonTapped(SalesCashPaywayViewController* vc,
                                                                                  QObject* button)
{
    Q_UNUSED(button);
    const double remaining = withRoundedDouble(m_rows.remainingValue());
    const double cash = withRoundedDouble(vc->cashValue());
    if (remaining < cash) {
        createCtAndAddToArrayForPaywayAndValue(vc->payway(), cash);
        return;
    }
    m_rows.setRemainingValue(cash);
    createCtAndAddToArrayForPayway(vc->payway());
}

// ---- Data sources

int SalesPaymentViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return section == 0 ? int(m_rows.rows().size() + m_pending.size()) : 0;
}

XLNTableViewCell* SalesPaymentViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                             const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const int rowCount = int(m_rows.rows().size());
    if (indexPath.row >= rowCount) {
        // Below the payment rows, the card payments not yet rows: outcome unknown, said not approved, or
        // approved but not yet written with the sale.
        auto* cell = newFromXib<SalesCardRequestCell>();
        const CardCharges::Pending pending = m_pending.value(indexPath.row - rowCount);
        if (pending.approval)
            cell->setApproval(pending.approval);
        else
            cell->setRequest(pending.request);
        cell->setOnAnswer([this](SalesCardRequestCell* c, SalesCardRequestCell::Answer answer) {
            answerCardRequest(c->request(), answer);
        });
        return cell;
    }
    auto* cell = newFromXib<SalesPaymentTableViewCell>();
    const auto row = m_rows.rows().value(indexPath.row);
    cell->setCt(row, row && isRowRemovable(*row));
    cell->setPaymentCellDelegate(this);
    return cell;
}

void SalesPaymentViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath)
{
    tableView->deselectAll();
    if (indexPath.row < m_rows.rows().size())
        editRowAtIndex(indexPath.row);
}

Fetched<std::shared_ptr<CardApproval>> SalesPaymentViewController::approvalOfRow(const Ct& row) const
{
    using Read = Fetched<std::shared_ptr<CardApproval>>;
    const auto header = m_rows.header();
    if (!header)
        return Read::found(nullptr);
    const auto approvals = header->isFinalized() ? CardApproval::fetchBookedForSale(header->map(), header->pda())
                                                 : CardApproval::fetchWaitingForSale(header->map(), header->pda());
    if (approvals.failed())
        return Read::failure(approvals.failureAs(QStringLiteral("alertMessageCardRowApprovalUnread")));
    return Read::found(SalesPaymentRows::approvalOfRow(row, approvals.value()));
}

bool SalesPaymentViewController::isRowRemovable(const Ct& row) const
{
    if (row.isFromGiftCard().value_or(0) == 1)
        return false;
    // A row of the only active terminal's way stands for a charge on it; a finished sale's row of a booked
    // approval is what the terminal settled.
    const QString terminal = SetupPos::activePosPayway();
    if (!terminal.isEmpty() && row.payway() == terminal)
        return false;
    if (!isFinalized())
        return true;
    // Unread, the row may be one the terminal settled: it stays.
    const auto approval = approvalOfRow(row);
    return !approval.failed() && !approval.value();
}

int SalesPaymentViewController::collectionViewNumberOfItemsInSection(XLNCollectionView* collectionView, int section)
{
    Q_UNUSED(collectionView);
    return section == 0 ? int(availablePaywayObjectArray().size()) : 0;
}

XLNCollectionViewCell* SalesPaymentViewController::collectionViewCellForItemAtIndexPath(XLNCollectionView* collectionView,
                                                                                        const XLNIndexPath& indexPath)
{
    Q_UNUSED(collectionView);
    auto* cell = newFromXib<SalesPaywayCollectionViewCell>();
    cell->setSalesPaywayObject(availablePaywayObjectArray().value(indexPath.row));
    XLNFadedReason::attach(cell, [this] { sayWhyTilesAreFaded(); });
    return cell;
}

void SalesPaymentViewController::collectionViewDidSelectItemAtIndexPath(XLNCollectionView* collectionView,
                                                                        const XLNIndexPath& indexPath)
{
    collectionView->deselectAll();
    // The tile is reloaded by what the tap does: act after the tap has finished with it.
    const int index = indexPath.row;
    QMetaObject::invokeMethod(this, [this, index] { didSelectTileAtIndex(index); }, Qt::QueuedConnection);
}

bool SalesPaymentViewController::collectionViewShouldSelectItemAtIndexPath(XLNCollectionView* collectionView,
                                                                           const XLNIndexPath& indexPath)
{
    Q_UNUSED(collectionView);
    const auto tiles = availablePaywayObjectArray();
    return indexPath.row >= 0 && indexPath.row < tiles.size() && !tiles.at(indexPath.row)->isDisabled;
}

void SalesPaymentViewController::sayWhyDoneIsFaded()
{
    // A charge whose row could not be written yet is tried again first: it may be a row now.
    if (hasUnansweredCardRequest() && !isFinalized() && !m_handedOver) {
        showStoredCardState();
        if (!hasUnansweredCardRequest())
            return;
    }
    if (hasUnansweredCardRequest() && !isFinalized()) {
        // The card payment's row in the list is answered first.
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessagePaymentCardPending"), this);
        return;
    }
    const double remaining = withRoundedDouble(m_rows.remainingValue());
    const QString amount = GlobalFormatters::currencyFormatter().stringFromNumber(std::abs(remaining));
    const QString message = remaining < 0 ? tr_(QStringLiteral("alertMessagePaymentDoneOverpaid")).arg(amount)
                                          : tr_(QStringLiteral("alertMessagePaymentDoneRemaining")).arg(amount);
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                      message, this);
}

void SalesPaymentViewController::sayWhyTilesAreFaded()
{
    QString message;
    if (hasUnansweredCardRequest() && !isFinalized() && !m_handedOver && withRoundedDouble(m_rows.remainingValue()) <= 0)
        message = QStringLiteral("alertMessagePaymentCardPending");
    else if (isFinalized() || m_handedOver)
        message = QStringLiteral("alertMessagePaymentTilesFinished");
    else if (withRoundedDouble(m_rows.remainingValue()) < 0)
        message = QStringLiteral("alertMessagePaymentTilesOverpaid");
    else
        message = QStringLiteral("alertMessagePaymentTilesNothingDue");
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                      message, this);
}
