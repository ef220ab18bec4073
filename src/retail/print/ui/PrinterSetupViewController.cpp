/*
 * Lets the user build the list of printers by network search, typed address, web form or
 * Bluetooth, and switch, assign forms to, test, delete, send or fetch them. Edits go to an
 * in-memory list that is loaded on first use; markChanged then flags the save item, and the list
 * is written to file when the save notification comes back to notificationCenter. Rows are drawn
 * from that list by reloadTable and remember their index, so an edit that moves entries must be
 * followed by a reload. Questions and pickers carry the printer entry itself, which is looked up
 * again when the answer arrives. Slow work runs in the background and finishes in callbacks that
 * first clear their busy mark.
 */
#include "retail/print/ui/PrinterSetupViewController.h"
#include "ui/XLNRetire.h"

#include "concurrent/BackgroundWork.h"
#include "core/Language.h"
#include "print/ExternalAccessoryManager.h"
#include "print/IppPrintJob.h"
#include "print/NetworkPrinterBrowser.h"
#include "print/PrinterTestPage.h"
#include "records/Store.h"
#include "retail/print/PrintForm.h"
#include "retail/print/SetupPrinters.h"
#include "retail/print/ui/PrinterSetupWebPrinterViewController.h"
#include "retail/shared/PosPerStore.h"
#include "settings/SetupSettings.h"
#include "ui/XLNProgressHUD.h"
#include "ui/XLNSwipe.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

using namespace SetupPrintersKeys;

namespace {


// Both minimum sizes are set, so that a button with a very short label is still wide enough to hit
// with a finger. The destructive flag changes only the background colour.
XLNButton* button(const QString& key, QWidget* parent, bool destructive = false)
{
    auto* b = new XLNButton(key, parent);
    b->setMinimumHeight(XLNMinimumTouchSize);
    b->setMinimumWidth(XLNMinimumTouchSize);
    if (destructive)
        b->applyThemeBackgroundColorName(QStringLiteral("buttonDestructiveBackground"));
    return b;
}

// A missing key arrives here as an invalid QVariant, whose toList() is empty. An entry that has no
// forms stored therefore counts as a printer with zero forms, and callers need no check of their
// own.
QStringList stringList(const QVariant& value)
{
    QStringList out;
    for (const QVariant& v : value.toList())
        out << v.toString();
    return out;
}

// The address set on the PosPerStore record wins over the one of the store, but only when it is
// not empty. With neither record at hand the result is an empty string. The value is handed to the
// web printer form when a new printer is added.
QString storePrintServerURL()
{
    if (const auto pos = PosPerStore::globalPosPerStore(); pos && !pos->print_server_url().isEmpty())
        return pos->print_server_url();
    const auto store = Store::getCachedCurrentLoggedInStore();
    return store ? store->print_server_url() : QString();
}

} // namespace

PrinterSetupViewController::PrinterSetupViewController(QWidget* parent) : XLNViewController(parent) {}

// The accessory manager is shared and its signals lead to lambdas that use this object. They are
// cut here, while the members still exist: QObject's own destructor would do it only after
// m_printers and the others are already destroyed.
PrinterSetupViewController::~PrinterSetupViewController()
{
    ExternalAccessoryManager::sharedAccessoryManager().disconnect(this);
}

// An empty m_printers means "not loaded yet", which differs from a loaded list without printers.
// The caller gets a copy, so changing the returned list changes nothing here. Methods that edit
// must write to m_printers itself, and must call this first, because dereferencing the optional
// before the load is undefined.
QVariantList PrinterSetupViewController::printersMutableArray()
{
    if (!m_printers) {
        QVariantList list;
        Error error;
        m_loadFailed = !SetupPrinters::getPrintersMutableArray(&list, &error);
        // Stored even when the read failed, and before the alert is raised. Later calls then find
        // a loaded list, so the file is not read again and the same alert is not shown for each
        // access.
        m_printers = list;
        if (m_loadFailed)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error, QStringLiteral("alertTitlePrinterError"), this);
    }
    return *m_printers;
}

namespace {

// Counts the switched-on printers, not the entries: with three printers of which one is off, the
// text is "2" followed by the translated label. An empty list gives 0.
QString printersDisplayValue(const QVariantList& printers)
{
    int active = 0;
    for (const QVariant& p : printers)
        active += SetupPrinters::isActive(p.toMap()) ? 1 : 0;
    return QStringLiteral("%1 %2").arg(active).arg(Language::translate(QStringLiteral("labelPrintersSelected")));
}

} // namespace

// Counts from the list in memory, so edits not yet saved are included. The first call may load the
// file and raise its alert.
QString PrinterSetupViewController::displayValue()
{
    return printersDisplayValue(printersMutableArray());
}

// Reads the stored list afresh into a local variable, leaving m_printers and its unsaved edits out
// of the count. No error object is passed and the result of the read is not looked at, so a
// failure here shows no alert.
QString PrinterSetupViewController::savedDisplayValue()
{
    QVariantList list;
    SetupPrinters::getPrintersMutableArray(&list, nullptr);
    return printersDisplayValue(list);
}

// With unsaved changes the page stays open and only the question is shown. The word "leave"
// travels with it and comes back in the alert callback, which then calls the base class directly;
// going through this method again would find the same changes and ask once more. Before
// viewDidLoad there is no save item, hence the null check.
void PrinterSetupViewController::didBackButtonTapped(QObject* sender)
{
    if (m_saveItem && m_saveItem->hasChanges()) {
        AlertControllerMethods::showDestructiveQuestion(QStringLiteral("labelPrinterSetup"),
                                                        QStringLiteral("alertMessageDiscardSettings"),
                                                        QStringLiteral("buttonDiscardChanges"), this,
                                                        QStringLiteral("leave"));
        return;
    }
    XLNViewController::didBackButtonTapped(sender);
}

