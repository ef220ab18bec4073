#pragma once

#include "retail/print/ui/PrinterSetupWebPrinterViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/SettingsSaveBarItem.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QPointer>
#include <QSet>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class PrintForm;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class XLNLabel;
class XLNTextField;
class XLNButton;
class ModelDataPickerTableViewController;
struct ExternalAccessory;

// The device's printers: add network, web and Bluetooth printers, switch them on and off, choose the
// forms each prints, edit or delete a web printer. Changes stay on screen until the save item posts
// "UpdateSetupPrintersPlist"; only then is setupPrinters.plist written.
//
// Each row carries its actions as buttons (edit for web printers, delete in red; a swipe to the left asks
// as the red button does), and a tap on the printer opens the choice of its print forms.
class PrinterSetupViewController : public XLNViewController,
                                   public AlertControllerMethodsDelegate,
                                   public ModelDataPickerViewControllerDelegate,
                                   public PrinterSetupWebPrinterDelegate {
    Q_OBJECT
public:
    static inline const QString UpdateSetupPrintersPlistNotif = QStringLiteral("UpdateSetupPrintersPlist");
    static inline const QString PrinterSetupChanged = QStringLiteral("Printer Setup Changed");
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("PrinterSetupViewController"); }

    explicit PrinterSetupViewController(QWidget* parent = nullptr);
    ~PrinterSetupViewController() override;

    QVariantList printersMutableArray();
    // "%d %@": the active printers and the word for selected.
    QString displayValue();
    // The same for the printers the file holds (the settings list's row).
    static QString savedDisplayValue();
    SettingsSaveBarItem* editTableViewItem() const { return m_saveItem.get(); }

    // Adds through the printer list; a printer already there gives the conflict alert and false.
    bool addNewPrinterObject(const QVariantMap& printer, const QVariantMap* oldPrinter,
                             XLNViewController* alertOver = nullptr);
    void setPrinterActive(int row, bool active);
    void setPrinterForms(int row, const QStringList& formCodes);
    // The choice of the print forms a printer prints: the forms this store and register use, those the
    // printer prints already chosen. Done replaces its forms; the way out changes nothing.
    ModelDataPickerTableViewController* presentPrintFormsPicker(int row);
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                  const ModelDataPickerObjectList& items) override;
    // The delete button: asks first, naming the printer; only the red verb deletes it.
    void askToDeletePrinter(int row);
    void deletePrinter(int row);
    // The web printer form, empty (row -1) or holding a web printer's entry.
    PrinterSetupWebPrinterViewController* openWebPrinterForm(int row = -1);
    bool printerSetupWebPrinterVCShouldDismissWithNewPrinterDictAndOldPrinterDict(
        PrinterSetupWebPrinterViewController* vc, const QVariantMap& newPrinter,
        const std::optional<QVariantMap>& oldPrinter) override;
    // The Bluetooth button: the accessory picker, whose connected printers are added; says why when there
    // is no print-assistant address or no accessory.
    void addBluetoothPrinter();
    void accessoryConnected(const ExternalAccessory& accessory);
    // The network printers the print system finds (its queues and the IPP printers announced on the
    // network), named by themselves, off the GUI thread; and a field for an address typed by hand.
    void browseNetworkPrinters();
    bool isBrowsingNetworkPrinters() const { return m_browsing; }
    // The typed address: taken only after the printer answered an IPP request there.
    void checkTypedPrinterAddress();
    // "host", "host:port" or an ipp(s) address; invalid when it is none of these.
    static QUrl printerURLFromTypedAddress(const QString& typed);
    // A test page to a network printer of the list; false when it is no network printer or one is printing.
    bool printTestPage(int row);
    // Replaces the list by one received from the back office, entry by entry checked.
    void applyReceivedPrinters(const QVariantList& received);

    // The settings menu: 1 sends the list to the back office, 2 replaces it by the copy kept there; each asks first.
    void didSelectSettingsMenuCode(int codeid);
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    // Sending (1) or getting (2) on a pool thread; the answer comes back on the GUI thread.
    void synchronizePrinterSettings(int codeid);
    bool isSynchronizing() const { return m_synchronizing; }

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear() override;
    void viewWillDisappear() override;
    void notificationCenter(const Notification& notification) override;
    void didDoneButtonTapped(QObject* sender) override;
    // Back to the settings: changes not saved are given up only after the user agrees.
    void didBackButtonTapped(QObject* sender) override;

    // For tests: the rows shown and the web form's fields.
    QList<QWidget*> printerRows() const { return m_rows; }
    PrinterSetupWebPrinterViewController* webForm() const { return m_webForm; }
    QWidget* networkPanel() const { return m_networkPanel; }
    XLNTextField* addressField() const { return m_addressField; }
    XLNButton* checkAddressButton() const { return m_checkAddressButton; }
    XLNLabel* addressMessage() const { return m_addressMessage; }

private:
    void reloadTable();
    void removePrinterRows();
    QWidget* newPrinterRow(int index, const QVariantMap& printer, const QList<std::shared_ptr<PrintForm>>& forms);
    QHBoxLayout* newPrinterActionsRow(QWidget* row, int index, const QVariantMap& printer, qsizetype formCount);
    QHBoxLayout* newPrinterFormsRow(QWidget* row, int index, const QStringList& assigned,
                                    const QList<std::shared_ptr<PrintForm>>& forms);
    void markChanged();
    void showNetworkChoices(const QVariantList& printers, bool searching);
    void showAddressMessage(const QString& text, bool error);
    void setTestPageButtonBusy(const QString& url, bool busy);

    std::optional<QVariantList> m_printers;
    std::unique_ptr<SettingsSaveBarItem> m_saveItem;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_listWidget = nullptr;
    QVBoxLayout* m_listLayout = nullptr;
    QList<QWidget*> m_rows;
    XLNLabel* m_emptyLabel = nullptr;
    QPointer<PrinterSetupWebPrinterViewController> m_webForm;
    QWidget* m_networkPanel = nullptr;
    QWidget* m_networkChoices = nullptr;
    QVBoxLayout* m_networkLayout = nullptr;
    XLNTextField* m_addressField = nullptr;
    XLNButton* m_checkAddressButton = nullptr;
    XLNLabel* m_addressMessage = nullptr;
    bool m_browsing = false;
    bool m_checkingAddress = false;
    QSet<QString> m_testPrintRows;
    bool m_loadFailed = false;
    bool m_synchronizing = false;
};
