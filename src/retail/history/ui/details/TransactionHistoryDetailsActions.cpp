// What can be done with a document from its details: the bottom menu (continue, delete, cancel, e-mail,
// print, reprint, change cards, vouchers) and the right menu (related documents, header, transformation,
// e-invoicing status), the alerts they raise and what they save.
#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"

#include "core/GlobalFormatters.h"
#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "retail/history/ui/details/MyDataAuthenticationInfoViewController.h"
#include "retail/history/ui/details/SendEmailViewController.h"
#include "retail/history/ui/TransactionsHistoryViewController.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/ui/SalesContainerViewController.h"
#include "retail/sale/ui/SalesMasterViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "ui/controls/DataPickerCollectionViewController.h"

namespace {

// These title keys also identify the questions: the alert callback compares them to learn which
// one was answered. A question raised under another key would get no reaction there. The
// delete-sale title is asked by the sales history's subclass, yet its answer is handled here.
const QString kDeleteTransactionTitle = QStringLiteral("alertTitleDeleteTransaction");
const QString kDeleteSaleTitle = QStringLiteral("alertTitleDeleteSale");
const QString kCancelTransactionTitle = QStringLiteral("alertTitleCancelTransaction");
const QString kOppositeShouldPrintFormTitle = QStringLiteral("alertTitleShouldPrintForm");
const QString kCancelColor = QStringLiteral("transactionHistoryBottomMenuCancelTextTintColor");

// A finished handwritten document is cancelled into an opposite one when its type allows it. A till upgraded
// from a build without the flag holds none until the back office sends it: there the store's scenario decides,
// as it did before the flag (an opposite code named: cancel).
bool handwrittenAllowsOpposite(const Document& document, const QString& doccode)
{
    if (document.allows_opposite().has_value())
        return document.allowsOpposite();
    return !DocumentRelative::getOppositeDoccodeForDoccode(doccode).isEmpty();
}

// There are only two colours, so a document still waiting for its mark is shown like one that
// failed.
QString myDataColorName(bool authenticated)
{
    return authenticated ? QStringLiteral("myDataSuccessBackgroundColor") : QStringLiteral("myDataErrorBackgroundColor");
}

} // namespace

std::shared_ptr<ModelDataPickerObject> TransactionHistoryDetailsViewController::menuEntry(int codeid, const QString& key)
{
    return ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, key);
}

