#pragma once

#include <QString>

#include <optional>

// One way of redeeming loyalty points on a sale: 0 products, 1 discount, 2 voucher.
class LoyaltyRedeemObject {
public:
    enum Method { Products = 0, Discount = 1, Voucher = 2 };

    unsigned redeemMethod() const { return m_redeemMethod; }
    // Sets the method's title, image and add text, and starts with no points and a value of 0.
    void setRedeemMethod(unsigned method);
    QString titleTranslationKey() const { return m_titleTranslationKey; }
    QString titleImageName() const { return m_titleImageName; }
    int titleImageBundle() const { return m_titleImageBundle; }
    QString addTranslationKey() const { return m_addTranslationKey; }
    // "<translated title>: <value>".
    QString editTitleText() const { return m_editTitleText; }
    std::optional<double> editRedeemPoints() const { return m_editRedeemPoints; }
    void setEditRedeemPoints(std::optional<double> points) { m_editRedeemPoints = points; }
    std::optional<double> editRedeemValue() const { return m_editRedeemValue; }
    void setEditRedeemValue(std::optional<double> value);
    // A row with 1 point or more shows what was redeemed; otherwise it offers its add text.
    bool showsEditView() const { return qint64(m_editRedeemPoints.value_or(0)) >= 1; }

private:
    unsigned m_redeemMethod = Products;
    QString m_titleTranslationKey;
    QString m_titleImageName;
    int m_titleImageBundle = 0;
    QString m_addTranslationKey;
    QString m_editTitleText;
    std::optional<double> m_editRedeemPoints;
    std::optional<double> m_editRedeemValue;
};
