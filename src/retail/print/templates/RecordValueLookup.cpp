/*
 * Answers a name used in a print template with a value from a record or from a plain set of named
 * values. For a record the search goes from a translated document description to the stored
 * columns and then to a table of computed values, keyed by table and name. An empty optional means
 * the name is unknown, whereas an invalid variant is a known name without a value, and callers
 * rely on that difference. The number helpers tell the caller which values can be formatted and
 * write those that have no format.
 */
#include "retail/print/templates/RecordValueLookup.h"

#include <QLocale>

#include <cmath>

#include "db/PersistentRecord.h"
#include "records/Document.h"
#include "records/GiftcardTran.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "retail/shared/Ct.h"

#include <QHash>

#include <functional>

namespace {

using DerivedValue = std::function<QVariant(PersistentRecord&)>;

// Values a record class answers by name beside its columns, per table (as documents name it).
const QHash<QString, QHash<QString, DerivedValue>>& derivedValuesByTable()
{
    // Built once, on the first call, and shared read only from then on.
    static const QHash<QString, QHash<QString, DerivedValue>> table = [] {
        // The casts give null when a record has the table's name but another class; the getter is
        // then skipped and an invalid value returned.
        const auto pt = [](PersistentRecord& r) -> Pt* { return dynamic_cast<Pt*>(&r); };
        QHash<QString, DerivedValue> line{
            {QStringLiteral("itemDescr"),
             [pt](PersistentRecord& r) { return pt(r) ? QVariant(pt(r)->itemDescr()) : QVariant(); }},
            {QStringLiteral("initialValue"),
             [pt](PersistentRecord& r) { return pt(r) ? QVariant(pt(r)->initialValue()) : QVariant(); }},
            {QStringLiteral("finalValue"),
             [pt](PersistentRecord& r) { return pt(r) ? QVariant(pt(r)->finalValue()) : QVariant(); }},
            {QStringLiteral("totalDiscValue"),
             [pt](PersistentRecord& r) { return pt(r) ? QVariant(pt(r)->totalDiscValue()) : QVariant(); }},
            {QStringLiteral("itemBrand"),
             [pt](PersistentRecord& r) {
                 const auto item = pt(r) ? pt(r)->itemModel() : nullptr;
                 // A missing item and an item with an empty brand look the same to the template:
                 // both give an invalid value, which prints as nothing.
                 return item && !item->brand().isEmpty() ? QVariant(item->brand()) : QVariant();
             }},
        };
        QHash<QString, DerivedValue> payment{
            {QStringLiteral("paywayDescr"),
             [](PersistentRecord& r) {
                 auto* ct = dynamic_cast<Ct*>(&r);
                 return ct ? QVariant(ct->paywayDescr()) : QVariant();
             }},
        };
        const auto card = [](PersistentRecord& r) -> GiftcardTran* { return dynamic_cast<GiftcardTran*>(&r); };
        QHash<QString, DerivedValue> giftcard{
            {QStringLiteral("typeDescr"),
             [card](PersistentRecord& r) { return card(r) ? QVariant(card(r)->getTypeDescr()) : QVariant(); }},
            {QStringLiteral("serviceDescr"),
             [card](PersistentRecord& r) { return card(r) ? QVariant(card(r)->getServiceDescr()) : QVariant(); }},
        };
        // The keys must match what tableNameForRecord returns, so they are written without the
        // _temp part.
        return QHash<QString, QHash<QString, DerivedValue>>{{QStringLiteral("pt"), line},
                                                             {QStringLiteral("ct"), payment},
                                                             {QStringLiteral("giftcard_tran"), giftcard}};
    }();
    return table;
}

} // namespace

QString RecordValueLookup::tableNameForRecord(const PersistentRecord& record)
{
    QString table = record.recordClass().table;
    // A record of a table x_temp answers as x, so one template reference and one set of computed
    // values serve both tables.
    return table.remove(QStringLiteral("_temp"));
}

std::optional<QVariant> RecordValueLookup::valueForName(const PersistentRecord& record, const QString& name)
{
    if (name.isEmpty())
        return std::nullopt;
    // A stored text that has a translation prints in the selected language, as the page's captions do.
    if (name == QLatin1String("descr"))
        if (const auto* document = dynamic_cast<const Document*>(&record))
            return QVariant(document->getDocumentDescrForPrint());
    // Columns come before computed values: a column of the same name hides the computed one, even
    // when the column holds null.
    const QVariantMap values = record.recordDictionary();
    if (const auto it = values.constFind(name); it != values.constEnd())
        return it.value();
    // The lookup returns a copy, empty for a table without computed values, and the const
    // reference keeps that temporary alive to the end of the function.
    const auto& derived = derivedValuesByTable().value(tableNameForRecord(record));
    if (const auto it = derived.constFind(name); it != derived.constEnd())
        return it.value()(const_cast<PersistentRecord&>(record));
    return std::nullopt;
}

std::optional<QVariant> RecordValueLookup::valueForName(const TemplateModel& model, const QString& name)
{
    // A model with a record answers from the record alone; its named values are not consulted,
    // even when the record does not know the name.
    if (model.record)
        return valueForName(*model.record, name);
    if (const auto it = model.values.constFind(name); it != model.values.constEnd())
        return it.value();
    return std::nullopt;
}

bool RecordValueLookup::isNumber(const QVariant& value)
{
    // Booleans and texts are left out, so a text such as 12.5 is not run through the number
    // formatters.
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString RecordValueLookup::plainNumberText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        const double d = value.toDouble();
        // Whole values print without a fraction or exponent: 12.0 gives 12, while 2.5 goes on to
        // the shortest form. The bound stays below 2 to the power 53, up to which a double holds
        // each whole number exactly, and keeps the cast to qint64 in range; infinity and NaN fail
        // the first test.
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', QLocale::FloatingPointShortest);
    }
    return value.toString();
}
