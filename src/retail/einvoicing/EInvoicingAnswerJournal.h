#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

class MyDataDocumentTrace;

// The provider's answers (a mark, "the platform holds it", a refusal, no answer at all) and the posts under
// way, kept on the disk from the moment a post leaves or its answer arrives until the database holds them: a kill, a power cut or a quit on a full disk loses
// none, and the next start stores them without posting the documents again (a second post only earns
// "duplicate"). One small file in the data folder, made with all its space reserved at the start, so that
// it is written in place even when the disk is full: two regions used in turn, each answer appended to the
// current one and synced before it counts; dropping answers writes those left into the other region, then
// the header that names it. A torn write leaves the last whole state.
//
// A write or a sync that fails closes the journal for the run: what reached the disk is no longer known, so
// nothing more is appended and `keep` answers false until the next start reads the file again. A damaged
// file gives back every whole answer it holds (a bad record is passed over, not the ones after it) and says
// what it could not read back.
class EInvoicingAnswerJournal {
public:
    static inline const QString FileName = QStringLiteral("einvoicing-answers.journal");
    static constexpr qint64 FileBytes = 1024 * 1024;

    // Opens (making it with its space reserved) the journal of the data folder and reads what it holds.
    // False with the error when it cannot be made (a disk already full, a folder in its place, a file that
    // cannot be written): answers then wait in memory.
    static bool open(Error* error = nullptr);
    // Closes the file (a test's data folder goes, the next start reads it again).
    static void close();
    // Whether an answer can be kept now: the file opens and no write has failed in this run. False with why.
    static bool isUsable(Error* why = nullptr);
    // Keeps the answer of its document (replacing an earlier one), on the disk before it returns. False when
    // it cannot be kept: no journal can be made, no room is left in it, or it was closed for the run.
    static bool keep(const MyDataDocumentTrace& answer);
    // Keeps, before a post of the document whose trace is `document` leaves, that it is being posted: until
    // its answer replaces it, the next start stores the document as sent with its outcome unknown (status
    // -1, so that the next post says it is a repeat). False as `keep`: the document is then not posted.
    static bool keepIntent(const MyDataDocumentTrace& document);
    // Keeps the answer to a post of the document whose trace is `document`, as that trace will hold it once
    // merged, in place of the post's intent, whatever the answer says. False as `keep`.
    static bool keepArrived(const MyDataDocumentTrace& document, const MyDataDocumentTrace& answer);
    // Drops the answers of these documents ("map|pda"), which the database now holds.
    static void forget(const QStringList& documents);
    // The answers held, as the trace's values (without the document's JSON, which its row keeps).
    static QList<QVariantMap> answers();
    static QString documentKey(qint64 map, const QString& pda);

    // What the opening of the file could not read back: damaged records (each run of bad bytes between whole
    // records counts once), a damaged header, a file cut short. The damage is written over once read, so it
    // is reported by one start only.
    struct Damage {
        int unreadable = 0;
        bool header = false;
        bool cut = false;
        // Found all zeros at its full size: wiped, since a journal takes its name only with its header.
        bool zeroed = false;
        // The documents ("map|pda") of damaged records whose document could still be made out.
        QStringList documents;
        bool any() const { return unreadable > 0 || header || cut || zeroed; }
    };
    static Damage damage();

    // For tests: called before every sync of the file; answering true makes that sync fail (EIO).
    static void setSyncFault(std::function<bool()> fails);
};