// Builds only the fixed parts of the page. Printer rows come later from reloadTable, which takes
// the existence of m_listLayout as the sign that this method has run.
void PrinterSetupViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(16, 12, 16, 12);
    layout->setSpacing(12);

    auto* addRow = new QHBoxLayout;
    XLNButton* air = button(QStringLiteral("buttonAirPrinter"), view());
    XLNButton* web = button(QStringLiteral("buttonWebPrinter"), view());
    XLNButton* bt = button(QStringLiteral("buttonBTPrinter"), view());
    air->setObjectName(QStringLiteral("addAirPrinter"));
    web->setObjectName(QStringLiteral("addWebPrinter"));
    bt->setObjectName(QStringLiteral("addBTPrinter"));
    for (XLNButton* b : {air, web, bt})
        addRow->addWidget(b);
    layout->addLayout(addRow);
    auto* syncRow = new QHBoxLayout;
    XLNButton* send = button(QStringLiteral("buttonSendPrinters"), view());
    XLNButton* get = button(QStringLiteral("buttonGetPrinters"), view());
    send->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    send->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    get->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    get->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    syncRow->addWidget(send);
    syncRow->addWidget(get);
    syncRow->addStretch();
    layout->addLayout(syncRow);
    // Code 1 sends the list and code 2 fetches one. The same numbers pass through the question and
    // its answer down to synchronizePrinterSettings, so they have to stay equal in all these
    // places.
    connect(send, &QPushButton::clicked, this, [this] { didSelectSettingsMenuCode(1); });
    connect(get, &QPushButton::clicked, this, [this] { didSelectSettingsMenuCode(2); });
    connect(air, &QPushButton::clicked, this, [this] { browseNetworkPrinters(); });
    // No list index is negative, so -1 opens the form for a new printer instead of an existing
    // entry.
    connect(web, &QPushButton::clicked, this, [this] { openWebPrinterForm(-1); });
    connect(bt, &QPushButton::clicked, this, [this] { addBluetoothPrinter(); });

    // The network printers found, to add with a tap, and an address to type and check.
    m_networkPanel = new QWidget(view());
    auto* network = new QVBoxLayout(m_networkPanel);
    network->setContentsMargins(0, 0, 0, 0);
    // The found printers get a widget and layout of their own. showNetworkChoices can then empty
    // that layout on each search without touching the address field and its message, which sit
    // beside it in the panel.
    m_networkChoices = new QWidget(m_networkPanel);
    m_networkLayout = new QVBoxLayout(m_networkChoices);
    m_networkLayout->setContentsMargins(0, 0, 0, 0);
    network->addWidget(m_networkChoices);
    auto* typed = new QHBoxLayout;
    m_addressField = new XLNTextField(m_networkPanel);
    m_addressField->setObjectName(QStringLiteral("printerAddressField"));
    m_addressField->setMinimumHeight(XLNMinimumTouchSize);
    m_addressField->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    m_addressField->applyPlaceholderTranslationKey(QStringLiteral("placeholderPrinterAddress"));
    m_checkAddressButton = button(QStringLiteral("buttonCheckPrinterAddress"), m_networkPanel);
    m_checkAddressButton->setObjectName(QStringLiteral("checkPrinterAddress"));
    typed->addWidget(m_addressField, 1);
    typed->addWidget(m_checkAddressButton);
    network->addLayout(typed);
    m_addressMessage = new XLNLabel(m_networkPanel);
    m_addressMessage->setObjectName(QStringLiteral("printerAddressMessage"));
    m_addressMessage->setWordWrap(true);
    m_addressMessage->hide();
    network->addWidget(m_addressMessage);
    m_networkPanel->hide();
    layout->addWidget(m_networkPanel);
    connect(m_checkAddressButton, &QPushButton::clicked, this, [this] { checkTypedPrinterAddress(); });
    // Return in the field starts the same check as the button. Disabling the button is therefore
    // not enough to stop a second check, which is why the method also keeps a flag.
    connect(m_addressField, &QLineEdit::returnPressed, this, [this] { checkTypedPrinterAddress(); });
    // textEdited is emitted for the user's typing but not for changes made by code. A message
    // about the previous address goes away as soon as the user starts to correct it.
    connect(m_addressField, &QLineEdit::textEdited, this, [this] { m_addressMessage->hide(); });

    m_scroll = new QScrollArea(view());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    XLNTouch::enableTouchScrolling(m_scroll);
    m_listWidget = new QWidget(m_scroll);
    m_listLayout = new QVBoxLayout(m_listWidget);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(8);
    m_scroll->setWidget(m_listWidget);
    layout->addWidget(m_scroll, 1);
    m_emptyLabel = new XLNLabel(QStringLiteral("labelNoPrinters"), view());
    m_emptyLabel->setWordWrap(true);
    layout->addWidget(m_emptyLabel);
}

