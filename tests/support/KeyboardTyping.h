#pragma once

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextEdit>
#include <QWidget>

#include <gtest/gtest.h>

// Typing as a person does on a hardware keyboard: Shift is pressed and released around each capital,
// and every key goes to whatever has the focus at that moment, so a field that loses its focus on the
// way drops the rest, as it would on the till.
namespace KeyboardTyping {

inline void typeText(QWidget* field, const QString& text)
{
    QWidget* window = field->window();
    window->activateWindow();
    [[maybe_unused]] const bool active = QTest::qWaitForWindowActive(window, 1000);
    field->setFocus(Qt::OtherFocusReason);
    for (const QChar ch : text) {
        const bool upper = ch.isUpper();
        if (upper && QApplication::focusWidget())
            QTest::keyPress(QApplication::focusWidget(), Qt::Key_Shift, Qt::ShiftModifier);
        if (QWidget* target = QApplication::focusWidget())
            QTest::keyClick(target, ch.toLatin1(), upper ? Qt::ShiftModifier : Qt::NoModifier);
        if (upper && QApplication::focusWidget())
            QTest::keyRelease(QApplication::focusWidget(), Qt::Key_Shift, Qt::NoModifier);
    }
}

inline QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    if (auto* rich = qobject_cast<QTextEdit*>(field))
        return rich->toPlainText();
    return {};
}

// Every visible, editable free-text field of the screen takes "aBcD eF" whole. Fields for numbers or
// secrets (a validator, digits-only or hidden-text input) are left out. Returns how many were typed into.
inline int expectEveryTextFieldTakesMixedCase(QWidget* screen)
{
    const QString typed = QStringLiteral("aBcD eF");
    int count = 0;
    QList<QWidget*> fields;
    for (QLineEdit* line : screen->findChildren<QLineEdit*>()) {
        if (line->isReadOnly() || line->validator() || line->echoMode() != QLineEdit::Normal
            || line->inputMethodHints().testFlag(Qt::ImhDigitsOnly)
            || line->inputMethodHints().testFlag(Qt::ImhFormattedNumbersOnly))
            continue;
        fields << line;
    }
    for (QPlainTextEdit* plain : screen->findChildren<QPlainTextEdit*>()) {
        if (!plain->isReadOnly())
            fields << plain;
    }
    for (QTextEdit* rich : screen->findChildren<QTextEdit*>()) {
        if (!rich->isReadOnly())
            fields << rich;
    }
    for (QWidget* field : std::as_const(fields)) {
        if (!field->isVisible() || !field->isEnabled())
            continue;
        SCOPED_TRACE(field->objectName().isEmpty() ? std::string(field->metaObject()->className())
                                                   : field->objectName().toStdString());
        const QString before = textOf(field);
        typeText(field, typed);
        EXPECT_EQ(textOf(field), before + typed);
        ++count;
    }
    return count;
}

} // namespace KeyboardTyping
