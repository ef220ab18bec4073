// Closing modes: the clean-up of an earlier closing, the amounts by payment-way type, the closing with or
// without a transfer, the steps after a saved closing and the e-invoicing failures line.

#include "retail/shell/register/CashRegisterViewController.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/NumberMethods.h"
#include "db/ReadRefusal.h"
#include "records/Dt.h"
#include "records/PaywayDoctype.h"
#include "records/VoucherMethods.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/sale/ParkedSaleName.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/PosTranMasterSignature.h"
#include "retail/shell/register/CashRegisterDetailTableViewCell.h"
#include "retail/shell/register/CashRegisterTranViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

namespace {

// Wide enough for the Greek entries on one line each.
constexpr int kMenuWidth = 400;
constexpr int kMenuRowHeight = 50;
const QSize kTransferSize(600, 400);
// Only the top gets this distance; the other three sides of the transfer screen are passed as
// `FreeInset`.
constexpr int kTransferTopInset = 80;

// The code, payway type and sum keys are both read from the fetched rows and written into the rows
// built here, so fetched and built rows can sit in one section. Changing a key means changing the
// query's column with it.
const QString kCode = QStringLiteral("code");
const QString kPaywayType = QStringLiteral("paywayType");
const QString kClosingPaywayDescr = QStringLiteral("paywayDescr");
const QString kSumValue = QStringLiteral("sumValue");

} // namespace

// Collects everything an earlier closing left on this opening: the signature, the detail lines
// and, for transfer lines, the payment rows they point to. All of it is read before anything is
// changed, so a failed read leaves the opening and its records as they were, with the error kept
// in `m_earlierClosingUnread`.
void CashRegisterViewController::checkForModelsToDelete()
{
    const auto master = m_posTranMaster;
    if (!master)
        return;
    RecordList toDelete;
    // Unread, what an earlier closing wrote would count twice: the closing is refused until a new screen
    // reads it (`m_earlierClosingUnread`).
    m_earlierClosingUnread = Error();
    const auto signature = PosTranMasterSignature::initWithMapAndPda(master->map(), master->pda());
    const auto lines = PosTranDetail::fetchPosTranDetailForEditWithMapAndPda(master->map(), master->pda());
    if (!signature.succeeded(&m_earlierClosingUnread) || !lines.succeeded(&m_earlierClosingUnread))
        return;
    // Remembered because `preparePosTranMasterForClosing` runs again on each save attempt, when
    // the signature itself may already be gone, and must still reset `has_sign`.
    m_cleanUpRemovedSignature = signature.value() != nullptr;
    if (signature.value())
        toDelete.append(signature.value());
    for (const auto& line : lines.value()) {
        toDelete.append(line);
        // Only a transfer line leads to payment rows, through its `map_ct` and `pda_ct`; other
        // lines are deleted without looking further.
        if (line->type() == PosTranDetail::TransferType) {
            const auto rows = Ct::fetchCtForPosTranMasterMapAndPosTranMasterPda(line->map_ct(), line->pda_ct());
            if (!rows.succeeded(&m_earlierClosingUnread))
                return;
            for (const auto& row : rows.value())
                toDelete.append(row);
        }
    }
    preparePosTranMasterForClosing();
    // The opening is written afresh by the closing; what an earlier closing wrote must not count twice.
    // Should the deletion fail now, the closing's own save deletes them.
    Error error;
    // On success the list is not kept, as there is nothing left to delete. On failure the error is
    // not shown here; the records wait in `m_modelsToDeleteOnClosing`.
    if (!deleteModelsArray(toDelete, &error))
        m_modelsToDeleteOnClosing = toDelete;
}

// Resets the opening's notes and status before a closing is written. It runs from the clean-up and
// again before each closing attempt, so it may only set values that are right when set repeatedly.
// `has_sign` is touched only if the clean-up found a signature; otherwise it keeps its value.
void CashRegisterViewController::preparePosTranMasterForClosing()
{
    if (!m_posTranMaster)
        return;
    m_posTranMaster->setNotes(QString());
    m_posTranMaster->setStatus(1);
    if (m_cleanUpRemovedSignature)
        m_posTranMaster->setHas_sign(0);
}