// Runs the set-up that needs the finished view. The save item has to be created here before
// anything can call refreshWithColumnValue on it, and the first reload comes last, when the
// layout, the save item and the connections are in place.
void PrinterSetupViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelPrinterSetup"));
    // A page of the settings: the way back names them.
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Back,
                                                                QStringLiteral("labelGeneralSettings"));
    // The save item is given the same notification name that is registered on the next line.
    // notificationCenter reacts to that name by writing the list, so the two must not drift apart.
    m_saveItem = std::make_unique<SettingsSaveBarItem>(this, UpdateSetupPrintersPlistNotif);
    registerNotification(UpdateSetupPrintersPlistNotif);
    auto& accessories = ExternalAccessoryManager::sharedAccessoryManager();
    // Connected once for the life of the controller, while viewWillAppear and viewWillDisappear
    // only switch the manager's registration. Moving the connection to viewWillAppear would add
    // another one on each visit, and a single accessory would then be handled several times.
    connect(&accessories, &ExternalAccessoryManager::accessoryConnected, this,
            [this](const ExternalAccessory& a) { accessoryConnected(a); });
    connect(&accessories, &ExternalAccessoryManager::pickerFinished, this, [this](int code, const QString& message) {
        // The user's own cancel needs no word.
        if (code != ExternalAccessoryManager::PickerDone && code != ExternalAccessoryManager::PickerCancelled)
            AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                QStringLiteral("alertTitlePrinterError"), message, this);
    });
    reloadTable();
}

// Paired with viewWillDisappear: each registration made when the page comes up is given back when
// it goes away.
void PrinterSetupViewController::viewWillAppear()
{
    ExternalAccessoryManager::sharedAccessoryManager().registerForLocalNotifications();
}

void PrinterSetupViewController::viewWillDisappear()
{
    ExternalAccessoryManager::sharedAccessoryManager().unregisterForLocalNotifications();
}

// Changes can arrive before the page was ever shown, and m_saveItem exists only after viewDidLoad.
// Loading the view first makes the pointer valid. This only flags the change; nothing is written
// to file here.
void PrinterSetupViewController::markChanged()
{
    loadViewIfNeeded();
    m_saveItem->refreshWithColumnValue(PrinterSetupChanged);
}

// Throws the rows away and draws them anew from the list. Afterwards m_rows and the list run in
// step: row i shows entry i, and setPrinterActive and setPrinterForms rely on that to find the
// widgets. Without a view it does nothing, since viewDidLoad calls it anyway.
void PrinterSetupViewController::reloadTable()
{
    if (!m_listLayout)
        return;
    removePrinterRows();
    const QVariantList printers = printersMutableArray();
    // Fetched once per reload and handed to all rows, so the forms are not looked up again for
    // each printer.
    const auto forms = PrintForm::fetchActivePrintFormForLoginStoreAndCashRegister();
    for (int i = 0; i < printers.size(); ++i) {
        QWidget* row = newPrinterRow(i, printers.at(i).toMap(), forms);
        m_listLayout->addWidget(row);
        m_rows << row;
    }
    // Takes up the height left below the last row, so that a few rows stay together at the top
    // instead of being spread over the area.
    m_listLayout->addStretch();
    m_emptyLabel->setVisible(printers.isEmpty());
}

void PrinterSetupViewController::removePrinterRows()
{
    for (QWidget* row : m_rows) {
        // Out of the layout now, not when it is deleted: the new rows take its place at once.
        m_listLayout->removeWidget(row);
        row->hide();
        // Deletion waits for the event loop. If a reload is started from a signal of a button
        // inside the row, deleting at once would destroy the sender while its signal is still
        // being delivered.
        row->deleteLater();
    }
    m_rows.clear();
    // The stretch under the rows is added again by the reload: one per reload would grow a blank band.
    for (int i = m_listLayout->count() - 1; i >= 0; --i) {
        // Going from the end to the start keeps the remaining indexes right, since takeAt moves
        // the later items down by one. The taken item belongs to the caller and has to be deleted
        // here.
        if (m_listLayout->itemAt(i)->spacerItem())
            delete m_listLayout->takeAt(i);
    }
}

// The row's buttons and its swipe capture the index, not the entry. They are right only as long as
// the order of the list stands, so whatever inserts or removes a printer has to call reloadTable.
QWidget* PrinterSetupViewController::newPrinterRow(int index, const QVariantMap& printer,
                                                  const QList<std::shared_ptr<PrintForm>>& forms)
{
    const QStringList assigned = stringList(printer.value(kPrintForms));
    auto* row = new QFrame(m_listWidget);
    row->setObjectName(QStringLiteral("printerRow"));
    row->setFrameShape(QFrame::StyledPanel);
    auto* rowLayout = new QVBoxLayout(row);
    rowLayout->addLayout(newPrinterActionsRow(row, index, printer, assigned.size()));
    // A swipe to the left asks the same question as the red button.
    XLNSwipe::installSwipeToDelete(row, [this, index] { askToDeletePrinter(index); });
    rowLayout->addLayout(newPrinterFormsRow(row, index, assigned, forms));
    return row;
}

