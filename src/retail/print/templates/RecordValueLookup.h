#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include "db/PersistentRecord.h"

#include <memory>
#include <optional>
#include <type_traits>

// One supplier of values by name for templates and print-server documents: a record (its columns, then
// the values its class derives, such as a line's "finalValue" or a payment row's "paywayDescr"), or a
// plain map of named values.
struct TemplateModel {
    TemplateModel() = default;
    template <class R, std::enable_if_t<std::is_base_of_v<PersistentRecord, R>, int> = 0>
    TemplateModel(std::shared_ptr<R> r) : record(std::move(r)) {} // NOLINT: a model of a record
    TemplateModel(QVariantMap v) : values(std::move(v)) {}                         // NOLINT: a model of values

    std::shared_ptr<PersistentRecord> record;
    QVariantMap values;

    bool isRecord() const { return record != nullptr; }
    bool isEmpty() const { return !record && values.isEmpty(); }
};
using TemplateModels = QList<TemplateModel>;

class RecordValueLookup {
public:
    // The record's table as documents name it: "_temp" removed, so a parked header answers as "dt".
    static QString tableNameForRecord(const PersistentRecord& record);
    // The value of a name: a column the record holds (null when the column is empty), else a value its
    // class derives; nullopt when the record has neither.
    static std::optional<QVariant> valueForName(const PersistentRecord& record, const QString& name);
    static std::optional<QVariant> valueForName(const TemplateModel& model, const QString& name);

    // A value of a number type (not a flag).
    static bool isNumber(const QVariant& value);
    // A number as written when no formatter applies: whole numbers (a map such as 20240105101530) as
    // 64-bit integer text, others in their shortest form with a point.
    static QString plainNumberText(const QVariant& value);
};
