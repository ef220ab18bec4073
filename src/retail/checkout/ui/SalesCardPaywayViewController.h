#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/NumPadViewControllerDelegate.h"

#include <memory>
#include <optional>

class NumPadViewController;
class Payway;
class SalesCardPaywayViewController;

class SalesCardPaywayViewControllerDelegate {
public:
    virtual ~SalesCardPaywayViewControllerDelegate() = default;
    virtual void salesCardPaywayViewControllerDidDoneButtonTappedWithCardPayValueAndPayway(
        SalesCardPaywayViewController* vc, QObject* sender, double cardPayValue, const std::shared_ptr<Payway>& payway) = 0;
};

// How much of what remains to charge on the card terminal: the remaining value, or less for a part of it,
// never more. Done hands the amount to the payment screen, which sends it to the terminal.
class SalesCardPaywayViewController : public XLNViewController, public NumPadViewControllerDelegate {
    Q_OBJECT
public:
    explicit SalesCardPaywayViewController(QWidget* parent = nullptr);

    void loadWithRemainingValueAndPayway(std::optional<double> remainingValue, const std::shared_ptr<Payway>& payway);
    void setSalesCardPaywayVCDelegate(SalesCardPaywayViewControllerDelegate* delegate) { m_delegate = delegate; }

    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;
    // A card payment may be at the terminal: a stray tap beside the sheet does not leave it.
    bool dismissesOnOutsideTap() const override { return false; }

    // The number pad over the screen: the remaining value to start with and as its maximum.
    NumPadViewController* openNumPad();
    void numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code) override;

    std::optional<double> remainingValue() const { return m_remainingValue; }
    std::optional<double> cardPayValue() const { return m_cardPayValue; }
    std::shared_ptr<Payway> selectedPayway() const { return m_payway; }
    XLNButton* remainingValueTextField() const { return m_amountButton; }

private:
    void loadValues();

    SalesCardPaywayViewControllerDelegate* m_delegate = nullptr;
    std::optional<double> m_remainingValue;
    std::optional<double> m_cardPayValue;
    std::shared_ptr<Payway> m_payway;
    XLNLabel* m_paywayLabel;
    XLNLabel* m_hintLabel;
    XLNButton* m_amountButton;
    XLNButton* m_doneButton;
};
