#pragma once

#include "core/Error.h"
#include "retail/print/templates/PrintFormSetupDetail.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class Ct;
class PersistentRecord;
class PrintForm;
class PrintTranFormObject;
class PrintTranFormObjectDelegate;
class Pt;
class SalesTransactionObject;
class VoucherTran;

// The three print jobs of one finished document (0 receipt, 1 change cards, 2 vouchers) kept together,
// and, as class operations, the print-server JSON document of a job and the completion of missing item
// barcodes on lines.
class PrintTranFormMethods {
public:
    explicit PrintTranFormMethods(const std::shared_ptr<SalesTransactionObject>& tran);
    ~PrintTranFormMethods();
    PrintTranFormMethods(const PrintTranFormMethods&) = delete;
    PrintTranFormMethods& operator=(const PrintTranFormMethods&) = delete;

    PrintTranFormObject* receiptPrintFormObject() const { return m_receipt.get(); }
    PrintTranFormObject* changeCardPrintFormObject() const { return m_changeCard.get(); }
    PrintTranFormObject* voucherPrintFormObject() const { return m_voucher.get(); }
    // The document; null once it is gone (the holder does not keep it alive).
    std::shared_ptr<SalesTransactionObject> tranObject() const { return m_tran.lock(); }

    // The listener hears the printing and authentication ends of all three jobs.
    void applyDelegate(PrintTranFormObjectDelegate* delegate);

    // Gives lines without a barcode the barcode of their item (one query for all of them); the lines
    // change in memory only. Nothing is asked when every line has one.
    static void applyItemBarcodeToPtModelsArray(const QList<std::shared_ptr<Pt>>& lines);

    // ---- The print-server document
    // What the document is made of: the job's document, form type, print form, printer entry and items.
    struct JsonJob {
        std::shared_ptr<SalesTransactionObject> tran;
        quint64 formType = 0;
        std::shared_ptr<PrintForm> printForm;
        QVariantMap selectedPrinter;
        RecordList selectedItems;
    };
    static JsonJob jsonJobForPrintTranFormObject(const PrintTranFormObject& job);
    // The document as UTF-8 JSON; empty with the error when it cannot be written.
    static QByteArray getJSONDataForPrintTranFormObject(const PrintTranFormObject& job, Error* error);
    static QByteArray getJSONDataForJob(const JsonJob& job, Error* error);
    // The same before writing (texts copied from columns are PlainSlashText values).
    static QVariantMap getJSONObjectForJob(const JsonJob& job);

    struct ColumnCopyOptions {
        QStringList decimal{};              // numbers written by the decimal formatter
        QHash<QString, QString> customKeys{}; // column -> key
        bool numericKeys = false;           // "pt.qty" -> "3" ...
    };
    // Copies the columns of a record under "<table>.<column>" (or their custom or numeric keys): numbers
    // as text, dates as the database's text, markup removed from texts holding "<" and ">", line feeds
    // made spaces; empty values are left out.
    static void applyObjectsWithColumns(const QStringList& columns, const PersistentRecord* record,
                                        QVariantMap& target, const ColumnCopyOptions& options);
    static void applyObjectsWithColumns(const QStringList& columns, const PersistentRecord* record,
                                        QVariantMap& target)
    {
        applyObjectsWithColumns(columns, record, target, ColumnCopyOptions());
    }
    // Stores a non-empty value under a non-empty key.
    static void applyColumnValue(const QString& text, const QString& key, QVariantMap& target);
    // Template values: a list for a name of several values, the value for a name of one.
    static void applyObjectsFromColumnDictionary(const PrintFormSetupDetail::ColumnsDictionary& columns,
                                                 QVariantMap& target);
    // Drops entries reading "0" or the decimal formatter's zero.
    static void removeZeroIntegerAndDecimalValuesFromDictionary(QVariantMap& item);
    // "RECEIPT_QR|map:<map>|pda:<pda>" for a receipt whose header has both; else empty.
    static QString createReceiptQrCodeStringForJob(const JsonJob& job);
    static QVariantList createPaywayArrayOfDictionariesForCtModels(const QList<std::shared_ptr<Ct>>& rows);
    // Gift-card lines as models answering "code1", "typeDescr", "serviceDescr" and "value"; an empty
    // model gives an empty object.
    static QVariantList createGiftcardsArrayOfDictionariesFromArray(const TemplateModels& lines);
    // The same for a job's items: an item that is not a gift-card row gives an empty object.
    static QVariantList createGiftcardsArrayOfDictionariesFromArray(const RecordList& items);
    // The redeemed vouchers (sign -1) as "voucher_tran.code2", "voucher_tran.value", "voucher_tran.pcnt_value".
    static QVariantList createRedeemVoucherArrayOfDictionaries(const QList<std::shared_ptr<VoucherTran>>& vouchers);
    // The store's voucher message without its markup; empty when the store has none.
    static QString storeVoucherMessageText();
    static const QHash<QString, QString>& modelsPropertiesCustomKeysForJSONDictionary();
    // The related-documents text and the cancellation note of a document.
    static QString relatedDocumentsText(SalesTransactionObject& tran);
    static QString cancellationNote(SalesTransactionObject& tran);
    // VAT returned to a tax-free buyer: the bands of each VAT row's amount, summed; 0 when none.
    static double taxFreeAmount(const SalesTransactionObject& tran);

private:
    // ---- The parts of the print-server document, in the order they are built.
    // The records a job's document is made of, read once per document.
    struct JsonJobRecords;
    static QVariantMap jsonHeaderForJob(const JsonJob& job, const JsonJobRecords& records);
    static void applyReceiptHeaderParties(SalesTransactionObject& tran, const JsonJobRecords& records,
                                          QVariantMap& header);
    static QVariantMap jsonFooterForJob(const JsonJob& job, const JsonJobRecords& records);
    static void applyReceiptFooterSums(const JsonJob& job, const JsonJobRecords& records, QVariantMap& footer);
    static void applyReceiptFooterPayments(const JsonJob& job, const JsonJobRecords& records, QVariantMap& footer);
    static void applyReceiptFooterNotes(const JsonJob& job, const JsonJobRecords& records, QVariantMap& footer);
    static QVariantList jsonRowsForJob(const JsonJob& job, const JsonJobRecords& records, const QVariantMap& header,
                                       const QVariantMap& footer);
    static QVariantMap jsonReceiptDetail(const JsonJob& job, const JsonJobRecords& records);
    static QVariantMap jsonChangeCardOrVoucherDetail(quint64 formType, const std::shared_ptr<PersistentRecord>& record,
                                                     qint64 barcodeType);
    static QVariantMap jsonDocumentForJob(const JsonJob& job, const JsonJobRecords& records, const QVariantList& rows);

    std::weak_ptr<SalesTransactionObject> m_tran;
    std::unique_ptr<PrintTranFormObject> m_receipt;
    std::unique_ptr<PrintTranFormObject> m_changeCard;
    std::unique_ptr<PrintTranFormObject> m_voucher;
};
