#pragma once

#include "core/Error.h"
#include "ui/XLNViewController.h"

// A small round mark next to a part of a document screen, showing how many errors that part has;
// hidden when it has none. A tap lists them.
class TransactionErrorBubbleImageView : public XLNButton {
    Q_OBJECT
public:
    explicit TransactionErrorBubbleImageView(QWidget* parent = nullptr);

    void setErrorsArray(const QList<Error>& errors);
    QList<Error> errorsArray() const { return m_errors; }
    // The errors' texts, one a line.
    QString errorsText() const;

private:
    void showErrors();
    QList<Error> m_errors;
};
