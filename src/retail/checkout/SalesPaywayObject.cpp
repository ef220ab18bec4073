#include "SalesPaywayObject.h"

#include "records/Payway.h"

#include <algorithm>

QList<std::shared_ptr<SalesPaywayObject>> SalesPaywayObject::getSalesPaywayObjectsArrayForPaywayDoctype(
    const QString& code)
{
    QList<std::shared_ptr<SalesPaywayObject>> tiles;
    if (code.isEmpty())
        return tiles;
    struct Kind {
        const char* code;
        const char* key;
        const char* image;
        const char* color;
    };
    static const Kind kinds[] = {
        {"cash", "labelCashUpper", "salesPaymentCash", "salesPaymentCellCashBackgroundColor"},
        {"credit", "labelCreditCardUpper", "salesPaymentCard", "salesPaymentCellCardBackgroundColor"},
        {"other", "labelOtherUpper", "salesPaymentOther", "salesPaymentCellOtherBackgroundColor"},
    };
    for (const Kind& kind : kinds) {
        auto tile = std::make_shared<SalesPaywayObject>();
        tile->code = QString::fromLatin1(kind.code);
        tile->translationKey = QString::fromLatin1(kind.key);
        tile->imageName = QString::fromLatin1(kind.image);
        tile->backgroundColorName = QString::fromLatin1(kind.color);
        tile->paywayAvailables = Payway::fetchPaywaysForDoctypeCodeAndSalesPaywayObjectCode(code, tile->code);
        if (!tile->paywayAvailables.isEmpty())
            tiles.append(tile);
    }
    return tiles;
}

QString SalesPaywayObject::bankImageNameForPaywayCode(const QString& code)
{
    if (code == QLatin1String("02"))
        return QStringLiteral("alphaIcon");
    if (code == QLatin1String("03"))
        return QStringLiteral("eurobankIcon");
    if (code == QLatin1String("04"))
        return QStringLiteral("nbgIcon");
    if (code == QLatin1String("05"))
        return QStringLiteral("peiraiosIcon");
    return QStringLiteral("bankGeneralIcon");
}

QSize SalesPaywayObject::pickerPopoverSizeForEntryCount(int count)
{
    return QSize(420, std::max(pickerRowHeight() * count, 200));
}
