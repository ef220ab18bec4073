#include "retail/einvoicing/EInvoicingPacket.h"

#include "core/DataFolder.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/Fetched.h"
#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/shared/EInvoicingMark.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "sync/SyncLog.h"
#include "sync/SynchroDB.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QMutex>
#include <QSet>
#include <QtDebug>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

const QString InFlightKey = QStringLiteral("inFlight");

QByteArray refreshedJson(const MyDataDocumentTrace& trace)
{
    const QByteArray stored = trace.send_data().toUtf8();
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(stored, &parse);
    if (parse.error != QJsonParseError::NoError || !doc.isObject())
        return stored;
    QJsonObject object = doc.object();
    object.insert(QStringLiteral("isDelayedCode"), trace.getIsDelayedCodeStatus());
    object.insert(QStringLiteral("dateIssued"), EInvoicingMethods::dateIssuedText(QDateTime::currentDateTime()));
    return QJsonDocument(object).toJson(QJsonDocument::Indented);
}

// The provider's answers that settled a document (a mark, or the platform already holds it) but could not be
// saved (a full disk): kept until they are, and the document is never posted again meanwhile, as a second
// post only earns "duplicate" and the mark is lost for good. Never destroyed: the synchroniser's thread
// uses them.
QMutex& unstoredAnswersMutex()
{
    static auto* mutex = new QMutex;
    return *mutex;
}

QHash<QString, std::shared_ptr<MyDataDocumentTrace>>& unstoredAnswers()
{
    static auto* answers = new QHash<QString, std::shared_ptr<MyDataDocumentTrace>>;
    return *answers;
}

QString unstoredKey(qint64 map, const QString& pda)
{
    return QString::number(map) + QLatin1Char('|') + pda;
}

std::shared_ptr<MyDataDocumentTrace> unstoredAnswerFor(qint64 map, const QString& pda)
{
    QMutexLocker lock(&unstoredAnswersMutex());
    return unstoredAnswers().value(unstoredKey(map, pda));
}

// The run that posted nothing for want of a journal says why: in its status (the cashier's alert) and in
// the log, once for each reason.
void reportUnusableJournal(SynchroStatus& status, const Error& why)
{
    const QString reason = why.detail().isEmpty() ? why.errorMessage() : why.errorMessage() + QStringLiteral(" (") + why.detail() + QLatin1Char(')');
    // Never destroyed: the synchroniser's thread may report while the process's statics go.
    static auto* loggedMutex = new QMutex;
    static auto* logged = new QString;
    {
        QMutexLocker lock(loggedMutex);
        if (*logged != reason) {
            *logged = reason;
            qCWarning(lcSync) << "no e-invoicing document is posted: the answer journal cannot be used:" << reason;
        }
    }
    const Error e = EInvoicingPacket::journalUnusableError(why);
    status.status = -1;
    status.error_code = int(EInvoicingPacket::JournalUnusableCode);
    status.error_text = e.errorMessage();
}

} // namespace

Error EInvoicingPacket::journalUnusableError(const Error& why)
{
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageEInvoicingJournalUnusable"), JournalUnusableCode,
                                          MyDataDocumentTraceErrorDomain)
        .withArguments({QDir::toNativeSeparators(QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName)),
                        why.errorMessage()});
}

int EInvoicingPacket::unstoredAnswerCount()
{
    QMutexLocker lock(&unstoredAnswersMutex());
    return int(unstoredAnswers().size());
}

