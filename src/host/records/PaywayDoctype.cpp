/*
 * Finds payment document types by code through the record cache, splits their allowed payment ways
 * into a list, and gives their text in the screen's language.
 */
#include "records/PaywayDoctype.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "records/CodeList.h"

TAMEIO_DEFINE_RECORD(PaywayDoctype, {.table = "payway_doctype", .primaryKey = {"code"}, .notNull = {"code", "sign"}})

QStringList PaywayDoctype::paywaysAllowedArray() const
{
    return codeListFromText(payways_allowed());
}

std::shared_ptr<PaywayDoctype> PaywayDoctype::cachedPaywayDoctypeForCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

QList<std::shared_ptr<PaywayDoctype>> PaywayDoctype::fetchPaywayDoctypeForCodes(const QStringList& codes)
{
    QList<std::shared_ptr<PaywayDoctype>> out;
    for (const QString& code : codes) {
        // Codes are trimmed, so " A" finds the type "A"; one that finds nothing is skipped.
        const auto d = cachedPaywayDoctypeForCode(code.trimmed());
        // The comparison is by pointer, so a repeated code is dropped when the cache hands back
        // the same object.
        if (d && !out.contains(d))
            out << d;
    }
    return out;
}

QString PaywayDoctype::getDescrForPaywayDoctype(const std::shared_ptr<PaywayDoctype>& doctype)
{
    if (!doctype)
        return {};
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT descr FROM payway_doctype_lang_descr WHERE code = ? AND language = ?"),
        {doctype->code(), SettingsBundle::languageSelection()});
    // A missing or empty translation falls back to the type's own text, then to its code.
    const QString text = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("descr")).toString();
    if (!text.isEmpty())
        return text;
    return doctype->descr().isEmpty() ? doctype->code() : doctype->descr();
}