// Works in two passes: first the codes that suit the document's state, in the order they are
// shown, then the entries with their colour and protection. A parked sale gets delete and
// continue; a finalized one gets its cancel or delete and then what its print jobs offer. Any
// other state gives an empty list, which hides the menu.
ModelDataPickerObjectList TransactionHistoryDetailsViewController::getMenuObjectsArray()
{
    ModelDataPickerObjectList entries;
    const auto tran = m_salesTranObject;
    const auto dt = tran ? tran->dt() : nullptr;
    if (!dt)
        return entries;
    const auto document = Document::cachedDocument(dt->doccode());
    // False for a type missing from the cache too, so document is dereferenced below only behind
    // this flag.
    const bool handwritten = document && document->isHandwritten();
    QList<std::pair<int, QString>> codes;
    if (tran->useTemporaryModels()) {
        codes << std::pair{int(DeleteAction), QStringLiteral("labelDeleteSale")}
              << std::pair{int(ContinueAction), QStringLiteral("labelContinueSale")};
    } else if (dt->isFinalized()) {
        if (dt->shouldBeCanceled()) {
            // The document type decides; the store's scenario only names the opposite code, and a cancel
            // without one says so.
            if (handwritten && !handwrittenAllowsOpposite(*document, dt->doccode()))
                codes << std::pair{int(DeleteAction), QStringLiteral("labelDeleteSale")};
            else
                codes << std::pair{int(CancelAction), QStringLiteral("buttonCancelDocument")};
        }
        if (m_printTranForm) {
            PrintTranFormObject* receipt = m_printTranForm->receiptPrintFormObject();
            // Independent of printing: a receipt that is not to be printed can still be mailed if
            // it makes a PDF and has items.
            if (receipt->shouldCreatePdf() && !receipt->itemsArray().isEmpty())
                codes << std::pair{int(EmailAction), QStringLiteral("labelEmail")};
            // One of three entries results. Not printed yet gives Print; printed with reprints
            // allowed gives Reprint; printed without them gives Printed, which is protected below
            // and only explains itself.
            if (receipt->shouldPrintData()) {
                if (!receipt->isPrinted())
                    codes << std::pair{int(PrintAction), QStringLiteral("buttonPrint")};
                else if (receipt->allowsReprint())
                    codes << std::pair{int(ReprintAction), QStringLiteral("buttonReprint")};
                else
                    codes << std::pair{int(PrintedAction), QStringLiteral("labelPrinted")};
            }
            // A cancelled document keeps its e-mail and print entries but loses change cards and
            // vouchers. A missing value counts as 0, not cancelled.
            if (dt->canceled().value_or(0) == 0) {
                if (m_printTranForm->changeCardPrintFormObject()->shouldPrintData())
                    codes << std::pair{int(ChangeCardsAction), QStringLiteral("labelChangeCards")};
                PrintTranFormObject* vouchers = m_printTranForm->voucherPrintFormObject();
                // With autoPrint at 3 vouchers are offered even if shouldPrintData refuses,
                // provided there is at least one. A missing value reads as 0 and does not qualify.
                const bool byHand = !vouchers->itemsArray().isEmpty() && vouchers->autoPrint().value_or(0) == 3;
                if (vouchers->shouldPrintData() || byHand) {
                    if (!vouchers->isPrinted() || vouchers->allowsReprint())
                        codes << std::pair{int(VouchersAction), QStringLiteral("labelVouchers")};
                    else
                        codes << std::pair{int(PrintedVouchersAction), QStringLiteral("labelPrintedVouchers")};
                }
            }
        }
    }
    // Read once for the whole list, so the entries are judged by the same answer.
    const bool cancelable = tran->isCancelationActive();
    for (const auto& [codeid, key] : codes) {
        auto entry = menuEntry(codeid, key);
        if (codeid == DeleteAction || codeid == CancelAction)
            entry->setLabelTextColorName(kCancelColor);
        // A protected entry stays in the menu but is refused on selection; a tap on it gives the
        // reason instead.
        if (codeid == PrintedAction || codeid == PrintedVouchersAction)
            entry->setIsProtected(1);
        if (codeid == CancelAction && !cancelable)
            entry->setIsProtected(1);
        // Only a handwritten type is barred here. A parked sale of another type keeps its delete
        // whatever isCancelationActive says.
        if (codeid == DeleteAction && handwritten && !cancelable)
            entry->setIsProtected(1);
        entries << entry;
    }
    return entries;
}

// Explains a protected entry. The reprint reasons are fixed, while for cancel and delete the
// document names its own; a code without a reason raises no alert. Also called for a cancel that
// was open when the menu was built but no longer is.
void TransactionHistoryDetailsViewController::modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(
    QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(sender);
    if (!entry || !m_salesTranObject || !entry->hasCodeid())
        return;
    QString reason;
    switch (entry->codeid()) {
    case PrintedAction:
        reason = QStringLiteral("messageReprintNotAllowed");
        break;
    case PrintedVouchersAction:
        reason = QStringLiteral("messageVouchersReprintNotAllowed");
        break;
    case CancelAction:
    case DeleteAction:
        reason = m_salesTranObject->cancelationRefusalKey();
        break;
    default:
        break;
    }
    if (!reason.isEmpty())
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(QStringLiteral("alertTitleNotAvailableNow"),
                                                                              reason, this);
}

// Must run again after anything that changes what the document allows, such as a cancellation or a
// finished print. The entries are kept in a member because a later authentication protects the
// cancel entry in place, without a rebuild.
void TransactionHistoryDetailsViewController::reloadBottomMenu()
{
    m_menuEntries = getMenuObjectsArray();
    const bool shown = m_salesTranObject && !m_menuEntries.isEmpty();
    m_menuContainer->setVisible(shown);
    m_menu->setDelegate(this);
    m_menu->applyDataPickerArray(m_menuEntries);
    m_menuContainer->setFixedHeight(shown ? 80 + 16 : 0);
}