// Builds the closing table: sums grouped by payway type, with the cash group replaced by up to
// three rows (previous balance, cash, stated float) and hand refunds added to the card group. It
// also sets the cash amount that `saveClosingWithModels` writes, so the table and the saved amount
// come from the same read.
void CashRegisterViewController::getPosTranTAbleDictForCloseCashRegister()
{
    const auto master = posTranMaster();
    // Unread, the sums would be stated as 0 and the closing would write them: it is refused (the screen
    // shows no sums) until a read succeeds.
    // The same for the opening's amount (the previous balance would be 0 less the float) and the refunds
    // the terminal still owes by hand (the card totals would look settled).
    const Fetched<Rows> read = Ct::fetchCashRegisterPaywaysAmountForMap(master->map());
    const auto opening = PosTranDetail::getPosTranDetailInitialAmountForMapCodeAndPda(master->map(), master->pda());
    const auto refunds = Ct::cardRefundsByHandForMap(master->map());
    // Cleared before the results are checked, so that a successful retry lifts the refusal left by
    // an earlier failed read.
    m_closingSumsUnread = Error();
    if (!read.succeeded(&m_closingSumsUnread) || !opening.succeeded(&m_closingSumsUnread)
        || !refunds.succeeded(&m_closingSumsUnread)) {
        // The old sums go together with the table, so nothing from a previous read stays on
        // display or in the amount while the error stands.
        m_detailAmountToSet = 0;
        m_posTranTableDict.clear();
        m_posTranTableKeysArray.clear();
        return;
    }
    const Rows& rows = read.value();
    const auto settings = PosPerStore::globalPosPerStore();
    // A missing initial value shows no amount and counts as 0.
    const QVariant initialValue = settings ? settings->columnValue(QStringLiteral("initial_value")) : QVariant();
    const double openingAmount = getCheckedForNull(opening.value());
    // What the opening held beyond the configured float. With an opening amount of 150 and an
    // initial value of 100, the previous balance is 50; with no initial value it is the whole 150.
    const double previousBalance = withRoundedDouble(openingAmount - getCheckedForNull(initialValue));

    QMap<int, QList<QVariantMap>> groups;
    for (const Row& row : rows)
        groups[row.value(kPaywayType).toInt()].append(row);

    QString cashCode;
    double cashTotal = 0;
    // Several cash payment ways become one row: codes 01 and 02 with sums 20 and 30 give the code
    // "01,02," and the total 50. Rounding after each addition keeps binary fractions from building
    // up over many rows.
    for (const QVariantMap& row : groups.value(CashPaywayType)) {
        cashCode += row.value(kCode).toString() + QLatin1Char(',');
        cashTotal = withRoundedDouble(cashTotal + getCheckedForNull(row.value(kSumValue)));
    }
    // With no cash takings there is no code to join, yet the cash row is still shown with the sum
    // 0 and needs a code.
    if (cashCode.isEmpty())
        cashCode = QStringLiteral("01");

    QList<QVariantMap> cashSection;
    // A zero balance gets no row. A negative one, when the opening held less than the float, does.
    if (previousBalance != 0)
        cashSection.append(QVariantMap{{kCode, RemainingRowCode},
                                       {kClosingPaywayDescr, CashRegisterDetailTableViewCell::previousBalanceCaption(previousBalance)},
                                       {kSumValue, previousBalance}});
    cashSection.append(QVariantMap{{kCode, cashCode}, {kClosingPaywayDescr, QStringLiteral("labelCash")},
                        {kPaywayType, int(CashPaywayType)}, {kSumValue, cashTotal}});
    QVariantMap stated{{kCode, FixedRowCode}, {kClosingPaywayDescr, QStringLiteral("labelStated")}};
    // Without a configured value the row is kept but has no sum entry at all, which is different
    // from a stated 0.
    if (!isNull(initialValue))
        stated.insert(kSumValue, withRoundedDouble(getCheckedForNull(initialValue)));
    cashSection.append(stated);
    // `insert` replaces the fetched cash rows under this key, so they are not counted beside the
    // combined row. The cash group therefore exists even when nothing was sold.
    groups.insert(CashPaywayType, cashSection);
    // The card sums already count the cancelled card payments back; the terminal kept the charges until
    // the cashier refunded them by hand, which its own totals show.
    const double handRefunds = refunds.value();
    // Indexing creates the card group if no card row was fetched, so the refunds still appear when
    // they are the only card entry.
    if (handRefunds != 0)
        groups[CardPaywayType].append(QVariantMap{{kCode, HandRefundRowCode},
                                                  {kClosingPaywayDescr, QStringLiteral("labelCardRefundsByHand")},
                                                  {kSumValue, handRefunds}});

    // Only the cash takings are stored as the closing amount; the previous balance and the float
    // are shown in the section but not included.
    m_detailAmountToSet = cashTotal;
    m_posTranTableDict = groups;
    m_posTranTableKeysArray = groups.keys(); // QMap keys come sorted ascending
}

