#pragma once

#include "ui/XLNViewController.h"

// The cashier's start-up screen behind the main screen's user badge: the shift, its totals, the register
// and the salesmen working with the cashier (skeleton; being written).
class UserStartupRTViewController : public XLNViewController {
    Q_OBJECT
public:
    static QString storyboardName() { return QStringLiteral("UserStartupStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("UserStartupRTViewController"); }

    explicit UserStartupRTViewController(QWidget* parent = nullptr);
    ~UserStartupRTViewController() override;

    // Rebuilds the rows from the current shift and register state.
    virtual void refreshCashierView();
};
