#pragma once

#include "ui/XLNViewController.h"

// The small form shared by the login and the first-login setup: two fields over one wide button. The
// screens that embed it decide what the fields mean.
class LoginView : public XLNView {
    Q_OBJECT
public:
    explicit LoginView(QWidget* parent = nullptr);

    XLNTextField* firstTextField() const { return m_firstTextField; }
    XLNTextField* secondTextField() const { return m_secondTextField; }
    XLNButton* actionButton() const { return m_actionButton; }


private:
    XLNTextField* m_firstTextField;
    XLNTextField* m_secondTextField;
    XLNButton* m_actionButton;
};
