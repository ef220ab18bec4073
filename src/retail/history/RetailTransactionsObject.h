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
