#include "records/PaywayDoctype.h"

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
        const auto d = cachedPaywayDoctypeForCode(code.trimmed());
        if (d && !out.contains(d))
            out << d;
    }
    return out;
}
