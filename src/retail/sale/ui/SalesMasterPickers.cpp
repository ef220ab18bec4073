/*
 * Builds the option lists behind the header editor's rows from the handwritten series, the free
 * lists, the campaigns, a range of days and the dt table. The functions share one path: gather
 * candidates, turn each into an entry with a code, a shown text and an object, wrap the entries in
 * a picker, set its title key and select what the header or the caller already holds. The object
 * is a code for series, free lists and campaigns, a QDateTime for days and a record for documents,
 * so whoever reads a selection must ask for that same type. Nothing is written to the header here.
 */
#include "retail/sale/ui/SalesMasterPickers.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "db/StoredMomentOrder.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "records/Store.h"
#include "retail/sale/DocumentHandwrittenSeq.h"
#include "ui/controls/ModelDataPicker.h"

namespace SalesMasterPickers {

namespace {

// An empty code gets an invalid QVariant instead of an empty string, so choosing the "—" entry
// hands over no value.
std::shared_ptr<ModelDataPickerObject> textEntry(const QString& code, const QString& descr)
{
    auto entry = ModelDataPickerObject::create();
    entry->setCode(code);
    entry->setDescr(descr);
    entry->setObject(code.isEmpty() ? QVariant() : QVariant(code));
    return entry;
}

// Entries are matched by code, not by object, and the first match wins. A code that is not in the
// list selects nothing.
void preselectCode(const std::shared_ptr<ModelDataPicker>& picker, const QString& code)
{
    if (code.isEmpty())
        return;
    for (const auto& entry : picker->modelResultsArray()) {
        if (entry->code() == code) {
            picker->selectObject(entry);
            return;
        }
    }
}

QString documentCaption(const Dt& dt)
{
    // The trade code takes the place of the number when there is one; otherwise seq_nr is shown,
    // as 0 when the document has none.
    const QString number = dt.tradecode().isEmpty() ? QString::number(dt.seq_nr().value_or(0)) : dt.tradecode();
    // All four texts go into one arg call, which fills the markers in a single pass, so a percent
    // sign inside a code or number is not taken for a later marker.
    return QStringLiteral("%1 %2 · %3 · %4")
        .arg(dt.doccode(), number, GlobalFormatters::displayDateTimeFormatter().stringFromDate(dt.insdate()),
             GlobalFormatters::currencyFormatter().stringFromNumber(dt.totalvalue().value_or(0.0)));
}

} // namespace

std::shared_ptr<ModelDataPicker> seriesPicker(const std::shared_ptr<Dt>& header)
{
    if (!header)
        return nullptr;
    ModelDataPickerObjectList entries;
    // A series A described as "Shop" reads "A · Shop"; without a description it reads just "A".
    // The entry's code stays "A" either way, which is what preselectCode compares with the
    // header's seq.
    for (const auto& series : DocumentHandwrittenSeq::fetchSeqArrayForDoccode(header->doccode()).valueOrEmpty())
        entries << textEntry(series->code(), series->descr().isEmpty() ? series->code()
                                                                        : series->code() + QStringLiteral(" · ") + series->descr());
    if (entries.isEmpty())
        return nullptr;
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setTitleTranslationKey(QStringLiteral("labelDt_seq"));
    preselectCode(picker, header->seq());
    return picker;
}

std::shared_ptr<ModelDataPicker> freelistPicker(const std::shared_ptr<Dt>& header, int list, Error* unread)
{
    // Cleared before anything else, so an error left from an earlier call with the same variable
    // is not mistaken for a failure of this one.
    setError(unread, Error());
    // The number becomes part of the column name and the title key (freelist1 to freelist4), so
    // any other value is turned away before the query.
    if (!header || list < 1 || list > 4)
        return nullptr;
    const auto read = DatabaseConnection::forCurrentThread().fetchRows(
        QStringLiteral("SELECT code, descr FROM dt_freelist_value WHERE list = ? ORDER BY descr, code"), {list});
    if (!read.succeeded(unread))
        return nullptr;
    const Rows& rows = read.value();
    if (rows.isEmpty())
        return nullptr;
    ModelDataPickerObjectList entries{textEntry(QString(), QStringLiteral("—"))};
    for (const auto& row : rows) {
        const QString code = row.value(QStringLiteral("code")).toString();
        const QString descr = row.value(QStringLiteral("descr")).toString();
        entries << textEntry(code, descr.isEmpty() ? code : descr);
    }
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setTitleTranslationKey(QStringLiteral("labelDt_freelist%1").arg(list));
    // A header without a value gives an empty code here, and preselectCode then selects nothing,
    // not even the "—" entry.
    preselectCode(picker, header->columnValue(QStringLiteral("freelist%1").arg(list)).toString());
    return picker;
}

std::shared_ptr<ModelDataPicker> campaignPicker(const std::shared_ptr<Dt>& header, Error* unread)
{
    setError(unread, Error());
    if (!header)
        return nullptr;
    const QDateTime day = DateTimeMethods::getDateStart(header->insdate().isValid() ? header->insdate()
                                                                                   : QDateTime::currentDateTime());
    const QString dayText = day.toString(QStringLiteral("yyyy-MM-dd"));
    const auto loggedIn = Store::loggedInStore();
    // The header's own store decides, and the logged-in store only fills in for a header without
    // one. With neither, the bound text is empty and just the campaigns without a store match.
    const QString store = !header->store().isEmpty() ? header->store() : (loggedIn ? loggedIn->code() : QString());
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Dates are compared as text, which works because yyyy-MM-dd sorts by time. The cut to 10
    // characters matters on the first day: "2024-05-01 00:00" sorts after "2024-05-01" and would
    // be left out, while its first 10 characters are equal to the day and pass. Both ends are
    // inclusive, and a missing date leaves that end open.
    const auto read = db.fetchRows(
        QStringLiteral("SELECT code, descr FROM campaign WHERE active = 1 AND (IFNULL(store, '') = '' OR store = ?) "
                       "AND (IFNULL(fdate, '') = '' OR substr(fdate, 1, 10) <= ?) "
                       "AND (IFNULL(tdate, '') = '' OR substr(tdate, 1, 10) >= ?) "
                       "ORDER BY descr, code"),
        {store, dayText, dayText});
    if (!read.succeeded(unread))
        return nullptr;
    const Rows& rows = read.value();
    const QString held = header->columnValue(QString::fromLatin1(kCampaignColumn)).toString();
    ModelDataPickerObjectList entries{textEntry(QString(), QStringLiteral("—"))};
    // Starts as true when the header holds no campaign, so that no extra entry is added for an
    // empty code below.
    bool heldListed = held.isEmpty();
    for (const auto& row : rows) {
        const QString code = row.value(QStringLiteral("code")).toString();
        const QString descr = row.value(QStringLiteral("descr")).toString();
        entries << textEntry(code, descr.isEmpty() ? code : descr);
        heldListed = heldListed || code == held;
    }
    if (!heldListed) {
        // A campaign that has ended (or left the catalogue) still names the document that was made under it.
        const QString descr = db.query(QStringLiteral("SELECT descr FROM campaign WHERE code = ?"), {held})
                                  .value(0)
                                  .value(QStringLiteral("descr"))
                                  .toString();
        // Position 1 puts it right behind "—" and ahead of the running campaigns. If no
        // description is found, the code itself is shown.
        entries.insert(1, textEntry(held, descr.isEmpty() ? held : descr));
    }
    // Just "—" is left when no campaign runs and the header holds none. A held campaign makes at
    // least two entries, so its row stays and can still be cleared.
    if (entries.size() == 1)
        return nullptr;
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setTitleTranslationKey(QStringLiteral("labelDt_%1").arg(QString::fromLatin1(kCampaignColumn)));
    preselectCode(picker, held);
    return picker;
}

std::shared_ptr<ModelDataPicker> dayPicker(const std::shared_ptr<Dt>& header, const QDateTime& firstDay,
                                           const QDateTime& lastDay)
{
    if (!header || !lastDay.isValid())
        return nullptr;
    const QDateTime last = DateTimeMethods::getDateStart(lastDay);
    // Without a first day the list goes back 30 days from the last: for 31 May it runs from 31 May
    // to 1 May, 31 entries.
    const QDateTime first = firstDay.isValid() ? DateTimeMethods::getDateStart(firstDay) : last.addDays(-30);
    ModelDataPickerObjectList entries;
    for (QDateTime day = last; day >= first && entries.size() < 62; day = day.addDays(-1)) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(day.toString(QStringLiteral("yyyy-MM-dd")));
        entry->setDescr(GlobalFormatters::displayDateFormatter().stringFromDate(day));
        entry->setObject(day);
        entries << entry;
    }
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setTitleTranslationKey(QStringLiteral("labelDt_insdate"));
    // The date part alone is compared, because insdate may carry a time of day while the entries
    // are coded by day.
    if (header->insdate().isValid())
        preselectCode(picker, header->insdate().date().toString(QStringLiteral("yyyy-MM-dd")));
    return picker;
}

