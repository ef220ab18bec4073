/*
 * Fills a folder with a database of made-up shop trade and keeps finished folders for reuse. A
 * kept folder is found by its name and a marker written last; otherwise the generator runs start
 * to finish: demo device, cloned items and customers, documents read back as templates, then one
 * pass over the days from oldest to newest. Three things are carried from day to day and must not
 * be reset between them: the running numbers, the set of keys given out, and the random generator.
 * Numbers are saved to the database once, after the last day.
 */
#include "YearData.h"
#include "YearDataCopy.h"
#include "YearDataMix.h"
#include "YearDataShop.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "core/DataFolder.h"
#include "core/MadeUpMoments.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"
#include "records/Attendance.h"
#include "records/Customer.h"
#include "records/Dt.h"
#include "records/DtRelative.h"
#include "records/Item.h"
#include "retail/shell/DemoDeviceStart.h"
#include "retail/demo/DemoKeys.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/PosTranMaster.h"
#include "sync/RemoteSetupIpad.h"
#include "ui/transaction/ItemSearchCatalogue.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>

namespace {

using YearDataCopy::insertRow;

// Names are picked by random index, so adding, removing or reordering entries changes the
// customers made from the same seed; YearData::Version should then be raised.
const QStringList kFirstNames = {
    QStringLiteral("Μαρία"), QStringLiteral("Γιώργος"), QStringLiteral("Ελένη"), QStringLiteral("Νίκος"),
    QStringLiteral("Κατερίνα"), QStringLiteral("Δημήτρης"), QStringLiteral("Σοφία"), QStringLiteral("Γιάννης"),
    QStringLiteral("Αγγελική"), QStringLiteral("Κώστας"), QStringLiteral("Anna"), QStringLiteral("Peter")};
const QStringList kLastNames = {
    QStringLiteral("Παπαδοπούλου"), QStringLiteral("Αλεξίου"), QStringLiteral("Νικολάου"), QStringLiteral("Γεωργίου"),
    QStringLiteral("Οικονόμου"), QStringLiteral("Καραγιάννη"), QStringLiteral("Βασιλείου"), QStringLiteral("Ιωάννου"),
    QStringLiteral("Μακρή"), QStringLiteral("Σταθοπούλου"), QStringLiteral("Smith"), QStringLiteral("Müller")};
// One of these words goes into the description of each cloned item, so that copies of one template
// differ in their text and not just in their number.
const QStringList kItemWords = {
    QStringLiteral("κόκκινο"), QStringLiteral("μπλε"), QStringLiteral("βαμβακερό"), QStringLiteral("λινό"),
    QStringLiteral("classic"), QStringLiteral("slim"), QStringLiteral("μεγάλο"), QStringLiteral("μικρό"),
    QStringLiteral("premium"), QStringLiteral("eco"), QStringLiteral("χειμερινό"), QStringLiteral("καλοκαιρινό"),
    QStringLiteral("δερμάτινο"), QStringLiteral("sport"), QStringLiteral("πακέτο"), QStringLiteral("σετ")};

// Returns false so that a caller can report and leave in one statement. Callers that return a
// string ignore the result and return an empty one.
bool fail(Error* error, const QString& what)
{
    setError(error, Error::errorWithText(what));
    return false;
}

// Runs one batch as one transaction: if the work returns false, its result comes back here and the
// caller stops. The cache is emptied on failure as well as on success.
bool inserts(DatabaseConnection& db, const std::function<bool(Error*)>& work, Error* error)
{
    const bool ok = db.inTransaction(work, error);
    // The records of the batch are gone; what the record layer cached of them goes too.
    PersistentRecord::uncacheAllModels();
    return ok;
}

// The statement must return a column named code, as the values are read by that name. No rows give
// an empty list.
QStringList codesOf(DatabaseConnection& db, const QString& sql)
{
    QStringList out;
    for (const Row& r : db.query(sql))
        out << r.value(QStringLiteral("code")).toString();
    return out;
}

// Brings the item table up to `wanted` rows in total, counting those already there. Nothing is
// added when there are already enough.
bool addItems(DatabaseConnection& db, int wanted, QRandomGenerator& rng, Error* error)
{
    // Read once before the first insert, so copies are made from the packet's items and not from
    // other copies. Only active items with a price serve as templates.
    const Rows templates = db.query(QStringLiteral("SELECT * FROM item WHERE active = 1 AND price > 0 ORDER BY code"));
    if (templates.isEmpty())
        return fail(error, QStringLiteral("the demo packet has no items to copy"));
    // Counts all items, also those that cannot be templates, so this number can be larger than the
    // template list. It is also the first number used in the new codes.
    const int have = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM item")).first().value(QStringLiteral("n")).toInt();
    // Batches of 20000 keep a single transaction from growing with the catalogue. With 500 items
    // present and 45000 wanted, the batches are 500 to 20499, 20500 to 40499 and 40500 to 44999.
    for (int start = have; start < wanted; start += 20000) {
        const int end = std::min(wanted, start + 20000);
        const bool ok = inserts(db, [&](Error* e) {
            for (int i = start; i < end; ++i) {
                // The templates are taken in turn, so each is copied about equally often. Columns
                // not replaced below, such as the price, stay as in the template.
                QVariantMap row = templates.at(i % templates.size());
                const QString base = row.value(QStringLiteral("descr")).toString();
                // The code follows from the counter alone and is therefore unique among the
                // copies: 1234 gives Y001234. Six digits is a minimum width; a longer number is
                // not cut.
                row.insert(QStringLiteral("code"), QStringLiteral("Y%1").arg(i, 6, 10, QLatin1Char('0')));
                // All three parts are filled in by one call, so a percent sign followed by a digit
                // in the template's description is not taken for a placeholder. Item 1234 ends in
                // 237, the remainder after 997.
                row.insert(QStringLiteral("descr"), QStringLiteral("%1 %2 %3").arg(
                    base, kItemWords.at(int(rng.bounded(kItemWords.size()))), QString::number(i % 997)));
                // Two fixed digits and eleven from the counter make thirteen: item 1234 gets
                // 2900000001234. Without a new value each copy would carry its template's barcode.
                row.insert(QStringLiteral("barcode"), QStringLiteral("29%1").arg(i, 11, 10, QLatin1Char('0')));
                if (!insertRow(db, Item::staticRecordClass(), row, e))
                    return false;
            }
            return true;
        }, error);
        if (!ok)
            return false;
    }
    return true;
}

// Works as addItems does, in batches over templates read beforehand, but replaces the person's
// details too. The K at the start of the codes matters: generate finds the cloned customers by it.
bool addCustomers(DatabaseConnection& db, int wanted, QRandomGenerator& rng, Error* error)
{
    // Customer 00001 is not copied, though it does count towards the total below.
    const Rows templates = db.query(QStringLiteral("SELECT * FROM customer WHERE code <> '00001' ORDER BY code"));
    if (templates.isEmpty())
        return fail(error, QStringLiteral("the demo packet has no customers to copy"));
    const int have = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM customer")).first().value(QStringLiteral("n")).toInt();
    for (int start = have; start < wanted; start += 20000) {
        const int end = std::min(wanted, start + 20000);
        const bool ok = inserts(db, [&](Error* e) {
            for (int i = start; i < end; ++i) {
                QVariantMap row = templates.at(i % templates.size());
                row.insert(QStringLiteral("code"), QStringLiteral("K%1").arg(i, 6, 10, QLatin1Char('0')));
                row.insert(QStringLiteral("fname"), kFirstNames.at(int(rng.bounded(kFirstNames.size()))));
                // The number after the surname keeps people with the same name apart: customer
                // 1234 gets 225, the remainder after 1009.
                row.insert(QStringLiteral("lname"), QStringLiteral("%1 %2").arg(
                    kLastNames.at(int(rng.bounded(kLastNames.size()))), QString::number(i % 1009)));
                // Mobile and tax number are built from the counter at a fixed length: customer
                // 1234 gets 6900001234 and 800001234, ten and nine digits.
                row.insert(QStringLiteral("mobile"), QStringLiteral("69%1").arg(i, 8, 10, QLatin1Char('0')));
                row.insert(QStringLiteral("afm"), QStringLiteral("8%1").arg(i, 8, 10, QLatin1Char('0')));
                if (!insertRow(db, Customer::staticRecordClass(), row, e))
                    return false;
            }
            return true;
        }, error);
        if (!ok)
            return false;
    }
    return true;
}

// A few returns of today beside the demo's sales, made by the sale object as the till makes them.
bool addReturns(const QDate& today, const QDateTime& now, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QStringList items = codesOf(db, QStringLiteral("SELECT code FROM item WHERE active = 1 AND price > 0 "
                                                         "ORDER BY code LIMIT 5"));
    // Takes the first store code that has documents. Without such a store or without items there
    // is nothing to return, which counts as success.
    const Rows store = db.query(QStringLiteral("SELECT store FROM dt GROUP BY store ORDER BY store LIMIT 1"));
    if (items.isEmpty() || store.isEmpty())
        return true;
    Globals& globals = Globals::sharedSingletonInstance();
    // Store, user and register are set before the sale objects are created, and they stay set
    // after this function returns.
    globals.setStoreCode(store.first().value(QStringLiteral("store")).toString());
    globals.setIuserCode(QStringLiteral("cashier"));
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    // Two returns, at 10:17:03 and 10:18:03, of the first and second item in the list. With a
    // single item the remainder picks it both times.
    for (int n = 0; n < 2; ++n) {
        auto sale = std::make_shared<SalesTransactionObject>();
        sale->setShouldCreateTempTransaction(false);
        const QDateTime when = madeUpMomentOfDay(today, QTime(10, 17 + n, 3), now);
        Error e;
        // A return that cannot be made is only logged: the folder is still usable without it, so
        // the run goes on and the caller's error stays untouched.
        if (!sale->createTransactionWithDocCode(QStringLiteral("PEP"), &e)) {
            qWarning("year data: no return documents: %s", qPrintable(e.errorMessage()));
            return true;
        }
        // The dates and the key are replaced after the document is created and before it is
        // finalized, all from the same moment, so that the key agrees with the date.
        sale->dt()->setCurdate(when);
        sale->dt()->setInsdate(when);
        sale->dt()->setMap(demoDocumentKeyAt(when));
        if (!sale->addItemWithCode(items.at(n % items.size()), 1, &e) || !sale->finalizeTransactionWithError(&e)) {
            qWarning("year data: a return could not be made: %s", qPrintable(e.errorMessage()));
            return true;
        }
    }
    PersistentRecord::uncacheAllModels();
    setError(error, Error());
    return true;
}

} // namespace

