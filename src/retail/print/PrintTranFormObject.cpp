/*
 * Runs one print job for a sales document. Construction loads the print form, the printable items
 * and the printers for that form, and starts with the whole item list selected. The selection
 * feeds the rendering steps, whose cached PDF or JSON output is dropped when the selection is
 * replaced, added to or removed from. A print resolves a printer address, checks the records a
 * receipt needs, marks a receipt as being attempted, then sends. Sent or not, the attempt ends in
 * printCompleted, which sets the status, settles the printed marks, tells the listeners and may
 * offer a choice of printers.
 */
#include "retail/print/PrintTranFormObject.h"

#include "print/PrintMethods.h"
#include "records/ChangeCardScenario.h"
#include "records/DocumentSetup.h"
#include "records/GiftcardTran.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "records/VariableTran.h"
#include "records/VoucherMethods.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintLayouts.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/SetupPrinters.h"
#include "retail/sale/SalesTransactionObject.h"

#include <QDebug>
#include <QPointer>

#include <cmath>

namespace {

// 96 layout units per inch divided by 25.4 millimetres per inch.
constexpr double kUnitsPerMillimetre = 3.7795275591;

// Rounds to the nearest whole unit: 210 mm is 793.7 and gives 794, 148 mm is 559.4 and gives 559.
int units(double millimetres)
{
    return int(std::lround(float(millimetres * kUnitsPerMillimetre)));
}

} // namespace

PrintTranFormObject::PrintTranFormObject(const std::shared_ptr<SalesTransactionObject>& tran, quint64 formType,
                                         bool asStrong)
    : m_tran(tran), m_formType(formType)
{
    // With the strong reference the job keeps the document alive itself. Without it only the weak
    // pointer is held, so the document can go away while the job still exists.
    if (asStrong)
        m_strongTran = tran;
    load();
}

// Gives null once the document has been released, so callers take the pointer once, test it and
// hold it while they work.
std::shared_ptr<SalesTransactionObject> PrintTranFormObject::tranObject() const
{
    return m_tran.lock();
}

// Picks the form code and the print rules by form type, then resolves the form, the items and the
// printer in that order. With no document, or with NoFormType, the items stay unbuilt and no form
// is set, so shouldPrintData answers false.
void PrintTranFormObject::load()
{
    const auto tran = tranObject();
    QString formCode;
    if (tran && tran->dt() && m_formType != NoFormType) {
        if (m_formType == 2) {
            // Vouchers take their form and rules from the store's voucher scenario, not from the
            // print setup of the document code that the other types use.
            const auto scenario = VoucherScenario::storeVoucherScenario();
            if (!scenario || scenario->code().isEmpty()) {
                // An empty list that is set differs from one not built yet: itemsArray returns it
                // as it stands and never builds the real items, so the job has nothing to print.
                m_items = RecordList();
            } else {
                formCode = scenario->print_form_voucher();
                m_allowsReprint = scenario->allows_reprint().value_or(0) != 0;
                if (scenario->auto_create_code().value_or(0) == 0) {
                    // Codes are typed by the cashier before the vouchers print.
                    m_autoPrint = 3;
                    m_checkValueInIssue = scenario->check_value_in_issue();
                    m_foundValueInCode = scenario->found_value_in_code();
                } else if (scenario->auto_print().value_or(0) != 0) {
                    // When codes are created automatically and auto_print is zero or null,
                    // m_autoPrint stays unset.
                    m_autoPrint = 2;
                }
                // This first read builds the voucher list before the print form is known, which is
                // harmless because the voucher branch of buildItems does not look at the form. One
                // printed voucher is enough to count the job as printed.
                for (const auto& item : itemsArray()) {
                    if (item->columnValue(QStringLiteral("printed")).toLongLong() == 1) {
                        m_isPrinted = true;
                        break;
                    }
                }
            }
        } else {
            // A code without a print setup row for this store and register prints nothing.
            const auto setup = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(tran->dt()->doccode());
            if (!setup || !setup->isSetup()) {
                m_items = RecordList();
            } else {
                m_autoPrint = setup->print_way();
                m_allowsReprint = setup->allows_reprint().value_or(0) != 0;
                if (m_formType == 1) {
                    // The card form is taken only when the document's scenario has a code and
                    // allows issue. Otherwise formCode stays empty and no form is loaded, so
                    // nothing prints even if lines qualify for cards.
                    const auto cards = tran->changeCardScenarioPerDoc();
                    if (cards && !cards->changecard_scenario().isEmpty() && cards->allows_issue().value_or(0) == 1)
                        formCode = setup->print_form_card();
                } else {
                    formCode = setup->print_form();
                    m_isPrinted = tran->dt()->printed().value_or(0) != 0;
                }
            }
        }
    }
    // Must come before the items of a receipt are built: buildItems asks the form whether sample
    // lines belong in the list, and that list is then kept.
    if (!formCode.isEmpty())
        m_printForm = PrintForm::cachedPrintFormForCode(formCode);
    applySelectedItems(itemsArray());
    if (shouldPrintData()) {
        const QVariantList printers = SetupPrinters::getPrintersForPrintFormCode(m_printForm->code());
        // A single match is chosen without asking. With none or several the list is kept, and its
        // size later decides between error 105 (none) and error 104 (several).
        if (printers.size() == 1) {
            m_selectedPrinter = printers.first().toMap();
            m_selectedPrinterURL = QUrl(m_selectedPrinter.value(QStringLiteral("URLString")).toString());
        } else {
            m_printersArray = printers;
        }
    }
}

