#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <limits>
#include <memory>
#include <optional>

class DatabaseConnection;
class ReceiptTranMaster;

// One document the back office lists for a receipt policy, and the reading and writing around it: the
// statements of `spc_tavro_receipt_management` (layouts "list" and "data"), the list answer turned into
// such objects, and one document's data answer turned into the records of a receipt.
class ReceiptDocSelectionObject {
public:
    // A line counter not yet read: the next document reads it from the database (a stored receipt) or
    // starts at 0 (a new one).
    static constexpr quint64 UnsetLine = quint64(std::numeric_limits<qint64>::max());

    std::optional<qint64> map;
    QString pda;
    qint64 pending = 0;
    QString doccode;
    QDateTime insdate;
    std::optional<qint64> seq_nr;
    QString tradecode;
    QString customer;
    QString notes;
    QString policy;
    QString doctype;
    QList<QStringList> dataArray;
    std::shared_ptr<ReceiptTranMaster> receiptTranMaster;
    quint64 lastTranDocLine = UnsetLine;
    quint64 lastTranDetailLine = UnsetLine;

    bool isPending() const { return pending == -1; }
    bool isAvailable() const { return pending == 0; }
    bool isCompleted() const { return pending == 1; }
    // Available, and named well enough that its data can be asked for.
    bool isSelectable() const { return isAvailable() && map.value_or(0) != 0 && !pda.isEmpty(); }

    // ---- Statements (text for the back office: every text value quoted, apostrophes doubled)
    static QString getMainProcedureString();
    // Keys "policy" (text), "dateFrom" and "dateTo" (dates, each optional). Empty without a policy.
    static QString getDocListProcedureWithCriteria(const QVariantMap& criteria);
    // Empty for a document without `map` or `pda`.
    static QString getDocDetailDataProcedureFor(const ReceiptDocSelectionObject* doc);

    // ---- Answers
    // One object per row, in the answer's order, with `policy` set. A row naming a document that is
    // already in a local receipt (same map and pda) says -1 while that receipt is open, else its
    // `is_closed`. The local receipts are read with `db`.
    static QList<std::shared_ptr<ReceiptDocSelectionObject>> getReceiptDocSelectionOjectsFromArrayForPolicy(
        const QList<QStringList>& rows, const QString& policy, DatabaseConnection& db, Error* error = nullptr);
    static std::shared_ptr<ReceiptTranMaster> getReceiptTranMasterForPolicy(const QString& policy);
    // The records to save for a document with data rows: the new header first (for the first document
    // of a new receipt), then its source-document record, expected lines and boxes. Empty when there is
    // nothing to save or the line counters could not be read (error set).
    static RecordList getModelsForReceiptDoc(ReceiptDocSelectionObject& doc, DatabaseConnection& db,
                                             Error* error = nullptr);
    static RecordList createModelsForReceiptDoc(ReceiptDocSelectionObject& doc);
    // Keeps the first box of each box number among `records` (two documents naming box B1 give one box).
    static RecordList withoutRepeatedBoxes(const RecordList& records);

    // ---- Local reads
    // The highest `line` of a receipt in "receipt_tran_doc" or "receipt_tran_detail"; 0 for another table,
    // an empty pda, a null or zero map, or no lines.
    static qint64 getLastLineForTnameWithMapAndPda(const QString& table, std::optional<qint64> map, const QString& pda,
                                                   DatabaseConnection& db, Error* error = nullptr);
    // The source documents of every local receipt, `pending` holding the receipt's `is_closed`.
    static QList<std::shared_ptr<ReceiptDocSelectionObject>> getExistingReceiptTranDocMapArray(DatabaseConnection& db,
                                                                                             Error* error = nullptr);

    // ---- Values
    enum class FieldType { Text, Integer, Number, Date };
    // Sets a field of this object from an answer's text: empty text is null, a value that does not
    // convert leaves the field null. False when the object has no such field.
    bool applyStringValueForColumn(const QString& value, const QString& column);
    // The same for a record's column of the given type.
    static void applyStringValueToModelForColumnWithPropertyType(const QString& value, PersistentRecord& model,
                                                                 const QString& column, FieldType type);
    static QVariant convertedValue(const QString& value, FieldType type);
};

using ReceiptDocSelectionObjectPtr = std::shared_ptr<ReceiptDocSelectionObject>;
using ReceiptDocSelectionObjects = QList<ReceiptDocSelectionObjectPtr>;