void EInvoicingPacket::keepUnstoredAnswer(const MyDataDocumentTrace& answer)
{
    if (!answer.hasBeenAuthenticated() && !answer.isHeldByPlatform())
        return;
    // A copy of its own (the resend saves it on the synchroniser's thread), made from the stored row when
    // there is one, so that its save updates that row.
    const qint64 map = answer.map().value_or(0);
    const Rows stored = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("select * from mydata_document_trace where map = ? and pda = ?"), {map, answer.pda()});
    auto kept = stored.isEmpty() ? MyDataDocumentTrace::create()
                                 : std::static_pointer_cast<MyDataDocumentTrace>(
                                       PersistentRecord::fromRow(MyDataDocumentTrace::staticRecordClass(), stored.first()));
    kept->copyAllFromModel(answer);
    // On the disk too: a kill or a quit before the disk has room again loses nothing.
    if (!EInvoicingAnswerJournal::keep(*kept))
        qCWarning(lcSync) << "e-invoicing answer of document" << map << answer.pda() << "(mark" << answer.mark()
                          << ") kept in memory only";
    QMutexLocker lock(&unstoredAnswersMutex());
    unstoredAnswers().insert(unstoredKey(map, answer.pda()), kept);
}

namespace {

// A document as the shop knows it: its code and number with the series the platform knows it by (store,
// register, code and series letter: one number is found in every register), else its keys.
QString documentLabel(DatabaseConnection& db, const QString& key)
{
    const qint64 map = key.section(QLatin1Char('|'), 0, 0).toLongLong();
    const QString pda = key.section(QLatin1Char('|'), 1);
    Error e;
    const Rows rows = db.query(QStringLiteral("select doccode, seq_nr, store, cash_register, seq from dt where map = ? and pda = ?"),
                               {map, pda}, &e);
    if (rows.isEmpty())
        return key;
    const Row& row = rows.first();
    const auto text = [&row](const char* column) { return row.value(QString::fromLatin1(column)).toString(); };
    return Language::translate(QStringLiteral("labelEInvoicingDocumentInSeries"))
        .arg(text("doccode"), text("seq_nr"), text("store") + text("cash_register") + text("doccode") + text("seq"));
}

// An answer is stored only on a document of this database and device: a journal copied in from another
// folder, a database restored from before the document, or another device's answer changes nothing here.
// The trace row of its document, none when it is no document here; a read that failed says so, and the
// answer is then kept, never taken for another's.
Fetched<Rows> rowsOfAnswerDocument(DatabaseConnection& db, qint64 map, const QString& pda)
{
    if (map <= 0 || pda.isEmpty() || pda != Globals::sharedSingletonInstance().pda())
        return Fetched<Rows>::found({});
    Error e;
    const Rows header = db.query(QStringLiteral("select 1 from dt where map = ? and pda = ?"), {map, pda}, &e);
    if (e)
        return Fetched<Rows>::failure(e);
    if (header.isEmpty())
        return Fetched<Rows>::found({});
    const Rows trace = db.query(QStringLiteral("select * from mydata_document_trace where map = ? and pda = ?"),
                                {map, pda}, &e);
    return Fetched<Rows>::from(trace, e);
}

} // namespace