// Continue and delete go through virtual methods, which lets the sales history's subclass pass
// them to the sale screen instead. The protected check matters even though such entries have their
// own tap handler: nothing barred may start from here.
void TransactionHistoryDetailsViewController::modelDataPickerObjectSenderDidSelectModelDataPickerObject(
    QObject* sender, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(sender);
    if (!entry || !m_salesTranObject || entry->isProtectedEntry())
        return;
    switch (entry->codeid()) {
    case ContinueAction:
        continueTranasactionWithModelDataPickerObject(entry);
        break;
    case DeleteAction:
        shouldDeleteTransactionWithModelDataPickerObject(entry);
        break;
    // The question does not cancel yet: cancelTransaction runs from the alert callback and tests
    // the state once more.
    case CancelAction:
        // The state may have changed since the menu was built (another register opening, a send).
        if (m_salesTranObject->isCancelationActive())
            AlertControllerMethods::showDestructiveQuestion(kCancelTransactionTitle, cancelTransactionMessage(),
                                                            QStringLiteral("buttonCancelDocument"), this,
                                                            QVariant::fromValue(entry));
        else
            modelDataPickerObjectSenderDidTapUnavailableModelDataPickerObject(sender, entry);
        break;
    case EmailAction: {
        if (!m_printTranForm)
            break;
        auto* mail = newFromXib<SendEmailViewController>();
        mail->loadWithPrintFormObject(m_printTranForm->receiptPrintFormObject());
        TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
            mail, false, this, true, QSize(700, 380), QMargins(0, 0, 0, 0));
        break;
    }
    case PrintAction:
    case ReprintAction: {
        // Print and reprint alike open a preview of the receipt job. If no factory is set or there
        // is no job, the tap has no effect.
        const auto factory = printFormFactory();
        PrintTranFormObject* receipt = m_printTranForm ? m_printTranForm->receiptPrintFormObject() : nullptr;
        XLNViewController* preview = factory && receipt ? factory(receipt, this) : nullptr;
        if (preview)
            TopContainerViewController::presentVCWithSizeFromVC(
                preview, receipt->getPageSize().width() > 700 ? TopContainerViewController::Small : TopContainerViewController::Large,
                this);
        break;
    }
    case ChangeCardsAction:
    case VouchersAction: {
        const auto factory = itemsSelectionFactory();
        // The same selection screen serves cards and vouchers; the entry's code only picks which
        // job it is given.
        PrintTranFormObject* job = !m_printTranForm ? nullptr
            : entry->codeid() == ChangeCardsAction ? m_printTranForm->changeCardPrintFormObject()
                                                   : m_printTranForm->voucherPrintFormObject();
        if (XLNViewController* selection = factory && job ? factory(job) : nullptr)
            TopContainerViewController::presentVCWithSizeFromVC(selection, TopContainerViewController::AlmostFull, this);
        break;
    }
    default:
        break;
    }
}

void TransactionHistoryDetailsViewController::continueTranasactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(entry);
    const auto dt = m_salesTranObject ? m_salesTranObject->dt() : nullptr;
    if (!dt)
        return;
    // The details only showed the document: a parked one is taken up again to be worked on.
    auto object = std::make_shared<SalesTransactionObject>();
    Error error;
    // The sale gets a copy of the header in a transaction object of its own. Its screen is created
    // only after the document has opened for editing, so a refusal ends with the alert and these
    // details still in place.
    if (!object->editTransaction(dt->copy(), &error)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return;
    }
    auto* sale = newViewController<SalesContainerViewController>();
    sale->loadWithTransactionObject(object);
    m_continuedSale = sale;
    if (auto* container = TopContainerViewController::presentVCWithSizeFromVC(sale, TopContainerViewController::Medium, this))
        container->addDelegate(this);
}

// The entry's code is the target doccode that transformEntries put there. The shown document is
// passed as the source, not reopened for editing as a parked one is.
void TransactionHistoryDetailsViewController::transformTranasactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (!entry || !m_salesTranObject)
        return;
    auto* sale = newViewController<SalesContainerViewController>();
    sale->loadViewIfNeeded(); // as loading a document does: the screen's views exist before its document
    sale->transformTransactionObjectToDoccode(m_salesTranObject, entry->code());
    TopContainerViewController::presentVCWithSizeFromVC(sale, TopContainerViewController::Medium, this);
}

