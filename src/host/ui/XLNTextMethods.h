#pragma once

#include <QString>

class QLineEdit;

// `XLNTextMethodsDelegate`: what a screen hears of a text field it watches: each change of the text (typed,
// pasted or set) with the text before it, and a tap on the field's clear button.
class XLNTextMethodsDelegate {
public:
    virtual ~XLNTextMethodsDelegate() = default;
    virtual void editTextViewDidTextChangedToWithPreviousText(QLineEdit* field, const QString& text,
                                                             const QString& previousText) = 0;
    virtual void editTextViewDidClearButtonTapped(QLineEdit* field) { Q_UNUSED(field); }
};

class XLNTextMethods {
public:
    // Connects the field to the delegate for the field's life; the field shows its clear button. The delegate
    // must outlive the field (a screen watching its own field).
    static void watchTextFieldWithDelegate(QLineEdit* field, XLNTextMethodsDelegate* delegate);
};
