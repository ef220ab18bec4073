/*
 * Builds the form that enters or displays a cash movement, validates and saves it, and keeps the
 * chosen register's balance in step with the form. The mode depends on whether a payment document
 * type was set, so that has to happen before the view loads. buildEditViewController obtains the
 * rows, completes a transfer with its target row and turns them into form items; Done then copies
 * the shared values between the rows and checks them before the write. Register changes start
 * numbered balance requests, and an answer reaches the screen only if its number and register are
 * still current.
 */
#include "retail/storetx/ui/TransactionDoctypeViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/Ct.h"
#include "retail/shared/PosPerStore.h"
#include "retail/storetx/StoreTransactionNotifications.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNFadedReason.h"
#include "ui/XLNProgressHUD.h"

#include <QBoxLayout>

namespace {

// Each choice carries the register's code, which also serves as its description when the register
// has none, so the picker does not show a blank entry.
ModelDataPickerObjectList cashMovementRegisterChoices(const QList<std::shared_ptr<PosPerStore>>& registers)
{
    ModelDataPickerObjectList out;
    for (const auto& pos : registers) {
        auto entry = ModelDataPickerObject::initWithRecord(pos);
        entry->setCode(pos->cash_register());
        entry->setDescr(pos->descr().isEmpty() ? pos->cash_register() : pos->descr());
        out << entry;
    }
    return out;
}

// Null entries are skipped because the viewing form puts the result of a single cache lookup into
// this list without checking it.
ModelDataPickerObjectList cashMovementPaywayChoices(const QList<std::shared_ptr<Payway>>& payways)
{
    ModelDataPickerObjectList out;
    for (const auto& payway : payways) {
        if (!payway)
            continue;
        auto entry = ModelDataPickerObject::initWithRecord(payway);
        entry->setCode(payway->code());
        entry->setDescr(Payway::getDescrForPayway(payway));
        out << entry;
    }
    return out;
}

} // namespace

// The notice label is created once and stays hidden until an answer reports the balance as
// unavailable. The balance band, by contrast, is created and destroyed as balances come and go.
TransactionDoctypeViewController::TransactionDoctypeViewController(QWidget* parent)
    : EditCustomListViewController(parent)
    , m_registerNoticeLabel(new XLNLabel(view()))
{
    m_registerNoticeLabel->setWordWrap(true);
    m_registerNoticeLabel->setContentsMargins(16, 8, 16, 8);
    m_registerNoticeLabel->setAlignment(Qt::AlignCenter);
    m_registerNoticeLabel->applyThemeTextColorName(QStringLiteral("cashRegisterBalanceNoticeTextColor"));
    m_registerNoticeLabel->applyTranslationKey(QStringLiteral("messageRegisterBalanceUnavailable"));
    m_registerNoticeLabel->hide();
    if (auto* box = qobject_cast<QBoxLayout*>(view()->layout()))
        box->insertWidget(0, m_registerNoticeLabel);
}

// Viewing returns early, so the Done button, its explanation and the update notification are set
// up for a new movement only.
void TransactionDoctypeViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
    if (isViewingMode()) {
        // Shown from a history list: a way back, nothing to save. The lists' stacks hide their bars; this
        // screen keeps its own, or the way back and the movement's name would be gone.
        addNavigationItemType(XLNNavigationItem::Back);
        setNavigationBarHidden(false);
        return;
    }
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonDone"));
    // Done starts disabled and is enabled by the first edit the delegate reports. A register
    // filled in by the form itself does not enable it.
    rightBarButtonEnable(false);
    // Done waits for the movement's first value: a tap on it before says so.
    if (XLNButton* done = rightBarButton())
        XLNFadedReason::attach(done, [this] {
            AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                              QStringLiteral("alertMessageCashMovementFillFirst"), this);
        });
    setUpdateNotificationName(TRANSACTION_STORE_DOCTYPE_NOTIF);
}

