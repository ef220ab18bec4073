/*
 * Finds the numbering row a document type draws on at the device's register, and the highest
 * numbers already present in `dt`. Lookups by document type go through
 * getDocumentSequenceForDocument, which tries the common document code first and the type's own
 * code second; checkDocument builds on it and follows the chain of reproduced documents
 * recursively. Results travel as Fetched values, which keep a failed read apart from a found null
 * or an empty optional, so callers must test failed() before they rely on value().
 */
#include "retail/shared/DocumentSequence.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "core/SettingsBundle.h"
#include "db/RecordQuery.h"
#include "records/Document.h"
#include "sync/InitialPacket.h"

#include <QSet>

TAMEIO_DEFINE_RECORD(DocumentSequence, {.table = "document_sequence",
                                        .primaryKey = {"store", "cash_register", "doccode"},
                                        .logModelClass = &DocumentSequenceLog::staticRecordClass,
                                        .columnsThatExistInModelButNotInDatabase = {"document_descr"}})
TAMEIO_DEFINE_RECORD(DocumentSequenceLog, {.table = "document_sequence_log",
                                           .primaryKey = {"log_id"},
                                           .isAutoIncremented = true,
                                           .enableOriginalRecord = false,
                                           .columnsThatExistInModelButNotInDatabase = {"document_descr"}})

namespace {

// A packet from the back office never moves a register's numbering back: numbers issued stay issued.
[[maybe_unused]] const bool kSequenceGuarded = [] {
    // Runs during static initialisation, so the rule is registered without anyone calling it; the
    // constant exists only to carry the call. Statics of one source file initialise in order,
    // which puts the record definitions above first. With 120 stored, a packet bringing 115 leaves
    // 120, while 130 replaces it.
    InitialPacket::keepLargerValueOfColumn(DocumentSequence::table(), QStringLiteral("seq_nr"));
    return true;
}();

struct DeviceRegister {
    QString store;
    QString cashRegister;
    bool isValid() const { return !store.isEmpty() && !cashRegister.isEmpty(); }
};

DeviceRegister deviceRegister()
{
    // Read on each call rather than kept, so a change of store or register takes effect with the
    // next lookup.
    return {Globals::sharedSingletonInstance().storeCode(), GlobalsDelegateObject::cashRegisterCode()};
}

using FetchedSequence = Fetched<std::shared_ptr<DocumentSequence>>;

// `visited` stops a circle of reproduced documents, which a document setup should never hold.
FetchedSequence checkDocument(const std::shared_ptr<Document>& document, Error* error, QSet<QString>& visited)
{
    if (!document) {
        // No document type at all: its number cannot be known either.
        setError(error, Error::errorWithTranslationKey(QStringLiteral("alertMessageDocumentSequenceNotFound"))
                            .withArguments({QString()}));
        // Answered as found with null, not as a failure: no read went wrong, and the error alone
        // tells the caller what is missing.
        return FetchedSequence::found(nullptr);
    }
    // Marked before the recursion below. If A reproduces B and B reproduces A, the call for B
    // finds A visited and stops there; a type that names itself stops at once.
    visited.insert(document->code());
    std::shared_ptr<DocumentSequence> result;
    bool failed = false;
    // A handwritten type needs a sequence only when it is an opposite one. When none is needed,
    // the result stays null without an error, and the reproduced document is still checked.
    const bool needed = !document->isHandwritten() || document->isOpposite();
    if (needed) {
        const FetchedSequence own = DocumentSequence::getDocumentSequenceForDocument(document);
        if (own.failed())
            return own;
        result = own.value();
        if (!result) {
            Error e = Error::errorWithTranslationKey(QStringLiteral("alertMessageDocumentSequenceNotFound"));
            e.withArguments({Document::getDescrForDocumentCode(document->code())});
            e.applyCustomInfoObject(QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(document)),
                                    DocumentSequence::DocumentModelInfoKey);
            setError(error, e);
            failed = true;
        }
    }
    const QString reproduced = document->reproduced_doc();
    // Skipped once the type's own sequence is missing, so the error already set is not overwritten
    // by one from further down the chain.
    if (!failed && !reproduced.isEmpty() && !document->isReproduced() && !visited.contains(reproduced)) {
        // The inner call gets its own Error, so that a missing sequence further down can be told
        // from a good answer: it is passed up and nulls this result. The sequence found for the
        // reproduced document is otherwise dropped, because the caller wants the one of the type
        // it asked about.
        Error inner;
        const FetchedSequence theirs = checkDocument(Document::cachedDocument(reproduced), &inner, visited);
        if (theirs.failed())
            return theirs;
        if (inner) {
            setError(error, inner);
            result = nullptr;
        }
    }
    return FetchedSequence::found(result);
}

// The highest number of the first row's single value; nothing when it is NULL.
Fetched<std::optional<qint64>> highestNumber(const Fetched<Rows>& rows, const QString& column)
{
    if (rows.failed())
        return Fetched<std::optional<qint64>>::failure(rows.error());
    // MAX over no matching documents still gives one row, holding NULL. Both that and an empty row
    // list end as nullopt, so callers never mistake "none yet" for number 0.
    const QVariant v = rows.value().isEmpty() ? QVariant() : rows.value().first().value(column);
    if (!v.isValid() || v.isNull())
        return Fetched<std::optional<qint64>>::found(std::nullopt);
    return Fetched<std::optional<qint64>>::found(v.toLongLong());
}

} // namespace

FetchedSequence DocumentSequence::initWithStoreAndCashRegisterForDoccode(const QString& store,
                                                                        const QString& cashRegister,
                                                                        const QString& doccode)
{
    // An incomplete key is answered as "no row" without a query.
    if (store.isEmpty() || cashRegister.isEmpty() || doccode.isEmpty())
        return FetchedSequence::found(nullptr);
    return fetchWithKey({store, cashRegister, doccode});
}