bool PrintTranFormObject::shouldCreatePdf() const
{
    return m_printForm && !m_printForm->xib_name().isEmpty();
}

bool PrintTranFormObject::shouldCreateJson() const
{
    return m_printForm && !m_printForm->datawindow_name().isEmpty();
}

// Looks at the printable items, not at the selection, and does not build them, so itemsArray must
// have run first, as it does in load. An empty selection passes here and is refused later with
// error 200, 201 or 202.
bool PrintTranFormObject::shouldPrintData() const
{
    return m_items && !m_items->isEmpty() && (shouldCreatePdf() || shouldCreateJson());
}

// Builds at most one list and keeps it. Selection tests compare pointers, and change-card copies
// exist nowhere but in this list, so building it again would give new objects that no longer match
// those already selected.
RecordList PrintTranFormObject::itemsArray()
{
    if (!m_items && tranObject() && m_formType != NoFormType)
        m_items = buildItems();
    return m_items.value_or(RecordList());
}

// Collects the records for the form type; an unknown type gives an empty list. The order of the
// document's own arrays is kept.
RecordList PrintTranFormObject::buildItems()
{
    const auto tran = tranObject();
    if (!tran)
        return {};
    RecordList out;
    switch (m_formType) {
    case 0:
        if (tran->isGiftCardTransaction()) {
            // A gift-card document's lines are its card rows, kept apart from the other records here.
            for (const auto& card : tran->giftCardTranArray())
                out << card;
        } else if (tran->isVariableTransaction()) {
            // The variable lines alone: the document's other records (its payments) are not lines.
            for (const auto& line : tran->variableTranModelsArray())
                out << line;
        } else {
            // Samples print only on a form that asks for them.
            const bool samples = m_printForm && m_printForm->print_sample().value_or(0) == 1;
            for (const auto& line : tran->ptModelsArray()) {
                if (line && (samples || !line->isSampleItem()))
                    out << line;
            }
        }
        break;
    case 1:
        out = changeCardUnits();
        break;
    case 2:
        for (const auto& voucher : tran->issuedVoucherTranArray())
            out << voucher;
        break;
    default:
        break;
    }
    // Later code, such as the search for printed vouchers in load, uses the entries without a null
    // check.
    out.removeAll(nullptr);
    return out;
}