// Only asks. The entry travels as the alert's info and comes back in the alert callback, which
// starts the deletion on a Yes.
void TransactionHistoryDetailsViewController::shouldDeleteTransactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    AlertControllerMethods::showDestructiveQuestion(kDeleteTransactionTitle,
                                                    QStringLiteral("alertMessageDeleteTransaction"),
                                                    QStringLiteral("buttonDelete"), this, QVariant::fromValue(entry));
}

// Returns true only if the document was really deleted; the sales history's subclass relies on
// this to decide whether to tell the sale screen.
bool TransactionHistoryDetailsViewController::deleteTransactionWithModelDataPickerObject(
    const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(entry);
    const auto tran = m_salesTranObject;
    const auto dt = tran ? tran->dt() : nullptr;
    if (!dt)
        return false;
    const auto document = Document::cachedDocument(dt->doccode());
    // Two kinds can be deleted: a parked sale whose calculation is active and a document of a
    // handwritten type. Anything else is turned down without an alert, even after a Yes.
    const bool temporary = tran->useTemporaryModels() && tran->isCalculationActive();
    if (!temporary && !(document && document->isHandwritten()))
        return false;
    Error error;
    if (!tran->deleteTransactionWithError(&error)) {
        // Nothing was deleted: the user hears why and the screen stays to try again.
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"), this);
        return false;
    }
    listShouldRefresh();
    didBackButtonTapped(nullptr);
    return true;
}

// Adds a second paragraph only if the card rows sum to something other than zero. With 30 in cash
// and 20 by card it names 20; with cash alone the plain question remains.
QString TransactionHistoryDetailsViewController::cancelTransactionMessage()
{
    QString message = tr_(QStringLiteral("alertMessageCancelTransaction"));
    // The terminal takes sales only: what was paid by card goes back to the card by the cashier's hand.
    const double card = m_salesTranObject ? Ct::cardValueOfRows(m_salesTranObject->ctModelsArray()) : 0.0;
    if (card != 0)
        message += QStringLiteral("\n\n")
            + tr_(QStringLiteral("alertMessageCancelCardRefundByHand"))
                  .arg(GlobalFormatters::currencyFormatter().stringFromNumber(card));
    return message;
}

// Cancels first, then brings this screen, the list and the cash register up to date, and deals
// with the opposite document last. True means that the cancellation itself succeeded, whatever
// becomes of the opposite's printing or authentication.
bool TransactionHistoryDetailsViewController::cancelTransaction()
{
    const auto tran = m_salesTranObject;
    // Tested again because the state may have changed while the question was open.
    if (!tran || !tran->dt() || !tran->isCancelationActive())
        return false;
    Error error;
    std::shared_ptr<TransactionsObject> opposite;
    if (!tran->cancelTransactionWithErrorAndOppositeTransaction(&error, &opposite)) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            error, QStringLiteral("alertTitleCancelErrorTransaction"), this);
        return false;
    }
    // Only shown: a failed read leaves the header as the cancellation left it in memory.
    (void)tran->checkAndRefreshFinalizedDt();
    // The menu depends on the cancelled state: change cards and vouchers, for instance, are
    // offered only while it is 0.
    reloadBottomMenu();
    // The opposite document is a relative now.
    addRightMenuButton();
    // The arrays are rebuilt before the tables reload, as the tables would otherwise show the
    // state before the cancellation.
    resetMainTransactionInfoArray();
    resetDetailsTransactionInfoArray();
    reloadInfoTables();
    m_itemsTable->reloadData();
    listShouldRefresh();
    postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif, QVariant::fromValue(static_cast<QObject*>(this)));

    const auto oppositeSale = std::dynamic_pointer_cast<SalesTransactionObject>(opposite);
    if (!oppositeSale)
        return true;
    // Kept in a member because authentication and printing report back later; the callbacks
    // recognise the job by comparing its address with this one. The next cancellation replaces it.
    m_oppositeJob = std::make_unique<PrintTranFormObject>(oppositeSale, 0, true);
    // Registered before anything starts: the print after a successful authentication hangs on this
    // callback.
    m_oppositeJob->addDelegate(this);
    // An e-invoiced opposite document goes to the provider before anything prints: unsent, it would keep
    // no document for the resend and the platform would never hear of the cancellation.
    if (oppositeSale->shouldAuthenticateMyDataDocumentTrace())
        m_oppositeJob->myDataReceiptAuthenticationFromVC(this);
    else
        printOppositeByPrintWay();
    return true;
}

