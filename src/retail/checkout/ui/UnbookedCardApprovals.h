#pragma once

#include "core/Error.h"
#include "ui/XLNViewController.h"

#include <QList>

#include <memory>

class CardApproval;
class CardRequest;
class QVBoxLayout;

// The start's list of card charges no sale holds as the terminal took them: approvals no sale will book
// (their sale gone in a kill, or finished without them, or kept for a refund), payments sent without an
// answer whose sale is gone, and the terminal's answers that came after a sale was finished with another
// (approved another amount, or declined). Each has its own answers that fit it, stored with it by the
// charges' owner; closing the list (its ✕, Escape) answers nothing, and every charge not answered is listed
// again at the next start.
class UnbookedCardApprovals : public XLNViewController {
    Q_OBJECT
public:
    explicit UnbookedCardApprovals(QWidget* parent = nullptr);

    // Shows the list over `vc` when there is anything to list, and an alert when some could not be read;
    // answers whether it showed either.
    static bool showIfAny(XLNViewController* vc);

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    // A stray tap beside it does not hide money the terminal may have taken.
    bool dismissesOnOutsideTap() const override { return false; }

    // The charges still listed, in order, and their answers (for the tests' taps).
    int chargeCount() const { return int(m_rows.size()); }
    XLNLabel* chargeLabel(int index) const;
    // nullptr where it does not fit (a decline took nothing to refund).
    XLNButton* refundedButton(int index) const;
    // "Entered by hand", or for a disagreement after a finished sale "Settled with the customer".
    XLNButton* enteredByHandButton(int index) const;

private:
    struct Row {
        std::shared_ptr<CardApproval> approval;
        std::shared_ptr<CardRequest> request;
        // A disagreement: what the finished sale booked, and the terminal's own approval (none: it declined).
        bool contested = false;
        double booked = 0;
        std::shared_ptr<CardApproval> terminal = nullptr;
        QWidget* box = nullptr;
        XLNLabel* label = nullptr;
        XLNButton* refunded = nullptr;
        XLNButton* enteredByHand = nullptr;
    };
    void load();
    void addRow(Row row);
    QString rowText(const Row& row) const;
    void answer(QWidget* box, const QString& settledAs);

    XLNLabel* m_hintLabel;
    QVBoxLayout* m_rowsLayout;
    QList<Row> m_rows;
    // Why some charges could not be read (the list holds those that could).
    Error m_unread;
};