// Walks the editable lines and keeps those whose item has a change-card category with a scenario.
// A quantity of 3.7 gives three copies of quantity 1, while a quantity of 1 gives the line itself.
RecordList PrintTranFormObject::changeCardUnits() const
{
    const auto tran = tranObject();
    RecordList out;
    if (!tran)
        return out;
    for (const auto& line : tran->getEditableItemsArray()) {
        const auto item = line->itemModel();
        if (!item || item->changecard_categ().isEmpty())
            continue;
        const auto scenario = ChangeCardScenarioPerCategory::cachedChangeCardScenarioForCateg(item->changecard_categ());
        if (!scenario || scenario->changecard_scenario().isEmpty())
            continue;
        const double qty = line->qty().value_or(0);
        // One card per whole unit; a fraction gives no card of its own. Copies live in memory only.
        const qint64 units = qty > 1 ? qint64(std::trunc(qty)) : 1;
        if (units == 1) {
            out << line;
            continue;
        }
        for (qint64 i = 0; i < units; ++i) {
            // Made through the line's own record class, so the copy has the same concrete type as
            // its source; the cast relies on that class being a Pt.
            auto copy = std::static_pointer_cast<Pt>(line->recordClass().make());
            copy->copyAllFromModel(*line);
            copy->setItemModel(item);
            // Set after the copy of all values, which would otherwise bring the full line quantity
            // back onto each card.
            copy->setQty(1);
            out << copy;
        }
    }
    return out;
}

// Replaces the whole selection with the list as given. An empty list, or a job without printable
// items, leaves nothing selected, and the cached output is dropped in either case.
void PrintTranFormObject::applySelectedItems(const RecordList& items)
{
    m_selected.clear();
    if (!items.isEmpty() && !itemsArray().isEmpty())
        m_selected = items;
    selectedItemsDidRefreshed();
}

// Appending keeps the order of choice. The cached output is dropped only when the selection really
// changes.
void PrintTranFormObject::addSelectedItem(const std::shared_ptr<PersistentRecord>& item)
{
    if (item && itemsArray().contains(item) && !m_selected.contains(item)) {
        m_selected << item;
        selectedItemsDidRefreshed();
    }
}

void PrintTranFormObject::removeSelectedItem(const std::shared_ptr<PersistentRecord>& item)
{
    if (!item)
        return;
    m_selected.removeAll(item);
    selectedItemsDidRefreshed();
}

bool PrintTranFormObject::isSelectedItem(const std::shared_ptr<PersistentRecord>& item)
{
    return item && itemsArray().contains(item) && m_selected.contains(item);
}

// An empty cache is how the three getters recognise output that still has to be made, so clearing
// is all that is needed to have it rendered again.
void PrintTranFormObject::selectedItemsDidRefreshed()
{
    m_pdfData.clear();
    m_jsonData.clear();
    m_printablePdfDataArray.clear();
}

void PrintTranFormObject::checkSelectedItemsArrayAndRemoveEmptyBarcode()
{
    m_selected.removeIf([](const std::shared_ptr<PersistentRecord>& item) {
        return !item || item->columnValue(QStringLiteral("code2")).toString().isEmpty();
    });
}

void PrintTranFormObject::checkSelectedItemsArrayAndRemovePrinted()
{
    m_selected.removeIf([](const std::shared_ptr<PersistentRecord>& item) {
        return item && item->columnValue(QStringLiteral("printed")).toLongLong() == 1;
    });
}

// Uses the form's own paper type, or else a default: a roll, except for a receipt whose document
// code is the store's invoice code, which takes the 210 x 297 sheet. The height of 0 for a roll
// means that no page length is fixed here.
QSizeF PrintTranFormObject::getPageSize() const
{
    if (!m_printForm)
        return {};
    std::optional<qint64> paper = m_printForm->type_of_paper();
    if (!paper) {
        paper = 1;
        const auto tran = tranObject();
        const auto setup = DocumentSetup::cachedDocumentSetupForStore();
        if (m_formType == 0 && tran && tran->dt() && setup && !setup->doccode_invoice().isEmpty()
            && tran->dt()->doccode() == setup->doccode_invoice())
            paper = 3;
    }
    switch (*paper) {
    case 1: {
        const float width = float(m_printForm->width_of_paper_roll().value_or(0));
        // A missing or zero width falls back to 79 mm, which gives 299 units; a 58 mm roll gives
        // 219.
        return QSizeF(units(width > 0 ? width : 79), 0);
    }
    case 2:
        return QSizeF(units(210), units(148));
    case 3:
        return QSizeF(units(210), units(297));
    default:
        return QSizeF(0, 0);
    }
}

