#pragma once

#include "ui/XLNViewController.h"

#include <functional>
#include <memory>

class CardApproval;
class CardRequest;

// A card payment of the sale whose outcome the till does not know (sent to the terminal, no answer stored),
// as a row of the payment list: its way, amount, reference and time, "outcome unknown", what the terminal
// said when its answer could not be stored, and the cashier's two answers. One the cashier said was not
// approved shows that with Undo while the sale is open. An approval stored but not yet written with the sale
// as a row shows the terminal's data, without answers: it becomes a row by itself. The row shows what is
// stored; the answers go to the screen, which hands them to the charges' owner.
class SalesCardRequestCell : public XLNTableViewCell {
    Q_OBJECT
public:
    enum class Answer { Approved, NotApproved, Undo };

    explicit SalesCardRequestCell(QWidget* parent = nullptr);
    void applySkin() override;
    void applyLanguage() override;

    void setRequest(const std::shared_ptr<CardRequest>& request);
    std::shared_ptr<CardRequest> request() const { return m_request; }
    void setApproval(const std::shared_ptr<CardApproval>& approval);
    std::shared_ptr<CardApproval> approval() const { return m_approval; }
    void setOnAnswer(std::function<void(SalesCardRequestCell*, Answer)> onAnswer) { m_onAnswer = std::move(onAnswer); }

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNLabel* detailLabel() const { return m_detailLabel; }
    XLNLabel* valueLabel() const { return m_valueLabel; }
    XLNButton* approvedButton() const { return m_approvedButton; }
    XLNButton* notApprovedButton() const { return m_notApprovedButton; }
    XLNButton* undoButton() const { return m_undoButton; }

private:
    void refresh();
    void refreshApproval();
    std::shared_ptr<CardRequest> m_request;
    std::shared_ptr<CardApproval> m_approval;
    std::function<void(SalesCardRequestCell*, Answer)> m_onAnswer;
    XLNImageView* m_imageView;
    XLNLabel* m_titleLabel;
    XLNLabel* m_detailLabel;
    XLNLabel* m_valueLabel;
    XLNButton* m_notApprovedButton;
    XLNButton* m_approvedButton;
    XLNButton* m_undoButton;
};