// The switch, the name with the count of its forms, and the buttons of what can be done with the printer.
QHBoxLayout* PrinterSetupViewController::newPrinterActionsRow(QWidget* row, int index, const QVariantMap& printer,
                                                              qsizetype formCount)
{
    auto* top = new QHBoxLayout;
    const bool active = SetupPrinters::isActive(printer);
    XLNButton* toggle = button(active ? QStringLiteral("labelPrinterOn") : QStringLiteral("labelPrinterOff"), row);
    toggle->setObjectName(QStringLiteral("activeButton"));
    toggle->setCheckable(true);
    // Set before toggled is connected further down. In the other order, drawing a switched-on
    // printer would emit the signal and count as an edit by the user.
    toggle->setChecked(active);
    toggle->applyThemeBackgroundColorName(active ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
    toggle->applyThemeTextColorName(active ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
    auto* name = new XLNLabel(row);
    name->setText(QStringLiteral("%1 (%2)").arg(printer.value(kDisplayName).toString()).arg(formCount));
    name->setWordWrap(true);
    name->setObjectName(QStringLiteral("printerName"));
    top->addWidget(toggle);
    top->addWidget(name, 1);
    // toInt() gives 0 for a missing value, which could be mistaken for an origin with that number.
    // The isValid test comes first, so an entry without an origin gets neither the edit button nor
    // the test page button.
    if (printer.value(kOrigin).isValid() && printer.value(kOrigin).toInt() == SetupPrinters::OriginWeb) {
        XLNButton* edit = button(QStringLiteral("buttonEditPrinter"), row);
        edit->setObjectName(QStringLiteral("editButton"));
        top->addWidget(edit);
        connect(edit, &QPushButton::clicked, this, [this, index] { openWebPrinterForm(index); });
    }
    // Leaves the address on the row widget, so that setTestPageButtonBusy can find the row by
    // printer rather than by position when a test print ends.
    row->setProperty("printerURL", printer.value(kURLString).toString());
    if (printer.value(kOrigin).isValid() && printer.value(kOrigin).toInt() == SetupPrinters::OriginAirPrint) {
        // The running tests are kept outside the rows. A reload during a test therefore draws the
        // new button disabled and with the busy label, instead of offering the test again.
        const bool busy = m_testPrintRows.contains(printer.value(kURLString).toString());
        XLNButton* test = button(busy ? QStringLiteral("buttonTestPagePrinting") : QStringLiteral("buttonTestPage"), row);
        test->setObjectName(QStringLiteral("testPageButton"));
        test->applyButtonStyle(XLNButton::Secondary);
        test->setEnabled(!busy);
        top->addWidget(test);
        connect(test, &QPushButton::clicked, this, [this, index] { printTestPage(index); });
    }
    XLNButton* remove = button(QStringLiteral("buttonDeletePrinter"), row, true);
    remove->setObjectName(QStringLiteral("deleteButton"));
    top->addWidget(remove);
    connect(toggle, &QPushButton::toggled, this, [this, index](bool on) { setPrinterActive(index, on); });
    connect(remove, &QPushButton::clicked, this, [this, index] { askToDeletePrinter(index); });
    return top;
}

// The forms the printer prints, and the way to change them.
QHBoxLayout* PrinterSetupViewController::newPrinterFormsRow(QWidget* row, int index, const QStringList& assigned,
                                                            const QList<std::shared_ptr<PrintForm>>& forms)
{
    auto* formsRow = new QHBoxLayout;
    // In the printer's order; a form no longer in use here still shows by its code.
    QStringList names;
    for (const QString& code : assigned) {
        // The code is the starting value and gives way only to a description that is not empty.
        // With F1 and F2 assigned, and only F2 described as "Receipt", the label reads "F1,
        // Receipt". An active form with a blank description thus also appears by its code and
        // leaves no gap between the commas.
        QString name = code;
        for (const auto& f : forms) {
            if (f->code() == code && !f->descr().isEmpty())
                name = f->descr();
        }
        names << name;
    }
    auto* formsLabel = new XLNLabel(row);
    formsLabel->setObjectName(QStringLiteral("printFormsLabel"));
    formsLabel->setText(names.join(QStringLiteral(", ")));
    formsLabel->setWordWrap(true);
    XLNButton* choose = button(QStringLiteral("buttonPrintForms"), row);
    choose->setObjectName(QStringLiteral("printFormsButton"));
    choose->applyThemeBackgroundColorName(QStringLiteral("buttonSecondaryBackground"));
    choose->applyThemeTextColorName(QStringLiteral("buttonSecondaryText"));
    connect(choose, &QPushButton::clicked, this, [this, index] { presentPrintFormsPicker(index); });
    formsRow->addWidget(formsLabel, 1);
    formsRow->addWidget(choose);
    return formsRow;
}

// The common way into the list for web, network, typed and Bluetooth printers. A null oldPrinter
// means a new entry, otherwise the pointer names the entry being edited. On a conflict the alert
// goes over alertOver when given, so it is not hidden behind an open form, and false tells the
// caller to keep its form or panel open.
bool PrinterSetupViewController::addNewPrinterObject(const QVariantMap& printer, const QVariantMap* oldPrinter,
                                                     XLNViewController* alertOver)
{
    // After an unreadable file the list starts empty; the next save replaces the file.
    printersMutableArray();
    if (!SetupPrinters::addNewPrinterObject(printer, oldPrinter, *m_printers)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("alertMessagePrinterConflict")),
            alertOver ? alertOver : this);
        return false;
    }
    markChanged();
    reloadTable();
    return true;
}