// Guards receipts alone; cards and vouchers pass at once. The fetched values are not kept here,
// because the point is to stop on a failed read before a mark is set or output is made. The first
// failure ends the check and is reported under the print error domain.
bool PrintTranFormObject::readPrintedRecordsWithError(Error* error) const
{
    const auto tran = tranObject();
    if (m_formType != 0 || !tran)
        return true;
    // Unread, the receipt would come out without its payment lines, or without the platform's mark and
    // QR (and a document the platform never saw would print as one that needs no sending).
    const auto payments = tran->fetchCtModels();
    if (payments.failed()) {
        setError(error, payments.failureAs(QStringLiteral("messagePrintPaymentsUnread"), PrintMethods::PrintErrorDomain));
        return false;
    }
    const auto trace = tran->fetchMyDataDocumentTrace();
    if (trace.failed()) {
        setError(error, trace.failureAs(QStringLiteral("messagePrintEInvoicingUnread"), PrintMethods::PrintErrorDomain));
        return false;
    }
    // A form without its own paper takes the store's: unread, an invoice would come out on a roll.
    if (m_printForm && !m_printForm->type_of_paper()) {
        const auto setup = DocumentSetup::fetchDocumentSetupForStore();
        if (setup.failed()) {
            setError(error, setup.failureAs(QStringLiteral("messagePrintSetupUnread"), PrintMethods::PrintErrorDomain));
            return false;
        }
    }
    return true;
}

QByteArray PrintTranFormObject::renderItems(const RecordList& items, bool margins) const
{
    const auto layout = PrintLayouts::layoutForPrintForm(m_printForm, m_formType, tranObject().get(), items);
    const QVariantMap info = margins ? QVariantMap{{QStringLiteral("leftMargin"), 10}, {QStringLiteral("rightMargin"), 10}}
                                     : QVariantMap{};
    return PrintMethods::getPdfDataFromView(*layout, getPageSize(), info);
}

// Returns the kept PDF of the whole selection or renders it with margins. An empty result without
// an error means the form has no PDF layout; an empty selection gives error 200.
QByteArray PrintTranFormObject::getPDFDataWithError(Error* error)
{
    setError(error, Error());
    if (!m_pdfData.isEmpty())
        return m_pdfData;
    if (!shouldCreatePdf())
        return {};
    if (m_selected.isEmpty()) {
        setError(error, Error::errorWithText(QStringLiteral("No data found to create pdf!"), 200,
                                             PrintMethods::PrintErrorDomain));
        return {};
    }
    if (!readPrintedRecordsWithError(error))
        return {};
    m_pdfData = renderItems(m_selected, true);
    return m_pdfData;
}

// Gives the documents to send, one PDF per entry. Receipts go out as a single PDF however many
// lines are selected: five lines make one entry, while five selected vouchers make five.
QList<QByteArray> PrintTranFormObject::getPrintablePDFDataArrayWithError(Error* error)
{
    setError(error, Error());
    if (!m_printablePdfDataArray.isEmpty() || !shouldCreatePdf())
        return m_printablePdfDataArray;
    if (m_selected.isEmpty()) {
        setError(error, Error::errorWithText(QStringLiteral("No data found to create data!"), 201,
                                             PrintMethods::PrintErrorDomain));
        return {};
    }
    QList<QByteArray> list;
    // A lone card or voucher also takes this path, so it shares the cached PDF and its margins.
    if (m_formType == 0 || m_selected.size() == 1) {
        const QByteArray pdf = getPDFDataWithError(error);
        if (!pdf.isEmpty())
            list << pdf;
    } else {
        // Cards and vouchers: one page per item, without margins.
        for (const auto& item : m_selected) {
            const QByteArray pdf = renderItems({item}, false);
            if (!pdf.isEmpty())
                list << pdf;
        }
    }
    // A list made under an error is returned but not kept, so the next call tries again.
    if (!error || error->isNull())
        m_printablePdfDataArray = list;
    return list;
}

QByteArray PrintTranFormObject::getJSONDataWithError(Error* error)
{
    setError(error, Error());
    if (!m_jsonData.isEmpty())
        return m_jsonData;
    if (!shouldCreateJson())
        return {};
    if (m_selected.isEmpty()) {
        setError(error, Error::errorWithText(QStringLiteral("No data found to create file!"), 202,
                                             PrintMethods::PrintErrorDomain));
        return {};
    }
    if (!readPrintedRecordsWithError(error))
        return {};
    // A local error lets the outcome be tested even when the caller passes no error pointer. The
    // document is cached only if building it raised no error.
    Error buildError;
    const QByteArray json = PrintTranFormMethods::getJSONDataForPrintTranFormObject(*this, &buildError);
    setError(error, buildError);
    if (buildError.isNull())
        m_jsonData = json;
    return json;
}