std::shared_ptr<ModelDataPicker> documentsPicker(const std::shared_ptr<Dt>& header, qint64 ruleType,
                                                 const QList<std::shared_ptr<Dt>>& chosen, Error* unread)
{
    setError(unread, Error());
    if (!header)
        return nullptr;
    Error rulesError;
    QStringList fromCodes;
    for (const auto& rule : DocumentRelative::getRulesIntoDoccodeOfType(header->doccode(), ruleType, &rulesError))
        fromCodes << rule->doccode_from();
    // An unread rule list must not pass for an empty one, which would lead to nullptr without an
    // error and so to a row that is silently left out.
    if (rulesError) {
        setError(unread, rulesError);
        return nullptr;
    }
    fromCodes.removeDuplicates();
    QList<std::shared_ptr<Dt>> candidates;
    const auto store = Store::loggedInStore();
    // Without a rule, a logged-in store or a customer there is nothing to search for, but the
    // chosen documents are still added below.
    if (!fromCodes.isEmpty() && store && !header->customer().isEmpty()) {
        // The values must follow the order of the question marks in the statement: store,
        // customer, one per document code, then those of the insdate range.
        QVariantList binds{store->code(), header->customer()};
        QStringList marks;
        for (const QString& code : fromCodes) {
            binds << code;
            marks << QStringLiteral("?");
        }
        binds << StoredMomentOrder::betweenValues(
            DateTimeMethods::getDateStart(QDateTime::currentDateTime()).addDays(-30), QDateTime());
        const auto read = DatabaseConnection::forCurrentThread().fetchAs<Dt>(
            QStringLiteral("SELECT * FROM dt WHERE store = ? AND customer = ? AND IFNULL(canceled, 0) = 0 "
                           "AND doccode IN (%1) AND %2 ORDER BY %3 DESC LIMIT 50")
                .arg(marks.join(QLatin1Char(',')), StoredMomentOrder::between(QStringLiteral("insdate")),
                     StoredMomentOrder::of(QStringLiteral("insdate"))),
            binds);
        if (read.failed()) {
            setError(unread, read.error());
            return nullptr;
        }
        candidates = read.value();
    }
    // What the document already holds stays offered, even when older than the window.
    for (const auto& dt : chosen) {
        // A document is identified by map and pda together, so both must match before it counts as
        // listed.
        const bool listed = std::any_of(candidates.cbegin(), candidates.cend(), [&dt](const std::shared_ptr<Dt>& c) {
            return c->map() == dt->map() && c->pda() == dt->pda();
        });
        // Added after the query's limit, so the list can exceed 50. Each one goes to the front:
        // chosen A and B, both unlisted, end up as B, A and then the rest.
        if (!listed)
            candidates.prepend(dt);
    }
    if (candidates.isEmpty())
        return nullptr;
    ModelDataPickerObjectList entries;
    ModelDataPickerObjectList preselected;
    for (const auto& dt : candidates) {
        auto entry = ModelDataPickerObject::create();
        entry->setCode(QStringLiteral("%1/%2").arg(dt->map().value_or(0)).arg(dt->pda()));
        entry->setDescr(documentCaption(*dt));
        // Stored as a pointer to PersistentRecord, because a QVariant gives its value back by the
        // exact type put in. Readers take that type out and cast it to Dt themselves.
        entry->setObject(QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(dt)));
        entries << entry;
        for (const auto& c : chosen) {
            if (c->map() == dt->map() && c->pda() == dt->pda())
                preselected << entry;
        }
    }
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    // The selection mode is set before the preselected entries are applied, as a transformation
    // may hold several of them.
    picker->setAllowsMultipleSelection(ruleType == DocumentRelative::Transformation);
    picker->setTitleTranslationKey(ruleType == DocumentRelative::Transformation ? QStringLiteral("labelDt_transformedDt")
                                                                                : QStringLiteral("labelDt_linkedDt"));
    for (const auto& entry : preselected)
        picker->selectObject(entry);
    return picker;
}

} // namespace SalesMasterPickers