// Called from the switch's own toggled signal, so it restyles the existing button instead of
// rebuilding the rows. The change is flagged only when editPrinter reports one.
void PrinterSetupViewController::setPrinterActive(int row, bool active)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    if (SetupPrinters::editPrinter(m_printers->at(row).toMap(), active, *m_printers))
        markChanged();
    // value() gives null for a row that has no widget, for instance before the view is built, and
    // the restyling is then passed over while the edit itself stands.
    if (auto* toggle = m_rows.value(row) ? m_rows.value(row)->findChild<XLNButton*>(QStringLiteral("activeButton")) : nullptr)
    {
        toggle->applyTranslationKey(active ? QStringLiteral("labelPrinterOn") : QStringLiteral("labelPrinterOff"));
        toggle->applyThemeBackgroundColorName(active ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
        toggle->applyThemeTextColorName(active ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
    }
}

// Replaces the forms of one printer and refreshes the count behind its name, so a printer with two
// forms reads "Name (2)". The label with the names of the forms is not touched here; the picker's
// callback reloads the table for that.
void PrinterSetupViewController::setPrinterForms(int row, const QStringList& formCodes)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    const QVariantMap printer = m_printers->at(row).toMap();
    const QStringList old = stringList(printer.value(kPrintForms));
    // The same forms in another order change nothing.
    if (QSet<QString>(old.cbegin(), old.cend()) != QSet<QString>(formCodes.cbegin(), formCodes.cend())) {
        SetupPrinters::editPrinter(printer, QVariantList(formCodes.cbegin(), formCodes.cend()), *m_printers);
        markChanged();
    }
    if (auto* name = m_rows.value(row) ? m_rows.value(row)->findChild<XLNLabel*>(QStringLiteral("printerName")) : nullptr)
        name->setText(QStringLiteral("%1 (%2)").arg(printer.value(kDisplayName).toString()).arg(formCodes.size()));
}

// Offers the active forms of the login store and cash register, with those already assigned to
// this printer ticked. The answer comes back in
// didModelDataPickerDoneButtonTappedWithSelectedItemsArray. Returns null, and shows nothing, for a
// row outside the list.
ModelDataPickerTableViewController* PrinterSetupViewController::presentPrintFormsPicker(int row)
{
    if (row < 0 || row >= printersMutableArray().size())
        return nullptr;
    const QVariantMap printer = m_printers->at(row).toMap();
    const QStringList assigned = stringList(printer.value(kPrintForms));
    RecordList forms;
    RecordList chosen;
    for (const auto& form : PrintForm::fetchActivePrintFormForLoginStoreAndCashRegister()) {
        forms << form;
        if (assigned.contains(form->code()))
            chosen << form;
    }
    auto modelDataPicker =
        ModelDataPicker::initWithPickerClassNameAndResultsArray(PrintForm::staticRecordClass().className, forms);
    modelDataPicker->setTitleTranslationKey(printer.value(kDisplayName).toString());
    modelDataPicker->setAllowsMultipleSelection(true);
    modelDataPicker->applyPreselectedRecords(chosen);

    auto* picker = newFromXib<ModelDataPickerTableViewController>();
    // The entry itself travels with the picker: the row may have moved by the time it answers.
    picker->setUserInfoObject(printer);
    picker->setDelegate(this);
    picker->setShouldShowHideSearchForResultsCount(true);
    picker->setModelDataPicker(modelDataPicker);
    picker->setAllowsMultipleSelection(true);
    picker->xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                         QStringLiteral("buttonDone"));
    picker->addNavigationItemType(XLNNavigationItem::Close);
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(picker, TopContainerViewController::Medium, this);
    return picker;
}

void PrinterSetupViewController::didModelDataPickerDoneButtonTappedWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    if (!picker)
        return;
    // indexOf compares the whole map. If the printer was deleted or edited while the picker was
    // open, no entry is equal any more, the result is -1 and the selection is dropped rather than
    // given to another printer.
    const int row = int(printersMutableArray().indexOf(picker->userInfoObject()));
    if (row < 0)
        return;
    QStringList codes;
    for (const auto& item : items) {
        // Empty items and records that are not print forms are passed over. When nothing is
        // selected the code list is empty, and the printer is left with no forms.
        if (const auto form = item ? item->objectRecord<PrintForm>() : nullptr)
            codes << form->code();
    }
    setPrinterForms(row, codes);
    reloadTable();
}

// Only asks. The entry travels with the question as its info object, and the alert callback finds
// its current position again before it calls deletePrinter.
void PrinterSetupViewController::askToDeletePrinter(int row)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    const QVariantMap printer = m_printers->at(row).toMap();
    AlertControllerMethods::showDestructiveQuestion(
        QStringLiteral("alertTitleDeletePrinter"),
        Language::translate(QStringLiteral("alertMessageDeletePrinter")).arg(printer.value(kDisplayName).toString()),
        QStringLiteral("buttonDeletePrinter"), this, printer);
}

// The range check also covers the -1 that indexOf gives when the printer is gone by the time the
// user confirms. The reload is required: after removing entry 1 of 0 to 2, the old entry 2 stands
// at 1, while its old buttons would still say 2.
void PrinterSetupViewController::deletePrinter(int row)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    m_printers->removeAt(row);
    markChanged();
    reloadTable();
}

// An index inside the list opens the form filled with that entry. Any other index opens it for a
// new printer, with the print server address of the register or store to start from.
PrinterSetupWebPrinterViewController* PrinterSetupViewController::openWebPrinterForm(int row)
{
    auto* form = newFromXib<PrinterSetupWebPrinterViewController>();
    if (row >= 0 && row < printersMutableArray().size())
        form->setPrinterDictionary(m_printers->at(row).toMap());
    else
        form->setStorePrintServerURL(storePrintServerURL());
    form->setDelegate(this);
    m_webForm = form;
    TopContainerViewController::presentVCWithSizeFromVC(form, TopContainerViewController::NarrowTall, this);
    return form;
}

// The returned value tells the form whether its printer was taken into the list. The form itself
// is passed on as the place for a conflict alert. The pointer to the old entry is borrowed from
// the caller's optional and must not be kept beyond this call.
bool PrinterSetupViewController::printerSetupWebPrinterVCShouldDismissWithNewPrinterDictAndOldPrinterDict(
    PrinterSetupWebPrinterViewController* vc, const QVariantMap& newPrinter, const std::optional<QVariantMap>& oldPrinter)
{
    return addNewPrinterObject(newPrinter, oldPrinter ? &*oldPrinter : nullptr, vc);
}