// An address already chosen is returned and the caller's error is left untouched, so callers start
// with a clear one. Without an address, code 104 means that several printers fit and one must be
// picked, and 105 that there is no choice to offer.
QUrl PrintTranFormObject::getPrinterUrlWithError(Error* error) const
{
    if (m_selectedPrinterURL.toString().isEmpty()) {
        const qint64 code = m_printersArray.size() > 1 ? 104 : 105;
        setError(error, Error::errorWithTranslationKey(PrintMethods::getPrintErrorMessageForCode(code), code,
                                                       PrintMethods::PrintErrorDomain));
    }
    return m_selectedPrinterURL;
}

// Each step runs only while the error is still null and an address is known, so the first failure
// skips the rest and falls through to the end. With nothing to print the job ends as NotPrinted,
// without an error.
void PrintTranFormObject::printFromVC(PrintJobPresenter* presenter)
{
    // One print at a time: a second request while the first is out would send the document twice.
    if (m_printingStatus == Printing)
        return;
    m_printingStatus = Printing;
    bool sent = false;
    Error error;
    if (shouldPrintData()) {
        m_container = presenter;
        // The raw presenter pointer is used later only while this lifetime holds, since the screen
        // may close before the printer answers.
        m_containerLifetime = presenter ? presenter->delegateLifetime() : std::weak_ptr<void>();
        const QUrl url = getPrinterUrlWithError(&error);
        // Refused before the mark: the document stays as it was and the same print may be asked again.
        if (error.isNull())
            readPrintedRecordsWithError(&error);
        // The original is marked as under way before anything is sent. A mark the disk refuses does not
        // keep the customer's receipt back: it prints, and the listeners hear that no mark was kept.
        if (error.isNull() && !url.toString().isEmpty() && m_formType == 0) {
            if (const auto tran = tranObject()) {
                Error markError;
                m_attemptMarked = tran->markPrintAttemptWithError(&markError);
                if (!m_attemptMarked)
                    qWarning().noquote() << "PrintTranFormObject attempt not marked:" << markError.errorMessage();
            }
        }
        // A form with a print-server layout prints as JSON, even when it names table layouts too.
        if (error.isNull() && !url.toString().isEmpty() && shouldCreateJson()) {
            const QByteArray json = getJSONDataWithError(&error);
            if (error.isNull() && !json.isEmpty()) {
                // The answer can arrive after this job has been destroyed; the guarded pointer is
                // then null and the answer is dropped.
                QPointer<PrintTranFormObject> self(this);
                PrintMethods::sendJSONData(json, url, [self](bool success, const Error& e) {
                    if (self)
                        self->printCompleted(success, e);
                });
                sent = true;
            }
        } else if (error.isNull() && !url.toString().isEmpty()) {
            const QList<QByteArray> pdfs = getPrintablePDFDataArrayWithError(&error);
            if (error.isNull() && !pdfs.isEmpty()) {
                QPointer<PrintTranFormObject> self(this);
                sent = PrintMethods::printDataArray(pdfs, url, &error, [self](bool success, const Error& e) {
                    if (self)
                        self->printCompleted(success, e);
                });
            }
        }
    }
    // Whatever stopped before sending ends here as well. Without this call the status would stay
    // at Printing and block later prints, and a receipt's attempt mark would remain.
    if (!sent)
        printCompleted(false, error);
}

