/*
 * Fills one redeem row's texts and image from a table indexed by the method, and rebuilds the edit
 * title whenever the value is set. Choosing a method discards the points and value held, so it has
 * to come before them.
 */
#include "retail/sale/customer/LoyaltyRedeemObject.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"

void LoyaltyRedeemObject::setRedeemMethod(unsigned method)
{
    m_redeemMethod = method;
    m_editTitleText = QString(QLatin1String(""));
    struct Look {
        const char* title;
        const char* image;
        int bundle;
        const char* add;
    };
    static const Look looks[] = {
        {"labelLoyaltyRedeemProducts", "menuSales", 3, "labelLoyaltyRedeemAddProduct"},
        {"labelDiscount", "discPercentImageView", 91, "labelLoyaltyRedeemAddDiscount"},
        {"labelVoucher", "voucherImage", 91, "labelLoyaltyRedeemAddVoucher"},
    };
    // The table follows the order of the enum. A larger number would read past its end, so it gets
    // empty texts and bundle 0 instead.
    if (method <= Voucher) {
        const Look& look = looks[method];
        m_titleTranslationKey = QString::fromLatin1(look.title);
        m_titleImageName = QString::fromLatin1(look.image);
        m_titleImageBundle = look.bundle;
        m_addTranslationKey = QString::fromLatin1(look.add);
    } else {
        m_titleTranslationKey.clear();
        m_titleImageName.clear();
        m_titleImageBundle = 0;
        m_addTranslationKey.clear();
    }
    m_editRedeemPoints = 0;
    // Has to follow the title key, because the setter translates that key into the edit title.
    setEditRedeemValue(0);
}

void LoyaltyRedeemObject::setEditRedeemValue(std::optional<double> value)
{
    m_editRedeemValue = value;
    m_editTitleText = QStringLiteral("%1: %2").arg(Language::translate(m_titleTranslationKey),
                                                   GlobalFormatters::numFormatter().stringFromNumber(value));
}