// Opening the picker adds nothing by itself. A connected printer comes in through
// accessoryConnected, and a picker that ends with an error is reported by the pickerFinished
// handler set up in viewDidLoad.
void PrinterSetupViewController::addBluetoothPrinter()
{
    // Bluetooth receipt printers print through the print assistant: without its address a connected
    // printer would give no entry and the tap would seem to do nothing.
    if (SetupPrinters::printAssistantURL().isEmpty()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), QStringLiteral("alertMessagePrintAssistantNotSet"), this);
        return;
    }
    ExternalAccessoryManager::sharedAccessoryManager().showBluetoothAccessoryPicker();
}

// Runs for each connection the manager signals, also when the picker was not opened from this
// page. No old entry is passed, so the accessory is treated as a new printer.
void PrinterSetupViewController::accessoryConnected(const ExternalAccessory& accessory)
{
    // An accessory of another maker gives no entry and is passed over without a word.
    if (SetupPrinters::getPrinterDictionaryFromPrinterObject(accessory).isEmpty())
        return;
    addNewPrinterObject(SetupPrinters::getPrinterDictionaryFromPrinterObject(accessory), nullptr);
}

// Shows the panel in its searching state, then fills it when the search ends. The flag keeps a
// second tap from starting another search beside the first, whose late result would replace the
// newer choices.
void PrinterSetupViewController::browseNetworkPrinters()
{
    loadViewIfNeeded();
    if (m_browsing)
        return;
    m_browsing = true;
    // The panel shows at once with the search under way; the typed address works meanwhile.
    showNetworkChoices({}, true);
    NetworkPrinterBrowser::browse(
        [this](const BackgroundResult<QList<NetworkPrinterBrowser::Found>>& searched) {
            m_browsing = false;
            QVariantList entries;
            // A failed or cancelled search is read as an empty result, so the searching text gives
            // way to "none found" in both cases. Only a failure adds an alert.
            const QList<NetworkPrinterBrowser::Found> found = searched.isAnswered() ? searched.value() : QList<NetworkPrinterBrowser::Found>();
            for (const auto& f : found) {
                const QVariantMap entry =
                    SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{f.url, f.displayName});
                // Printers already in the list are not offered again.
                if (!entry.isEmpty()
                    && !SetupPrinters::doesPrintersMutableArrayContainPrinterObject(printersMutableArray(), entry))
                    entries << entry;
            }
            showNetworkChoices(entries, false);
            // The typed address still works; the search may be opened again.
            if (searched.isFailed())
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                    searched.error(), QStringLiteral("alertTitlePrinterError"), this);
        },
        this);
}

// Called twice per search: first with no printers and searching true, then with the result and
// searching false. The flag matters only for an empty list, where it picks the text; otherwise the
// printers take its place. The old items are cleared first, so choices do not pile up from one
// search to the next.
void PrinterSetupViewController::showNetworkChoices(const QVariantList& printers, bool searching)
{
    loadViewIfNeeded();
    XLNRetire::layoutItems(m_networkLayout);
    for (const QVariant& p : printers) {
        const QVariantMap entry = p.toMap();
        auto* b = new XLNButton(m_networkChoices);
        b->setObjectName(QStringLiteral("networkPrinterChoice"));
        b->setText(QStringLiteral("%1\n%2").arg(entry.value(kDisplayName).toString(), entry.value(kURLString).toString()));
        b->setMinimumHeight(XLNMinimumTouchSize + 16);
        b->applyButtonStyle(XLNButton::Secondary);
        m_networkLayout->addWidget(b);
        // The button holds a copy of its entry, since the list it came from is gone by the time of
        // the tap. The panel closes only when the printer was added; after a refusal the other
        // choices stay open.
        connect(b, &QPushButton::clicked, this, [this, entry] {
            if (addNewPrinterObject(entry, nullptr))
                m_networkPanel->hide();
        });
    }
    if (printers.isEmpty()) {
        auto* none = new XLNLabel(searching ? QStringLiteral("labelSearchingNetworkPrinters")
                                            : QStringLiteral("labelNoNetworkPrinters"),
                                  m_networkChoices);
        none->setObjectName(QStringLiteral("networkPrintersState"));
        none->setWordWrap(true);
        m_networkLayout->addWidget(none);
    }
    m_networkPanel->show();
}

// Turns what the user typed into a full printer address, or an invalid QUrl when it cannot be
// used. For example "till:631" first gets the ipp scheme and then the path /ipp/print, while
// "till/queue" keeps its own path /queue.
QUrl PrinterSetupViewController::printerURLFromTypedAddress(const QString& typed)
{
    QString text = typed.trimmed();
    if (text.isEmpty())
        return {};
    // A bare host or host:port is an IPP printer at the usual place.
    if (!text.contains(QStringLiteral("://")))
        text = QStringLiteral("ipp://") + text;
    QUrl url(text, QUrl::StrictMode);
    if (url.isValid() && url.path().isEmpty())
        url.setPath(QStringLiteral("/ipp/print"));
    if (!SetupPrinters::isAcceptableURL(url.toString(), SetupPrinters::OriginAirPrint))
        return {};
    return url;
}

void PrinterSetupViewController::showAddressMessage(const QString& text, bool error)
{
    m_addressMessage->setText(text);
    m_addressMessage->applyThemeTextColorName(error ? QStringLiteral("errorLabelColor")
                                                    : QStringLiteral("secondaryTextColor"));
    m_addressMessage->show();
}