// Settles the status first, then the marks, then tells the listeners, so they see the final state
// when they are called. An error outweighs the success flag: code 104 becomes ChoosePrinter and
// other errors become Failed.
void PrintTranFormObject::printCompleted(bool success, const Error& error)
{
    if (error.isNull())
        m_printingStatus = success ? Printed : NotPrinted;
    else
        m_printingStatus = error.code() == 104 ? ChoosePrinter : Failed;
    // A printer picked among several that failed is not kept: the next print asks again rather than
    // sending to it once more.
    if (m_printingStatus == Failed && !error.isNull() && m_printersArray.size() > 1) {
        m_selectedPrinterURL = QUrl();
        m_selectedPrinter.clear();
    }

    Error reported = error;
    if (m_attemptMarked && m_printingStatus != Printed) {
        // The printer said nothing came out: the original may still be printed.
        if (const auto tran = tranObject()) {
            Error clearError;
            if (!tran->clearPrintAttemptWithError(&clearError))
                qWarning().noquote() << "PrintTranFormObject attempt not cleared:" << clearError.errorMessage();
        }
    }
    m_attemptMarked = false;
    // Receipts and vouchers record that they were printed; change cards have no such record.
    // Vouchers are marked from the selection, so unselected ones keep their state.
    if (m_printingStatus == Printed && (m_formType == 0 || m_formType == 2) && !m_selected.isEmpty()) {
        m_isPrinted = true;
        Error saveError;
        bool saved = true;
        if (m_formType == 0) {
            if (const auto tran = tranObject())
                saved = tran->didTransactionPrintedWithError(&saveError);
        } else {
            QList<std::shared_ptr<VoucherTran>> vouchers;
            for (const auto& item : m_selected) {
                if (auto voucher = std::dynamic_pointer_cast<VoucherTran>(item))
                    vouchers << voucher;
            }
            saved = VoucherMethods::didPrintedVouchersWithError(vouchers, &saveError);
        }
        if (!saved) {
            // The paper is out: the print stays a success; the listeners hear that the mark was not kept.
            qWarning().noquote() << "PrintTranFormObject save failed:" << saveError.errorMessage()
                                 << saveError.detail();
            reported = saveError;
            reported.setErrorType(Error::Warning);
        }
    }
    // A failed save travels as a warning next to a success flag that is still true, so listeners
    // should not read a non-null error alone as a failed print.
    m_delegates.forEachDelegate(
        [&](PrintTranFormObjectDelegate* d) { d->printTranFormObjectDidPrintingCompleted(this, success, reported); });
    // The status is read again after the listeners ran. One of them may already have opened the
    // choice through showPrintingError, which moves the status to Failed and keeps a second choice
    // from opening here.
    if (m_printingStatus == ChoosePrinter && container())
        presentPrintersSelectionVCFrom(container());
}

// Shows on the given screen, or on the one that started the print if none is given. Nothing is
// shown when that screen is gone or already presents another.
void PrintTranFormObject::showPrintingError(const Error& error, PrintJobPresenter* presenter)
{
    if (error.isNull())
        return;
    PrintJobPresenter* screen = presenter ? presenter : container();
    if (!screen || screen->isPresentingAnotherScreen())
        return;
    if (error.code() == 104) {
        // Several printers fit: the choice is offered once, by whichever screen shows the end first; a
        // second listener of the same end has nothing to add.
        if (m_printingStatus == ChoosePrinter)
            presentPrintersSelectionVCFrom(screen);
        return;
    }
    const QString title = error.domain() == PrintMethods::PrintServerErrorDomain
                              ? QStringLiteral("alertTitlePrintServerError")
                              : QStringLiteral("alertTitlePrintError");
    screen->showPrintAlert(title, error.errorMessage());
}

// Leaves the status alone when the screen cannot present, so another listener can still make the
// offer.
void PrintTranFormObject::presentPrintersSelectionVCFrom(PrintJobPresenter* presenter)
{
    if (!presenter || presenter->isPresentingAnotherScreen())
        return;
    // Set before presenting, so the choice is not offered twice. If the user closes it without an
    // answer, the job rests at Failed and can be printed again.
    m_printingStatus = Failed;
    presenter->presentPrintersSelection(this, m_printersArray);
}

// An entry without an address changes nothing. Otherwise the choice is stored and reused by later
// prints until one fails, and printing restarts from the beginning, including the checks and the
// receipt's attempt mark.
void PrintTranFormObject::didSelectPrinter(const QVariantMap& printer)
{
    const QUrl url(printer.value(QStringLiteral("URLString")).toString());
    if (url.toString().isEmpty())
        return;
    m_selectedPrinterURL = url;
    m_selectedPrinter = printer;
    printFromVC(container());
}
