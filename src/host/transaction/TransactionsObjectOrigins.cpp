// Documents made from other documents (transformations), linked to them, or cancelling them.

#include "transaction/TransactionsObject.h"

#include "records/Document.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "records/DtRelative.h"
#include "records/Pt.h"
#include "transaction/TransactionErrors.h"

namespace {

// Columns a copied line does not take from its source: its key, its own stamps and the amounts the
// new document computes.
const QStringList kNotCopied = {QStringLiteral("map"),       QStringLiteral("pda"),       QStringLiteral("line"),
                                QStringLiteral("store"),     QStringLiteral("iuser"),     QStringLiteral("curdate"),
                                QStringLiteral("canceled"),  QStringLiteral("from_map"),  QStringLiteral("from_pda"),
                                QStringLiteral("from_line"), QStringLiteral("dbupddate"), QStringLiteral("dt_disc_value")};

} // namespace

// Fills m_state.origins once, on first need. A finalized document reads its origins from the
// stored relations, one still being entered from its own lines and header. A failed read empties
// the list and leaves originsLoaded false, so the next call tries again. Without a document it
// returns true but does not set the flag, so a document set later still gets its origins read.
bool TransactionsObject::loadOrigins(Error* error)
{
    if (m_state.originsLoaded || !m_state.dt)
        return true;
    m_state.origins.clear();
    const auto& dt = m_state.dt;
    // An origin is identified by map and pda together, and the first entry wins. Three lines
    // copied from the same source give one origin. In a document being entered, a source that is
    // also the linked document stays OriginTransformed, because the lines are walked before the
    // header.
    auto add = [this](qint64 map, const QString& pda, OriginType type, const QString& column) {
        for (const Origin& o : m_state.origins) {
            if (o.map == map && o.pda == pda)
                return;
        }
        Origin o;
        o.map = map;
        o.pda = pda;
        o.type = type;
        o.column = column;
        m_state.origins.append(o);
    };
    if (dt->isFinalized()) {
        const auto document = dt->documentModel();
        // An opposite document holds just the map of the one it cancels, so its own pda completes
        // the key.
        if (document && document->isOpposite() && dt->mapcancel().value_or(0) != 0)
            add(*dt->mapcancel(), dt->pda(), OriginCancelled, QString());
        const auto links = DtRelative::fetchDtRelativesForDt(dt);
        if (!links.succeeded(error)) {
            m_state.origins.clear();
            return false;
        }
        for (const auto& link : links.value()) {
            // A relation that is not of type Linked counts as a transformation.
            add(link->from_map().value_or(0), link->from_pda(),
                link->type_of_relative().value_or(0) == DtRelative::Linked ? OriginLinked : OriginTransformed,
                link->column_name());
        }
    } else {
        // A document still being entered keeps its sources in its lines and its link in its header.
        for (const auto& line : m_state.lines) {
            if (line->from_map())
                add(*line->from_map(), line->from_pda(), OriginTransformed, QString());
        }
        if (dt->linked_map())
            add(*dt->linked_map(), dt->linked_pda(), OriginLinked, dt->linked_column());
    }
    // Set even when nothing was found, so a document without origins is not queried again.
    m_state.originsLoaded = true;
    return true;
}

// Takes the entry by reference because the loaded Dt and object are kept on it, and later calls
// reuse them. The object is stored after loadTransaction succeeds, so a failed load returns null
// and is tried again next time.
std::shared_ptr<TransactionsObject> TransactionsObject::originObjectFor(Origin& origin)
{
    if (origin.object)
        return origin.object;
    if (!origin.dt)
        origin.dt = Dt::loadWithMapAndPda(origin.map, origin.pda);
    if (!origin.dt)
        return nullptr;
    auto object = newTransactionObject();
    if (!object->loadTransaction(origin.dt))
        return nullptr;
    origin.object = object;
    return object;
}

// Origins whose document cannot be loaded are left out, so the result can be shorter than
// m_state.origins and positions in the two lists need not match.
QList<std::shared_ptr<TransactionsObject>> TransactionsObject::getOriginTranObjectsArray()
{
    loadOrigins();
    QList<std::shared_ptr<TransactionsObject>> out;
    for (Origin& o : m_state.origins) {
        if (auto object = originObjectFor(o))
            out.append(object);
    }
    return out;
}