// Shared by the plain register row and a transfer's target row; the caller decides which movement
// row the item edits and which registers are offered. The item is required in both modes, which
// has no effect when viewing because validation returns before looking at it.
std::shared_ptr<EditTableViewItem> TransactionDoctypeViewController::registerItem(
    const std::shared_ptr<Ct>& line, const QString& titleKey, const QList<std::shared_ptr<PosPerStore>>& registers)
{
    auto item = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("cash_register"), line);
    item->setTitleTranslationKey(titleKey);
    item->setLeftImageNameFromBundlePath(QStringLiteral("cashRegisterImage"), 91);
    item->setIsRequired(true);
    item->setChoices(cashMovementRegisterChoices(registers));
    item->setIsDisplayOnly(isViewingMode());
    return item;
}

// A new movement takes its payment way and sign from the document type. A stored one is fetched by
// the history row's key, and its document type comes from the cache by transaction code. If
// nothing is stored under that key, both rows stay null and callers must cope with that.
TransactionDoctypeViewController::MovementRows TransactionDoctypeViewController::loadMovementRows()
{
    MovementRows rows{nullptr, nullptr, m_paywayDoctype};
    if (!isViewingMode()) {
        rows.line1 = Ct::initWithDefaultValues();
        rows.line1->setPayway_doctype(rows.doctype->code());
        rows.line1->setPayway(rows.doctype->payway());
        rows.line1->setSign(rows.doctype->sign());
        rows.line1->setLine(1);
        addUpdateModel(rows.line1);
        xlnNavigationItem()->applyNavigationTitleText(PaywayDoctype::getDescrForPaywayDoctype(rows.doctype));
    } else if (m_retailTranObject) {
        // Viewing only: nothing here is written.
        const auto stored = Ct::fetchCtForMapAndPda(m_retailTranObject->map, m_retailTranObject->pda).valueOrEmpty();
        // The first and last fetched rows are taken as source and target, so this relies on the
        // order the fetch returns them in. A single stored row leaves line2 null.
        if (!stored.isEmpty()) {
            rows.line1 = stored.first();
            addUpdateModel(rows.line1);
            if (stored.size() > 1) {
                rows.line2 = stored.last();
                addUpdateModel(rows.line2);
            }
        }
        xlnNavigationItem()->applyNavigationTitleText(m_retailTranObject->transactionDescr());
        rows.doctype = PaywayDoctype::cachedPaywayDoctypeForCode(m_retailTranObject->transaction_code);
    }
    return rows;
}

// Does nothing when a second row already exists, when there is no first row, or when the document
// type names no target type. Otherwise the new row copies map and pda from the first, which is
// what ties the two together, and takes line number 2.
void TransactionDoctypeViewController::addTransferTargetRow(MovementRows& rows)
{
    // A transfer's second row: the target register's, under the same key.
    if (rows.line2 || !rows.line1 || !rows.doctype || rows.doctype->to_code().isEmpty())
        return;
    const auto target = PaywayDoctype::cachedPaywayDoctypeForCode(rows.doctype->to_code());
    rows.line2 = Ct::initWithDefaultValues();
    rows.line2->setMap(rows.line1->map());
    rows.line2->setPda(rows.line1->pda());
    rows.line2->setLine(2);
    // The target row follows its own document type, so its payment way and sign can differ from
    // the first row's. If that type is not in the cache, the payment way is left empty and the
    // sign unset.
    rows.line2->setPayway_doctype(rows.doctype->to_code());
    rows.line2->setPayway(target ? target->payway() : QString());
    rows.line2->setSign(target ? target->sign() : std::nullopt);
    // Left blank so that the required check refuses the save until a target register has been
    // chosen.
    rows.line2->setCash_register(QString());
    addUpdateModel(rows.line2);
    // Set here as well because buildEditViewController stored the transfer reference before this
    // row existed.
    m_ctTransfer = rows.line2;
}

// The form gets one register item. For a transfer it edits the target row, and the method returns
// before touching the first row's register, which keeps the value it already had.
void TransactionDoctypeViewController::addRegisterItem(const MovementRows& rows)
{
    if (rows.line2) {
        addCellItem(registerItem(rows.line2, QStringLiteral("labelToCashRegister"),
                                 PosPerStore::fetchStorePosPerStoreForTransferTransactionDoctype(rows.doctype)));
        return;
    }
    const auto registers = PosPerStore::fetchStorePosPerStoreForTransactionDoctype(rows.doctype);
    if (rows.line1 && !isViewingMode())
        rows.line1->setCash_register(QString()); // the user chooses
    auto item = registerItem(rows.line1, QStringLiteral("labelCashRegister"), registers);
    // With a single candidate there is nothing to choose, so the register is filled in and the
    // item locked.
    if (registers.size() == 1) {
        if (rows.line1)
            rows.line1->setCash_register(registers.first()->cash_register());
        item->setIsDisplayOnly(true);
    }
    addCellItem(item);
    // A locked item produces no edit that would trigger the balance request, so it is made here.
    // It needs m_ctModel to be set already, since the answer is compared with that row's register.
    if (registers.size() == 1 && rows.line1)
        callProcedureForCashRegister(registers.first()->cash_register());
}

