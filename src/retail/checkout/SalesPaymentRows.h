#pragma once

#include <QList>
#include <QString>

#include <memory>
#include <optional>

class CardApproval;
class Ct;
class Dt;
class GiftCardPaywayTran;
class Payway;
class PaywayDoctype;

// The payment rows of one document on the payment screen and their arithmetic, without widgets: the amount
// to cover, what remains, the change of the last row cut to what remained, and the Done gate.
// Amounts are compared rounded to cents.
class SalesPaymentRows {
public:
    // The row list in display order; the rows are the transaction's own objects for a finished document.
    QList<std::shared_ptr<Ct>>& rows() { return m_rows; }
    const QList<std::shared_ptr<Ct>>& rows() const { return m_rows; }
    void setRows(const QList<std::shared_ptr<Ct>>& rows) { m_rows = rows; }

    void setHeader(const std::shared_ptr<Dt>& header) { m_header = header; }
    std::shared_ptr<Dt> header() const { return m_header; }
    QString paywayDoctype() const { return m_paywayDoctype; }
    void setPaywayDoctype(const QString& code) { m_paywayDoctype = code; }

    double totalPayValue() const { return m_totalPayValue; }
    void setTotalPayValue(double value);
    double remainingValue() const { return m_remainingValue; }
    void setRemainingValue(double value);
    // The amount of the card requests of the sale whose outcome is still unknown: held, as if paid, but Done
    // stays off until each is settled. Call checkBottomViewStatus() after.
    double pendingValue() const { return m_pendingValue; }
    void setPendingValue(double value);
    double sumValue() const;

    // A new row of the document for the payment way, not yet in the list; line one past the list's highest.
    std::shared_ptr<Ct> createCtForPaywayDoctypeWithPaywayAndValue(const std::shared_ptr<PaywayDoctype>& doctype,
                                                                  const std::shared_ptr<Payway>& payway,
                                                                  double value) const;
    struct Added {
        std::shared_ptr<Ct> row; // null when no row could be made
        double change = 0;       // what was cut off the row because it exceeded the remaining value
    };
    // Adds a row for the payment way (the payment document type's default way when null) of `value`, or of
    // the remaining value without one. A row above a positive remaining value is cut to it; the excess is
    // the change. Does not recompute: call checkBottomViewStatus().
    Added createCtAndAddToArrayForPaywayAndValue(std::shared_ptr<Payway> payway, std::optional<double> value = {});

    // Recomputes the remaining value (after the rows and the pending card requests) and the Done gate: on
    // when nothing remains, nothing is pending and the total is not negative, off otherwise.
    void checkBottomViewStatus();
    bool isDoneEnabled() const { return m_doneEnabled; }
    void setDoneEnabled(bool enabled) { m_doneEnabled = enabled; }
    // Every tile is off while Done is on, the rows exceed the total, or pending requests hold the rest.
    bool areTilesDisabled() const;
    // The footer under the list: shown while there are rows and something remains (or is exceeded).
    bool hasFooter() const;
    QString footerTranslationKey() const;

    // Done may go on: the rows match the total, with rows for a positive total or none for a zero total.
    bool shouldProceedDone() const;
    // The most a row may be edited up to: what remains plus its own value.
    double maxValueForRow(const Ct& row) const;

    // The rows of `initial` that are no longer in `current` (same map, pda and line), each once.
    static QList<std::shared_ptr<Ct>> removedRows(const QList<std::shared_ptr<Ct>>& initial,
                                                  const QList<std::shared_ptr<Ct>>& current);

    // Mirrors the gift-card redemptions as locked rows on top and drops mirrors whose redemption is gone.
    // A redemption whose linked line no row carries is mirrored again. True when the list changed.
    bool mirrorGiftCardRedemptions(const QList<std::shared_ptr<GiftCardPaywayTran>>& entries);
    // The approval a row stands for, among `approvals`; nullptr for none.
    static std::shared_ptr<CardApproval> approvalOfRow(const Ct& row,
                                                       const QList<std::shared_ptr<CardApproval>>& approvals);

    // A new payment document type: rows of ways it does not allow go, the rest take its code and sign. True
    // when the list changed.
    bool applyNewPaywayDoctype(const std::shared_ptr<PaywayDoctype>& doctype);

private:
    QList<std::shared_ptr<Ct>> m_rows;
    std::shared_ptr<Dt> m_header;
    QString m_paywayDoctype;
    double m_totalPayValue = 0;
    double m_remainingValue = 0;
    double m_pendingValue = 0;
    bool m_doneEnabled = false;
};