// Checks the typed text in two stages: its form at once, then whether a printer answers there, in
// the background. Only an answer with a name leads to a new entry. The field keeps its text after
// a failure, so the user can correct it instead of typing it again.
void PrinterSetupViewController::checkTypedPrinterAddress()
{
    loadViewIfNeeded();
    if (m_checkingAddress)
        return;
    const QString typed = m_addressField->text().trimmed();
    if (typed.isEmpty()) {
        showAddressMessage(Language::translate(QStringLiteral("messageEditRequiredField")), true);
        return;
    }
    const QUrl url = printerURLFromTypedAddress(typed);
    if (!url.isValid()) {
        showAddressMessage(Language::translate(QStringLiteral("messageTypedPrinterAddressInvalid")), true);
        return;
    }
    m_checkingAddress = true;
    m_checkAddressButton->setEnabled(false);
    showAddressMessage(Language::translate(QStringLiteral("labelCheckingPrinterAddress")).arg(url.toString()), false);
    // The background part works on its own copy of the address and touches no widget. The field
    // can be edited meanwhile without changing which address is checked and added.
    BackgroundWork::run(
        this,
        // The printer must answer an IPP request before it is taken into the list.
        [url](const BackgroundTask& task) { return NetworkPrinterBrowser::printerNameAt(url, 3000, task); },
        [this, url](const BackgroundResult<QString>& checked) {
            // Reset before the result is looked at, so that a cancelled or failed check also
            // leaves the button and the Return key working.
            m_checkingAddress = false;
            m_checkAddressButton->setEnabled(true);
            if (checked.isCancelled())
                return;
            if (checked.isFailed()) {
                showAddressMessage(checked.error().errorMessage(), true);
                return;
            }
            const QString name = checked.value();
            // An empty name is not an error of the check itself: the request ran but no printer
            // gave its name. It gets a message of its own with the address, apart from the error
            // text above.
            if (name.isEmpty()) {
                showAddressMessage(Language::translate(QStringLiteral("messagePrinterDidNotAnswer")).arg(url.toString()),
                                   true);
                return;
            }
            const bool added =
                addNewPrinterObject(SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{url, name}), nullptr);
            // The check is over either way: a printer refused (already listed) is explained by its alert.
            m_addressMessage->hide();
            if (added) {
                m_addressField->clear();
                m_networkPanel->hide();
            }
        });
}

// The returned true means that the test was started, not that the page came out; the outcome is
// told later by an alert. It is refused for a row outside the list, for an address with a test
// still running, and for an address that is not acceptable as an AirPrint printer.
bool PrinterSetupViewController::printTestPage(int row)
{
    if (row < 0 || row >= printersMutableArray().size())
        return false;
    const QVariantMap printer = m_printers->at(row).toMap();
    const QUrl url(printer.value(kURLString).toString());
    if (m_testPrintRows.contains(url.toString()) || !SetupPrinters::isAcceptableURL(url.toString(), SetupPrinters::OriginAirPrint))
        return false;
    // Running tests are remembered by address and not by row, because printers can be added or
    // deleted before the page is done.
    m_testPrintRows.insert(url.toString());
    setTestPageButtonBusy(url.toString(), true);
    // The page and the display name are taken before the work starts. The background part then
    // needs nothing from the list, and the final message can name the printer even if its entry
    // has been deleted meanwhile.
    const QByteArray pdf = PrinterTestPage::pdf(printer.value(kDisplayName).toString(), url.toString());
    const QString displayName = printer.value(kDisplayName).toString();
    BackgroundWork::run(
        this,
        [url, pdf](const BackgroundTask& task) {
            Error error;
            // The callback lets the print job ask whether the task was cancelled. The error is
            // returned next to the result, because a plain false would leave the alert without a
            // reason.
            const bool printed = IppPrintJob::printPdfs({pdf}, url, &error, [&task] { return task.isCancelled(); });
            return std::pair(printed, error);
        },
        [this, url, displayName](const BackgroundResult<std::pair<bool, Error>>& outcome) {
            // Done first and for each outcome, cancelling included. A leftover address would keep
            // the test button disabled and refuse further tests of this printer.
            m_testPrintRows.remove(url.toString());
            setTestPageButtonBusy(url.toString(), false);
            if (outcome.isCancelled())
                return;
            // When the work itself failed there is no pair to read, so one is made from its error.
            // Both kinds of failure then end in the same alert.
            const auto [printed, error] = outcome.isAnswered() ? outcome.value() : std::pair(false, outcome.error());
            if (printed)
                AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                    QStringLiteral("labelPrinterSetup"),
                    Language::translate(QStringLiteral("alertMessageTestPagePrinted")).arg(displayName), this);
            else
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                    error, QStringLiteral("alertTitlePrinterError"), this);
        });
    return true;
}

// Searches the current rows by address, so it finds the printer even after a reload has replaced
// the widgets or moved the row. Rows with the same address are all updated, and when the printer
// has been deleted nothing matches.
void PrinterSetupViewController::setTestPageButtonBusy(const QString& url, bool busy)
{
    for (QWidget* row : std::as_const(m_rows)) {
        if (row->property("printerURL").toString() != url)
            continue;
        if (auto* b = row->findChild<XLNButton*>(QStringLiteral("testPageButton"))) {
            b->setEnabled(!busy);
            b->applyTranslationKey(busy ? QStringLiteral("buttonTestPagePrinting") : QStringLiteral("buttonTestPage"));
        }
    }
}

