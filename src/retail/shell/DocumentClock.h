#pragma once

#include "core/Error.h"

#include <QDateTime>
#include <QString>

// Documents are numbered in the order of their dates: a clock set back (a dead battery, a wrong time zone)
// would issue the next numbers dated before the last one, on paper and to the tax authority. The newest
// document of the device is read at the start and moved by every finished document; while the device's
// clock is behind it, numbering is held, until the clock is right again or a manager confirms the clock.
class DocumentClock {
public:
    // A clock this far behind the newest document is taken as right (a correction by the time service).
    static constexpr qint64 ToleranceSeconds = 300;

    // The start step: the newest document of the device (store by store, on the date index).
    static bool readNewestDocumentWithError(Error* error = nullptr);
    static QDateTime newestDocument();
    // The clock's moment at which a document was finished.
    static void noteIssued(const QDateTime& issued);
    // Forgets what was read and confirmed (a restart).
    static void reset();

    static bool isBehind();
    // Behind and not confirmed: no document takes a number.
    static bool isNumberingHeld();
    // A manager says the clock is right: numbering goes on until the application ends.
    static void confirmByManager(const QString& iuser);
    // Whether the user may confirm: the numbering right.
    static bool mayConfirm(const QString& iuser);

    // "alertMessageClockBehind": the clock's time and the newest document's, what to do.
    static Error heldError();
    // The text of `key` with the clock's time and the newest document's.
    static QString behindMessage(const QString& key = QStringLiteral("alertMessageClockBehind"));
};
