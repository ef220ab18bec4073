#pragma once

#include "ui/XLNViewController.h"

#include <QVariantMap>

#include <optional>

class PrinterSetupWebPrinterViewController;
class QVBoxLayout;

class PrinterSetupWebPrinterDelegate {
public:
    virtual ~PrinterSetupWebPrinterDelegate() = default;
    // True lets the form close (the printer was taken into the list).
    virtual bool printerSetupWebPrinterVCShouldDismissWithNewPrinterDictAndOldPrinterDict(
        PrinterSetupWebPrinterViewController* vc, const QVariantMap& newPrinter,
        const std::optional<QVariantMap>& oldPrinter) = 0;
};

// A printer reached through a web print server: the server's address, the printer's own name (typed, or
// one of the network printers found, offered by the name row's + button) and the name the lists show.
// A new printer's address is the register's or store's print server when one is set, and is then not typed.
class PrinterSetupWebPrinterViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit PrinterSetupWebPrinterViewController(QWidget* parent = nullptr);

    void setPrinterDictionary(const std::optional<QVariantMap>& printer) { m_printerDictionary = printer; }
    void setDelegate(PrinterSetupWebPrinterDelegate* delegate) { m_delegate = delegate; }
    // The address a new printer starts with (read-only when not empty).
    void setStorePrintServerURL(const QString& url) { m_storePrintServerURL = url; }

    void viewDidLoad() override;
    void didDoneButtonTapped(QObject* sender) override;

    // Checks the fields and asks the delegate; false while the form stays.
    bool confirm();
    // The name row's button: the network printers found to pick from, or, with one picked, typing again.
    void didNameButtonTapped();
    void pickNetworkPrinter(const QString& name);

    XLNTextField* field(int index) const { return m_fields.value(index); }
    XLNButton* nameButton() const { return m_nameButton; }
    QWidget* networkChoices() const { return m_choices; }
    XLNLabel* messageLabel() const { return m_message; }
    bool hasStorePrintServerURL() const { return m_hasStorePrintServerURL; }
    bool isPrinterNameCustom() const { return m_isPrinterNameCustom; }

private:
    bool fail(const QString& messageKey, int fieldIndex);
    void showNetworkChoices(const QStringList& names);

    std::optional<QVariantMap> m_printerDictionary;
    PrinterSetupWebPrinterDelegate* m_delegate = nullptr;
    QString m_storePrintServerURL;
    bool m_hasStorePrintServerURL = false;
    bool m_isPrinterNameCustom = true;
    QList<XLNTextField*> m_fields;
    XLNButton* m_nameButton = nullptr;
    QWidget* m_choices = nullptr;
    QVBoxLayout* m_choicesLayout = nullptr;
    XLNLabel* m_message = nullptr;
};
