/*
 * Builds a screen that makes a demo sale and runs its three print jobs. Picking a store narrows
 * the registers, picking a register narrows the document codes, and each pick rebuilds the three
 * button rows. `makeSale` turns the pick into a sale and a fresh set of jobs, which the row
 * buttons reach through `job`. The jobs report back through the delegate methods, which refresh
 * the rows, so labels and enabled buttons are worked out again from the jobs' state rather than
 * stored. Row numbers 0 to 2 tie together the grid, the name keys and the jobs.
 */
#include "PrintWalkViewController.h"

#include "PrintWalkDevice.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "retail/print/PrintTranFormMethods.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/PrintFormViewController.h"
#include "retail/print/ui/choose/PrintFormItemsSelectionViewController.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Set on the printer picker when it opens and compared when it is done, so an answer from another
// picker is ignored.
const QString kWalkPrinterPicker = QStringLiteral("walkPrinter");
// The index is the job row, so the order has to match the cases in `job`: receipt, change cards,
// vouchers.
const char* const kJobNameKeys[] = {"labelPrintWalkReceipt", "labelChangeCards", "labelVouchers"};
// The index is cast to `Action`, so these keys have to stay in the order of that enum; swapping
// two would put the wrong caption on a working button.
const char* const kActionKeys[] = {"buttonPrintWalkAuthenticate", "buttonPrint", "buttonPrintWalkPreview",
                                   "buttonPrintWalkChoose"};

XLNLabel* caption(const QString& key, QWidget* parent)
{
    auto* label = new XLNLabel(key, parent);
    label->setMinimumWidth(150);
    label->setWordWrap(true);
    return label;
}

} // namespace

PrintWalkViewController::PrintWalkViewController(const PrintWalkRecipe& recipe, QWidget* parent)
    : XLNViewController(parent), m_recipe(recipe)
{
}

// Defined here because the header only forward-declares `PrintTranFormMethods`, and the
// `unique_ptr` member needs the full type to delete it.
PrintWalkViewController::~PrintWalkViewController() = default;

void PrintWalkViewController::loadView()
{
    XLNViewController::loadView();
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(12);

    auto* title = new XLNLabel(QStringLiteral("labelPrintWalkTitle"), view());
    title->applyThemeFontName(QStringLiteral("fontTitle"));
    title->setWordWrap(true);
    layout->addWidget(title);

    // Adds a row that holds just its caption. `fillChoiceRow` counts on that caption being item 0
    // and replaces whatever follows it.
    auto choiceRow = [&](const QString& key) {
        auto* row = new QHBoxLayout;
        row->setSpacing(8);
        row->addWidget(caption(key, view()));
        layout->addLayout(row);
        return row;
    };
    m_storeRow = choiceRow(QStringLiteral("labelPrintWalkStore"));
    m_registerRow = choiceRow(QStringLiteral("labelPrintWalkRegister"));
    m_documentRow = choiceRow(QStringLiteral("labelDocument"));

    auto* saleRow = new QHBoxLayout;
    m_saleLabel = new XLNLabel(view());
    m_saleLabel->setWordWrap(true);
    m_saleLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_makeSaleButton = new XLNButton(QStringLiteral("buttonPrintWalkMakeSale"), view());
    m_makeSaleButton->setMinimumSize(220, XLNMinimumTouchSize);
    saleRow->addWidget(m_saleLabel, 1);
    saleRow->addWidget(m_makeSaleButton);
    layout->addLayout(saleRow);
    connect(m_makeSaleButton, &QPushButton::clicked, this, [this] { makeSale(); });

    auto* jobs = new QGridLayout;
    jobs->setHorizontalSpacing(8);
    jobs->setVerticalSpacing(8);
    // Each job takes two grid rows, 2r for name and buttons and 2r + 1 for the state: change cards
    // (r = 1) sit on rows 2 and 3. The state spans 5 columns, the name plus four buttons.
    for (int r = 0; r < 3; ++r) {
        JobRow row;
        // The job's name and its four actions, its state on a line of its own under them (a state that
        // grows never moves the buttons).
        row.name = caption(QString::fromLatin1(kJobNameKeys[r]), view());
        row.name->applyThemeFontName(QStringLiteral("fontBodyBold"));
        row.state = new XLNLabel(view());
        row.state->setWordWrap(true);
        jobs->addWidget(row.name, 2 * r, 0);
        jobs->addWidget(row.state, 2 * r + 1, 0, 1, 5);
        for (int a = 0; a < 4; ++a) {
            auto* button = new XLNButton(QString::fromLatin1(kActionKeys[a]), view());
            button->applyButtonStyle(XLNButton::Secondary);
            button->setMinimumSize(120, XLNMinimumTouchSize);
            jobs->addWidget(button, 2 * r, 1 + a);
            // The row and action are captured by value, since the loop variables are gone by the
            // time of the click. The job itself is looked up at the click, so the buttons keep
            // working after a new sale replaces the jobs.
            connect(button, &QPushButton::clicked, this, [this, r, a] { tapJobAction(r, Action(a)); });
            row.buttons[a] = button;
        }
        m_rows.append(row);
    }
    jobs->setColumnStretch(0, 1);
    layout->addLayout(jobs);
    layout->addStretch(1);

    m_folderLabel = new XLNLabel(view());
    m_folderLabel->setWordWrap(true);
    m_folderLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    layout->addWidget(m_folderLabel);

    // Comes after the widgets are built, because selecting a store fills the three rows and sets
    // the state of the sale button. Selecting the first store also picks a register and a document
    // code.
    const auto stores = PrintWalkSale::stores();
    if (!stores.isEmpty())
        selectStore(stores.first().code);
    refreshSaleLabel();
    refreshJobRows();
}

void PrintWalkViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The labels are null until `loadView` has run, so a language change before that has nothing
    // to update. The folder label gets its text here and not in `loadView`.
    if (!isViewLoaded())
        return;
    refreshSaleLabel();
    refreshJobRows();
    m_folderLabel->setText(Language::translate(QStringLiteral("labelPrintWalkDemoPrint")).arg(PrintWalkDevice::demoPrintFolder()));
}

// ---- The choice of store, register and code

void PrintWalkViewController::fillChoiceRow(QHBoxLayout* row, QList<XLNButton*>& buttons,
                                            const QList<PrintWalkSale::Choice>& choices, const QString& selected,
                                            void (PrintWalkViewController::*select)(const QString&))
{
    qDeleteAll(buttons);
    buttons.clear();
    // The caption stays first; the stretch after the buttons keeps them at their size.
    while (row->count() > 1) {
        // A deleted button has already left the layout, so what remains after the caption is the
        // old stretch. `takeAt` hands the item over to the caller, which has to delete it.
        QLayoutItem* item = row->takeAt(1);
        delete item;
    }
    for (const PrintWalkSale::Choice& choice : choices) {
        auto* button = new XLNButton(view());
        // Code 12 with description Main shows as "12 · Main"; without a description the code
        // stands alone.
        button->setText(choice.descr.isEmpty() ? choice.code : QStringLiteral("%1 · %2").arg(choice.code, choice.descr));
        button->setMinimumHeight(XLNMinimumTouchSize);
        button->setObjectName(choice.code);
        button->applyButtonStyle(choice.code == selected ? XLNButton::Primary : XLNButton::Secondary);
        button->applySkin();
        // Measured after text, style and skin are set, since each of them can change the width the
        // button needs.
        button->setMinimumWidth(button->sizeHint().width());
        // Copied because `choice` refers into the caller's list, which is gone when the button is
        // clicked.
        const QString code = choice.code;
        connect(button, &QPushButton::clicked, this, [this, select, code] { (this->*select)(code); });
        row->addWidget(button);
        buttons.append(button);
    }
    row->addStretch(1);
}

