/*
 * Looks up a company by code and joins its address parts and free texts, leaving out the blank
 * ones.
 */
#include "records/Company.h"

#include <QRegularExpression>
#include <QStringList>

TAMEIO_DEFINE_RECORD(Company, {.table = "company", .primaryKey = {"code"}, .notNull = {"code"}})

std::shared_ptr<Company> Company::cachedCompanyForCode(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

QString Company::getFullAddress() const
{
    // Blank parts go before the join, so a missing zip or city leaves no stray space.
    const QString place = QStringList{zip(), city()}.filter(QRegularExpression(QStringLiteral("\\S"))).join(QLatin1Char(' '));
    QStringList parts;
    if (!address().trimmed().isEmpty())
        parts << address().trimmed();
    if (!place.trimmed().isEmpty())
        parts << place.trimmed();
    return parts.join(QStringLiteral(", "));
}

QString Company::getCombinedFreeTexts() const
{
    QStringList lines;
    // Trimming only decides whether a text is blank; it is added untrimmed, so its own spacing
    // survives.
    for (const QString& text : {freetext1(), freetext2(), freetext3()})
        if (!text.trimmed().isEmpty())
            lines << text;
    return lines.join(QLatin1Char('\n'));
}