// Needs a non-null line: the viewing branch reads its payment way directly. For a transfer these
// items edit the first row, and the amount is copied to the second when saving.
void TransactionDoctypeViewController::addMovementItems(const std::shared_ptr<Ct>& line,
                                                       const std::shared_ptr<PaywayDoctype>& doctype)
{
    QList<std::shared_ptr<Payway>> payways;
    if (isViewingMode())
        payways << Payway::cachedPaywayForCode(line->payway());
    else
        payways = Payway::fetchPaywaysForDoctypeAndSalesPaywayObjectCode(doctype, QString());
    auto payway = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("payway"), line);
    payway->setTitleTranslationKey(QStringLiteral("labelPayway"));
    payway->setLeftImageNameFromBundlePath(QStringLiteral("paywayImage"), 91);
    const ModelDataPickerObjectList paywayChoices = cashMovementPaywayChoices(payways);
    payway->setChoices(paywayChoices);
    payway->setIsRequired(!isViewingMode());
    // With fewer than two choices the item is locked, and the row keeps the payment way it was
    // given from the document type.
    payway->setIsDisplayOnly(isViewingMode() || paywayChoices.size() < 2);
    addCellItem(payway);

    auto date = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("insdate"), line);
    date->setTitleTranslationKey(QStringLiteral("labelDate"));
    date->setLeftImageNameFromBundlePath(QStringLiteral("dateImageView"), 1);
    date->setIsDisplayOnly(true);
    addCellItem(date);

    auto value = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("value"), line);
    value->setTitleTranslationKey(QStringLiteral("labelAmount"));
    value->setLeftImageNameFromBundlePath(QStringLiteral("lineValueImageView"), 91);
    value->setKeyboardType(EditTableViewItem::KeyboardDecimalPad);
    value->setShowsCurrency(true);
    value->setIsRequired(true);
    value->setIsDisplayOnly(isViewingMode());
    addCellItem(value);

    auto notes = EditTableViewItem::initWithColumnNameForModel(QStringLiteral("notes"), line);
    notes->setTitleTranslationKey(QStringLiteral("labelNotes"));
    notes->setLeftImageNameFromBundlePath(QStringLiteral("notesButton"), 1);
    notes->setIsDisplayOnly(isViewingMode());
    addCellItem(notes);
}

// The order matters: the references are stored before addRegisterItem, which may start a balance
// request, and the target row is added before it too, because line2 decides which register item is
// built.
void TransactionDoctypeViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    MovementRows rows = loadMovementRows();
    // These are weak references, so the rows live only as long as something else holds them. Once
    // the first row is gone, ctModel() is null and getModelsShouldBeUpdated returns an empty list.
    m_ctModel = rows.line1;
    m_ctTransfer = rows.line2;
    addTransferTargetRow(rows);
    addRegisterItem(rows);
    if (!rows.line1)
        return; // the movement's rows are gone from this device: only the register row
    addMovementItems(rows.line1, rows.doctype);
}

// Items are matched to the row by identity and checked in the form's order, so the user is told
// about the first gap belonging to that row.
EditTableViewItem* TransactionDoctypeViewController::firstMissingRequiredItemForModel(
    const std::shared_ptr<PersistentRecord>& model) const
{
    for (const auto& item : cellItems()) {
        if (item->getMainModel() == model && item->isRequired() && isNull(item->columnValue()))
            return item.get();
    }
    return nullptr;
}

