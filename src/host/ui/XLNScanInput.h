#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

class QLineEdit;

// A wedge scanner is a keyboard: it types the code's characters in a fast burst and ends with Enter, into
// whatever has the focus. These two pieces keep such codes from getting lost or misread.

// While its screen is on top (nothing modal over it), printable keys typed when the focus is not in a text
// field (a button, a list, a closed pad, nowhere) go to `field`, which takes the focus with the first of
// them: a scan reaches the field whatever a tap or a closed sheet did to the focus. Keys typed into another
// text field stay there.
class XLNStrayKeysToField : public QObject {
    Q_OBJECT
public:
    // Lives as long as the field.
    explicit XLNStrayKeysToField(QLineEdit* field);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnTop() const;
    QPointer<QLineEdit> m_field;
};

// Tells a scanner's burst from a person's typing by the pace of the keys: characters less than
// `MaxGapMs` apart, at least `MinLength` of them, ended by Enter as fast.
class XLNScannerBurst {
public:
    static constexpr int MaxGapMs = 50;
    static constexpr int MinLength = 4;

    // A printable character typed now. Answers true when it starts a new burst (the previous key was long
    // ago): the owner keeps what its value was before it.
    bool character(QChar ch);
    // Enter typed now: true when it ends a scanner's burst; the burst's text is then `code()`.
    bool enter();
    QString code() const { return m_code; }
    void reset();

private:
    bool fast() const;
    QElapsedTimer m_last;
    QString m_code;
};
