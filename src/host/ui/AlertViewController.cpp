/*
 * Lays out an alert's title, message, optional progress bar and a row of buttons, and turns each
 * way of answering into one call of onAction. Button taps, Return and the close gesture all end
 * there; the screen neither closes itself nor remembers an answer, which is left to whoever set
 * the callback. Which buttons exist decides how keys and closing behave, so buttonForAction serves
 * as the test for what the alert offers.
 */
#include "ui/AlertViewController.h"

#include "ui/AlertControllerMethods.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QProgressBar>
#include <QVBoxLayout>

AlertViewController::AlertViewController(const QString& titleKey, const QString& messageText,
                                         const QList<int>& actions, bool withProgress)
    : m_title(new XLNLabel(titleKey, view()))
    , m_message(new XLNLabel(view()))
{
    setObjectName(QStringLiteral("alertViewController"));
    setFocusPolicy(Qt::StrongFocus);
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 24, 24, 20);
    layout->setSpacing(16);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->applyThemeFontName(QStringLiteral("fontTitle"));
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setText(messageText);
    m_message->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(m_title);
    layout->addWidget(m_message, 1);
    if (withProgress) {
        m_progress = new QProgressBar(view());
        m_progress->setRange(0, 100);
        m_progress->setValue(0);
        m_progress->setMinimumHeight(24);
        layout->addWidget(m_progress);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    for (int action : actions) {
        auto* b = new XLNButton(AlertControllerMethods::translationKeyForAction(action), view());
        b->setMinimumHeight(56);
        b->setMinimumWidth(140);
        // The callback is looked up at the tap, not here, so it can be assigned after
        // construction, as AlertControllerMethods::present does.
        connect(b, &QPushButton::clicked, this, [this, action] {
            if (onAction)
                onAction(action);
        });
        m_buttons.append({action, b});
        row->addWidget(b);
    }
    layout->addLayout(row);
}

void AlertViewController::applySkin()
{
    XLNViewController::applySkin();
    m_title->applyThemeTextColorName(QStringLiteral("alertTitleColor"));
    for (const auto& [action, button] : std::as_const(m_buttons)) {
        // The affirmative answer stands out in colour (red when it loses something); the others are light
        // and framed, so Yes and No never look alike.
        const bool primary = action == AlertControllerMethods::ActionOK || action == AlertControllerMethods::ActionYes;
        // Tested before primary, because a destructive Yes would count as primary too. The initial
        // 0 matches none of the actions, which run from 1 to 4.
        if (action == m_destructiveAction)
            button->applyButtonStyle(XLNButton::Destructive);
        else if (primary) {
            button->applyThemeBackgroundColorName(QStringLiteral("accentColor"));
            button->applyThemeTextColorName(QStringLiteral("accentTextColor"));
        } else
            button->applyButtonStyle(XLNButton::Secondary);
    }
}

void AlertViewController::setMessageText(const QString& text)
{
    m_message->setText(text);
}

QString AlertViewController::messageText() const
{
    return m_message->text();
}

// An empty verb leaves the button's wording as it was. The skin is applied again at the end
// because the button styles depend on the action stored here.
void AlertViewController::setDestructiveAction(int actionType, const QString& verbKey, int cancelActionType)
{
    m_destructiveAction = actionType;
    if (XLNButton* b = buttonForAction(actionType); b && !verbKey.isEmpty())
        b->applyTranslationKey(verbKey);
    // "Back", never "Cancel": beside a red "Cancel document" the safe answer must not read the same.
    if (XLNButton* b = buttonForAction(cancelActionType))
        b->applyTranslationKey(QStringLiteral("buttonBack"));
    applySkin();
}

void AlertViewController::keyPressEvent(QKeyEvent* event)
{
    // An alert that only informs (its OK, perhaps beside a road out of it) is acknowledged with Return as with OK.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // A question or a progress alert has no OK button, so Return goes to the base class there and
    // cannot pick Yes. Beside a road, Return means OK and leaves the road closed.
    if (enter && buttonForAction(AlertControllerMethods::ActionOK) && onAction) {
        event->accept();
        onAction(AlertControllerMethods::ActionOK);
        return;
    }
    XLNViewController::keyPressEvent(event);
}

// The first offered action in this order wins: a progress alert gives Cancel, both kinds of
// question give No, and an error with a road gives OK. Yes is not in the list, so closing never
// confirms anything. The base class takes over only when no callback is set or none of the three
// is offered.
void AlertViewController::didCloseButtonTapped(QObject* sender)
{
    for (int action : {AlertControllerMethods::ActionCancel, AlertControllerMethods::ActionNo,
                       AlertControllerMethods::ActionOK}) {
        if (buttonForAction(action) && onAction) {
            onAction(action);
            return;
        }
    }
    XLNViewController::didCloseButtonTapped(sender);
}

XLNButton* AlertViewController::buttonForAction(int actionType) const
{
    for (const auto& [action, button] : m_buttons) {
        if (action == actionType)
            return button;
    }
    return nullptr;
}