YearDataOptions YearData::scaledOptions(int days)
{
    // The defaults describe a full year and are scaled down from there. Zero or negative days
    // become one day.
    YearDataOptions o;
    o.days = std::max(1, days);
    // A week's shop is the same shop: as busy a day, the catalogues it had grown to by then.
    const double share = std::min(1.0, double(o.days) / 365.0);
    // Seven days give a share of about 0.0192, so 3835 items and 1917 customers. One day would
    // give 547 and 273, which the lower limit raises to 1000 each; more than 365 days stay at the
    // full numbers.
    o.items = std::max(1000, int(o.items * share));
    o.customers = std::max(1000, int(o.customers * share));
    return o;
}

// Returns at once when a finished folder for today exists, otherwise makes one, which can take
// long. An empty string means failure.
QString YearData::keptFolder(int days, Error* error)
{
    QString root = qEnvironmentVariable("TAMEIO_BENCH_DATA_DIR");
    if (root.isEmpty())
        root = QDir(QDir::tempPath()).filePath(QStringLiteral("tameio-bench-data"));
    YearDataOptions options = scaledOptions(days);
    // The name holds all that decides the contents: version 10 and 7 days give v10-7d- followed by
    // the day. It uses the day stored in the options, so name and contents agree even if midnight
    // passes during the run.
    const QString folder = QDir(root).filePath(QStringLiteral("v%1-%2d-%3")
                                                   .arg(Version)
                                                   .arg(options.days)
                                                   .arg(options.today.toString(QStringLiteral("yyyyMMdd"))));
    const QString done = QDir(folder).filePath(QStringLiteral("year-data-complete"));
    // The marker alone decides; the database itself is not opened or checked.
    if (QFile::exists(done))
        return folder;
    // Folders of an older generator or of another day are a gigabyte or two each: they go.
    const QString sameDays = QStringLiteral("-%1d-").arg(options.days);
    // Only folders with the same number of days are removed. The dashes on both sides matter: -7d-
    // does not match a folder of 17 days, so stretches of different lengths can be kept side by
    // side.
    for (const QString& old : QDir(root).entryList({QStringLiteral("v*-*d-*")}, QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (old.contains(sameDays))
            QDir(QDir(root).filePath(old)).removeRecursively();
    }
    // A folder left half-made by an interrupted run is made again from nothing.
    QDir(folder).removeRecursively();
    if (!QDir().mkpath(folder)) {
        fail(error, QStringLiteral("cannot make %1").arg(folder));
        return {};
    }
    options.folder = folder;
    if (!generate(options, error, [](const QString& line) { qInfo("%s", qPrintable(line)); }))
        return {};
    // Written only after generate has succeeded. A run that stops earlier leaves no marker, and
    // the next call starts over.
    QFile marker(done);
    if (!marker.open(QIODevice::WriteOnly)) {
        fail(error, QStringLiteral("cannot write %1").arg(done));
        return {};
    }
    return folder;
}

bool YearData::generate(const YearDataOptions& options, Error* error, const std::function<void(const QString&)>& progress)
{
    // Starts with an empty error because later steps test its contents to learn whether a read
    // failed; an old error from the caller would stop the run.
    setError(error, Error());
    auto say = [&](const QString& line) {
        if (progress)
            progress(line);
    };
    if (options.folder.isEmpty() || options.days < 1 || options.documentsPerDay < 1)
        return fail(error, QStringLiteral("a folder, at least one day and one document a day are needed"));
    // Goods receipts are completed as their screen completes them, after a load on the event loop.
    if (!QCoreApplication::instance())
        return fail(error, QStringLiteral("the data folder is made inside an application object"));
    if (!QDir().mkpath(options.folder))
        return fail(error, QStringLiteral("cannot make %1").arg(options.folder));
    // Must come before the database path is asked for below, so that it points into this folder.
    // The variable stays set for the whole process after the run.
    qputenv("TAMEIO_DATA_DIR", QFileInfo(options.folder).absoluteFilePath().toUtf8());
    // An existing database is refused rather than added to, as the running numbers and keys are
    // built on a fresh demo device.
    if (QFile::exists(DataFolder::databaseFile()))
        return fail(error, QStringLiteral("%1 already holds a database").arg(options.folder));
    QElapsedTimer clock;
    clock.start();

    // A new demo device: the packet and the demo's week of sales, as the application makes them. Its
    // clock check knows nothing of a device made before in this process.
    DocumentClock::reset();
    DemoDeviceStart::install(options.today);
    if (!AppDelegate::prepareDataWithError(error))
        return false;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    db.execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    if (!addReturns(options.today, options.now, error))
        return false;
    say(QStringLiteral("demo device ready (%1 s)").arg(clock.elapsed() / 1000));

    // The fixed seed makes the random choices repeatable for the same options and demo data. All
    // steps share this one generator, so an extra draw anywhere changes every choice after it.
    QRandomGenerator rng(20260101);
    if (!addItems(db, options.items, rng, error) || !addCustomers(db, options.customers, rng, error))
        return false;
    say(QStringLiteral("%1 items, %2 customers (%3 s)").arg(options.items).arg(options.customers).arg(clock.elapsed() / 1000));

    // Reads every document written so far, the returns made above among them.
    QList<YearDataCopy::Document> templates = YearDataCopy::readDocuments(db, error);
    if (error && *error)
        return false;
    if (templates.isEmpty())
        return fail(error, QStringLiteral("the demo made no documents to copy"));
    const QString pda = Globals::sharedSingletonInstance().pda();
    // Read after the cloning, so the list holds the new items as well as the packet's own.
    const QStringList itemCodes = codesOf(db, QStringLiteral("SELECT code FROM item WHERE active = 1 AND price > 0"));
    const QStringList customerCodes = codesOf(db, QStringLiteral("SELECT code FROM customer WHERE code LIKE 'K%'"));
    // The store list is taken before the templates are narrowed to one store: openings are written
    // for all of these stores, while copied documents belong to the first.
    QStringList stores;
    for (const YearDataCopy::Document& t : templates) {
        if (!stores.contains(t.store))
            stores << t.store;
    }
    // The first store is the demo's busiest (today's history, the delivery notes): the device works there,
    // and every copy is a document of its store and register.
    stores.sort();
    templates.removeIf([&](const YearDataCopy::Document& t) { return t.store != stores.first(); });
    // Its gift cards, goods receipts and long sales, made once today by the application's objects and then
    // copied.
    YearDataShop shop;
    // The moment has to be set before the originals are made, so that it already applies to them.
    shop.setNow(options.now);
    if (!shop.makeOriginals(db, stores.first(), options.today, itemCodes, error))
        return false;
    // The long sales join after the store filter, read by their own keys so that the templates
    // already listed are not read twice.
    templates += YearDataCopy::readDocuments(db, error, shop.longSales());
    YearDataMix mix;
    if (!mix.load(db, error))
        return false;
    // The last running number given in every numbering, the sale object's own included.
    QHash<QString, qint64> seq = YearDataCopy::lastNumbers(db, error);
    if (error && *error)
        return false;
    // The document keys given out: those the application gave (documents, parked ones, cash movements), then
    // every copy.
    QSet<qint64> taken = YearDataCopy::usedKeys(db, error);
    if (error && *error)
        return false;
    // Counted after the shop's originals are made, so whatever they added to today is included.
    // Today's number of copies is reduced by this count.
    const int demoToday = db.query(QStringLiteral("SELECT COUNT(*) AS n FROM dt WHERE curdate >= ?"),
                                   {options.today.startOfDay()}).first().value(QStringLiteral("n")).toInt();

    // The demo's relations between two of its documents.
    Rows relatives;
    {
        // A relation is kept only when both of its documents are templates; otherwise a copy would
        // point to a document that was not copied with it.
        QSet<qint64> maps;
        for (const YearDataCopy::Document& t : templates)
            maps.insert(t.map);
        for (const Row& r : db.query(QStringLiteral("SELECT * FROM dt_relative"))) {
            if (maps.contains(r.value(QStringLiteral("from_map")).toLongLong())
                && maps.contains(r.value(QStringLiteral("to_map")).toLongLong()))
                relatives.append(r);
        }
    }

    qint64 documents = 0;
    // Lives outside the day loop, so a day goes on with the template after the last one used and
    // all templates get their turn even when a day is shorter than the list.
    int nextTemplate = 0;
    // Days run from the oldest to today, so running numbers rise with the date. For today, 2743
    // documents a day with 43 already made leave 2700 to copy, and never fewer than zero.
    for (int back = options.days - 1; back >= 0; --back) {
        const QDate day = options.today.addDays(-back);
        // Today is as busy as an average day, whatever the stretch: today's screens compare across stretches.
        const int wanted = back == 0 ? std::max(0, options.documentsPerDay - demoToday)
                                     : YearDataMix::documentsOn(day, options.documentsPerDay, rng);
        // The whole day is one transaction: openings, copies, relations and the shop's additions
        // are stored together or not at all.
        const bool ok = inserts(db, [&](Error* e) {
            // The day's opening of each store's register: closed in the evening, today's still open.
            QHash<QString, qint64> opening;
            for (int s = 0; s < stores.size(); ++s) {
                // The store's position serves as the seconds, so the openings of one day start
                // apart: 07:00:00, 07:00:01 and so on.
                const QDateTime start = madeUpMomentOfDay(day, QTime(7, 0, s), options.now);
                // Just after midnight the stores' openings, and the demo's own, can meet on one millisecond.
                const qint64 map = madeUpKey(start.addMSecs(1), [&](qint64 k) {
                    // Two keys are tested at once because the opening takes k and the cashier's
                    // shift takes k + 1. A candidate is refused if either is in use in its table.
                    return !db.query(QStringLiteral("SELECT 1 FROM pos_tran_master WHERE map = ? UNION ALL "
                                                    "SELECT 1 FROM attendance WHERE map = ?"),
                                     {k, k + 1})
                                .isEmpty();
                });
                opening.insert(stores.at(s), map);
                QVariantMap master{{QStringLiteral("map"), map}, {QStringLiteral("pda"), pda},
                                   {QStringLiteral("store"), stores.at(s)}, {QStringLiteral("cash_register"), QStringLiteral("CR1")},
                                   {QStringLiteral("iuser"), QStringLiteral("cashier")}, {QStringLiteral("start"), start},
                                   {QStringLiteral("curdate"), start}, {QStringLiteral("closed"), back == 0 ? 0 : 1}};
                master.insert(QStringLiteral("status"), 1);
                master.insert(QStringLiteral("has_sign"), 0);
                // Only a past day gets a finishing time, in step with the closed flag above;
                // today's opening has none.
                if (back != 0)
                    master.insert(QStringLiteral("finish"), QDateTime(day, QTime(21, 0)));
                // Today the cashier's shift is on in the first store, where the device logs in.
                const QVariantMap shift{{QStringLiteral("map"), map + 1}, {QStringLiteral("pda"), pda},
                                        {QStringLiteral("attid"), map + 1}, {QStringLiteral("type"), 2},
                                        {QStringLiteral("store"), stores.at(s)}, {QStringLiteral("iuser"), QStringLiteral("cashier")},
                                        {QStringLiteral("start"), start}, {QStringLiteral("curdate"), start}};
                if (back == 0 && s == 0 && !insertRow(db, Attendance::staticRecordClass(), shift, e))
                    return false;
                // Each opening gets one detail line with an amount of 100, tied to it by the same
                // key.
                const QVariantMap detail{{QStringLiteral("map"), map}, {QStringLiteral("pda"), pda}, {QStringLiteral("line"), 1},
                                         {QStringLiteral("type"), 1}, {QStringLiteral("sign"), 1}, {QStringLiteral("amount"), 100.0}};
                if (!insertRow(db, PosTranMaster::staticRecordClass(), master, e)
                    || !insertRow(db, PosTranDetail::staticRecordClass(), detail, e))
                    return false;
            }
            if (back == 0) {
                // The demo's own sales of today belong to today's opening too.
                for (const QString& store : std::as_const(stores)) {
                    // This runs before today's copies are inserted, so it touches only rows that
                    // are already there; the copies receive their opening from copyDocument.
                    for (const char* table : {"dt", "ct"}) {
                        // A table name cannot be a bound value, so it is put into the text; both
                        // names are constants from the loop. A negative result means the statement
                        // failed.
                        if (db.execute(QStringLiteral("UPDATE %1 SET map_tran_pos = ? WHERE store = ? AND curdate >= ?")
                                           .arg(QLatin1String(table)),
                                       {opening.value(store), store, options.today.startOfDay()}, e) < 0)
                            return false;
                    }
                }
            }
            // Spread over the opening hours, 08:00 to 20:00; the milliseconds keep the keys apart from the demo's.
            const qint64 spanMs = 12LL * 3600 * 1000;
            // Leads from a template's key to the key of its copy in the current round. It is local
            // to the day, so relations are not made across two days.
            QHash<qint64, qint64> newMapOf;
            // Relations between two documents of one round through the demo's documents (an order and its
            // invoice, a sale and its cancellation) are copied with them.
            auto copyRelatives = [&]() {
                for (const Row& r : std::as_const(relatives)) {
                    const qint64 from = r.value(QStringLiteral("from_map")).toLongLong();
                    const qint64 to = r.value(QStringLiteral("to_map")).toLongLong();
                    // A day can begin or end in the middle of a round, and then one side may have
                    // no copy. Such a relation is skipped.
                    if (!newMapOf.contains(from) || !newMapOf.contains(to))
                        continue;
                    QVariantMap row = r;
                    row.insert(QStringLiteral("from_map"), newMapOf.value(from));
                    row.insert(QStringLiteral("to_map"), newMapOf.value(to));
                    if (row.contains(QStringLiteral("curdate")))
                        row.insert(QStringLiteral("curdate"),
                                   madeUpMomentOfDay(day, QTime(12, 0), options.now));
                    if (!insertRow(db, DtRelative::staticRecordClass(), row, e))
                        return false;
                }
                // Cleared so that the next round relates its own copies and does not write this
                // round's relations again.
                newMapOf.clear();
                return true;
            };
            for (int n = 0; n < wanted; ++n) {
                // Index zero means a new round begins. The finished round's relations must be
                // written first, since its entries would be overwritten by the new copies. On an
                // empty map this does nothing.
                if (nextTemplate == 0 && !copyRelatives())
                    return false;
                const YearDataCopy::Document& t = templates.at(nextTemplate);
                nextTemplate = (nextTemplate + 1) % int(templates.size());
                // With 2700 documents, number 1350 falls 21600000 ms after 08:00, plus 1 and the
                // remainder 6, so at 14:00:00.007. The product is computed in 64 bits, as it
                // passes the 32-bit range long before the division.
                const QDateTime when = madeUpMomentOfDay(
                    day, QTime(8, 0).addMSecs(int(spanMs * n / std::max(1, wanted) + 1 + n % 7)), options.now);
                const qint64 map = YearDataCopy::freeKey(taken, when);
                newMapOf.insert(t.map, map);
                // Starts the mix's state for this document. The order counts: start, then an edit
                // for each row, then the cash remainder is asked for.
                mix.startCopy(rng);
                // Drawn once per document, so its rows all name the same customer. Templates made
                // out to the store's default customer keep it, and no random number is used for
                // them.
                const QString customer = t.namedCustomer && !customerCodes.isEmpty()
                    ? customerCodes.at(int(rng.bounded(qint64(customerCodes.size()))))
                    : QString();
                // copyDocument calls this for each row after setting key, dates and number, just
                // before the insert.
                const auto edit = [&](const RecordClass& cls, QVariantMap& row) {
                    if (cls.table == QLatin1String("dt")) {
                        if (!customer.isEmpty())
                            row.insert(QStringLiteral("customer"), customer);
                    } else if (cls.table == QLatin1String("ct") || cls.table == QLatin1String("voucher_tran")
                               || cls.table == QLatin1String("giftcard_tran")) {
                        if (!customer.isEmpty() && row.contains(QStringLiteral("customer")))
                            row.insert(QStringLiteral("customer"), customer);
                        // Codes get the copy's key added so that copies do not share one: A1 in a
                        // document with key 500 becomes A1-500. Empty codes stay empty.
                        for (const char* code : {"code1", "code2"}) {
                            const QString c = QLatin1String(code);
                            if (!row.value(c).toString().isEmpty())
                                row.insert(c, QStringLiteral("%1-%2").arg(row.value(c).toString()).arg(map));
                        }
                    }
                    mix.edit(cls, row, rng);
                };
                if (!YearDataCopy::copyDocument(db, t, map, when, opening.value(t.store), seq, edit, e))
                    return false;
                // Asked for after all rows were edited; when there is a remainder it is stored as
                // one more payment row.
                if (const auto rest = mix.cashRest(); rest && !insertRow(db, Ct::staticRecordClass(), *rest, e))
                    return false;
            }
            // The last round, complete or not, still has its relations to write. The shop's
            // additions follow only if that succeeded, and use the same numbers and keys as the
            // copies.
            return copyRelatives() && shop.copyDay(db, day, opening.value(stores.first()), seq, taken, rng, e);
        }, error);
        if (!ok)
            return false;
        documents += wanted;
        // Reports every thirtieth day counted back from today, so today always gives a line.
        if (back % 30 == 0)
            say(QStringLiteral("%1 %2 documents (%3 s)").arg(day.toString(Qt::ISODate)).arg(documents).arg(clock.elapsed() / 1000));
    }
    // The numbering stands where the last copy left it: the next sale takes the number after it.
    if (!inserts(db, [&](Error* e) { return YearDataCopy::saveNumbers(db, seq, e); }, error))
        return false;
    // The device has been used: its first login chose the store and the register of the demo's first store.
    if (!RemoteSetupIpad::applyChosenStoreCodeForPda(stores.first(), pda, error))
        return false;
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
    // A shop's word index has long taken in every item it sells: the first start finds none queued.
    if (!ItemSearchCatalogue::indexAllQueued(error))
        return false;
    say(QStringLiteral("word index filled (%1 s)").arg(clock.elapsed() / 1000));
    // The query planner's statistics, as a shop's database has them: made at its first start and brought up
    // to date at each end since. A first start on the folder then finds them, as a till's start does.
    Schema::ensureStatistics(db);
    // Runs after the statistics exist and after all rows are in, so that it sees the final tables.
    Schema::optimize(db);
    say(QStringLiteral("planner statistics made (%1 s)").arg(clock.elapsed() / 1000));
    // Moves what is still in the write-ahead log into the database file and cuts the log to zero
    // length.
    db.execute(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
    say(QStringLiteral("done: %1 documents, %2 gift cards (%3 used), %4 goods receipts in %5 s")
            .arg(documents)
            .arg(shop.cardsIssued())
            .arg(shop.cardsUsed())
            .arg(shop.receiptsMade())
            .arg(clock.elapsed() / 1000));
    return true;
}
