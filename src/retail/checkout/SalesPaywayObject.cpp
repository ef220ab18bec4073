/*
 * Builds the payment tiles a document type offers and gives the way picker its bank images and its
 * size. A tile is filled from a fixed table, then asks Payway for its ways and is dropped when
 * none come back. The size by texts starts from the size by count, so it can widen the popover but
 * not change its height.
 */
#include "SalesPaywayObject.h"

#include "records/Payway.h"

#include <QFontMetrics>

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
    // The order of this table is the order of the tiles.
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
    // Two entries need 152 and get the minimum of 200, three get 228; a count of 0 still gives 420
    // by 200.
    return QSize(420, std::max(pickerRowHeight() * count, 200));
}

QSize SalesPaywayObject::pickerPopoverSizeForTexts(const QStringList& texts, const QFont& font)
{
    // Beside the text a row holds the bank's image, the way's code and the check mark, with the row's
    // margins and spacing; the popover adds its frame and the list's indicator.
    constexpr int kRowChrome = 12 + 32 + 10 + 10 + 48 + 10 + 32 + 12;
    constexpr int kPopoverChrome = 32;
    const QFontMetrics fm(font);
    int widest = 0;
    for (const QString& text : texts) {
        // Each line is measured alone, because horizontalAdvance does not break at a newline and
        // would add the lines up.
        for (const QString& line : text.split(QLatin1Char('\n')))
            widest = std::max(widest, fm.horizontalAdvance(line));
    }
    QSize size = pickerPopoverSizeForEntryCount(int(texts.size()));
    // The two chromes add 198, so texts up to 222 wide keep the width of 420 and one of 300 gives
    // 498.
    size.setWidth(std::max(size.width(), widest + kRowChrome + kPopoverChrome));
    return size;
}
