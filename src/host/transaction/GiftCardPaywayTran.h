#pragma once

#include <QString>

#include <memory>
#include <optional>

class GiftcardTran;
class Pt;

// One gift-card redemption of a document: a gift card used as payment (no line) or a gift card sold on a
// line (`ptModel`). The payment screen mirrors a redemption as a payment row and links the two by the row's
// line (`ct_line`).
class GiftCardPaywayTran {
public:
    std::shared_ptr<Pt> ptModel() const { return m_ptModel; }
    void setPtModel(const std::shared_ptr<Pt>& line) { m_ptModel = line; }
    QString payway_redeem() const { return m_paywayRedeem; }
    void setPayway_redeem(const QString& code) { m_paywayRedeem = code; }
    std::optional<double> value() const { return m_value; }
    void setValue(std::optional<double> value) { m_value = value; }
    std::optional<qint64> ct_line() const { return m_ctLine; }
    void setCt_line(std::optional<qint64> line) { m_ctLine = line; }
    // The document's gift-card row (type 3) of a redemption.
    std::shared_ptr<GiftcardTran> giftcardTran() const { return m_giftcardTran.lock(); }
    void setGiftcardTran(const std::shared_ptr<GiftcardTran>& row) { m_giftcardTran = row; }

private:
    std::shared_ptr<Pt> m_ptModel;
    QString m_paywayRedeem;
    std::optional<double> m_value;
    std::optional<qint64> m_ctLine;
    std::weak_ptr<GiftcardTran> m_giftcardTran;
};
