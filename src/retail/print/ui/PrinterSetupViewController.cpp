#include "retail/print/ui/PrinterSetupViewController.h"
#include "ui/XLNRetire.h"

#include "core/Language.h"
#include "print/ExternalAccessoryManager.h"
#include "print/NetworkPrinterBrowser.h"
#include "records/Store.h"
#include "retail/print/PrintForm.h"
#include "retail/print/SetupPrinters.h"
#include "retail/shell/PosPerStore.h"
#include "settings/SetupSettings.h"
#include "ui/XLNProgressHUD.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QPointer>
#include <QScrollArea>
#include <QThreadPool>
#include <QVBoxLayout>

using namespace SetupPrintersKeys;

namespace {


XLNButton* button(const QString& key, QWidget* parent, bool destructive = false)
{
    auto* b = new XLNButton(key, parent);
    b->setMinimumHeight(XLNMinimumTouchSize);
    b->setMinimumWidth(XLNMinimumTouchSize);
    if (destructive)
        b->applyThemeBackgroundColorName(QStringLiteral("buttonDestructiveBackground"));
    return b;
}

QStringList stringList(const QVariant& value)
{
    QStringList out;
    for (const QVariant& v : value.toList())
        out << v.toString();
    return out;
}

QString storePrintServerURL()
{
    if (const auto pos = PosPerStore::globalPosPerStore(); pos && !pos->print_server_url().isEmpty())
        return pos->print_server_url();
    const auto store = Store::getCachedCurrentLoggedInStore();
    return store ? store->print_server_url() : QString();
}

} // namespace

PrinterSetupViewController::PrinterSetupViewController(QWidget* parent) : XLNViewController(parent) {}

PrinterSetupViewController::~PrinterSetupViewController()
{
    ExternalAccessoryManager::sharedAccessoryManager().disconnect(this);
}

QVariantList PrinterSetupViewController::printersMutableArray()
{
    if (!m_printers) {
        QVariantList list;
        Error error;
        m_loadFailed = !SetupPrinters::getPrintersMutableArray(&list, &error);
        m_printers = list;
        if (m_loadFailed)
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                error, QStringLiteral("alertTitlePrinterError"), this);
    }
    return *m_printers;
}

QString PrinterSetupViewController::displayValue()
{
    int active = 0;
    for (const QVariant& p : printersMutableArray())
        active += SetupPrinters::isActive(p.toMap()) ? 1 : 0;
    return QStringLiteral("%1 %2").arg(active).arg(Language::translate(QStringLiteral("labelPrintersSelected")));
}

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
    connect(send, &QPushButton::clicked, this, [this] { didSelectSettingsMenuCode(1); });
    connect(get, &QPushButton::clicked, this, [this] { didSelectSettingsMenuCode(2); });
    connect(air, &QPushButton::clicked, this, [this] { browseNetworkPrinters(); });
    connect(web, &QPushButton::clicked, this, [this] { openWebPrinterForm(-1); });
    connect(bt, &QPushButton::clicked, this, [this] { addBluetoothPrinter(); });

    // The printers the network picker found, to add with a tap.
    m_networkPanel = new QWidget(view());
    m_networkLayout = new QVBoxLayout(m_networkPanel);
    m_networkLayout->setContentsMargins(0, 0, 0, 0);
    m_networkPanel->hide();
    layout->addWidget(m_networkPanel);

    // The web printer form: address, printer name, display name.
    m_webForm = new QWidget(view());
    auto* form = new QVBoxLayout(m_webForm);
    form->setContentsMargins(0, 0, 0, 0);
    auto* formTitle = new XLNLabel(QStringLiteral("labelWebPrinterSetup"), m_webForm);
    formTitle->applyThemeFontName(QStringLiteral("fontTitle"));
    form->addWidget(formTitle);
    for (const QString& key : {QStringLiteral("labelURLString"), QStringLiteral("labelPrinterName"),
                               QStringLiteral("labelDisplayName")}) {
        auto* row = new QHBoxLayout;
        auto* label = new XLNLabel(key, m_webForm);
        label->setMinimumWidth(180);
        auto* field = new XLNTextField(m_webForm);
        field->setMinimumHeight(XLNMinimumTouchSize);
        row->addWidget(label);
        row->addWidget(field, 1);
        form->addLayout(row);
        m_webFields << field;
        connect(field, &QLineEdit::textChanged, this, [this] {
            bool filled = true;
            for (XLNTextField* f : m_webFields)
                filled = filled && !f->text().trimmed().isEmpty();
            m_webConfirm->setEnabled(filled);
        });
    }
    m_webFields.at(0)->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    auto* formButtons = new QHBoxLayout;
    formButtons->addStretch();
    XLNButton* cancel = button(QStringLiteral("buttonCancel"), m_webForm);
    m_webConfirm = button(QStringLiteral("buttonAddPrinter"), m_webForm);
    m_webConfirm->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
    m_webConfirm->setEnabled(false);
    formButtons->addWidget(cancel);
    formButtons->addWidget(m_webConfirm);
    form->addLayout(formButtons);
    m_webForm->hide();
    layout->addWidget(m_webForm);
    connect(cancel, &QPushButton::clicked, this, [this] { m_webForm->hide(); });
    connect(m_webConfirm, &QPushButton::clicked, this, [this] { confirmWebPrinterForm(); });

    m_scroll = new QScrollArea(view());
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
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