// Opens or closes the register, depending on the view type. A closing passes its checks in order:
// figures read, parked card charges read, parked sales agreed to. Each check shows its own error
// or question and stops here. `sender` is unused, so the method can be called again with null once
// the question is answered.
void CashRegisterViewController::didCashRegisterActionButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    if (m_cashRegisterViewType == OpenViewType) {
        openCashRegister();
        return;
    }
    if (!isClosingViewType())
        return;
    if (!closingFiguresRead() || !parkedCardChargesRead())
        return;
    if (!askBeforeDeletingParkedSales())
        return;
    const double total = CashRegisterDetailTableViewCell::sumOfRows(m_posTranTableDict.value(CashPaywayType), true);
    const auto settings = PosPerStore::globalPosPerStore();
    // The transfer menu is offered only if a closing document type is configured and there is
    // money to move. With a total of 0 or less, the register closes directly without a transfer.
    if (settings && !settings->close_cr_payway_doctype().isEmpty() && total > 0)
        loadPopoverModelDataPickerMenu();
    else
        closeCashRegisterWithoutTransfer();
}

// Returns true if the closing may go on now: no sales are parked, or the deletion was already
// agreed to. Otherwise it shows the question and returns false; a yes starts the closing again
// through the alert callback. Nothing is deleted here; that happens in `completeClosingAfterSave`,
// once the closing is stored.
bool CashRegisterViewController::askBeforeDeletingParkedSales()
{
    if (m_parkedDeletionAgreed)
        return true;
    Error error;
    const auto parked = DtTemp::fetchDtTempWithPayWay(&error);
    if (error) {
        showErrorAlert(error);
        return false;
    }
    if (parked.isEmpty())
        return true;
    QStringList lines;
    QList<CardChargesOfSale::Charge> charges;
    for (const auto& header : parked) {
        // The number a parked sale showed is not its own: it is named by its time, lines and total.
        lines << ParkedSaleName::nameOf(*header);
        // Not knowing what a parked sale holds, the closing does not offer to delete it.
        const auto held = CardChargesOfSale::of(header->map(), header->pda());
        if (held.failed()) {
            showErrorAlert(held.error());
            return false;
        }
        charges += held.value();
    }
    // One parked sale is named inside the sentence; several give their count first and then one
    // name per line. Each text receives its arguments before the card charges text is joined on,
    // so the two cannot mix up their placeholders.
    QString message = parked.size() == 1
        ? Language::translate(QStringLiteral("alertMessageCloseRegisterParkedSale")).arg(lines.first())
        : Language::translate(QStringLiteral("alertMessageCloseRegisterParkedSales"))
              .arg(parked.size())
              .arg(lines.join(QLatin1Char('\n')));
    // Money the terminal took for them would otherwise go with them unseen.
    if (!charges.isEmpty())
        message += QStringLiteral("\n\n")
            + Language::translate(QStringLiteral("alertMessageCloseRegisterWithCardCharges"))
                  .arg(CardChargesOfSale::describe(charges));
    AlertControllerMethods::showDestructiveQuestion(QStringLiteral("alertTitleCloseRegisterParkedSales"), message,
                                                    QStringLiteral("buttonCloseRegisterDeleteParked"), this);
    return false;
}

// Answers to alerts are told apart by their title key, so the key here must match the one passed
// in `askBeforeDeletingParkedSales`. After a yes, the whole tap is run again: the figures and card
// charges are checked once more, and only the question is skipped.
void CashRegisterViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    if (titleKey != QLatin1String("alertTitleCloseRegisterParkedSales") || actionType != AlertControllerMethods::ActionYes)
        return;
    m_parkedDeletionAgreed = true;
    didCashRegisterActionButtonTapped(nullptr);
}

// Offers closing with or without a transfer. The popover's height follows the number of entries:
// two rows of 50 plus 8 make 108, so another entry needs no change to the size.
void CashRegisterViewController::loadPopoverModelDataPickerMenu()
{
    const ModelDataPickerObjectList entries{
        ModelDataPickerObject::initWithCodeidAndTranslationKey(CloseWithoutTransferCode,
                                                               QStringLiteral("labelCloseWithoutTransfer")),
        ModelDataPickerObject::initWithCodeidAndTranslationKey(CloseWithTransferCode,
                                                               QStringLiteral("labelCloseWithTransfer"))};
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setRowHeight(kMenuRowHeight);
    auto* vc = newFromXib<ModelDataPickerTableViewController>();
    vc->setDelegate(this);
    vc->setSearchViewType(0);
    vc->setModelDataPicker(picker);
    // A few pixels over the rows for the list's frame, so that it never scrolls.
    vc->setPreferredContentSize(QSize(kMenuWidth, int(entries.size()) * kMenuRowHeight + 8));
    vc->presentAsPopoverFromView(m_cashRegisterActionButton);
}