EInvoicingAnswerJournal::Damage EInvoicingPacket::storeJournaledAnswers(DatabaseConnection& db, QStringList* refused)
{
    Error openError;
    if (!EInvoicingAnswerJournal::open(&openError)) {
        // The resend posts nothing while it stays so, and says why.
        qCWarning(lcSync) << "the e-invoicing answer journal cannot be used:" << openError.errorMessage() << openError.detail();
        return {};
    }
    EInvoicingAnswerJournal::Damage damage = EInvoicingAnswerJournal::damage();
    QStringList stored;
    QStringList foreign;
    for (const QVariantMap& values : EInvoicingAnswerJournal::answers()) {
        const qint64 map = values.value(QStringLiteral("map")).toLongLong();
        const QString pda = values.value(QStringLiteral("pda")).toString();
        const Fetched<Rows> fetched = rowsOfAnswerDocument(db, map, pda);
        if (fetched.failed()) {
            // Not known to be another's: it stays in the journal for the next start, and an answer that
            // settled the document waits in memory too, so that the resend stores it rather than posting.
            qCWarning(lcSync) << "e-invoicing answer of document" << map << pda << "(mark"
                              << values.value(QStringLiteral("mark")).toString()
                              << ") not stored now: its document could not be read:" << fetched.error().errorMessage()
                              << fetched.error().detail() << "; kept for the next start";
            // As its stored row (the resend's save updates it), holding the journalled values.
            const auto kept = std::static_pointer_cast<MyDataDocumentTrace>(
                PersistentRecord::fromRow(MyDataDocumentTrace::staticRecordClass(), values));
            if (kept->hasBeenAuthenticated() || kept->isHeldByPlatform()) {
                QMutexLocker lock(&unstoredAnswersMutex());
                unstoredAnswers().insert(unstoredKey(map, pda), kept);
            }
            continue;
        }
        const Rows& rows = fetched.value();
        if (rows.isEmpty()) {
            qCWarning(lcSync) << "e-invoicing answer of document" << map << pda << "(mark"
                              << values.value(QStringLiteral("mark")).toString() << ", status"
                              << values.value(QStringLiteral("status")).toString()
                              << ") not stored: this database holds no such document of this device";
            foreign << EInvoicingAnswerJournal::documentKey(map, pda);
            continue;
        }
        // The answer on the document's row as it is stored (its JSON stays), saved as the resend saves it.
        auto trace = std::static_pointer_cast<MyDataDocumentTrace>(
            PersistentRecord::fromRow(MyDataDocumentTrace::staticRecordClass(), rows.first()));
        for (auto it = values.begin(); it != values.end(); ++it)
            trace->setColumnValue(it.key(), it.value());
        // Its save leaves out the JSON and the raw answer of an authenticated document; a mark it refuses
        // keeps both.
        trace->prepareUpdate();
        Error error;
        const bool claimedMark = trace->hasBeenAuthenticated();
        if (trace->saveUnlessSettledOnConnection(db, &error)) {
            qCInfo(lcSync) << "e-invoicing answer of document" << map << pda << "(mark" << trace->mark()
                           << ") stored from the journal";
            stored << EInvoicingAnswerJournal::documentKey(map, pda);
            // The save refused a mark that cannot be this document's (an earlier build journalled 0 or -5):
            // the document is sent again, and the start names it.
            if (claimedMark && !trace->hasBeenAuthenticated() && refused)
                *refused << documentLabel(db, EInvoicingAnswerJournal::documentKey(map, pda));
            continue;
        }
        // Still no room: it waits in memory as well, and the resend stores it rather than posting again.
        qCWarning(lcSync) << "e-invoicing answer of document" << map << pda << "not stored from the journal:"
                          << error.errorMessage() << error.detail();
        QMutexLocker lock(&unstoredAnswersMutex());
        unstoredAnswers().insert(unstoredKey(map, pda), trace);
    }
    // What belongs to no document here is in the log; kept, it would be logged at every start.
    EInvoicingAnswerJournal::forget(stored + foreign);
    for (QString& document : damage.documents)
        document = documentLabel(db, document);
    return damage;
}

QString EInvoicingPacket::journalMarksRefusedText(const QStringList& documents)
{
    return Language::translate(QStringLiteral("alertMessageEInvoicingJournalMarksRefused"))
        .arg(documents.join(QStringLiteral(", ")));
}

QString EInvoicingPacket::journalDamageText(const EInvoicingAnswerJournal::Damage& damage)
{
    QStringList what;
    if (damage.unreadable > 0)
        what << Language::translate(QStringLiteral("labelEInvoicingJournalUnreadable")).arg(damage.unreadable);
    if (damage.header)
        what << Language::translate(QStringLiteral("labelEInvoicingJournalHeader"));
    if (damage.cut)
        what << Language::translate(QStringLiteral("labelEInvoicingJournalCut"));
    if (damage.zeroed)
        what << Language::translate(QStringLiteral("labelEInvoicingJournalZeroed"));
    const QString documents = damage.documents.isEmpty()
        ? Language::translate(QStringLiteral("labelEInvoicingJournalDocumentsUnknown"))
        : damage.documents.join(QStringLiteral(", "));
    return Language::translate(QStringLiteral("alertMessageEInvoicingJournalDamaged"))
        .arg(QDir::toNativeSeparators(QDir(DataFolder::path()).filePath(EInvoicingAnswerJournal::FileName)),
             what.join(QStringLiteral("; ")), documents);
}