// Keeps the current register if the new store has one with the same code: with register 2
// selected, a store with registers 1 and 2 stays on 2, one with 1 and 3 moves to 1. A store
// without registers leaves the selection empty. The work then passes to `selectRegister`, so the
// document code is checked against the new store as well.
void PrintWalkViewController::selectStore(const QString& store)
{
    m_store = store;
    const auto registers = PrintWalkSale::registersOfStore(store);
    const bool keep = std::any_of(registers.begin(), registers.end(), [&](const auto& c) { return c.code == m_register; });
    if (!keep)
        m_register = registers.isEmpty() ? QString() : registers.first().code;
    selectRegister(m_register);
}

void PrintWalkViewController::selectRegister(const QString& cashRegister)
{
    m_register = cashRegister;
    // The same rule for the document code: it survives the change if this register also offers it,
    // otherwise the first one is taken, or none.
    const auto codes = PrintWalkSale::documentCodesOfRegister(m_store, m_register);
    const bool keep = std::any_of(codes.begin(), codes.end(), [&](const auto& c) { return c.code == m_doccode; });
    if (!keep)
        m_doccode = codes.isEmpty() ? QString() : codes.first().code;
    refreshChoices();
}

// Nothing below depends on the document code, so no other choice is checked again. The code is
// taken as given, without looking it up in the register's list.
void PrintWalkViewController::selectDocumentCode(const QString& doccode)
{
    m_doccode = doccode;
    refreshChoices();
}

// The rows are rebuilt from new queries, which also moves the highlight to the current selection.
// The sale button needs all three choices, and an empty list leaves its choice empty.
void PrintWalkViewController::refreshChoices()
{
    fillChoiceRow(m_storeRow, m_storeButtons, PrintWalkSale::stores(), m_store, &PrintWalkViewController::selectStore);
    fillChoiceRow(m_registerRow, m_registerButtons, PrintWalkSale::registersOfStore(m_store), m_register,
                  &PrintWalkViewController::selectRegister);
    fillChoiceRow(m_documentRow, m_documentButtons, PrintWalkSale::documentCodesOfRegister(m_store, m_register),
                  m_doccode, &PrintWalkViewController::selectDocumentCode);
    m_makeSaleButton->setEnabled(!m_store.isEmpty() && !m_register.isEmpty() && !m_doccode.isEmpty());
}

// ---- The sale

bool PrintWalkViewController::makeSale()
{
    // Also covers a direct call while no document code is selected, which the disabled button
    // doesn't stop.
    if (m_doccode.isEmpty())
        return false;
    Error error;
    auto sale = PrintWalkSale::makeSaleWithError(m_store, m_register, m_doccode, m_recipe, &error);
    // A failed attempt returns before any member changes, so the previous sale and its jobs stay
    // on screen and usable.
    if (!sale) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            error, QStringLiteral("alertTitlePrintWalkSaleFailed"), this);
        return false;
    }
    // The old jobs go before their document: they hold it weakly.
    m_printTranForm.reset();
    m_sale = sale;
    // The jobs are built on the new document, and this controller becomes their delegate before
    // the rows are refreshed and their buttons can start anything.
    m_printTranForm = std::make_unique<PrintTranFormMethods>(m_sale);
    m_printTranForm->applyDelegate(this);
    refreshSaleLabel();
    refreshJobRows();
    return true;
}

void PrintWalkViewController::refreshSaleLabel()
{
    // Null both before the first sale and for a sale without a document; either way the label says
    // there is no sale.
    const auto dt = m_sale ? m_sale->dt() : nullptr;
    if (!dt) {
        m_saleLabel->setText(Language::translate(QStringLiteral("labelPrintWalkNoSale")));
        return;
    }
    const auto values = m_sale->valueAnalysis();
    const QString total = GlobalFormatters::currencyFormatter().stringFromNumber(
        values ? values->totalvalue().value_or(0.0) : 0.0);
    // The document's trade code is shown if it has one, otherwise its document code.
    m_saleLabel->setText(Language::translate(QStringLiteral("labelPrintWalkSale"))
                             .arg(dt->tradecode().isEmpty() ? dt->doccode() : dt->tradecode(), dt->store(),
                                  dt->cash_register(), total));
}

// ---- The jobs

