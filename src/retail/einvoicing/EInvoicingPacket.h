#pragma once

#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "sync/SynchroStatus.h"

#include <QMetaType>
#include <QString>

#include <memory>

class DatabaseConnection;
class MyDataDocumentTrace;

// The exported name of the send packet that posts unsent e-invoices again.
inline const QString SYNC_SEND_API_EINVOICING = QStringLiteral("EInvoicing");

// The resend packet's three steps, run on the synchroniser's thread: prepare reads the unsent traces,
// send posts each one's stored JSON again (with "isDelayedCode" of its last outcome and the time of the
// resend), complete saves the answered traces. A document posted by a sale right now is left for the next
// run; a trace authenticated or cancelled meanwhile is not overwritten. Each post is in the answer journal
// before its request leaves (a kill then leaves the document "sent, outcome unknown"), and its answer from
// its arrival until it is saved; one that could not be saved is saved
// again by the next run (or the next start, from the journal), which does not post that document again.
// The quit cancels the packet: no further post; the post under way may bring its answer within the quit's
// budget, and the answers received are saved. An answer that comes after the packet stopped waiting for it
// is journalled as it arrives, until the process ends, and stored by the next start.
class EInvoicingPacket {
public:
    static bool isEInvoicingPacket(const SynchroStatus& status);
    static void prepareEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db);
    static void sendEInvoicingPacketSynchroStatus(SynchroStatus& status);
    static void completeEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db);

    // The error code of a run whose answers settled documents but could not be saved (kept in memory and
    // saved again by the next run, never posted again).
    static constexpr int AnswersNotStoredCode = -7;
    static int unstoredAnswerCount();
    // An answer that settled a document but whose save failed elsewhere (the sale's own send): the next run
    // saves it in place of posting the document again.
    static void keepUnstoredAnswer(const MyDataDocumentTrace& answer);
    // The error code of a run that posted nothing because the answer journal cannot be used (a folder in its
    // place, a file that cannot be written, a write that failed in this run).
    static constexpr int JournalUnusableCode = -8;
    // What the cashier reads when nothing is posted for that reason (`why`: what the journal said).
    static Error journalUnusableError(const Error& why);
    // At the start: opens the answer journal (reserving its space) and stores the answers a kill, a power
    // cut or a quit on a full disk left in it, without posting their documents again; an answer of no
    // document of this database and device is logged and dropped. What still cannot be stored waits in
    // memory too, and the resend stores it in place of posting. Answers the journal could not read back:
    // the damage found, its documents named as the shop knows them ("ALP 125") where known. An answer whose
    // mark the save refuses (no valid mark, or another document's) is stored as not sent, its document
    // named in `refused` the same way.
    static EInvoicingAnswerJournal::Damage storeJournaledAnswers(DatabaseConnection& db, QStringList* refused = nullptr);
    // What the start tells the manager of those documents, in the language of the moment.
    static QString journalMarksRefusedText(const QStringList& documents);
    // What the start tells the manager of that damage, in the language of the moment.
    static QString journalDamageText(const EInvoicingAnswerJournal::Damage& damage);

    // A packet status ready to queue.
    static SynchroStatus newPacketStatus();
    // The traces a status carries (prepare: the unsent ones; after send: the answered ones).
    static QList<std::shared_ptr<MyDataDocumentTrace>> tracesOfStatus(const SynchroStatus& status);
};

Q_DECLARE_METATYPE(std::shared_ptr<MyDataDocumentTrace>)
