/*
 * Derives all it shows from the list of errors last given: the count as its text, the joined
 * messages as its tooltip, its colour and whether it is visible, while a tap puts the same joined
 * messages into one alert.
 */
#include "ui/transaction/TransactionErrorBubbleImageView.h"

#include "ui/AlertControllerMethods.h"

TransactionErrorBubbleImageView::TransactionErrorBubbleImageView(QWidget* parent)
    : XLNButton(parent)
{
    setObjectName(QStringLiteral("transactionErrorBubble"));
    setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    // A tap leaves the keyboard focus on the field that had it.
    setFocusPolicy(Qt::NoFocus);
    setVisible(false);
    connect(this, &QPushButton::clicked, this, [this] { showErrors(); });
}

void TransactionErrorBubbleImageView::setErrorsArray(const QList<Error>& errors)
{
    // Stored before the rest, as errorsText reads the member and not the argument.
    m_errors = errors;
    setText(m_errors.isEmpty() ? QString() : QString::number(m_errors.size()));
    setToolTip(errorsText());
    setVisible(!m_errors.isEmpty());
    // Amber when the document may still be completed, red when something blocks it.
    bool warningsOnly = !m_errors.isEmpty();
    // One entry that is no warning decides: two warnings and one error show "3" in the error
    // colour.
    for (const Error& e : std::as_const(m_errors))
        warningsOnly = warningsOnly && e.isWarning();
    applyThemeBackgroundColorName(warningsOnly ? QStringLiteral("warning") : QStringLiteral("error"));
    applyThemeTextColorName(QStringLiteral("textOnPrimary"));
}

QString TransactionErrorBubbleImageView::errorsText() const
{
    QStringList lines;
    for (const Error& e : std::as_const(m_errors))
        lines << e.errorMessage();
    return lines.join(QLatin1Char('\n'));
}

void TransactionErrorBubbleImageView::showErrors()
{
    if (m_errors.isEmpty())
        return;
    // The nearest enclosing screen, handed to the alert; null when no parent is one.
    XLNViewController* screen = nullptr;
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget())
        screen = qobject_cast<XLNViewController*>(w);
    AlertControllerMethods::showAlertForErrorWithTitleForViewController(Error::errorWithText(errorsText()),
                                                                       QStringLiteral("alertTitleError"), screen);
}
