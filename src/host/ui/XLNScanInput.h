#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

// A wedge scanner is a keyboard: it types the code's characters in a fast burst and ends with Enter, into
// whatever has the focus. These two pieces keep such codes from getting lost or misread.

// Tells a scanner's burst from a person's typing by the pace of the keys: characters less than
// `MaxGapMs` apart, at least `MinLength` of them, ended by Enter. No hand types four keys that fast, so the
// Enter may come later (`MaxEnterGapMs`: a loaded machine delivers it late) and still ends the burst.
// The pace is read from the key events' own timestamps, the time the device typed each key: a till busy
// repainting reads a burst's keys far apart, but they were typed a millisecond or two apart all the same.
// A key without a stamp (0: made up by the program) or stamps that run backwards are timed by when they
// were read.
class XLNScannerBurst {
public:
    static constexpr int MaxGapMs = 50;
    static constexpr int MaxEnterGapMs = 1000;
    static constexpr int MinLength = 4;

    // A printable character, `typedAt` its key event's timestamp. Answers true when it starts a new burst
    // (the previous key was long ago): the owner keeps what its value was before it.
    bool character(QChar ch, quint64 typedAt);
    // Enter, `typedAt` its key event's timestamp: true when it ends a scanner's burst; the burst's text is
    // then `code()`.
    bool enter(quint64 typedAt);
    QString code() const { return m_code; }
    void reset();

private:
    // Milliseconds since the previous key; -1 when there is none.
    qint64 sinceLast(quint64 typedAt) const;
    void keyAt(quint64 typedAt);
    QElapsedTimer m_lastRead;
    quint64 m_lastTyped = 0;
    QString m_code;
};

// While its screen is on top (nothing modal over it), printable keys typed when the focus is not in a text
// field (a button, a list, a closed pad, nowhere) go to `field`, which takes the focus with the first of
// them: a scan reaches the field whatever a tap or a closed sheet did to the focus. Keys typed into another
// text field stay there.
// While a sheet covers the screen, or a screen pushed over it hides the field (a payment screen), a burst
// typed where no text field has the focus goes to the screen's `coveredScan`: the screen adds the item or
// refuses the code with a word and a sound. Its Enter then reaches nothing under the sheet.
class XLNStrayKeysToField : public QObject {
    Q_OBJECT
public:
    // Answers true when it took the code (added it or said why not).
    using ScanHandler = std::function<bool(const QString& code)>;

    // Lives as long as the field.
    explicit XLNStrayKeysToField(QLineEdit* field);

    void setCoveredScan(ScanHandler handler) { m_coveredScan = std::move(handler); }
    // Hands a code a pad or sheet caught to the screen under it in `from`'s window (the newest such screen
    // first): its field searches it when nothing covers it, else its `coveredScan` decides. False when no
    // screen took it.
    static bool deliverScan(const QString& code, QWidget* from);
    // A widget that reads bursts itself (a number pad, a field that takes codes): keys typed into it, or
    // into anything inside it, are left to it.
    static void markTakesScans(QWidget* widget);
    // The cashier's ear: a refused code is heard as well as read.
    static void refusalSound();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool isOnTop() const;
    bool offer(const QString& code);
    bool trackCoveredBurst(QWidget* target, QKeyEvent* key);
    QPointer<QLineEdit> m_field;
    ScanHandler m_coveredScan;
    XLNScannerBurst m_coveredBurst;
};

// A text field a scanner may type into by mistake (a filter, a notes box) while the screen has a scan
// field of its own: a burst typed there is taken back out of it, the field's text as it was before the
// burst, and handed to `handler` (the screen's scan). Typing by hand stays in the field; so does a burst
// the handler does not take (it answers false), with its Enter.
class XLNScanPassThrough : public QObject {
    Q_OBJECT
public:
    using ScanHandler = XLNStrayKeysToField::ScanHandler;

    // `field` is a QLineEdit or a QPlainTextEdit; lives as long as it.
    XLNScanPassThrough(QWidget* field, ScanHandler handler);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString text() const;
    void putBack(const QString& text, int cursor);
    int cursor() const;

    QPointer<QWidget> m_field;
    ScanHandler m_handler;
    XLNScannerBurst m_burst;
    QString m_textBefore;
    int m_cursorBefore = 0;
};
