/*
 * Builds, fills and checks the form for one web printer, then hands the result to its delegate as
 * a map. The constructor lays out three fields, and their order in m_fields (address, printer
 * name, display name) is what the later index accesses rely on. The printer dictionary and print
 * server address have to be set before viewDidLoad, which reads them to fill the form. Done goes
 * through confirm, which closes the form once the delegate accepts the entry. The name button
 * switches between a typed name and one picked from a network search, tracked by
 * m_isPrinterNameCustom.
 */
#include "retail/print/ui/PrinterSetupWebPrinterViewController.h"

#include "core/Language.h"
#include "print/NetworkPrinterBrowser.h"
#include "retail/print/SetupPrinters.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

using namespace SetupPrintersKeys;

PrinterSetupWebPrinterViewController::PrinterSetupWebPrinterViewController(QWidget* parent) : XLNViewController(parent)
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 16, 24, 16);
    layout->setSpacing(10);
    auto* form = new QFormLayout;
    form->setRowWrapPolicy(QFormLayout::WrapAllRows);
    form->setVerticalSpacing(8);
    const QStringList keys{QStringLiteral("labelURLString"), QStringLiteral("labelPrinterName"),
                           QStringLiteral("labelDisplayName")};
    const QStringList names{kURLString, kPrinterName, kDisplayName};
    // Field i pairs keys[i] with names[i], and its object name is the same key its value has in
    // the printer's entry.
    for (int i = 0; i < keys.size(); ++i) {
        auto* label = new XLNLabel(keys.at(i), view());
        label->setWordWrap(true);
        auto* field = new XLNTextField(view());
        field->setObjectName(names.at(i));
        field->setMinimumHeight(XLNMinimumTouchSize);
        m_fields << field;
        if (i == 1) {
            auto* row = new QHBoxLayout;
            m_nameButton = new XLNButton(view());
            m_nameButton->setObjectName(QStringLiteral("nameButton"));
            m_nameButton->setText(QStringLiteral("+"));
            m_nameButton->setFixedSize(XLNMinimumTouchSize + 8, XLNMinimumTouchSize);
            m_nameButton->applyButtonStyle(XLNButton::Secondary);
            row->addWidget(field, 1);
            row->addWidget(m_nameButton);
            form->addRow(label, row);
        } else {
            form->addRow(label, field);
        }
        // textEdited fires for the user's typing but not for setText, so filling a field from code
        // leaves the message alone.
        connect(field, &QLineEdit::textEdited, this, [this] { m_message->hide(); });
    }
    m_fields.at(0)->setInputMethodHints(Qt::ImhUrlCharactersOnly);
    layout->addLayout(form);
    // The network printers found, under the name they give themselves.
    m_choices = new QWidget(view());
    m_choicesLayout = new QVBoxLayout(m_choices);
    m_choicesLayout->setContentsMargins(0, 0, 0, 0);
    m_choices->hide();
    layout->addWidget(m_choices);
    m_message = new XLNLabel(view());
    m_message->setObjectName(QStringLiteral("messageLabel"));
    m_message->setWordWrap(true);
    m_message->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
    m_message->hide();
    layout->addWidget(m_message);
    layout->addStretch(1);
    connect(m_nameButton, &QPushButton::clicked, this, [this] { didNameButtonTapped(); });
}

void PrinterSetupWebPrinterViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelWebPrinterSetup"));
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(
        XLNNavigationItem::Right, m_printerDictionary ? QStringLiteral("buttonUpdatePrinter") : QStringLiteral("buttonAddPrinter"));
    // Tested first, so an edited printer keeps its own address in an editable field even when a
    // store address is set.
    if (m_printerDictionary) {
        m_fields.at(0)->setText(m_printerDictionary->value(kURLString).toString());
        m_fields.at(1)->setText(m_printerDictionary->value(kPrinterName).toString());
        m_fields.at(2)->setText(m_printerDictionary->value(kDisplayName).toString());
    } else if (!m_storePrintServerURL.isEmpty()) {
        // The register's or store's print server: the address is given, not typed.
        m_fields.at(0)->setText(m_storePrintServerURL);
        m_fields.at(0)->setReadOnly(true);
        m_hasStorePrintServerURL = true;
    }
    for (XLNTextField* f : m_fields)
        f->setCursorPosition(0);
}

void PrinterSetupWebPrinterViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    confirm();
}

// Returns false so that confirm can end with this call. An index outside the list gives a null
// field, and the focus then stays put.
bool PrinterSetupWebPrinterViewController::fail(const QString& messageKey, int fieldIndex)
{
    m_message->setText(Language::translate(messageKey));
    m_message->show();
    if (XLNTextField* f = m_fields.value(fieldIndex))
        f->setFocus();
    return false;
}