// Loads just the Dt of an origin, not its whole object, and keeps it in the entry. The two getters
// below and originObjectFor build on that.
QList<std::shared_ptr<Dt>> TransactionsObject::getOriginDtModelsArray()
{
    loadOrigins();
    QList<std::shared_ptr<Dt>> out;
    for (Origin& o : m_state.origins) {
        if (!o.dt)
            o.dt = Dt::loadWithMapAndPda(o.map, o.pda);
        if (o.dt)
            out.append(o.dt);
    }
    return out;
}

QList<std::shared_ptr<Dt>> TransactionsObject::getTransformedDtModelsArray()
{
    QList<std::shared_ptr<Dt>> out;
    // Called for its side effect: it fills o.dt in the entries, which the loop then reads.
    getOriginDtModelsArray();
    for (const Origin& o : m_state.origins) {
        if (o.type == OriginTransformed && o.dt)
            out.append(o.dt);
    }
    return out;
}

// Returns the first linked origin that could be loaded, or null when there is none.
std::shared_ptr<Dt> TransactionsObject::getLinkedDtModel()
{
    getOriginDtModelsArray();
    for (const Origin& o : m_state.origins) {
        if (o.type == OriginLinked && o.dt)
            return o.dt;
    }
    return nullptr;
}

// Looks up the rules that lead from the sources' document codes into this document's code. Sources
// sharing a code ask for it once: two orders and one offer give two codes.
QList<std::shared_ptr<DocumentRelative>> TransactionsObject::getTransformedDocumentRelativeModelsArray()
{
    if (!m_state.dt)
        return {};
    QStringList codes;
    for (const auto& source : getTransformedDtModelsArray()) {
        if (!codes.contains(source->doccode()))
            codes << source->doccode();
    }
    return DocumentRelative::getTransformationRulesIntoDoccode(m_state.dt->doccode(), codes);
}

// Builds the new lines without touching the document. The copies carry no map, pda or line number
// of this document yet; transformFromSources gives them those when it adds them.
QList<std::shared_ptr<Pt>> TransactionsObject::copiedLinesFrom(const TransformSource& source)
{
    QList<std::shared_ptr<Pt>> out;
    if (!source.dt)
        return out;
    for (const auto& from : source.lines) {
        // The record class has to match where the document is kept: temporary rows while useTemp
        // is set, finished rows otherwise.
        std::shared_ptr<Pt> line = m_state.useTemp ? std::shared_ptr<Pt>(PtTemp::initWithDefaultValues())
                                                   : Pt::initWithDefaultValues();
        line->copyFromModel(*from, kNotCopied);
        // The source line has read its item already: the copy is not to read it again.
        if (const auto item = from->itemModel())
            line->setItemModel(item);
        line->setDt_disc_value(0.0);
        line->setCanceled(0);
        // These three columns lead back to the source line. loadOrigins rebuilds the origins of an
        // unfinished document from them, and transformFromSources knows earlier copies by
        // from_map.
        line->setFrom_map(source.dt->map());
        line->setFrom_pda(source.dt->pda());
        line->setFrom_line(from->line());
        // Comes last, so the line is calculated with its copied and reset columns in place.
        line->calculateValues();
        out.append(line);
    }
    return out;
}

// Starts a new document of the given code for the source's customer, then copies the source into
// it. If the copying fails, the newly created document stays in this object.
bool TransactionsObject::transformTransactionToDocCode(const std::shared_ptr<TransactionsObject>& source,
                                                       const QString& doccode, Error* error)
{
    if (!source || !source->dt()) {
        setError(error, TransactionErrors::noDocument());
        return false;
    }
    if (!createTransactionWithDocCodeForCustomerCode(doccode, source->dt()->customer(), error))
        return false;
    return transformFromObjects({source}, QString(), error);
}

// Reads the lines of the sources before anything changes, so a failure on the third of three
// leaves this document as it was. Null entries are skipped.
bool TransactionsObject::transformFromTransactions(const QList<std::shared_ptr<Dt>>& sources, const QString& fromColumn,
                                                   Error* error)
{
    // Only the sources' lines are read: the copy needs no more, and a batch of transformations would read
    // each source's payments, analyses and rules for nothing. Whoever asks for a source's object later
    // (a print, a cancellation) has it loaded whole then.
    QList<TransformSource> read;
    for (const auto& dt : sources) {
        if (!dt)
            continue;
        TransformSource source{dt, {}, nullptr};
        if (!loadStoredLines(dt, &source.lines, error))
            return false;
        read.append(std::move(source));
    }
    return transformFromSources(read, fromColumn, error);
}