void PrinterSetupViewController::viewDidLoad()
{
    applyNavigationTitle(QStringLiteral("labelPrinterSetup"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
    m_saveItem = std::make_unique<SettingsSaveBarItem>(this, UpdateSetupPrintersPlistNotif);
    registerNotification(UpdateSetupPrintersPlistNotif);
    auto& accessories = ExternalAccessoryManager::sharedAccessoryManager();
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

void PrinterSetupViewController::viewWillAppear()
{
    ExternalAccessoryManager::sharedAccessoryManager().registerForLocalNotifications();
}

void PrinterSetupViewController::viewWillDisappear()
{
    ExternalAccessoryManager::sharedAccessoryManager().unregisterForLocalNotifications();
}

void PrinterSetupViewController::markChanged()
{
    loadViewIfNeeded();
    m_saveItem->refreshWithColumnValue(PrinterSetupChanged);
}

void PrinterSetupViewController::reloadTable()
{
    if (!m_listLayout)
        return;
    for (QWidget* row : m_rows)
        row->deleteLater();
    m_rows.clear();
    const QVariantList printers = printersMutableArray();
    const auto forms = PrintForm::fetchActivePrintFormForLoginStoreAndCashRegister();
    for (int i = 0; i < printers.size(); ++i) {
        const QVariantMap printer = printers.at(i).toMap();
        const QStringList assigned = stringList(printer.value(kPrintForms));
        auto* row = new QFrame(m_listWidget);
        row->setObjectName(QStringLiteral("printerRow"));
        row->setFrameShape(QFrame::StyledPanel);
        auto* rowLayout = new QVBoxLayout(row);
        auto* top = new QHBoxLayout;
        const bool active = SetupPrinters::isActive(printer);
        XLNButton* toggle = button(active ? QStringLiteral("labelPrinterOn") : QStringLiteral("labelPrinterOff"), row);
        toggle->setObjectName(QStringLiteral("activeButton"));
        toggle->setCheckable(true);
        toggle->setChecked(active);
        toggle->applyThemeBackgroundColorName(active ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
        toggle->applyThemeTextColorName(active ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
        auto* name = new XLNLabel(row);
        name->setText(QStringLiteral("%1 (%2)").arg(printer.value(kDisplayName).toString()).arg(assigned.size()));
        name->setWordWrap(true);
        name->setObjectName(QStringLiteral("printerName"));
        top->addWidget(toggle);
        top->addWidget(name, 1);
        if (printer.value(kOrigin).isValid() && printer.value(kOrigin).toInt() == SetupPrinters::OriginWeb) {
            XLNButton* edit = button(QStringLiteral("buttonEditPrinter"), row);
            edit->setObjectName(QStringLiteral("editButton"));
            top->addWidget(edit);
            connect(edit, &QPushButton::clicked, this, [this, i] { openWebPrinterForm(i); });
        }
        XLNButton* remove = button(QStringLiteral("buttonDeletePrinter"), row, true);
        remove->setObjectName(QStringLiteral("deleteButton"));
        top->addWidget(remove);
        rowLayout->addLayout(top);
        connect(toggle, &QPushButton::toggled, this, [this, i](bool on) { setPrinterActive(i, on); });
        connect(remove, &QPushButton::clicked, this, [this, i] { askToDeletePrinter(i); });

        // The forms it prints, and the way to change them.
        auto* formsRow = new QHBoxLayout;
        // In the printer's order; a form no longer in use here still shows by its code.
        QStringList names;
        for (const QString& code : assigned) {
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
        connect(choose, &QPushButton::clicked, this, [this, i] { presentPrintFormsPicker(i); });
        formsRow->addWidget(formsLabel, 1);
        formsRow->addWidget(choose);
        rowLayout->addLayout(formsRow);
        m_listLayout->addWidget(row);
        m_rows << row;
    }
    m_listLayout->addStretch();
    m_emptyLabel->setVisible(printers.isEmpty());
}

bool PrinterSetupViewController::addNewPrinterObject(const QVariantMap& printer, const QVariantMap* oldPrinter)
{
    // After an unreadable file the list starts empty; the next save replaces the file.
    printersMutableArray();
    if (!SetupPrinters::addNewPrinterObject(printer, oldPrinter, *m_printers)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("alertMessagePrinterConflict")),
            this);
        return false;
    }
    markChanged();
    reloadTable();
    return true;
}

void PrinterSetupViewController::setPrinterActive(int row, bool active)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    if (SetupPrinters::editPrinter(m_printers->at(row).toMap(), active, *m_printers))
        markChanged();
    if (auto* toggle = m_rows.value(row) ? m_rows.value(row)->findChild<XLNButton*>(QStringLiteral("activeButton")) : nullptr)
    {
        toggle->applyTranslationKey(active ? QStringLiteral("labelPrinterOn") : QStringLiteral("labelPrinterOff"));
        toggle->applyThemeBackgroundColorName(active ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
        toggle->applyThemeTextColorName(active ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
    }
}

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
    const int row = int(printersMutableArray().indexOf(picker->userInfoObject()));
    if (row < 0)
        return;
    QStringList codes;
    for (const auto& item : items) {
        if (const auto form = item ? item->objectRecord<PrintForm>() : nullptr)
            codes << form->code();
    }
    setPrinterForms(row, codes);
    reloadTable();
}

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

void PrinterSetupViewController::deletePrinter(int row)
{
    if (row < 0 || row >= printersMutableArray().size())
        return;
    m_printers->removeAt(row);
    markChanged();
    reloadTable();
}

void PrinterSetupViewController::openWebPrinterForm(int row)
{
    loadViewIfNeeded();
    m_editedRow = row;
    const QVariantMap printer = row >= 0 && row < printersMutableArray().size() ? m_printers->at(row).toMap() : QVariantMap();
    for (XLNTextField* f : m_webFields) {
        f->clear();
        f->setReadOnly(false);
    }
    if (row >= 0) {
        m_webFields.at(0)->setText(printer.value(kURLString).toString());
        m_webFields.at(1)->setText(printer.value(kPrinterName).toString());
        m_webFields.at(2)->setText(printer.value(kDisplayName).toString());
    } else if (const QString url = storePrintServerURL(); !url.isEmpty()) {
        // The register's or store's print server: the address is given, not typed.
        m_webFields.at(0)->setText(url);
        m_webFields.at(0)->setReadOnly(true);
    }
    m_webConfirm->applyTranslationKey(row >= 0 ? QStringLiteral("buttonUpdatePrinter") : QStringLiteral("buttonAddPrinter"));
    m_webForm->show();
}

bool PrinterSetupViewController::confirmWebPrinterForm()
{
    const QString url = m_webFields.at(0)->text().trimmed();
    const QString printerName = m_webFields.at(1)->text().trimmed();
    const QString displayName = m_webFields.at(2)->text().trimmed();
    if (url.isEmpty() || printerName.isEmpty() || displayName.isEmpty()) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("messageEditRequiredField")), this);
        return false;
    }
    if (displayName == printerName) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("alertMessagePrinterInvalidName")),
            this);
        return false;
    }
    if (!SetupPrinters::isAcceptableURL(url, SetupPrinters::OriginWeb)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"),
            Language::translate(QStringLiteral("messagePrintServerAddressInvalid")), this);
        return false;
    }
    QVariantMap entry{{kOrigin, SetupPrinters::OriginWeb}, {kURLString, url}, {kPrinterName, printerName},
                      {kDisplayName, displayName}};
    QVariantMap old;
    if (m_editedRow >= 0 && m_editedRow < printersMutableArray().size()) {
        old = m_printers->at(m_editedRow).toMap();
        if (!old.value(kPrintForms).toList().isEmpty())
            entry.insert(kPrintForms, old.value(kPrintForms));
    }
    if (!addNewPrinterObject(entry, m_editedRow >= 0 ? &old : nullptr))
        return false;
    m_webForm->hide();
    m_editedRow = -1;
    return true;
}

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