bool EInvoicingPacket::isEInvoicingPacket(const SynchroStatus& status)
{
    return status.tipos == SYNC_ACTION_SEND_API && status.packet == SYNC_SEND_API_EINVOICING;
}

SynchroStatus EInvoicingPacket::newPacketStatus()
{
    SynchroStatus status;
    status.tipos = SYNC_ACTION_SEND_API;
    status.packet = SYNC_SEND_API_EINVOICING;
    return status;
}

QList<std::shared_ptr<MyDataDocumentTrace>> EInvoicingPacket::tracesOfStatus(const SynchroStatus& status)
{
    QList<std::shared_ptr<MyDataDocumentTrace>> out;
    for (const QVariant& v : status.transferDataArray) {
        if (v.canConvert<std::shared_ptr<MyDataDocumentTrace>>())
            if (auto trace = v.value<std::shared_ptr<MyDataDocumentTrace>>())
                out.append(trace);
    }
    return out;
}

void EInvoicingPacket::prepareEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db)
{
    status.transferDataArray.clear();
    // Unread, nothing is posted this run: the documents stay in the resend set for the next.
    const auto unsent = MyDataDocumentTrace::fetchUnsendMyDataDocumentTracesWithDbConnection(&db);
    if (unsent.failed()) {
        qWarning().noquote() << "e-invoicing resend: the documents to send could not be read:"
                             << unsent.error().errorMessage() << unsent.error().detail();
        return;
    }
    for (const auto& trace : unsent.value())
        status.transferDataArray.append(QVariant::fromValue(trace));
}

