#pragma once

#include <QElapsedTimer>
#include <QString>

// A wedge scanner is a keyboard: it types the code's characters in a fast burst and ends with Enter, into
// whatever has the focus. Where a burst goes is XLNScanRouter's to decide.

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

    // Shift and the other modifiers a scanner presses around a capital or a symbol: part of the burst, not
    // its end.
    static bool isModifierKey(int key);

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