bool PrinterSetupWebPrinterViewController::confirm()
{
    const QString url = m_fields.at(0)->text().trimmed();
    const QString printerName = m_fields.at(1)->text().trimmed();
    const QString displayName = m_fields.at(2)->text().trimmed();
    // Fields are tested after trimming, so a few spaces count as blank, and in order, so the first
    // blank one gets the focus.
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields.at(i)->text().trimmed().isEmpty())
            return fail(QStringLiteral("messageEditRequiredField"), i);
    }
    if (displayName == printerName)
        return fail(QStringLiteral("alertMessagePrinterInvalidName"), 2);
    if (!SetupPrinters::isAcceptableURL(url, SetupPrinters::OriginWeb))
        return fail(QStringLiteral("messagePrintServerAddressInvalid"), 0);
    QVariantMap entry{{kOrigin, SetupPrinters::OriginWeb}, {kURLString, url}, {kPrinterName, printerName},
                      {kDisplayName, displayName}};
    // The form has no field for print forms, so those already assigned are copied over here;
    // otherwise an edit would lose them. An empty list adds no key.
    if (m_printerDictionary && !m_printerDictionary->value(kPrintForms).toList().isEmpty())
        entry.insert(kPrintForms, m_printerDictionary->value(kPrintForms));
    m_message->hide();
    // The old entry goes along so the delegate can tell a replaced printer from a new one, for
    // which it is nullopt. A refusal leaves the form open with the fields as typed; without a
    // delegate the form just closes.
    if (m_delegate && !m_delegate->printerSetupWebPrinterVCShouldDismissWithNewPrinterDictAndOldPrinterDict(
                          this, entry, m_printerDictionary))
        return false;
    closeVC();
    return true;
}

// With a picked name this goes back to typing and stops there; with a typed name it starts a
// search, answered in the callback.
void PrinterSetupWebPrinterViewController::didNameButtonTapped()
{
    if (!m_isPrinterNameCustom) {
        // Back to typing: the picked name and the name it gave the list go.
        m_isPrinterNameCustom = true;
        m_fields.at(1)->clear();
        m_fields.at(2)->clear();
        m_fields.at(1)->setReadOnly(false);
        m_nameButton->setText(QStringLiteral("+"));
        m_fields.at(1)->setFocus();
        return;
    }
    m_nameButton->setEnabled(false);
    m_message->setText(Language::translate(QStringLiteral("labelSearchingNetworkPrinters")));
    m_message->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    m_message->show();
    // The form may be deleted while the search runs; the guarded pointer is then null and the
    // callback returns before touching a widget.
    QPointer<PrinterSetupWebPrinterViewController> self(this);
    NetworkPrinterBrowser::browse([self](const BackgroundResult<QList<NetworkPrinterBrowser::Found>>& searched) {
        if (!self)
            return;
        QStringList names;
        // The value is read only from an answered search; otherwise the list stays empty and
        // showNetworkChoices puts up its no-names line.
        const QList<NetworkPrinterBrowser::Found> found = searched.isAnswered() ? searched.value() : QList<NetworkPrinterBrowser::Found>();
        for (const auto& f : found) {
            // A choice carries only the name, so unnamed printers are dropped and equal names
            // offered once: "A", "", "A" gives the one choice "A".
            if (!f.displayName.isEmpty() && !names.contains(f.displayName))
                names << f.displayName;
        }
        self->m_nameButton->setEnabled(true);
        self->m_message->applyThemeTextColorName(QStringLiteral("errorLabelColor"));
        // A search that failed says why where the search was announced; the name may still be typed.
        if (searched.isFailed())
            self->m_message->setText(searched.error().errorMessage());
        else
            self->m_message->hide();
        self->showNetworkChoices(names);
    });
}

void PrinterSetupWebPrinterViewController::showNetworkChoices(const QStringList& names)
{
    // takeAt hands over the layout item, which does not own its widget, so each is released
    // separately. Without this a second search would add its buttons below the old ones.
    while (QLayoutItem* item = m_choicesLayout->takeAt(0)) {
        if (QWidget* w = item->widget())
            w->deleteLater();
        delete item;
    }
    for (const QString& name : names) {
        auto* b = new XLNButton(m_choices);
        b->setObjectName(QStringLiteral("networkPrinterChoice"));
        b->setText(name);
        b->setMinimumHeight(XLNMinimumTouchSize);
        b->applyButtonStyle(XLNButton::Secondary);
        m_choicesLayout->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, name] { pickNetworkPrinter(name); });
    }
    if (names.isEmpty()) {
        auto* none = new XLNLabel(QStringLiteral("labelNoNetworkPrinterNames"), m_choices);
        none->setWordWrap(true);
        m_choicesLayout->addWidget(none);
    }
    m_choices->show();
}

// The "(WEB) " prefix keeps the display name different from the printer name, as confirm requires:
// "Kitchen" gives "(WEB) Kitchen". The name field stays read-only until the button returns to
// typing.
void PrinterSetupWebPrinterViewController::pickNetworkPrinter(const QString& name)
{
    m_fields.at(1)->setText(name);
    m_fields.at(2)->setText(QStringLiteral("(WEB) %1").arg(name));
    m_fields.at(1)->setReadOnly(true);
    m_isPrinterNameCustom = false;
    m_nameButton->setText(QStringLiteral("−"));
    m_message->hide();
    // The choices go after the tap that picked one has ended.
    m_choices->hide();
}