// Reached straight from the cancellation, or after authentication for an e-invoiced document. An
// autoPrint of 2 prints at once and 1 asks first; any other value, or none (read as 0), prints
// nothing.
void TransactionHistoryDetailsViewController::printOppositeByPrintWay()
{
    PrintTranFormObject* job = m_oppositeJob.get();
    if (!job || !job->shouldPrintData())
        return;
    const qint64 way = job->autoPrint().value_or(0);
    if (way == 2) {
        job->printFromVC(this);
    } else if (way == 1) {
        // The job goes along as a plain QObject pointer, which the alert callback only compares
        // with the current opposite job.
        AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion, kOppositeShouldPrintFormTitle,
                                          QStringLiteral("alertMessageShouldPrintForm"), this,
                                          QVariant::fromValue(static_cast<QObject*>(job)));
    }
}

// Serves two cases: the opposite document made by a cancellation, which may now print, and
// otherwise the document shown here, whose status is refreshed. The success flag is not used,
// since the document's trace tells whether it holds an authentication.
void TransactionHistoryDetailsViewController::printTranFormObjectDidMyDataAuthenticationCompleted(
    PrintTranFormObject* job, bool success, const Error& error)
{
    Q_UNUSED(success);
    Q_UNUSED(error);
    if (job && job == m_oppositeJob.get()) {
        // Only an authenticated opposite document prints; a refused or unsent one keeps its trace for the
        // resend and its own details.
        const auto tran = job->tranObject();
        const auto trace = tran ? tran->myDataDocumentTrace() : nullptr;
        if (trace && trace->hasBeenAuthenticated())
            printOppositeByPrintWay();
        return;
    }
    refreshViewForMyDataDocumentTrace();
}

void TransactionHistoryDetailsViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job,
                                                                                     bool success, const Error& error)
{
    Q_UNUSED(success);
    if (!job)
        return;
    // The job shows its own error and the menu stays as it was, so the print can be tried again.
    if (!error.isNull()) {
        job->showPrintingError(error, this);
        return;
    }
    // Once printed, the Print entry has to become Reprint or Printed. The opposite job is left out
    // because the menu describes the shown document, whose print state it does not change.
    if (job->printingStatus() == PrintTranFormObject::Printed && (job->formType() == 0 || job->formType() == 2)
        && job != m_oppositeJob.get())
        reloadBottomMenu();
}

// The answers to the delete, cancel and print questions meet here, told apart by title key.
// Anything but a Yes changes nothing.
void TransactionHistoryDetailsViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    if (actionType != AlertControllerMethods::ActionYes)
        return;
    // Null if the info holds something else, such as the print job; only the delete branch needs
    // an entry.
    const auto entry = info.canConvert<std::shared_ptr<ModelDataPickerObject>>()
        ? info.value<std::shared_ptr<ModelDataPickerObject>>()
        : nullptr;
    // Either delete title leads to the same virtual method, so a sale opened from the sales
    // history runs the subclass's version and its delegate is told.
    if ((titleKey == kDeleteTransactionTitle || titleKey == kDeleteSaleTitle) && entry && m_salesTranObject
        && m_salesTranObject->dt()) {
        deleteTransactionWithModelDataPickerObject(entry);
    } else if (titleKey == kCancelTransactionTitle) {
        cancelTransaction();
    } else if (titleKey == kOppositeShouldPrintFormTitle && info.canConvert<QObject*>()) {
        // A job replaced since the question was asked no longer matches and is not printed.
        if (m_oppositeJob && info.value<QObject*>() == m_oppositeJob.get())
            m_oppositeJob->printFromVC(this);
    }
}

// ---- Right menu