namespace {

// What a run does with a document of the resend set before anything is posted.
struct ResendTurn {
    enum Kind {
        Skip,      // settled meanwhile, being posted by a sale, or waiting for the clock
        SaveAgain, // answered already, its save failed: `unstored` is saved again, not posted again
        Withhold,  // no usable journal: posted at a later run
        Post,
    };
    Kind kind = Skip;
    std::shared_ptr<MyDataDocumentTrace> unstored;
};

// The document is claimed for this run (one post per document at a time) unless it is skipped or withheld.
ResendTurn resendTurnFor(const MyDataDocumentTrace& trace, bool mayPost)
{
    const qint64 map = trace.map().value_or(0);
    // A sale is posting this document right now: its own answer will be saved; the next run sees it.
    if (!EInvoicingMethods::tryBeginSendingDocument(map, trace.pda()))
        return {ResendTurn::Skip, nullptr};
    // The sale's own send may have stored its answer since the traces were collected: never twice. A
    // document the platform already holds is not posted again either (the sale's own send skips it too).
    const auto stored = MyDataDocumentTrace::fetchWithKey({map, trace.pda()});
    // Unread, a document the platform holds could be posted again: it waits for the next run.
    if (stored.failed())
        qWarning().noquote() << "e-invoicing resend: the stored trace not read:" << stored.error().detail();
    if (stored.failed() || (stored.value() && stored.value()->isSettled())) {
        EInvoicingMethods::endSendingDocument(map, trace.pda());
        return {ResendTurn::Skip, nullptr};
    }
    if (auto unstored = unstoredAnswerFor(map, trace.pda()))
        return {ResendTurn::SaveAgain, std::move(unstored)};
    if (!mayPost) {
        EInvoicingMethods::endSendingDocument(map, trace.pda());
        return {ResendTurn::Withhold, nullptr};
    }
    // Never posted dated before its document: it waits for the clock, or a manager's confirmation.
    if (!DocumentClock::mayReportDocument(trace.map(), trace.pda())) {
        EInvoicingMethods::endSendingDocument(map, trace.pda());
        return {ResendTurn::Skip, nullptr};
    }
    return {ResendTurn::Post, nullptr};
}

// Posts a claimed document's stored JSON, brought up to date; its claim ends when the post throws.
std::shared_ptr<MyDataDocumentTrace> postResendDocument(const MyDataDocumentTrace& trace,
                                                        const BackgroundTask& exchange, Error* error)
{
    try {
        return EInvoicingMethods::sendJSONDataForInvoicing(refreshedJson(trace),
                                                            MyDataService::cachedMyDataService(trace.mydata_service()),
                                                            error, exchange, &trace);
    } catch (...) {
        EInvoicingMethods::endSendingDocument(trace.map().value_or(0), trace.pda());
        throw;
    }
}

// A mark belongs to one document: one another document holds (stored, or answered earlier in this run)
// authenticates nothing here. The marks this run gave are kept in `marksThisRun`. Unchecked: whether another
// document holds it could not be read, and the answer waits for the next run.
EInvoicingMethods::MarkCheck refuseMarkGivenTwice(MyDataDocumentTrace& answer, const MyDataDocumentTrace& trace,
                                                  QSet<qint64>& marksThisRun, Error* error)
{
    using MarkCheck = EInvoicingMethods::MarkCheck;
    if (!answer.hasBeenAuthenticated())
        return MarkCheck::Taken;
    // Compared as marks, not texts: "0777" given earlier in the run is 777.
    const auto mark = EInvoicingMark::fromText(answer.mark());
    MarkCheck check = MarkCheck::Refused;
    if (mark && marksThisRun.contains(mark->number()))
        *error = EInvoicingMethods::refuseAnswerMark(answer, QStringLiteral("messageEInvoicingMarkOfAnotherDocument"),
                                                     answer.mark(), trace.send_data(), answer.get_data().toUtf8());
    else
        check = EInvoicingMethods::refuseMarkOfAnotherDocument(answer, trace.map().value_or(0), trace.pda(),
                                                               trace.send_data(), DatabaseConnection::forCurrentThread(),
                                                               error);
    if (mark && answer.hasBeenAuthenticated())
        marksThisRun.insert(mark->number());
    return check;
}

// Takes a post's answer into the document's trace, among the run's answers (among those the next run stores
// when its mark could not be checked), or ends the claim of a post that brought none. False when a settling
// answer found no place in the journal.
bool takeResendAnswer(const std::shared_ptr<MyDataDocumentTrace>& trace,
                      const std::shared_ptr<MyDataDocumentTrace>& answer, const BackgroundTask& exchange,
                      QVariantList& answered, bool markUnchecked)
{
    if (!answer) {
        if (exchange.isCancelled())
            qCInfo(lcSync) << "e-invoicing post of document" << trace->map().value_or(0) << trace->pda()
                           << "no longer waited for at the quit; an answer that comes before the end is journalled";
        EInvoicingMethods::endSendingDocument(trace->map().value_or(0), trace->pda());
        return true;
    }
    trace->mergeAnswerTrace(*answer);
    trace->prepareUpdate();
    if (markUnchecked) {
        // Kept on the disk and stored by the next run, not posted again.
        EInvoicingPacket::keepUnstoredAnswer(*trace);
        EInvoicingMethods::endSendingDocument(trace->map().value_or(0), trace->pda());
        return true;
    }
    answered.append(QVariant::fromValue(trace));
    // On the disk until the completion has stored it: a kill meanwhile loses no mark.
    if (trace->hasBeenAuthenticated() || trace->isHeldByPlatform())
        return EInvoicingAnswerJournal::keep(*trace);
    return true;
}

} // namespace

