#pragma once

#include "core/Error.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

// The terminal's approvals whose write failed (a full disk, a lock held too long), kept on the disk from the
// moment the write failed until the database holds them: a kill, a power cut or a quit before a later write
// loses none, and the next start stores them. One small file in the data folder with all its space reserved
// when it is made, so that it is written in place when the disk is full: two slots used in turn, each holding
// the whole list with its generation and checksum, synced before it counts. A torn write leaves the other
// slot, the last whole list. Only the card number's last four digits are kept.
//
// A write or a sync that fails closes the journal for the run (what reached the disk is no longer known):
// approvals then wait in memory only, as the log says.
class CardAnswerJournal {
public:
    static inline const QString FileName = QStringLiteral("card-answers.journal");
    static constexpr qint64 SlotBytes = 32 * 1024;
    static constexpr qint64 FileBytes = 2 * SlotBytes;

    struct Entry {
        qint64 requestMap = 0;
        QString requestPda;
        TcpSocketConnectionObject answer;
    };

    // Keeps the terminal's approval of the request `map`/`pda` (replacing an earlier one), on the disk before
    // it returns; always held in memory. False when it reached no disk.
    static bool keep(qint64 requestMap, const QString& requestPda, const TcpSocketConnectionObject& answer);
    static std::optional<TcpSocketConnectionObject> answerOf(qint64 requestMap, const QString& requestPda);
    // Drops the approval of a request the database now holds.
    static void forget(qint64 requestMap, const QString& requestPda);
    // What the journal of the data folder holds (read from the disk at the first use of a run).
    static QList<Entry> entries();
    // The file was found shorter than it is made when this run first read it (cut by a crash of the disk or a
    // hand): approvals it held may be lost, and the start says so.
    static bool wasCut();
    static QString path();
    // Closes the file and forgets what memory held (the next use reads the disk again, as a new process).
    static void close();

    // For tests: called before every sync of the file; answering true makes that sync fail (EIO).
    static void setSyncFault(std::function<bool()> fails);
};