ModelDataPickerObjectList TransactionHistoryDetailsViewController::transformEntries()
{
    // Stays empty for a document already transformed, for a doccode in neither group and for one
    // without a matching rule; no transform entry is then added.
    ModelDataPickerObjectList out;
    const auto dt = m_salesTranObject ? m_salesTranObject->dt() : nullptr;
    if (!dt || dt->hasBeenTransformed())
        return out;
    // Targets are sought within the document's own group: the sales doccodes if it is one of them,
    // otherwise the other group.
    QStringList candidates = DocumentSetup::salesTranDoccodesArray();
    if (!candidates.contains(dt->doccode())) {
        candidates = DocumentSetup::otherTranDoccodesArray();
        if (!candidates.contains(dt->doccode()))
            return out;
    }
    ModelDataPickerObjectList targets;
    for (const auto& rule :
         DocumentRelative::getTransformedDocumentsRelativeForDoccodeFromAndDoccodesToArray(dt->doccode(), candidates)) {
        // A target whose type is missing from the cache is still offered, only without its record
        // attached.
        const auto document = Document::cachedDocument(rule->doccode_to());
        auto target = ModelDataPickerObject::create();
        target->setCodeid(TransformAction);
        target->setCode(rule->doccode_to());
        target->setDescr(Document::getDescrForDocumentCode(rule->doccode_to()));
        if (document)
            target->setObjectRecord(document);
        targets << target;
    }
    if (targets.isEmpty())
        return out;
    const QString prefix = tr_(QStringLiteral("labelTransformTransactionTo"));
    // A single target becomes an entry that can be picked directly. Two or more are folded into
    // one entry that carries the list and has no codeid; that gap is how the menu and its tap
    // handler tell the list from a real target.
    if (targets.size() == 1) {
        auto only = targets.first();
        only->setDescr(QStringLiteral("%1 %2").arg(prefix, only->descr()));
        out << only;
    } else {
        auto several = ModelDataPickerObject::create();
        several->setDescr(QStringLiteral("%1 %2").arg(prefix, QStringLiteral("...")));
        several->setObject(QVariant::fromValue(targets));
        out << several;
    }
    return out;
}

// Builds the right menu anew: related documents, the header, the transformation and the
// e-invoicing status, in that order.
void TransactionHistoryDetailsViewController::addRightMenuButton()
{
    const auto tran = m_salesTranObject;
    if (!tran || !tran->dt())
        return;
    m_actionMenuButton->setXlnViewController(this);
    m_actionMenuButton->applyTheme(92);
    m_actionMenuButton->setDelegate(this);
    m_actionMenuButton->applyTranslationKey(QStringLiteral("labelActions"));
    // Reset because an earlier build may have left it at 1; it is raised again below only for a
    // list of several targets.
    m_actionMenuButton->setPreActionStep(0);
    // Has to precede the loop, which reads the relatives from this object.
    m_transactionObject.addDtToObject(tran->dt()->copy());
    ModelDataPickerObjectList entries;
    for (const RetailTransactionsObject& relative : m_transactionObject.relativesRetailObjectsArray()) {
        auto entry = ModelDataPickerObject::create();
        // The relative's map serves as its codeid and could equal an action's code. The tap
        // handler therefore looks at the carried object before it compares any codeid.
        entry->setCodeid(int(relative.map));
        entry->setTranslationKey(relative.transaction_type);
        entry->setDescr(relative.transactionDescr());
        entry->setObject(QVariant::fromValue(relative));
        entries << entry;
    }
    // Has no codeid and is recognised by its translation key alone.
    auto header = ModelDataPickerObject::create();
    header->setTranslationKey(QStringLiteral("labelTitleTransactionMain"));
    entries << header;
    const ModelDataPickerObjectList transform = transformEntries();
    if (!transform.isEmpty()) {
        entries << transform;
        if (!transform.first()->hasCodeid())
            m_actionMenuButton->setPreActionStep(1);
    }
    const auto trace = tran->myDataDocumentTrace();
    // Without a status there is neither an entry nor a bubble, as there is nothing to report yet.
    if (trace && trace->status().has_value()) {
        auto myData = menuEntry(MyDataAction, QStringLiteral("labelMyData"));
        myData->setLabelTextColorName(myDataColorName(trace->hasBeenAuthenticated()));
        entries << myData;
        m_actionMenuButton->enableBubbleImageViewWithColorThemeAndHeight(myDataColorName(trace->hasBeenAuthenticated()), 0);
        m_actionMenuButton->bubbleImageViewShow(true);
    }
    m_actionMenuButton->setActionPickerMutableArray(entries);
}

