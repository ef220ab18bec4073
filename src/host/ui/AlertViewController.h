#pragma once

#include "ui/XLNViewController.h"

#include <functional>

class QProgressBar;

// The screen of an alert: title, message, an optional progress bar and one button per answer.
class AlertViewController : public XLNViewController {
    Q_OBJECT
public:
    AlertViewController(const QString& titleKey, const QString& messageText, const QList<int>& actions,
                        bool withProgress);

    void setMessageText(const QString& text);
    QString messageText() const;
    QProgressBar* progressBar() const { return m_progress; }
    XLNButton* buttonForAction(int actionType) const;
    // The action that loses something: red, with its verb; the way out beside it reads Back.
    void setDestructiveAction(int actionType, const QString& verbKey, int cancelActionType);
    std::function<void(int)> onAction;

    void applySkin() override;
    // Escape and a tap beside the alert (the container's ways out) give the answer that changes nothing:
    // Cancel, No or OK, as the buttons offer, so whoever waits for the answer always hears one. An alert
    // over work under way (its progress bar) is not stopped by a stray tap beside it.
    void didCloseButtonTapped(QObject* sender) override;
    bool dismissesOnOutsideTap() const override { return !m_progress; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    XLNLabel* m_title;
    XLNLabel* m_message;
    QProgressBar* m_progress = nullptr;
    QList<QPair<int, XLNButton*>> m_buttons;
    int m_destructiveAction = 0;
};