PrintTranFormObject* PrintWalkViewController::job(int row) const
{
    // Null before the first sale and for a row outside 0 to 2, so callers have to check. The jobs
    // go away with `m_printTranForm`, so a pointer from here must not be kept across `makeSale`.
    if (!m_printTranForm)
        return nullptr;
    switch (row) {
    case 0:
        return m_printTranForm->receiptPrintFormObject();
    case 1:
        return m_printTranForm->changeCardPrintFormObject();
    case 2:
        return m_printTranForm->voucherPrintFormObject();
    default:
        return nullptr;
    }
}

XLNButton* PrintWalkViewController::jobButton(int row, Action action) const
{
    // The row is checked, the action is not: it has to be one of the four enum values. Before
    // `loadView` there are no rows and the answer is null.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).buttons[action] : nullptr;
}

XLNLabel* PrintWalkViewController::jobStateLabel(int row) const
{
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).state : nullptr;
}

void PrintWalkViewController::refreshJobRows()
{
    for (int r = 0; r < m_rows.size(); ++r) {
        const JobRow& row = m_rows.at(r);
        PrintTranFormObject* j = job(r);
        const bool printable = j && j->shouldPrintData();
        // Busy covers both printing and waiting for the provider, and blocks all four buttons of
        // the row, so a job can't be started twice from here.
        const bool busy = j && (j->printingStatus() == PrintTranFormObject::Printing || j->isAuthenticating());
        QString state;
        if (!j) {
            state = Language::translate(QStringLiteral("labelPrintWalkNoSaleYet"));
        } else if (!printable) {
            state = Language::translate(QStringLiteral("labelPrintWalkNothingToPrint"));
        } else {
            // The selected count comes first, then the total: 2 chosen out of 5 fills %1 with 2
            // and %2 with 5.
            state = Language::translate(QStringLiteral("labelPrintWalkItems"))
                        .arg(j->selectedItemsMutableArray().size())
                        .arg(j->itemsArray().size());
            // The first match wins, so the order is a priority: work in progress, then the result
            // of the last print, and the need to authenticate only when neither applies. With no
            // match the item counts stand alone.
            QString status;
            if (j->isAuthenticating())
                status = QStringLiteral("labelPrintWalkAuthenticating");
            else if (j->printingStatus() == PrintTranFormObject::Printing)
                status = QStringLiteral("labelPrinting");
            else if (j->printingStatus() == PrintTranFormObject::Printed)
                status = QStringLiteral("labelPrinted");
            else if (j->printingStatus() == PrintTranFormObject::Failed)
                status = QStringLiteral("labelPrintWalkNotPrinted");
            else if (j->shouldAuthenticateMyDataService())
                status = QStringLiteral("labelPrintWalkNeedsAuthentication");
            if (!status.isEmpty())
                state += QStringLiteral(" · ") + Language::translate(status);
        }
        row.state->setText(state);
        // `printable` is tested first because it is false when there is no job, which keeps `j`
        // from being used as null here and in the next line.
        row.buttons[Authenticate]->setEnabled(printable && !busy && j->shouldAuthenticateMyDataService());
        row.buttons[Print]->setEnabled(printable && !busy && !j->selectedItemsMutableArray().isEmpty());
        row.buttons[Preview]->setEnabled(printable && !busy);
        // The receipt prints the whole document: only cards and vouchers are chosen one by one.
        row.buttons[Choose]->setEnabled(printable && !busy && r > 0);
    }
}

void PrintWalkViewController::presentOverWalk(XLNViewController* vc, int sizeCode)
{
    // Closing a presented screen refreshes the rows, because the item selection may have changed
    // the counts and whether Print is enabled.
    connect(vc, &XLNViewController::viewControllerWillClose, this, [this] { refreshJobRows(); });
    TopContainerViewController::presentVCWithSizeFromVC(vc, sizeCode, this);
}

