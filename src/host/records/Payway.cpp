/*
 * Selects payment ways by type or by what a payment document type allows, and gives their text and
 * image. The choice for a document type takes its list of codes, resolves each through the record
 * cache and filters by activity and kind. Translated texts are read from the database on each
 * call.
 */
#include "records/Payway.h"

#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/RecordQuery.h"
#include "records/CodeList.h"
#include "records/PaywayDoctype.h"

TAMEIO_DEFINE_RECORD(Payway, {.table = "payway", .primaryKey = {"code"}, .notNull = {"code", "type"}})

namespace {

// Decides whether a payment way belongs to a kind. A missing type counts as 0 and so as "other",
// as does a gift card (3). A kind that is neither known nor empty matches nothing.
bool isOfKind(const Payway& p, const QString& kind)
{
    const qint64 type = p.type().value_or(0);
    if (kind == QLatin1String("cash"))
        return type == Payway::Cash;
    if (kind == QLatin1String("credit"))
        return type == Payway::Card;
    if (kind == QLatin1String("other"))
        return type != Payway::Cash && type != Payway::Card;
    return kind.isEmpty();
}

} // namespace

std::shared_ptr<Payway> Payway::cachedPaywayForCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

// Queries the table directly. A row whose active is NULL is left out here, while the selection by
// document type counts it as active.
QList<std::shared_ptr<Payway>> Payway::fetchPaywaysForType(qint64 type)
{
    return RecordQuery::initWithModel<Payway>()
        .where(QStringLiteral("type"), QStringLiteral("="), type)
        .where(QStringLiteral("active"), QStringLiteral("="), 1)
        .orderBy(QStringLiteral("code"))
        .queryAs<Payway>();
}

QList<std::shared_ptr<Payway>> Payway::fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode(const QString& doctypeCode,
                                                                                          const QString& kind)
{
    return fetchPaywaysForDoctypeAndSalesPaywayObjectCode(PaywayDoctype::cachedPaywayDoctypeForCode(doctypeCode), kind);
}

QList<std::shared_ptr<Payway>> Payway::fetchPaywaysForDoctypeAndSalesPaywayObjectCode(
    const std::shared_ptr<PaywayDoctype>& doctype, const QString& kind)
{
    QList<std::shared_ptr<Payway>> out;
    if (!doctype)
        return out;
    // The default payment way stands in only when the list is empty. If codes are listed but all
    // are inactive or of another kind, the result is empty.
    QStringList codes = doctype->paywaysAllowedArray();
    if (codes.isEmpty() && !doctype->payway().isEmpty())
        codes << doctype->payway();
    for (const QString& code : codes) {
        const auto p = cachedPaywayForCode(code);
        // Codes that match no payment way are skipped, and the others keep the order of the list.
        if (p && p->active().value_or(1) != 0 && isOfKind(*p, kind))
            out << p;
    }
    return out;
}

QString Payway::getImageNameForPaywayType(std::optional<qint64> type)
{
    // A missing type becomes 0, which has no case, and gets the image for other ways.
    switch (type.value_or(0)) {
    case Cash:
        return QStringLiteral("paywayCash");
    case Card:
        return QStringLiteral("paywayCard");
    case GiftCard:
        return QStringLiteral("paywayGiftCard");
    default:
        return QStringLiteral("paywayOther");
    }
}

QString Payway::getDescrForPayway(const std::shared_ptr<Payway>& payway)
{
    if (!payway)
        return {};
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT descr FROM payway_lang_descr WHERE code = ? AND language = ?"),
        {payway->code(), SettingsBundle::languageSelection()});
    // No row and a row with an empty text are treated alike: both fall through to the payment
    // way's own text.
    const QString text = rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("descr")).toString();
    if (!text.isEmpty())
        return text;
    return payway->descr().isEmpty() ? payway->code() : payway->descr();
}