FetchedSequence DocumentSequence::fetchDocumentSequenceForDoccodeWithDbConnection(const QString& doccode,
                                                                                 DatabaseConnection* db)
{
    const DeviceRegister reg = deviceRegister();
    if (!reg.isValid() || doccode.isEmpty())
        return FetchedSequence::found(nullptr);
    RecordQuery q = RecordQuery::initWithModel<DocumentSequence>();
    q.where(QStringLiteral("store"), QStringLiteral("="), reg.store)
        .where(QStringLiteral("cash_register"), QStringLiteral("="), reg.cashRegister)
        .where(QStringLiteral("doccode"), QStringLiteral("="), doccode);
    // Reading on the caller's connection also shows what that connection has written but not yet
    // committed.
    const Fetched<RecordList> rows = db ? q.fetchOnConnection(*db) : q.fetch();
    if (rows.failed())
        return FetchedSequence::failure(rows.error());
    return FetchedSequence::found(rows.value().isEmpty() ? nullptr
                                                         : std::static_pointer_cast<DocumentSequence>(rows.value().first()));
}

FetchedSequence DocumentSequence::fetchDocumentSequenceForDoccode(const QString& doccode)
{
    return fetchDocumentSequenceForDoccodeWithDbConnection(doccode, nullptr);
}

FetchedSequence DocumentSequence::getDocumentSequenceForDocument(const std::shared_ptr<Document>& document)
{
    if (!document)
        return FetchedSequence::found(nullptr);
    if (!document->common_doc().isEmpty()) {
        // A failed read of the common numbering is no reason to number on the document's own.
        const FetchedSequence common = fetchDocumentSequenceForDoccode(document->common_doc());
        // For a type B whose common_doc is A, A's row is used when it exists; only a successful
        // read without a row lets B's own code be tried.
        if (common.failed() || common.value())
            return common;
    }
    return fetchDocumentSequenceForDoccode(document->code());
}

FetchedSequence DocumentSequence::getDocumentSequenceForDocumentCode(const QString& doccode)
{
    return getDocumentSequenceForDocument(Document::cachedDocument(doccode));
}

FetchedSequence DocumentSequence::checkAndGetDocumentSequenceForDocumentWithError(
    const std::shared_ptr<Document>& document, Error* error)
{
    // Cleared first, so an Error the caller reuses does not still report an earlier check.
    setError(error, Error());
    QSet<QString> visited;
    return checkDocument(document, error, visited);
}

Fetched<QList<std::shared_ptr<DocumentSequence>>> DocumentSequence::fetchDocumentSequenceForStoreAndCashRegister()
{
    const DeviceRegister reg = deviceRegister();
    if (!reg.isValid())
        return Fetched<QList<std::shared_ptr<DocumentSequence>>>::found({});
    // The left joins keep a sequence whose code has no document or no text in the selected
    // language; the translated text wins over the document's own. The bound values must follow the
    // placeholders: language in the join, then store and register.
    return DatabaseConnection::forCurrentThread().fetchAs<DocumentSequence>(
        QStringLiteral("select document_sequence.*, \nifnull(langDescr.descr, document.descr) AS document_descr \n"
                       "from document_sequence \nleft join document on document_sequence.doccode = document.code \n"
                       "left outer join document_lang_descr  langDescr ON (document.code = langDescr.code AND "
                       "langDescr.language = ?) \nwhere store = ? and cash_register = ? \n"),
        {SettingsBundle::languageSelection(), reg.store, reg.cashRegister});
}

Fetched<std::optional<qint64>> DocumentSequence::getDefaultSequenceNumberForDoccode(const QString& doccode)
{
    const DeviceRegister reg = deviceRegister();
    if (!reg.isValid() || doccode.isEmpty())
        return Fetched<std::optional<qint64>>::found(std::nullopt);
    // The code is bound twice, for the type itself and for the types naming it as common_doc. If A
    // has reached 40 and B, which shares A's numbering, 43, asking for A gives 43. Asking for B
    // would not count A's documents, so the common code is the one to pass.
    return highestNumber(
        DatabaseConnection::forCurrentThread().fetchRows(
            QStringLiteral("select MAX(dt.seq_nr) as defaultSeqNr from dt where store = ? and cash_register = ? and  "
                           "doccode in (select code from document where code = ? or common_doc = ?)"),
            {reg.store, reg.cashRegister, doccode, doccode}),
        QStringLiteral("defaultSeqNr"));
}

Fetched<std::optional<qint64>> DocumentSequence::highestIssuedNumberForDoccodeAndSeries(const QString& doccode,
                                                                                       const QString& seq)
{
    const DeviceRegister reg = deviceRegister();
    if (!reg.isValid() || doccode.isEmpty())
        return Fetched<std::optional<qint64>>::found(std::nullopt);
    // Covers the same types as getDefaultSequenceNumberForDoccode, narrowed to one series. IFNULL
    // makes documents stored with a NULL series match an empty `seq`.
    return highestNumber(
        DatabaseConnection::forCurrentThread().fetchRows(
            QStringLiteral("SELECT MAX(seq_nr) AS highest FROM dt WHERE store = ? AND cash_register = ? "
                           "AND IFNULL(seq, '') = ? AND doccode IN (SELECT code FROM document WHERE code = ? OR common_doc = ?)"),
            // A register without a series compares as an empty text, never as NULL (which matches nothing).
            {reg.store, reg.cashRegister, seq.isEmpty() ? QStringLiteral("") : seq, doccode, doccode}),
        QStringLiteral("highest"));
}