// Saves without extra records. The screen closes only after a successful save, so a failed one can
// be tried again from the same place.
void CashRegisterViewController::closeCashRegisterWithoutTransfer()
{
    if (saveClosingWithModels({}))
        didCloseButtonTapped(nullptr);
}

// Checks the settings for a transfer before its screen opens. The closing's own document type and
// payment way are needed first, then a sign on that type. Only if the type names a counterpart in
// `to_code` are that type's sign and payment way and the receiving register required as well. The
// first gap found is returned in `error`.
bool CashRegisterViewController::checkCloseSettings(Error* error) const
{
    const auto settings = PosPerStore::globalPosPerStore();
    if (!settings || settings->close_cr_payway_doctype().isEmpty() || settings->close_cr_payway().isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorCashRegisterCloseSettingsMissing")));
        return false;
    }
    const auto doctype = PaywayDoctype::cachedPaywayDoctypeForCode(settings->close_cr_payway_doctype());
    if (!doctype || !doctype->sign()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorPaywayDoctypeWithoutSign"))
                            .withArguments({settings->close_cr_payway_doctype()}));
        return false;
    }
    // The receiving register's row needs its own type, payment way and register.
    if (doctype->to_code().isEmpty())
        return true;
    const auto toDoctype = PaywayDoctype::cachedPaywayDoctypeForCode(doctype->to_code());
    if (!toDoctype || !toDoctype->sign()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorPaywayDoctypeWithoutSign"))
                            .withArguments({doctype->to_code()}));
        return false;
    }
    if (toDoctype->payway().isEmpty() || settings->close_cr_to_cash_register().isEmpty()) {
        setError(error, Error::errorWithTranslationKey(QStringLiteral("errorCashRegisterCloseSettingsMissing")));
        return false;
    }
    return true;
}

// Prepares the opening and its closing line, then shows the transfer screen, which works on these
// same two objects. Nothing is saved here: the screen hands its records back through the delegate
// method below, and `saveClosingWithModels` prepares the values again.
void CashRegisterViewController::closeCashRegisterWithTransfer()
{
    Error settingsError;
    if (!checkCloseSettings(&settingsError)) {
        showErrorAlert(settingsError);
        return;
    }
    const auto master = posTranMaster();
    m_posTranDetail->prepareInsert();
    preparePosTranMasterForClosing();
    master->preparePosTranMasterToClose();
    const QList<QVariantMap> cashSection = m_posTranTableDict.value(CashPaywayType);
    for (const QVariantMap& row : cashSection) {
        // Of the cash section's rows only the combined cash row carries a payway type, so it is
        // picked by type and not by position; the previous balance row before it is not always
        // there.
        if (row.value(kPaywayType).toInt() == CashPaywayType) {
            m_posTranDetail->setAmount(withRoundedDouble(getCheckedForNull(row.value(kSumValue))));
            break;
        }
    }
    m_modelsToSaveMutableArray = {master, m_posTranDetail};

    auto* transfer = newFromXib<CashRegisterTranViewController>();
    transfer->setPosTranMaster(master);
    transfer->setPosTranDetail(m_posTranDetail);
    transfer->setTotalCashValue(CashRegisterDetailTableViewCell::sumOfRows(cashSection));
    transfer->setCashRegisterTranDelegate(this);
    constexpr int Free = TopContainerViewController::FreeInset;
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        transfer, false, this, true, kTransferSize, QMargins(Free, kTransferTopInset, Free, Free));
}

// Receives the transfer screen's records and saves them together with the closing. An empty list
// saves nothing and returns false. The returned value tells the transfer screen whether the
// closing was stored.
bool CashRegisterViewController::
    cashRegisterTranViewControllerDidCompleteButtonTappedWithTransferModelsToSaveArrayAndTransferValue(
    CashRegisterTranViewController* vc, QObject* sender, const RecordList& transferModels,
    std::optional<double> transferValue)
{
    Q_UNUSED(vc);
    Q_UNUSED(sender);
    Q_UNUSED(transferValue);
    if (transferModels.isEmpty())
        return false;
    const bool saved = saveClosingWithModels(transferModels);
    if (saved)
        didCloseButtonTapped(nullptr);
    return saved;
}

bool CashRegisterViewController::parkedCardChargesRead()
{
    Error unread;
    // Set on every call, but to be relied on only when this method returns true: after a failed
    // read the list does not show whether there are charges.
    m_closingDropsCardCharges = !CardChargesOfSale::parkedSalesHoldingCharges(&unread).isEmpty();
    if (!unread)
        return true;
    showErrorAlert(readRefusal(unread, QStringLiteral("alertMessageCloseRegisterCardChargesUnread")));
    return false;
}

