#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"
#include "retail/print/PrintJobPresenter.h"
#include "transaction/MultiDelegateMethods.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QSizeF>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <optional>

class MyDataDocumentTrace;
class PrintForm;
class Pt;
class SalesTransactionObject;

// One kind of paper for one document (0 the receipt, 1 change cards, 2 vouchers): its print form, how
// it prints, the items it can print and the user's selection of them, the PDFs made from them, the
// printer that prints its form, and the end of printing told to its listeners.
//
// The items: a receipt prints the document's lines (Pt; the other records of a gift-card or variable
// document), change cards one line copy of quantity 1 per unit of each line whose item has a change-card
// category with a scenario, vouchers the document's issued vouchers (VoucherTran).
class PrintTranFormObject : public QObject {
public:
    static constexpr quint64 NoFormType = std::numeric_limits<qint64>::max();
    enum Status : qint64 {
        Idle = std::numeric_limits<qint64>::max(),
        Printing = -2,
        Printed = 1,
        NotPrinted = 0,
        Failed = -1,
        ChoosePrinter = -3,
    };

    PrintTranFormObject(const std::shared_ptr<SalesTransactionObject>& tran, quint64 formType, bool asStrong = false);

    std::shared_ptr<SalesTransactionObject> tranObject() const;
    quint64 formType() const { return m_formType; }
    std::shared_ptr<PrintForm> printForm() const { return m_printForm; }
    // 0 no print, 1 after asking, 2 at once, 3 after the user picks the vouchers; none when not set.
    std::optional<qint64> autoPrint() const { return m_autoPrint; }
    bool allowsReprint() const { return m_allowsReprint; }
    // The receipt's document, or one of the vouchers, has been printed.
    bool isPrinted() const { return m_isPrinted; }
    // What the voucher scenario asks of typed voucher codes (kept when it does not create codes itself).
    std::optional<qint64> checkValueInIssue() const { return m_checkValueInIssue; }
    QString foundValueInCode() const { return m_foundValueInCode; }
    // Kept for the completion screen: it printed the receipt without asking. The job never changes it.
    bool printedAuto() const { return m_printedAuto; }
    void setPrintedAuto(bool printedAuto) { m_printedAuto = printedAuto; }
    qint64 printingStatus() const { return m_printingStatus; }
    QVariantMap selectedPrinter() const { return m_selectedPrinter; }
    QUrl selectedPrinterURL() const { return m_selectedPrinterURL; }
    QVariantList printersArray() const { return m_printersArray; }

    bool shouldCreatePdf() const;
    bool shouldCreateJson() const;
    bool shouldPrintData() const;

    // The printable items, built on first read and kept (never null once built).
    RecordList itemsArray();
    // The items chosen for printing, in the order chosen; every printable item starts chosen.
    RecordList selectedItemsMutableArray() const { return m_selected; }
    void applySelectedItems(const RecordList& items);
    // Appends a printable item not chosen yet; anything else changes nothing.
    void addSelectedItem(const std::shared_ptr<PersistentRecord>& item);
    void removeSelectedItem(const std::shared_ptr<PersistentRecord>& item);
    bool isSelectedItem(const std::shared_ptr<PersistentRecord>& item);
    // The selection changed: the PDFs and the print-server document are made again.
    void selectedItemsDidRefreshed();
    // Vouchers: keeps chosen only those with a code (`code2`), and drops those already printed.
    void checkSelectedItemsArrayAndRemoveEmptyBarcode();
    void checkSelectedItemsArrayAndRemovePrinted();

    void addDelegate(PrintTranFormObjectDelegate* delegate) { m_delegates.addDelegate(delegate); }

    // Page in layout units (96 per inch): a roll is its width by 0; sheets 794 x 559 or 794 x 1123.
    QSizeF getPageSize() const;
    QByteArray getPDFDataWithError(Error* error);
    QList<QByteArray> getPrintablePDFDataArrayWithError(Error* error);
    // The print-server document of the selection, made once and kept until the selection changes;
    // empty without error when the form is not a print-server form, error 202 with no selection.
    QByteArray getJSONDataWithError(Error* error);
    QUrl getPrinterUrlWithError(Error* error) const;

    // Prints the selection; the end comes through printCompleted. A call while printing does nothing.
    void printFromVC(PrintJobPresenter* presenter);
    void printCompleted(bool success, const Error& error);
    void showPrintingError(const Error& error, PrintJobPresenter* presenter);
    void presentPrintersSelectionVCFrom(PrintJobPresenter* presenter);
    // The printer choice's answer: the entry chosen, printed on at once.
    void didSelectPrinter(const QVariantMap& printer);

    // ---- E-invoice authentication before printing
    // The job has something to print and its document still needs the provider's answer.
    bool shouldAuthenticateMyDataService() const;
    // Sends the document to the provider on the next turn of the event loop, with the progress indicator
    // up; the end comes to the delegates (after the user's answer when an alert asks). A call while one is
    // under way sends nothing.
    void myDataReceiptAuthenticationFromVC(PrintJobPresenter* presenter, bool showAlert = true);
    bool isAuthenticating() const { return m_authenticating; }
    // The end reported when the cashier's question closed without an answer: the caller prints nothing.
    static constexpr qint64 AuthenticationUnanswered = 110;
    static bool isUnansweredAuthentication(const Error& error);

private:
    void load();
    void sendForAuthentication(bool showAlert);
    void didSendForAuthentication(bool sent, const Error& error, const std::shared_ptr<MyDataDocumentTrace>& trace,
                                  bool showAlert);
    // The cashier's answer to the word on the provider's answer (a PrintJobPrompts::Reply).
    void didAnswerEInvoicingPrompt(int reply);
    void reportAuthentication(bool success, const Error& error);
    RecordList buildItems();
    // The receipt's payments and e-invoicing trace, read before anything is made or marked.
    bool readPrintedRecordsWithError(Error* error) const;
    RecordList changeCardUnits() const;
    QByteArray renderItems(const RecordList& items, bool margins) const;

    std::weak_ptr<SalesTransactionObject> m_tran;
    std::shared_ptr<SalesTransactionObject> m_strongTran;
    quint64 m_formType;
    std::shared_ptr<PrintForm> m_printForm;
    std::optional<RecordList> m_items;
    RecordList m_selected;
    QByteArray m_pdfData;
    QByteArray m_jsonData;
    QList<QByteArray> m_printablePdfDataArray;
    QVariantMap m_selectedPrinter;
    QUrl m_selectedPrinterURL;
    QVariantList m_printersArray;
    MultiDelegateMethods<PrintTranFormObjectDelegate> m_delegates;
    PrintJobPresenter* m_container = nullptr;
    std::weak_ptr<void> m_containerLifetime;
    PrintJobPresenter* container() const { return m_containerLifetime.expired() ? nullptr : m_container; }
    std::optional<qint64> m_autoPrint;
    std::optional<qint64> m_checkValueInIssue;
    QString m_foundValueInCode;
    bool m_allowsReprint = false;
    bool m_isPrinted = false;
    bool m_printedAuto = false;
    qint64 m_printingStatus = Idle;
    bool m_attemptMarked = false;
    bool m_authenticating = false;
    // The trace an e-invoicing alert waits with (none when it could not be kept).
    std::shared_ptr<MyDataDocumentTrace> m_alertTrace;
};