void EInvoicingPacket::sendEInvoicingPacketSynchroStatus(SynchroStatus& status)
{
    const auto traces = tracesOfStatus(status);
    if (traces.isEmpty())
        return;
    status.status = 1;
    status.total_statements = int(traces.size());
    status.statements = int(traces.size());
    QVariantList answered;
    QSet<qint64> marksThisRun;
    // Cancelled by the quit: no further post. The post under way may still bring its answer within the
    // quit's budget (kept on the disk as it arrives), and is given up at the budget's end; what came back
    // is stored.
    const BackgroundTask packet = SynchroDB::currentPacketTask();
    const BackgroundTask exchange = SynchroDB::currentExchangeTask();
    // A document is posted only while its answer has a place on the disk: with no usable journal nothing
    // is posted (answers already received are still stored), and the run says why.
    Error journalError;
    const bool mayPost = EInvoicingAnswerJournal::isUsable(&journalError);
    bool withheld = false;
    for (const auto& trace : traces) {
        if (packet.isCancelled())
            break;
        const ResendTurn turn = resendTurnFor(*trace, mayPost);
        if (turn.kind == ResendTurn::SaveAgain)
            answered.append(QVariant::fromValue(turn.unstored));
        withheld = withheld || turn.kind == ResendTurn::Withhold;
        if (turn.kind != ResendTurn::Post)
            continue;
        // On the disk before the request leaves, as the sale's own send does; without it nothing more is
        // posted in this run.
        if (!EInvoicingAnswerJournal::keepIntent(*trace)) {
            EInvoicingMethods::endSendingDocument(trace->map().value_or(0), trace->pda());
            Error why;
            EInvoicingAnswerJournal::isUsable(&why);
            reportUnusableJournal(status, why);
            break;
        }
        Error error;
        const std::shared_ptr<MyDataDocumentTrace> answer = postResendDocument(*trace, exchange, &error);
        const bool markUnchecked = answer
            && refuseMarkGivenTwice(*answer, *trace, marksThisRun, &error) == EInvoicingMethods::MarkCheck::Unchecked;
        const bool keptOnDisk = takeResendAnswer(trace, answer, exchange, answered, markUnchecked);
        if (error && status.status != -1) {
            status.status = -1;
            status.error_text = error.errorMessage();
            status.error_code = int(error.code());
        }
        if (!keptOnDisk) {
            // A document is posted only while its answer has a place on the disk: the rest wait for the
            // next run, once this one's answers are stored.
            qCWarning(lcSync) << "the e-invoicing answer journal takes no more answers; the next run posts the rest";
            break;
        }
    }
    if (withheld)
        reportUnusableJournal(status, journalError);
    status.transferDataArray = answered;
}

void EInvoicingPacket::completeEInvoicingPacketSynchroStatus(SynchroStatus& status, DatabaseConnection& db)
{
    QVariantList stored;
    QStringList storedKeys;
    int unstored = 0;
    Error firstFailure;
    for (const auto& trace : tracesOfStatus(status)) {
        const qint64 map = trace->map().value_or(0);
        const QString key = unstoredKey(map, trace->pda());
        Error error;
        const bool saved = trace->saveUnlessSettledOnConnection(db, &error);
        if (saved) {
            stored.append(QVariant::fromValue(trace));
            storedKeys << EInvoicingAnswerJournal::documentKey(map, trace->pda());
            QMutexLocker lock(&unstoredAnswersMutex());
            unstoredAnswers().remove(key);
        } else if (trace->hasBeenAuthenticated() || trace->isHeldByPlatform()) {
            ++unstored;
            if (!firstFailure)
                firstFailure = error;
            qCWarning(lcSync) << "e-invoicing answer of document" << map << trace->pda() << "(mark" << trace->mark()
                              << ") not saved, kept to save again:" << error.errorMessage() << error.detail();
            QMutexLocker lock(&unstoredAnswersMutex());
            unstoredAnswers().insert(key, trace);
        } else {
            // An answer that settled nothing is posted again at the next run.
            qCWarning(lcSync) << "e-invoicing answer of document" << map << trace->pda()
                              << "not saved:" << error.errorMessage() << error.detail();
        }
        EInvoicingMethods::endSendingDocument(map, trace->pda());
    }
    EInvoicingAnswerJournal::forget(storedKeys);
    // Only what was saved is reported as answered: a screen showing the document takes its mark from here.
    status.transferDataArray = stored;
    if (unstored > 0) {
        // Not a success: the cashier is told, in place of any lesser failure of the run.
        const Error e = Error::errorWithTranslationKey(QStringLiteral("alertMessageEInvoicingAnswersNotStored"),
                                                       AnswersNotStoredCode, MyDataDocumentTraceErrorDomain)
                            .withArguments({QString::number(unstored), firstFailure.errorMessage()});
        status.status = -1;
        status.error_code = int(AnswersNotStoredCode);
        status.error_text = e.errorMessage();
    }
}