// Gives unread sums one more try by refreshing the screen. The earlier closing's records are not
// read again here, so their error stands, and it is reported first if both are set.
bool CashRegisterViewController::closingFiguresRead()
{
    if (m_closingSumsUnread)
        refreshCashRegisterVC();
    const Error unread = m_earlierClosingUnread ? m_earlierClosingUnread : m_closingSumsUnread;
    if (!unread)
        return true;
    showErrorAlert(unread);
    return false;
}

// The common last step of both ways of closing. It builds the full list of records from scratch:
// the opening, its closing line with the cash amount, then any transfer records. The figures are
// checked again here because the transfer way arrives later, after its own screen.
bool CashRegisterViewController::saveClosingWithModels(const RecordList& extraModels)
{
    const auto master = posTranMaster();
    if (!master || !m_posTranDetail || !closingFiguresRead())
        return false;
    // A failed attempt put the opening back as stored: its closing values are given again, and the list
    // holds this attempt's transfer records only.
    m_posTranDetail->prepareInsert();
    preparePosTranMasterForClosing();
    master->preparePosTranMasterToClose();
    m_posTranDetail->setAmount(withRoundedDouble(m_detailAmountToSet.value_or(0.0)));
    m_modelsToSaveMutableArray = RecordList{master, m_posTranDetail} + extraModels;
    return didSaveModelsArray();
}

// Deletes the parked sales and then the uncompleted vouchers; the vouchers are left alone if the
// first deletion fails. In both cases the current opening and the last active date are cleared and
// true is returned, since a failed clean-up does not undo the stored closing. The error is only
// shown.
bool CashRegisterViewController::completeClosingAfterSave()
{
    // The closing is stored: from here on the register is closed for everybody, whatever fails below.
    Error error;
    bool cleaned = SalesTransactionObject::deleteParkedTransactionsWithError(&error) && !error;
    if (cleaned)
        cleaned = VoucherMethods::deleteUncompletedIssuedVouchersWithError(&error) && !error;
    GlobalsRetail::applyPosTranMaster(nullptr);
    GlobalsRetail::applyLastActiveDate(QDateTime());
    if (!cleaned)
        showErrorAlert(error);
    return true;
}

// Updates or removes the line about failed e-invoicing documents. Once removed, the line does not
// come back on this screen, because the missing container ends the method at once.
void CashRegisterViewController::refreshMyDataStatusView()
{
    if (!m_myDataStatusContainerView)
        return;
    if (m_cashRegisterViewType == OpenViewType) {
        removeMyDataStatusContainerView();
        return;
    }
    const auto master = posTranMaster();
    const QDateTime from = DateTimeMethods::convertDateToGMTDate(master->start());
    // A register that is still open has no finish time, so the period runs up to now. The period
    // is then widened to whole days at both ends, while the opening's `map` keeps the count to
    // this opening.
    const QDateTime finish = master->finish().isValid() ? master->finish() : QDateTime::currentDateTime();
    const QDateTime to = DateTimeMethods::convertDateToGMTDate(finish);
    const auto count = MyDataDocumentTrace::fetchUnSucceedMyDataDocumentTraceCountFromDateToDateForPosTranMasterMap(
        DateTimeMethods::getDateStartForGMTDate(from), DateTimeMethods::getDateEndForGMTDate(to), master->map());
    // Unread, documents may still be unsent: the banner stays and says that it could not count them.
    if (count.failed()) {
        m_myDataStatusLabel->setText(Language::translate(QStringLiteral("labelMyDataAuthenticationUnread")));
        return;
    }
    if (count.value() < 1) {
        removeMyDataStatusContainerView();
        return;
    }
    // The count follows the translated text, so three failed documents end the line with "(3)".
    m_myDataStatusLabel->setText(QStringLiteral("%1 (%2)").arg(
        Language::translate(QStringLiteral("labelMyDataAythenticationError")), QString::number(count.value())));
}

void CashRegisterViewController::removeMyDataStatusContainerView()
{
    if (!m_myDataStatusContainerView)
        return;
    // `deleteLater` takes effect only when control returns to the event loop, so the line is
    // hidden first to vanish at once. Clearing the pointer makes a second call harmless and stops
    // later refreshes.
    m_myDataStatusContainerView->hide();
    m_myDataStatusContainerView->deleteLater();
    m_myDataStatusContainerView = nullptr;
}

void CashRegisterViewController::didMyDataStatusButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    pushSalesHistoryForMyDataStatus();
}
