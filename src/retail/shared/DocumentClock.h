#pragma once

#include "core/Error.h"
#include "db/Fetched.h"

#include <QDateTime>
#include <QString>

#include <memory>
#include <optional>

class DatabaseConnection;
class Dt;
class PersistentRecord;

// Documents are numbered in the order of their dates: a clock set back (a dead battery, a wrong time zone)
// would issue the next numbers dated before the last one, on paper and to the tax authority. The newest
// dated record of the device (its documents, its register's openings and closings) is read at the start and
// moved by every dated record written since; while the device's clock is behind it, numbering is held and
// no dated record is written (DatedRecords asks the guard at every write), until the clock is right again or
// a manager confirms the clock. A read of the newest record that failed holds everything until one succeeds.
class DocumentClock {
public:
    // A clock this far behind the newest document is taken as right (a correction by the time service).
    static constexpr qint64 ToleranceSeconds = 300;
    // Where a manager's confirmation is kept across restarts (settings.ini of the data folder): the newest
    // moment it was given for, who gave it and the clock's latest moment it covers.
    static inline const QString ConfirmedNewestKey = QStringLiteral("ClockConfirmedNewest");
    static inline const QString ConfirmedByKey = QStringLiteral("ClockConfirmedBy");
    static inline const QString ConfirmedAtKey = QStringLiteral("ClockConfirmedAt");

    // The start step: the newest document of the device (store by store, on the date index) and its
    // register's latest opening or closing; a confirmation kept for that moment holds again.
    // From this read on, every dated record's write asks the guard. A failed read holds every dated
    // record, each asking the read again, until one succeeds.
    static bool readNewestDocumentWithError(Error* error = nullptr);
    // The read itself: the newest dated moment of the device (null: none yet), or that the read failed.
    static Fetched<QDateTime> fetchNewestRecord();
    static QDateTime newestDocument();
    // The clock's moment at which a document was finished or the register opened or closed.
    static void noteIssued(const QDateTime& issued);
    // Forgets what was read and confirmed in memory (a restart); what is kept stays kept.
    static void reset();

    static bool isBehind();
    // Behind and not confirmed: no document takes a number.
    static bool isNumberingHeld();
    // A manager says the clock is right: numbering goes on with the clock as it is, across restarts, until
    // the clock has passed the newest document (or is set back before the moment confirmed).
    static void confirmByManager(const QString& iuser);
    // Whether the user may confirm: the numbering right (not while it cannot be read).
    static bool mayConfirm(const QString& iuser);
    // The same, or that the right could not be read, in the user's words.
    static Fetched<bool> fetchMayConfirm(const QString& iuser);

    // Asked before anything of a document leaves the till or is written (its card charge, its finish):
    // false, with heldError(), while numbering is held. A handwritten document carries the date of its paper
    // and is not held; no document, nothing to hold.
    static bool mayIssueWithError(const std::shared_ptr<Dt>& header, Error* error = nullptr);
    // The same for a dated record of the till that is no document (a register opening).
    static bool mayDateRecordWithError(Error* error = nullptr);
    // Whether what reports the document (its e-invoice) may leave the till now: not while the clock is
    // behind the document, until the clock passes it or a manager confirms the clock. Not when its date
    // cannot be read.
    static bool mayReportDocument(std::optional<qint64> map, const QString& pda);
    // How many e-invoices not yet sent wait for the clock now (none while it is not held).
    static Fetched<int> fetchWaitingReports();
    // The guard every write of a dated record asks (DatedRecords): held numbering refuses it; a register
    // closing dated before its opening, and a cash movement dated before its register's opening, are refused
    // whatever the confirmation. What it lets through moves the newest moment once committed.
    static bool mayWriteDatedRecord(DatabaseConnection& db, const PersistentRecord& record,
                                    const QList<QDateTime>& dates, Error* error);

    // "alertMessageClockBehind": the clock's time and the newest document's, what to do.
    static Error heldError();
    // The text of `key` with the clock's time and the newest document's.
    static QString behindMessage(const QString& key = QStringLiteral("alertMessageClockBehind"));
};