// Besides collecting the rows this validates them, alerts the user and changes them, so calling it
// is not a plain read. An empty list means nothing may be saved: viewing mode, no first row, or a
// failed check.
RecordList TransactionDoctypeViewController::getModelsShouldBeUpdated()
{
    const auto line1 = ctModel();
    const auto line2 = ctTransfer();
    if (!line1 || isViewingMode())
        return {};
    // The user enters one amount and one target register. The first row records where the money
    // goes, and the second receives the same amount.
    if (line2) {
        line1->setTo_cash_register(line2->cash_register());
        line2->setValue(line1->value());
    }
    // The first row is checked before the second, so in a transfer a missing amount is reported
    // before a missing target register, although the register stands higher on the form.
    for (const auto& line : {line1, line2}) {
        if (!line)
            continue;
        if (EditTableViewItem* missing = firstMissingRequiredItemForModel(line)) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                Error::errorWithTranslationKey(QStringLiteral("alertMessageEditValueRequired"))
                    .withArguments({missing->titleText()}),
                QStringLiteral("alertTitleError"), this);
            return {};
        }
    }
    // The type's sign gives the direction: a negative amount would turn the movement round, and a zero
    // one moves nothing. Cents are what a register holds.
    const std::optional<double> value = withRoundedDouble(line1->value());
    // The test is on the rounded amount, so a tiny positive entry that rounds to zero is refused
    // as well.
    if (!value || *value <= 0) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            Error::errorWithTranslationKey(QStringLiteral("alertMessageValueMustBePositive")),
            QStringLiteral("alertTitleError"), this);
        return {};
    }
    // The rounded amount replaces the typed one in both rows, so the two sides of a transfer stay
    // equal.
    line1->setValue(value);
    if (line2)
        line2->setValue(value);
    return EditCustomListViewController::getModelsShouldBeUpdated();
}

// Focus is cleared first so that pending text reaches the row before validation reads it. A
// refusal has already been shown to the user and leaves the error untouched; a failed write is
// both shown and passed to the caller.
bool TransactionDoctypeViewController::saveCashMovement(Error* error)
{
    if (QWidget* focused = focusWidget())
        focused->clearFocus(); // a text still being typed counts
    if (isViewingMode() || getModelsShouldBeUpdated().isEmpty())
        return false; // nothing to save, or refused with the user told why
    Error failure;
    if (!updateEditModels(&failure)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(failure, QStringLiteral("alertTitleError"),
                                                                            this);
        setError(error, failure);
        return false;
    }
    return true;
}

// The screen closes only after a successful save, so a refused or failed one leaves the entries in
// place to correct.
void TransactionDoctypeViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (saveCashMovement())
        closeVC();
}

// The base class handles the value before the balance is requested, because the answer is later
// compared with the register held in the row. The column test covers both kinds of movement, as
// the form has a single register item.
void TransactionDoctypeViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    EditCustomListViewController::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        sender, value, displayValue, column, model, item);
    if (!isViewingMode())
        rightBarButtonEnable(true);
    if (column == QLatin1String("cash_register"))
        callProcedureForCashRegister(value.toString());
}

// A transfer's balance is that of the target register, the one the form lets the user pick;
// otherwise it is the first row's.
QString TransactionDoctypeViewController::chosenRegisterForBalance() const
{
    if (const auto line2 = ctTransfer())
        return line2->cash_register();
    if (const auto line1 = ctModel())
        return line1->cash_register();
    return {};
}

// The number is raised even for an empty register, so an answer still on its way for the previous
// choice is dropped instead of bringing its balance back.
void TransactionDoctypeViewController::callProcedureForCashRegister(const QString& cashRegister)
{
    const quint64 request = ++m_lastBalanceRequest;
    showRegisterNotice(false);
    if (cashRegister.isEmpty()) {
        refreshUIForCashRegisterBalance(std::nullopt, std::nullopt);
        return;
    }
    // The progress display is shared by overlapping requests: the first one shows it and the last
    // answer hides it. Choosing A and then B makes requests 1 and 2 with two pending; the answer
    // to 1 is dropped and leaves one pending, and the answer to 2 hides the display and is shown.
    if (m_pendingBalanceRequests++ == 0)
        XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
    CashRegisterBalance::fetchAsync(cashRegister, this, [this, request, cashRegister](BackgroundResult<CashRegisterBalanceAnswer> asked) {
        if (asked.isAnswered()) {
            didReceiveBalanceAnswer(request, asked.value());
            return;
        }
        // A question that threw leaves the balance unavailable (said so); a cancelled one only stops the wait.
        CashRegisterBalanceAnswer none;
        // The register is filled in so that this substitute answer passes the same comparison as a
        // real one.
        none.cashRegister = cashRegister;
        none.unavailable = asked.isFailed();
        none.error = asked.error();
        didReceiveBalanceAnswer(request, none);
    });
}