// The order of the tests matters: relatives first, by the object they carry, then the header by
// its key, and only then the codeids. An entry that matches none of them is ignored.
void TransactionHistoryDetailsViewController::actionMenuButtonDidSelectActionDataPickerObject(
    ActionMenuButton* menu, const std::shared_ptr<ModelDataPickerObject>& entry)
{
    Q_UNUSED(menu);
    if (!entry || !m_salesTranObject)
        return;
    if (entry->object().canConvert<RetailTransactionsObject>()
        && entry->translationKey() != QLatin1String("labelTitleTransactionMain")) {
        // A relative opens in a details screen of its own over this one, so closing it comes back
        // to the document it was opened from.
        auto* details = newViewController<TransactionHistoryDetailsViewController>();
        details->setTransactionObject(entry->object().value<RetailTransactionsObject>());
        TopContainerViewController::presentVCWithSizeFromVC(details, TopContainerViewController::FullScreen, this);
        return;
    }
    if (entry->translationKey() == QLatin1String("labelTitleTransactionMain")) {
        auto* master = newFromXib<SalesMasterViewController>();
        master->setIsOnDisplayMode(true);
        master->loadWithTransactionObject(m_salesTranObject);
        presentViewControllerFromTopContainer(master, TopContainerViewController::BottomSheet);
        return;
    }
    if (!entry->hasCodeid())
        return; // the list of targets itself: the pick among them comes next
    if (entry->codeid() == TransformAction)
        transformTranasactionWithModelDataPickerObject(entry);
    else if (entry->codeid() == MyDataAction)
        loadMyDataAuthenticationVC();
}

// The status screen borrows the print forms through a bare pointer while this screen goes on
// owning them. It is remembered so that a finished authentication can update it while it is open.
void TransactionHistoryDetailsViewController::loadMyDataAuthenticationVC()
{
    auto* status = newViewController<MyDataAuthenticationInfoViewController>();
    status->loadWithTransactionObjectAndPrintTranFormMethodsFromVC(m_salesTranObject, m_printTranForm.get(), this);
    m_myDataAuthenticationInfoVC = status;
    TopContainerViewController::presentVCWithSizeFromVC(status, TopContainerViewController::AlmostFull, this);
}

// Recolours the existing e-invoicing entry and its bubble without rebuilding the menu. It adds no
// entry: that is left to addRightMenuButton.
void TransactionHistoryDetailsViewController::refreshActionMenuButton()
{
    const auto trace = m_salesTranObject ? m_salesTranObject->myDataDocumentTrace() : nullptr;
    if (!trace)
        return;
    const QString color = myDataColorName(trace->hasBeenAuthenticated());
    for (const auto& entry : m_actionMenuButton->actionPickerMutableArray()) {
        if (entry->hasCodeid() && entry->codeid() == MyDataAction) {
            entry->setLabelTextColorName(color);
            m_actionMenuButton->enableBubbleImageViewWithColorThemeAndHeight(color, 0);
            m_actionMenuButton->bubbleImageViewShow(true);
            break;
        }
    }
}

// Runs after an authentication attempt whatever its outcome, so the list, the menu colour and an
// open status screen are refreshed first. Only the part about cancelling depends on success.
void TransactionHistoryDetailsViewController::refreshViewForMyDataDocumentTrace()
{
    listShouldRefresh();
    refreshActionMenuButton();
    if (m_myDataAuthenticationInfoVC && m_myDataAuthenticationInfoVC->isVisible())
        m_myDataAuthenticationInfoVC->updateUI();
    const auto tran = m_salesTranObject;
    const auto trace = tran ? tran->myDataDocumentTrace() : nullptr;
    if (!trace || !trace->hasBeenAuthenticated())
        return;
    // The platform holds the document now: a type that cannot be cancelled after that loses its cancel.
    const auto document = Document::cachedDocument(tran->dt()->doccode());
    // Only a value other than 0 leaves the cancel open. A missing value counts as 0 and bars it,
    // and so does a type that is not in the cache.
    if (document && document->mydata_cancel_doc_success().value_or(0) != 0)
        return;
    for (const auto& entry : m_menuEntries) {
        // Entries are shared pointers, so this change reaches the kept list, which is then applied
        // to the menu again. A cancel that is already protected needs neither, and a handwritten
        // document's delete entry is not touched.
        if (entry->hasCodeid() && entry->codeid() == CancelAction && !entry->isProtectedEntry()) {
            entry->setIsProtected(1);
            m_menu->applyDataPickerArray(m_menuEntries);
            break;
        }
    }
}