// Replaces the whole list with the valid entries and does not merge. Of five received entries with
// two bad ones, the alert names 2 and the other three become the list, unsaved edits being lost.
// With no valid entry the list stays as it was. The result still has to be saved by the user.
void PrinterSetupViewController::applyReceivedPrinters(const QVariantList& received)
{
    QVariantList valid;
    int dropped = 0;
    for (const QVariant& entry : received) {
        if (SetupPrinters::isValidPrinterEntry(entry))
            valid << entry;
        else
            ++dropped;
    }
    if (dropped > 0)
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"),
            Language::translate(QStringLiteral("alertMessagePrinterListBadEntries")).arg(dropped), this);
    // An empty answer changes nothing.
    if (valid.isEmpty())
        return;
    m_printers = valid;
    m_loadFailed = false;
    markChanged();
    reloadTable();
}

// The place where the list is written to file, reached through the save item's notification. Other
// notification names are ignored.
void PrinterSetupViewController::notificationCenter(const Notification& notification)
{
    if (notification.name != UpdateSetupPrintersPlistNotif)
        return;
    Error error;
    if (!SetupPrinters::updatePlistWithPrintersArray(printersMutableArray(), &error)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("alertMessageSavePrinters")), this);
        // The write failed, so the page is flagged as changed again. The list stays in memory for
        // another try, and leaving by the back button still asks first.
        markChanged();
        return;
    }
    // Saved over an unreadable file: from now on the list on screen is the file.
    m_loadFailed = false;
}

// Writes nothing itself: it sets off the save item, and the list reaches the file in
// notificationCenter.
void PrinterSetupViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    m_saveItem->save();
}

// Asks before either direction of the exchange. Sending an empty list is dropped without a
// question, while fetching is allowed then, since an empty page is a good reason to fetch. The
// code goes along as the info object and comes back with the answer.
void PrinterSetupViewController::didSelectSettingsMenuCode(int codeid)
{
    if (codeid == 1 && printersMutableArray().isEmpty())
        return;
    if (codeid != 1 && codeid != 2)
        return;
    AlertControllerMethods::showAlert(AlertControllerMethods::KindQuestion,
                                      QStringLiteral("alertTitleSynchronizingSetupDataSettings"),
                                      codeid == 1 ? QStringLiteral("alertMessageSendSetupDataSettings")
                                                  : QStringLiteral("alertMessageGetSetupDataSettings"),
                                      this, codeid);
}

// Receives the answers to the three questions of this page. Deleting and synchronizing are told
// apart by their title key, the question about leaving by its info text. Any answer other than yes
// changes nothing.
void PrinterSetupViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    if (titleKey == QLatin1String("alertTitleDeletePrinter")) {
        // The printer asked about, wherever it stands in the list now.
        if (actionType == AlertControllerMethods::ActionYes)
            deletePrinter(int(printersMutableArray().indexOf(info)));
        return;
    }
    if (actionType == AlertControllerMethods::ActionYes && info.toString() == QLatin1String("leave")) {
        // Calls the base class, not this class's own method, which would find the unsaved changes
        // and ask again.
        XLNViewController::didBackButtonTapped(nullptr);
        return;
    }
    if (titleKey == QLatin1String("alertTitleSynchronizingSetupDataSettings")
        && actionType == AlertControllerMethods::ActionYes && info.isValid())
        synchronizePrinterSettings(info.toInt());
}

// Runs a confirmed exchange behind a progress display. The flag refuses a second exchange until
// the first has ended, since two answers could otherwise replace the list one after the other.
void PrinterSetupViewController::synchronizePrinterSettings(int codeid)
{
    if (m_synchronizing)
        return;
    m_synchronizing = true;
    XLNProgressHUD::showHUDAddedTo(this, QStringLiteral("progressSynchronizing"));
    // A copy taken before the work starts. What is sent is the list as it stood at the
    // confirmation, unsaved edits included, and the background part does not reach into
    // m_printers.
    const QVariantList list = printersMutableArray();
    // Carries the error and the list together from the background part to the callback. A null
    // error means success for both directions; the list is filled only when fetching.
    struct Exchanged {
        Error error;
        QVariantList received;
    };
    BackgroundWork::run(
        this,
        [codeid, list] {
            Exchanged x;
            if (codeid == 1)
                SetupSettings::sendPrinterSettings(list, &x.error);
            else
                x.received = SetupSettings::getPrinterSettingsWithError(&x.error);
            return x;
        },
        [this, codeid](const BackgroundResult<Exchanged>& exchanged) {
            // The flag and the progress display are cleared before any early return, so a
            // cancelled or failed exchange does not leave the page covered or block the next one.
            m_synchronizing = false;
            XLNProgressHUD::hideHUDForView(this);
            if (exchanged.isCancelled())
                return;
            // A failure of the work itself is put into the same form as an error reported by the
            // exchange, so one check serves both. On any error the list on screen is left alone.
            const Exchanged x = exchanged.isAnswered() ? exchanged.value() : Exchanged{exchanged.error(), {}};
            if (!x.error.isNull()) {
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                    x.error, QStringLiteral("alertTitleSynchronizingSetupDataSettings"), this);
                return;
            }
            // A send changes nothing on this screen: the cashier is told it went through.
            if (codeid == 1) {
                AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                    QStringLiteral("alertTitleSynchronizingSetupDataSettings"), QStringLiteral("alertMessagePrintersSent"),
                    this);
                return;
            }
            applyReceivedPrinters(x.received);
        });
}
