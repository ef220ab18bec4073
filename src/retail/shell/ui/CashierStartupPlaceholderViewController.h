#pragma once

#include "ui/XLNViewController.h"

// Stands in for the cashier start-up screen (register opening and closing, the cashier's shift) until that
// screen registers itself: it says what will be here, so the badge never leads nowhere.
class CashierStartupPlaceholderViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit CashierStartupPlaceholderViewController(QWidget* parent = nullptr);

    void loadView() override;
    void viewDidLoad() override;

private:
    XLNLabel* m_messageLabel = nullptr;
};