// Takes the lines the source objects hold in memory instead of reading them from the database. The
// object travels along into the origin, so originObjectFor hands back the same one.
bool TransactionsObject::transformFromObjects(const QList<std::shared_ptr<TransactionsObject>>& sources,
                                              const QString& fromColumn, Error* error)
{
    QList<TransformSource> read;
    for (const auto& object : sources) {
        if (object && object->dt())
            read.append(TransformSource{object->dt(), object->ptModelsArray(), object});
    }
    return transformFromSources(read, fromColumn, error);
}

bool TransactionsObject::transformFromSources(const QList<TransformSource>& sources, const QString& fromColumn,
                                              Error* error)
{
    if (!requireEditable(error))
        return false;
    // Has to come before the change: a first load afterwards would clear m_state.origins and lose
    // the entries added below.
    loadOrigins();
    QList<std::shared_ptr<Pt>> copies;
    for (const auto& source : sources)
        copies += copiedLinesFrom(source);
    // Checked before applyChange, so a refusal leaves lines and origins untouched. Sources without
    // lines skip the check.
    if (!copies.isEmpty() && !shouldAddItemModels(copies)) {
        setError(error, TransactionErrors::itemsNotAdded());
        return false;
    }
    const bool ok = applyChange(
        [&](Error*) {
            // Lines an earlier transformation copied give way to the new sources' lines.
            for (int i = m_state.lines.size() - 1; i >= 0; --i) {
                // The loop runs from the end so that removeAt does not shift lines still to be
                // looked at. Lines without from_map were not copied and stay.
                if (m_state.lines.at(i)->from_map()) {
                    if (m_state.useTemp)
                        m_state.removedLines.append(m_state.lines.at(i));
                    m_state.lines.removeAt(i);
                }
            }
            // Linked and cancelled origins are kept; the transformed ones are built anew from the
            // sources below.
            m_state.origins.removeIf([](const Origin& o) { return o.type == OriginTransformed; });
            // Asked for once, after the old copies are gone, then counted up here: a start of 3
            // with three copies gives 3, 4 and 5.
            qint64 next = nextLineNumber();
            for (const auto& line : copies) {
                line->setMap(m_state.dt->map());
                line->setPda(m_state.dt->pda());
                line->setLine(next++);
                m_state.lines.append(line);
            }
            for (const auto& source : sources) {
                Origin o;
                o.map = source.dt->map().value_or(0);
                o.pda = source.dt->pda();
                o.type = OriginTransformed;
                o.column = fromColumn;
                o.dt = source.dt;
                o.object = source.object;
                m_state.origins.append(o);
            }
            // One source: the new document keeps its document discount, so it adds up the same.
            if (sources.size() == 1) {
                // With several sources the document keeps the discount it has, since 10 percent on
                // one and 5 percent on another have no common value.
                m_state.dt->setDisc_perc(sources.first().dt->disc_perc());
                m_state.dt->setDisc_value(sources.first().dt->disc_value());
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    // Delegates hear of the new lines before validateTransaction announces the result for them.
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    validateTransaction();
    return true;
}

// Sets, replaces or clears the link. A null document, or one without a map, clears it. The origin
// entry and the header's linked columns change together, because loadOrigins reads those columns
// for an unfinished document.
bool TransactionsObject::applyLinkedTransaction(const std::shared_ptr<Dt>& linked, const QString& fromColumn,
                                                Error* error)
{
    if (!requireEditable(error))
        return false;
    // Loaded first for the same reason as in transformFromSources: a later first load would
    // overwrite the entry.
    loadOrigins();
    const bool ok = applyChange(
        [&](Error*) {
            // Dropping the old link first keeps the document at one linked origin at most.
            m_state.origins.removeIf([](const Origin& o) { return o.type == OriginLinked; });
            const auto& dt = m_state.dt;
            if (linked && linked->map()) {
                Origin o;
                o.map = *linked->map();
                o.pda = linked->pda();
                o.type = OriginLinked;
                o.column = fromColumn;
                o.dt = linked;
                m_state.origins.append(o);
                dt->setLinked_map(linked->map());
                dt->setLinked_pda(linked->pda());
                dt->setLinked_column(fromColumn);
            } else {
                dt->setLinked_map(std::nullopt);
                dt->setLinked_pda(QString());
                dt->setLinked_column(QString());
            }
            return true;
        },
        error, false);
    if (!ok)
        return false;
    validateTransaction();
    return true;
}