void PrintWalkViewController::tapJobAction(int row, Action action)
{
    // Looked up for each tap; before the first sale there is no job and the tap does nothing.
    PrintTranFormObject* j = job(row);
    if (!j)
        return;
    switch (action) {
    case Authenticate:
        // As the completion screen: the provider first, the print when it is done.
        j->myDataReceiptAuthenticationFromVC(this);
        break;
    case Print:
        j->printFromVC(this);
        break;
    case Preview: {
        auto* preview = newFromXib<PrintFormViewController>();
        preview->loadWithPrintFormObjectFromVC(j, this);
        presentOverWalk(preview, j->getPageSize().width() > 700 ? TopContainerViewController::Small
                                                                 : TopContainerViewController::Large);
        break;
    }
    case Choose: {
        // As the sale completion opens it: a voucher printed once is not chosen again here.
        auto* selection = newViewController<PrintFormItemsSelectionViewController>();
        selection->setFromSalesCompletion(true);
        selection->loadWithPrintFormObject(j);
        presentOverWalk(selection, TopContainerViewController::NarrowTall);
        break;
    }
    }
    // Shows the state the action has just started, such as printing. The later end of the job
    // arrives through the delegate methods, which refresh again.
    refreshJobRows();
}

void PrintWalkViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success,
                                                                      const Error& error)
{
    // The alert depends on the error and not on the flag, so an end without an error just
    // refreshes the row.
    Q_UNUSED(success);
    if (job && !error.isNull())
        job->showPrintingError(error, this);
    refreshJobRows();
}

void PrintWalkViewController::printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job,
                                                                                  bool success, const Error& error)
{
    // Authentication leads straight into printing when it succeeds and there is something to
    // print. Otherwise nothing is printed, and the refreshed row offers the actions again.
    Q_UNUSED(error);
    // The provider answered, or the cashier chose to go on without its answer: printing goes on.
    if (job && success && job->shouldPrintData())
        job->printFromVC(this);
    refreshJobRows();
}

void PrintWalkViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    ModelDataPickerObjectList entries;
    // The display name is what the list shows; the whole printer map travels with the entry,
    // because `didSelectPrinter` gets that map back.
    for (const QVariant& printer : printers) {
        auto object = ModelDataPickerObject::create();
        object->setDescr(printer.toMap().value(QStringLiteral("displayName")).toString());
        object->setObject(printer.toMap());
        entries.append(object);
    }
    // Finds the row whose job is asking, to anchor the popover at its Print button. Ending at 3
    // means the job isn't one of the current sale's, and no picker is shown. `this->` is needed
    // because the parameter hides the method `job`.
    int row = 0;
    while (row < 3 && this->job(row) != job)
        ++row;
    if (entries.isEmpty() || row == 3)
        return;
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setRowHeight(XLNMinimumTouchSize + 8);
    picker->setTitleTranslationKey(QStringLiteral("alertTitlePrinterError"));
    auto* pickerVC = newFromXib<ModelDataPickerTableViewController>();
    pickerVC->setDelegate(this);
    pickerVC->setModelDataPicker(picker);
    pickerVC->setSearchViewType(0);
    pickerVC->setMyInfoObject(kWalkPrinterPicker);
    // The row number is passed along instead of the job pointer, so the answer is resolved to a
    // job that exists when the picker is done.
    pickerVC->setUserInfoObject(row);
    // Uses the same row height as the picker above, so the two have to change together: 3 printers
    // give three row heights plus 64.
    pickerVC->setPreferredContentSize(QSize(360, int(entries.size()) * (XLNMinimumTouchSize + 8) + 64));
    pickerVC->presentAsPopoverFromView(m_rows.at(row).buttons[Print]);
}

void PrintWalkViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    if (!picker || !item || picker->myInfoObject().toString() != kWalkPrinterPicker)
        return;
    // The row is turned back into a job here; if there is none by now, the choice is dropped.
    if (PrintTranFormObject* j = job(picker->userInfoObject().toInt()))
        j->didSelectPrinter(item->object().toMap());
    refreshJobRows();
}

void PrintWalkViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, titleKey, message, this);
}

XLNViewController* PrintWalkViewController::alertViewController() const
{
    // The interface method is const but has to return a pointer that alerts can be presented on,
    // hence the cast.
    return const_cast<PrintWalkViewController*>(this);
}
