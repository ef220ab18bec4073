#include "ui/XLNTextMethods.h"

#include <QAction>
#include <QLineEdit>

#include <memory>

void XLNTextMethods::watchTextFieldWithDelegate(QLineEdit* field, XLNTextMethodsDelegate* delegate)
{
    if (!field || !delegate)
        return;
    field->setClearButtonEnabled(true);
    auto previous = std::make_shared<QString>(field->text());
    QObject::connect(field, &QLineEdit::textChanged, field, [field, delegate, previous](const QString& text) {
        const QString before = *previous;
        *previous = text;
        delegate->editTextViewDidTextChangedToWithPreviousText(field, text, before);
    });
    // Qt's clear button is an action of the field; its tap clears the text first (heard above), then this.
    for (QAction* action : field->findChildren<QAction*>()) {
        if (action->objectName() == QLatin1String("_q_qlineeditclearaction"))
            QObject::connect(action, &QAction::triggered, field,
                             [field, delegate] { delegate->editTextViewDidClearButtonTapped(field); });
    }
}
