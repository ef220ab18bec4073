#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <memory>
#include <optional>

class Dt;

// One row of a history list: a finished or parked document, a cash movement or a related document.
// A plain object, never saved. Filled by result-column name (`setValueForKey`) or from a header in memory;
// the status, type and customer texts are derived from the raw fields on first read and then kept.
class RetailTransactionsObject {
public:
    QDateTime curdate;
    QDateTime insdate;
    qint64 map = 0;
    QString pda;
    std::optional<qint64> canceled;
    std::optional<qint64> seq_nr;
    std::optional<qint64> status;
    QString iuser;
    QString iuser_descr;
    QString customer;
    QString customer_type;        // null when missing
    QString transaction_code;
    mutable QString transaction_descr;  // raw (null when missing); read resolved through transactionDescr()
    QString transaction_type;
    std::optional<double> final_value;
    QString payway;
    QString to_cash_register;
    std::optional<qint64> map_tran_pos;
    std::optional<qint64> printed;
    std::optional<qint64> mydata_status;
    QString mydata_message;       // the reason of a failed attempt (status 0 or -1); null otherwise
    std::optional<qint64> can_be_transformed;
    std::optional<qint64> transformedTo;
    std::optional<qint64> transformedFrom;
    QString tbname;

    // Marker the sale queries give instead of a description: the text comes from the store's sale codes.
    static inline const QString DocTranslationMarker = QStringLiteral("get_doc_translation");

    // Derived texts (translated, selected language); a null QString means "no text".
    QString doc_status_descr() const;
    QString print_status_descr() const;
    QString transformation_status_descr() const;
    QString mydata_status_descr() const;
    // Sent, its outcome unknown: the stored reason says so.
    bool isMyDataOutcomeUnknown() const;
    QString transactionDescr() const;
    QString customer_descr() const;
    void setDoc_status_descr(const QString& text) { m_docStatusDescr = text; }
    void setPrint_status_descr(const QString& text) { m_printStatusDescr = text; }
    void setTransformation_status_descr(const QString& text) { m_transformationStatusDescr = text; }
    void setMydata_status_descr(const QString& text) { m_mydataStatusDescr = text; }
    void setCustomer_descr(const QString& text) { m_customerDescr = text; }

    // Theme colour name of the row's document type; not kept.
    QString getRetailTranTypeColorName() const;

    // Every field by its name (the list filters use the names); derived names go through the derivation.
    QVariant valueForKey(const QString& name) const;
    // Sets a field from a result column of that name; unknown names are ignored. Null leaves it empty.
    void setValueForKey(const QString& name, const QVariant& value);
    // Whether a field of that name exists (for filters written by name).
    static bool hasFieldNamed(const QString& name);

    // The attached header (a copy), or nullptr.
    std::shared_ptr<Dt> dtModel() const { return m_dtModel; }
    void addDtToObject(const std::shared_ptr<Dt>& dt);

    // A row for a header already in memory; nullopt without a header.
    static std::optional<RetailTransactionsObject> getRetailTransactionsObjectForDt(const std::shared_ptr<Dt>& dt);

    // The related documents of `dt`: the document it cancels, the one it reproduces, those it was made from
    // and those made from it, each with its relation key in `transaction_type`; in the database's order.
    // A failure gives an empty list and, when asked for, the error.
    static QList<RetailTransactionsObject> fetchDtRelativesReproducedAndCancelledForDt(const std::shared_ptr<Dt>& dt,
                                                                                       Error* error = nullptr);
    // The attached header's related documents, fetched on first read and kept; empty without a header.
    // A failed fetch keeps nothing, so the next read tries again.
    QList<RetailTransactionsObject> relativesRetailObjectsArray() const;

    // The device's parked documents (dt_temp) of the store's six sale codes, without `exceptCurrentDt`,
    // newest first. A database failure gives an empty list and the error.
    static QList<RetailTransactionsObject> fetchTempRetailSalesHistoryWithError(
        Error* error, const std::shared_ptr<Dt>& exceptCurrentDt = nullptr);

    // A select of the history lists: its text and the values bound to it, in order. Nothing typed, scanned
    // or synchronised is ever part of the text.
    struct Statement {
        QString sql;
        QVariantList binds;
        bool isEmpty() const { return sql.isEmpty(); }
        // Joins another part with UNION (none before the first part).
        void unite(const Statement& part);
    };
    // The documents of `table` ("dt" or "dt_temp"; empty means "dt") of the logged-in store: of this device,
    // or of the cash register while the flag is set and the logged-in cashier holds the active opening;
    // of the codes of `doccodes` (a comma-separated list, split untrimmed; empty: every code); of the
    // register opening `posTranMasterMap` (0: any); between the dates (both given); without the parked
    // copy of `exceptCurrentDt` (dt_temp only).
    static Statement fetchTransactionsHistorySqlForTable(const QString& table, const QString& doccodes,
                                                         const QDateTime& from, const QDateTime& to,
                                                         const std::shared_ptr<Dt>& exceptCurrentDt,
                                                         qint64 posTranMasterMap,
                                                         bool replacePdaWithCashRegisterInWhere);
    // The cash movements of this device of the store's payment document types; empty without such types.
    static Statement createSqlStatementForTransactionsAllowedDoctypePayments(const QDateTime& from,
                                                                            const QDateTime& to,
                                                                            qint64 posTranMasterMap);
    // The list fetches. Without a from date: nothing, no error, no query. A to date missing or before the
    // from date becomes the from date. Rows newest first; a failure gives no rows and the error.
    static QList<RetailTransactionsObject> fetchStoreTransactionsHistory(const QDateTime& from, const QDateTime& to,
                                                                        Error* error);
    static QList<RetailTransactionsObject> fetchRetailSalesHistory(const QDateTime& from, const QDateTime& to,
                                                                   const std::shared_ptr<Dt>& exceptCurrentDt,
                                                                   qint64 posTranMasterMap, Error* error);
    static QList<RetailTransactionsObject> fetchCashRegisterTransactionsThatIncludeCt(const QDateTime& from,
                                                                                     const QDateTime& to,
                                                                                     qint64 posTranMasterMap,
                                                                                     Error* error);
    // The customer text of one document of this device (as the lists build it), or null.
    static QString getCustomerTypeForDt(const std::shared_ptr<Dt>& dt);
    // Runs a statement into rows sorted newest first (stable: equal dates keep the database's order).
    static QList<RetailTransactionsObject> runHistoryStatement(const Statement& statement, Error* error);

private:
    mutable std::optional<QString> m_docStatusDescr;
    mutable std::optional<QString> m_printStatusDescr;
    mutable std::optional<QString> m_transformationStatusDescr;
    mutable std::optional<QString> m_mydataStatusDescr;
    mutable std::optional<QString> m_customerDescr;
    std::shared_ptr<Dt> m_dtModel;
    mutable std::shared_ptr<const QList<RetailTransactionsObject>> m_relatives;
};

Q_DECLARE_METATYPE(RetailTransactionsObject)
Q_DECLARE_METATYPE(QList<RetailTransactionsObject>)
