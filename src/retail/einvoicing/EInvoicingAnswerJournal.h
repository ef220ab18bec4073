#pragma once

#include "core/Error.h"

#include <QList>
#include <QString>
#include <QVariantMap>

class MyDataDocumentTrace;

// The provider's answers that settled a document (a mark, or "the platform holds it"), kept on the disk from
// the moment they arrive until the database holds them: a kill, a power cut or a quit on a full disk loses
// none, and the next start stores them without posting the documents again (a second post only earns
// "duplicate"). One small file in the data folder, made with all its space reserved at the start, so that
// it is written in place even when the disk is full: two regions used in turn, each answer appended to the
// current one and synced before it counts; dropping answers writes those left into the other region, then
// the header that names it. A torn write leaves the last whole state.
class EInvoicingAnswerJournal {
public:
    static inline const QString FileName = QStringLiteral("einvoicing-answers.journal");
    static constexpr qint64 FileBytes = 1024 * 1024;

    // Opens (making it with its space reserved) the journal of the data folder and reads what it holds.
    // False with the error when it cannot be made (a disk already full): answers then wait in memory.
    static bool open(Error* error = nullptr);
    // Closes the file (a test's data folder goes).
    static void close();
    // Keeps the answer of its document (replacing an earlier one), on the disk before it returns. False when
    // it cannot be kept: no journal can be made, or no room is left in it.
    static bool keep(const MyDataDocumentTrace& answer);
    // Drops the answers of these documents ("map|pda"), which the database now holds.
    static void forget(const QStringList& documents);
    // The answers held, as the trace's values (without the document's JSON, which its row keeps).
    static QList<QVariantMap> answers();
    static QString documentKey(qint64 map, const QString& pda);
};
