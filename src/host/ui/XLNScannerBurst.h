#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>

// A wedge scanner is a keyboard: it types the code's characters in a fast burst and ends with Enter, into
// whatever has the focus. Where a burst goes is XLNScanRouter's to decide.

// Tells a scanner's burst from a person's typing by the pace of the keys, from the code's first key to its
// last: no two characters more than `MaxGapMs` apart, on average no more than `MaxMeanGapMs`, at least
// `MinLength` of them, ended by Enter. A fast hand may strike two keys close together, never a whole code at
// a scanner's pace. No hand types a code that fast, so the Enter may come later (`MaxEnterGapMs`: a loaded
// machine delivers it late) and still ends the burst.
// Keys a hand typed just before a scan run into it without a pause long enough to part them: the code
// begins where the pace breaks (a gap several times the code's own after keys of a hand's pace), and what
// comes before it was the hand's (`codeStart`), left to the field it was typed into. One late key after keys
// at the scanner's pace breaks nothing: the burst is whole.
// The pace is read from the key events' own timestamps, the time the device typed each key: a till busy
// repainting reads a burst's keys far apart, but they were typed a millisecond or two apart all the same.
// A key without a stamp (0: made up by the program) or stamps that run backwards are timed by when they
// were read.
class XLNScannerBurst {
public:
    static constexpr int MaxGapMs = 50;
    static constexpr int MaxMeanGapMs = 25;
    static constexpr int MaxEnterGapMs = 1000;
    static constexpr int MinLength = 4;

    // Shift and the other modifiers a scanner presses around a capital or a symbol: part of the burst, not
    // its end.
    static bool isModifierKey(int key);

    // A printable character, `typedAt` its key event's timestamp. Answers true when it starts a new run of
    // keys (the previous key was long ago). The owner keeps its value before every character of the run, so
    // that it can go back to the one before the code's first (`codeStart`).
    bool character(QChar ch, quint64 typedAt);
    // Enter, `typedAt` its key event's timestamp: true when it ends a scanner's burst; the burst's text is
    // then `code()`, from the run's character `codeStart()` on.
    bool enter(quint64 typedAt);
    QString code() const { return m_code; }
    int codeStart() const { return m_codeStart; }
    void reset();

private:
    // Milliseconds since the previous key; -1 when there is none.
    qint64 sinceLast(quint64 typedAt) const;
    void keyAt(quint64 typedAt);
    // Where the scanner's keys begin in the run: after the last gap that breaks the pace of those after it
    // and follows keys of a hand's pace.
    qsizetype paceBreak() const;
    // Whether the keys just before the character `at` came at `pace`, a scanner's.
    bool scannerPaceBefore(qsizetype at, qint64 pace) const;
    QElapsedTimer m_lastRead;
    quint64 m_lastTyped = 0;
    // The run of characters, each with its gap from the one before (the first's is unknown: -1).
    QString m_run;
    QList<qint64> m_gaps;
    QString m_code;
    int m_codeStart = 0;
};