void PrinterSetupViewController::accessoryConnected(const ExternalAccessory& accessory)
{
    // An accessory of another maker gives no entry and is passed over without a word.
    if (SetupPrinters::getPrinterDictionaryFromPrinterObject(accessory).isEmpty())
        return;
    addNewPrinterObject(SetupPrinters::getPrinterDictionaryFromPrinterObject(accessory), nullptr);
}

void PrinterSetupViewController::browseNetworkPrinters()
{
    QPointer<PrinterSetupViewController> self(this);
    NetworkPrinterBrowser::browse([self](const QList<NetworkPrinterBrowser::Found>& found) {
        if (!self)
            return;
        QVariantList entries;
        for (const auto& f : found) {
            const QVariantMap entry = SetupPrinters::getPrinterDictionaryFromPrinterObject(NetworkPrinter{f.url, f.displayName});
            // Printers already in the list are not offered again.
            if (!entry.isEmpty() && !SetupPrinters::doesPrintersMutableArrayContainPrinterObject(self->printersMutableArray(), entry))
                entries << entry;
        }
        self->showNetworkChoices(entries);
    });
}

void PrinterSetupViewController::showNetworkChoices(const QVariantList& printers)
{
    loadViewIfNeeded();
    XLNRetire::layoutItems(m_networkLayout);
    for (const QVariant& p : printers) {
        const QVariantMap entry = p.toMap();
        auto* b = new XLNButton(m_networkPanel);
        b->setText(entry.value(kDisplayName).toString());
        b->setMinimumHeight(XLNMinimumTouchSize);
        m_networkLayout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, entry] {
            if (addNewPrinterObject(entry, nullptr))
                m_networkPanel->hide();
        });
    }
    if (printers.isEmpty()) {
        auto* none = new XLNLabel(QStringLiteral("labelNoNetworkPrinters"), m_networkPanel);
        none->setWordWrap(true);
        m_networkLayout->addWidget(none);
    }
    m_networkPanel->show();
}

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