// The pending count is lowered before the staleness check, because a dropped answer also ends a
// wait. Without that, the progress display would stay up after a quick change of register.
void TransactionDoctypeViewController::didReceiveBalanceAnswer(quint64 request, const CashRegisterBalanceAnswer& answer)
{
    if (--m_pendingBalanceRequests <= 0) {
        m_pendingBalanceRequests = 0;
        XLNProgressHUD::hideHUDForView(view());
    }
    // Only the latest question, for the register still chosen, may change what is shown.
    if (request == m_lastBalanceRequest && answer.cashRegister == chosenRegisterForBalance()) {
        refreshUIForCashRegisterBalance(answer.balance, answer.initialValue);
        showRegisterNotice(answer.unavailable);
    }
    emit balanceAnswerHandled();
}

void TransactionDoctypeViewController::showRegisterNotice(bool shown)
{
    m_registerNoticeLabel->setVisible(shown);
}

// The available amount is the balance less the initial value, and it is added only when that
// initial value is present and not zero. A balance of 150 with an initial value of 100 shows 150
// and 50 available; a balance of 80 with the same initial value shows 80 and 0 available, since
// the available part is not shown below zero.
QString TransactionDoctypeViewController::registerBalanceText(double balance, std::optional<double> initialValue)
{
    const NumberFormatter currency = GlobalFormatters::currencyFormatter();
    QString text = QStringLiteral("%1: %2").arg(tr_(QStringLiteral("labelBalance")), currency.stringFromNumber(balance));
    if (initialValue && *initialValue != 0) {
        const double available = withRoundedDouble(balance - *initialValue);
        text += QStringLiteral(" (%1: %2)").arg(tr_(QStringLiteral("labelAvailable")),
                                                currency.stringFromNumber(available < 0 ? 0.0 : available));
    }
    return text;
}

// A missing balance and a zero one are treated alike: the band is removed. A negative balance is
// shown.
void TransactionDoctypeViewController::refreshUIForCashRegisterBalance(std::optional<double> balance,
                                                                       std::optional<double> initialValue)
{
    if (!balance || *balance == 0) {
        if (m_registerBalanceView) {
            m_mainContainerViewTopConstraint = 0;
            // Hidden at once because deleteLater leaves the widget alive until the event loop
            // runs. Clearing both pointers makes the next balance build a new band.
            m_registerBalanceView->hide();
            m_registerBalanceView->deleteLater();
            m_registerBalanceView = nullptr;
            m_registerBalanceLabel = nullptr;
        }
        return;
    }
    // A top constraint of 0 means no band is showing. When one already is, only its text changes,
    // so switching between registers does not rebuild it.
    if (m_mainContainerViewTopConstraint == 0) {
        if (!m_registerBalanceView)
            createRegisterBalanceView();
        m_mainContainerViewTopConstraint = RegisterBalanceViewHeight;
        m_registerBalanceView->show();
    }
    m_registerBalanceLabel->setText(registerBalanceText(*balance, initialValue));
}

// The band starts hidden; refreshUIForCashRegisterBalance shows it and records its height. The
// label is a child of the band and is destroyed with it.
void TransactionDoctypeViewController::createRegisterBalanceView()
{
    auto* band = newFromXib<XLNView>(view());
    band->setFixedHeight(RegisterBalanceViewHeight);
    band->applyThemeBackgroundColorName(QStringLiteral("cashRegisterBalanceViewBackgroundColor"));
    band->setAutoFillBackground(true);
    auto* label = new XLNLabel(band);
    label->applyThemeTextColorName(QStringLiteral("themeColor5"));
    label->applyThemeFontName(QStringLiteral("fontSubtitle"));
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QHBoxLayout(band);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->addWidget(label);
    band->hide();
    // Inserted at index 0, so the band sits above the notice label that the constructor put there.
    if (auto* box = qobject_cast<QBoxLayout*>(view()->layout()))
        box->insertWidget(0, band);
    m_registerBalanceView = band;
    m_registerBalanceLabel = label;
}