void PrinterSetupViewController::notificationCenter(const Notification& notification)
{
    if (notification.name != UpdateSetupPrintersPlistNotif)
        return;
    Error error;
    if (!SetupPrinters::updatePlistWithPrintersArray(printersMutableArray(), &error)) {
        AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
            QStringLiteral("alertTitlePrinterError"), Language::translate(QStringLiteral("alertMessageSavePrinters")), this);
        markChanged();
        return;
    }
    // Saved over an unreadable file: from now on the list on screen is the file.
    m_loadFailed = false;
}

void PrinterSetupViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    m_saveItem->save();
}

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
    if (titleKey == QLatin1String("alertTitleSynchronizingSetupDataSettings")
        && actionType == AlertControllerMethods::ActionYes && info.isValid())
        synchronizePrinterSettings(info.toInt());
}

void PrinterSetupViewController::synchronizePrinterSettings(int codeid)
{
    if (m_synchronizing)
        return;
    m_synchronizing = true;
    XLNProgressHUD::showHUDAddedTo(this, QStringLiteral("progressSynchronizing"));
    const QVariantList list = printersMutableArray();
    QPointer<PrinterSetupViewController> self(this);
    QThreadPool::globalInstance()->start([self, codeid, list] {
        Error error;
        QVariantList received;
        if (codeid == 1)
            SetupSettings::sendPrinterSettings(list, &error);
        else
            received = SetupSettings::getPrinterSettingsWithError(&error);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [self, error, received] {
                if (!self)
                    return;
                self->m_synchronizing = false;
                XLNProgressHUD::hideHUDForView(self);
                if (!error.isNull()) {
                    AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                        error, QStringLiteral("alertTitleSynchronizingSetupDataSettings"), self);
                    return;
                }
                self->applyReceivedPrinters(received);
            },
            Qt::QueuedConnection);
    });
}
