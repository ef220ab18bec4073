/*
 * Plays a shop's trading day through the application's own sale, payment, terminal, invoicing and
 * printing objects, with no screens. start() brings up the loopback peers, opens the database
 * through restart() and then writes the peers' addresses into the settings, so it has to come
 * before the other steps. A sale then goes from newSale() or resumeParked(), with charge() if a
 * card is used, through pay() to finish(). Asynchronous answers are awaited by running this
 * thread's event loop until a small outcome object or a flag is filled in. What has to outlast a
 * restart is in the database, which registerSums() and brokenPromises() read back.
 */
#include "ShopDayFixture.h"

#include "support/EInvoicingResendHere.h"

#include "app/AppDelegate.h"
#include "app/GlobalsDelegateObject.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/NumberMethods.h"
#include "db/DatabaseConnection.h"
#include "db/Schema.h"
#include "db/StoredKeys.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "records/PaywayDoctype.h"
#include "retail/checkout/CardCharges.h"
#include "retail/checkout/SalesPaymentRows.h"
#include "retail/checkout/SetupPos.h"
#include "retail/checkout/terminal/TcpSocketConnectionMethods.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/SetupPrinters.h"
#include "retail/shared/Ct.h"
#include "retail/shared/DocumentClock.h"
#include "retail/shared/MyDataDocumentTrace.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shell/SynchroRetail.h"
#include "sync/SynchroDB.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>

namespace {

// Handles pending events on the calling thread, about 20 ms at most per pass, and asks the
// condition again between passes. Blocking instead would keep the call-backs that the condition
// waits for from being delivered on this thread. The result is false only when the time, two
// minutes by default, ran out with the condition still unmet.
bool shopDayWait(const std::function<bool()>& done, int ms = 120000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Asked once more, so an answer delivered by the very last pass counts even if the deadline
    // expired during it.
    return done();
}

// The words go in the detail too: the tests print an error's detail, and a failure of the day's own has no
// other.
bool shopDayFail(Error* error, const QString& text)
{
    // The fixed false result lets a bool caller fail in one return statement; charge() ignores it
    // and returns nullopt.
    setError(error, Error::errorWithText(text).withDetail(text));
    return false;
}

// Holds the terminal client's answer for charge(), which polls `reported` between event passes. A
// refusal sets it just as an approval does, so `error` has to be looked at before `object` is
// used.
struct ShopDayTerminalOutcome : TcpSocketConnectionMethodsDelegate {
    bool reported = false;
    Error error;
    TcpSocketConnectionObject object;
    void tcpSocketConnectionMethodsFinalizeTransactionWithTcpSocketConnectionObjectForPaywayWithError(
        TcpSocketConnectionMethods*, const TcpSocketConnectionObject& o, const std::shared_ptr<Payway>&,
        const Error& e) override
    {
        reported = true;
        object = o;
        error = e;
    }
    void tcpSocketConnectionMethodsConnectionTimeoutError(TcpSocketConnectionMethods*, const Error& e) override
    {
        // A time-out call that carries no error does not end the wait.
        if (e) {
            reported = true;
            error = e;
        }
    }
};

// `ended` is kept apart from `success`, so a failed print also ends the wait in print() and its
// error can be reported.
struct ShopDayPrintOutcome : PrintTranFormObjectDelegate {
    bool ended = false;
    bool success = false;
    Error error;
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject*, bool ok, const Error& e) override
    {
        ended = true;
        success = ok;
        error = e;
    }
};

} // namespace

bool ShopDay::start(const QString& path, bool fresh, Error* error)
{
    m_path = path;
    // The peers must be listening first, because the provider's address, the terminal's port and
    // the printer's address are read from them further down.
    if (!provider.start() || !terminal.start() || !printer.start())
        return shopDayFail(error, QStringLiteral("a loopback peer did not start"));
    // Each line is added under m_logMutex, the same lock duplicateAnswers() takes to read the
    // list.
    provider.setRequestLogger([this](const QString& line) {
        QMutexLocker lock(&m_logMutex);
        m_providerLog << line;
    });
    if (!restart(error))
        return false;
    // Fetched after restart(), which closes this thread's connection and opens the database again;
    // a reference taken earlier would belong to the closed one.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // The demo packet goes into a fresh database only; an existing file keeps the sales and
    // settings it already has.
    if (fresh && !SynchroDB::applyInitialPacketFile(AppDelegate::DemoPacketPath, error))
        return false;
    session();
    // Ordering by code makes the choice repeatable: the day's prices are above zero too, so a
    // later start on the same file finds the same two items as long as the item table is otherwise
    // unchanged.
    const Rows items = db.query(QStringLiteral("SELECT code FROM item WHERE active = 1 AND price > 0 ORDER BY code LIMIT 2"));
    if (items.size() < 2)
        return shopDayFail(error, QStringLiteral("the demo packet has no items"));
    // In the price update this code is bound twice, once to pick 12.40 in the CASE and once for
    // the IN list, while the second code falls to the ELSE of 7.60. One of each therefore makes
    // 20.00. Only a negative result counts as failure there.
    itemA = items.at(0).value(QStringLiteral("code")).toString();
    itemB = items.at(1).value(QStringLiteral("code")).toString();
    // Prices of the day, and the peers where they listen now.
    if (db.execute(QStringLiteral("UPDATE item SET price = CASE code WHEN ? THEN 12.40 ELSE 7.60 END WHERE code IN (?, ?)"),
                   {itemA, itemA, itemB}, error) < 0
        || db.execute(QStringLiteral("UPDATE mydata_service SET url_rest_api = ?"), {provider.invoicesUrl()}, error) < 0)
        return false;
    // Way "02" is the one charge() asks for, so the two must stay the same. The port is written at
    // each start because the terminal may listen on another one than last time.
    const QVariantMap pos{{"type", "Counter"}, {"payway", "02"}, {"currency", "978"}, {"ip", "127.0.0.1"},
                          {"port", QString::number(terminal.port())}, {"timeoutInterval", "10"},
                          {"status", qlonglong(1)}, {"active", true}};
    if (!SetupPos::updatePlistWithPosArray(QVariantList{pos}, error))
        return false;
    const QVariantMap device{{"URLString", printer.url()}, {"printerName", "Counter"}, {"displayName", "(AIR) Counter"},
                             {"origin", 0}, {"active", true}, {"printForms", QVariantList{"RCP79", "GIFT"}}};
    if (!SetupPrinters::updatePlistWithPrintersArray({device}, error))
        return false;
    // The prices and the provider's address were changed by plain SQL, past the record classes, so
    // models cached before that would still show the old values.
    PersistentRecord::uncacheAllModels();
    return true;
}

// The shared pointers are cleared before m_globals is destroyed, since the installed delegate is a
// raw pointer to that object. The peers and m_path are left alone, which is what lets restart() go
// on from here. A call before start() finds nothing to release and does no harm.
void ShopDay::stop()
{
    GlobalsRetail::applyPosTranMaster(nullptr);
    GlobalsDelegateObject::installGlobalsDelegate(nullptr);
    m_globals.reset();
    PersistentRecord::uncacheAllModels();
}

// The queries in openingMap() and brokenPromises() name the same PDA, store and register, partly
// as literals in the SQL, so a change here has to be made there as well.
void ShopDay::session()
{
    Globals::sharedSingletonInstance().setPda(Pda);
    Globals::sharedSingletonInstance().setStoreCode(QStringLiteral("S01"));
    Globals::sharedSingletonInstance().setIuserCode(QStringLiteral("cashier"));
    GlobalsDelegateObject::applyCashRegisterCode(QStringLiteral("CR1"));
}

bool ShopDay::restart(Error* error)
{
    // Objects in memory go before the connection is closed, so none of them stays in use across
    // the change of connection.
    stop();
    DatabaseConnection::closeForCurrentThread();
    if (!Schema::openDatabase(m_path, error))
        return false;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Read from the database just opened, and before the tidy-up and any new record.
    GlobalMethods::raiseKeydateFloor(StoredKeys::largestMap(db));
    session();
    // The tidy-up runs before the newest document is read, and a failure in it leaves the clock's
    // reading undone.
    if (!SalesTransactionObject::tidyUnfinishedPaymentRowsWithError(error)
        || !DocumentClock::readNewestDocumentWithError(error))
        return false;
    m_globals = std::make_unique<GlobalsRetail>();
    GlobalsDelegateObject::installGlobalsDelegate(m_globals.get());
    // Set a second time because the register code goes through GlobalsDelegateObject, whose
    // delegate has just been replaced.
    session();
    // An opening that was not closed before the restart is taken up again. Without one, the
    // register stays as stop() left it, with no opening applied.
    if (const auto map = openingMap())
        GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(*map, Pda).value());
    return true;
}

// Gives nullopt when the register has no open row, and the highest map when there are several.
std::optional<qint64> ShopDay::openingMap() const
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(
        QStringLiteral("SELECT map FROM pos_tran_master WHERE pda = ? AND cash_register = 'CR1' AND closed = 0 "
                       "ORDER BY map DESC LIMIT 1"),
        {Pda});
    if (rows.isEmpty())
        return std::nullopt;
    return rows.first().value(QStringLiteral("map")).toLongLong();
}

bool ShopDay::openRegister(double amount, Error* error)
{
    // As the opening screen saves it: the opening, its amount line and the row of the amount brought in.
    auto master = PosTranMaster::initWithDefaultValues();
    // Taken from the application's clock, which a test may have set, not from the system time.
    master->setStart(GlobalMethods::now());
    auto detail = PosTranDetail::initForOpenWithMapAndPda(master->map(), master->pda());
    auto row = Ct::initWithDefaultValues();
    row->setMap_tran_pos(master->map());
    row->setPayway_doctype(QStringLiteral("OPEN"));
    row->setPayway(QStringLiteral("01"));
    row->setLine(1);
    row->setValue(amount);
    row->setSign(1);
    // The links run both ways: the row names the opening in map_tran_pos, and the amount line
    // names the row by map and pda. All three records are saved in one call.
    detail->setMap_ct(row->map());
    detail->setPda_ct(row->pda());
    detail->setAmount(amount);
    if (!PersistentRecord::saveAndDeleteModelsArrays({master, detail, row}, {}, error))
        return false;
    // Applied only after the save succeeded, and as read back by its key, the same way restart()
    // does it.
    GlobalsRetail::applyPosTranMaster(PosTranMaster::initWithMapAndPda(master->map(), master->pda()).value());
    return true;
}

std::shared_ptr<SalesTransactionObject> ShopDay::newSale(const QString& doccode, const QStringList& items, Error* error)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    // Kept in the parked tables as it is made, as the sale screen does: a kill leaves it to resume.
    sale->setShouldCreateTempTransaction(true);
    if (!sale->createTransactionWithDocCode(doccode, error))
        return nullptr;
    // Each entry is one call with 1, so a code listed twice is added twice: A, A, B comes to 12.40
    // + 12.40 + 7.60 = 32.40 before any discount. The first item that fails ends the sale with
    // nullptr.
    for (const QString& item : items) {
        if (!sale->addItemWithCode(item, 1, error))
            return nullptr;
    }
    return sale;
}

// Builds a new object from the parked tables, so nothing from an earlier object of the same sale
// is carried over. The map is looked up under this day's PDA only.
std::shared_ptr<SalesTransactionObject> ShopDay::resumeParked(qint64 map, Error* error)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    if (!sale->loadTransaction(DtTemp::loadWithMapAndPda(map, Pda), error))
        return nullptr;
    return sale;
}

std::optional<TcpSocketConnectionObject> ShopDay::charge(const std::shared_ptr<SalesTransactionObject>& sale,
                                                         double amount, Error* error)
{
    ShopDayTerminalOutcome outcome;
    // A QPointer becomes null when the client is deleted, which the second wait below relies on.
    QPointer<TcpSocketConnectionMethods> client = TcpSocketConnectionMethods::newClient();
    client->setSocketConnectionMethodsDelegate(&outcome);
    client->createTcpSocketConnectionForTransactionObjectWithPaywayAndRemainingValue(
        sale, Payway::cachedPaywayForCode(QStringLiteral("02")), amount);
    if (!shopDayWait([&] { return outcome.reported; })) {
        shopDayFail(error, QStringLiteral("the terminal never answered"));
        return std::nullopt;
    }
    // The client still has the address of `outcome`, a local, so it is given time to finish or be
    // deleted before this method returns. The result is not checked because the answer is already
    // in.
    shopDayWait([&] { return client.isNull() || client->isFinished(); });
    if (outcome.error) {
        setError(error, outcome.error);
        return std::nullopt;
    }
    return outcome.object;
}

// The order matters: the sale's own rows come first, then gift cards, then card approvals, and
// cash is added last. With a sale of 20.00 and 12.40 approved on the card, `cash` has to be 7.60.
// Nothing is handed back to the sale until shouldProceedDone() agrees.
bool ShopDay::pay(SalesTransactionObject& sale, double cash, Error* error)
{
    const auto header = sale.dt();
    SalesPaymentRows rows;
    rows.setHeader(header);
    rows.setPaywayDoctype(header->documentModel()->payway_doctype());
    rows.setTotalPayValue(sale.totalPayValue());
    rows.setRows(sale.ctModelsArray());
    rows.mirrorGiftCardRedemptions(sale.giftCardPaywayTranArray());
    if (!CardCharges::shared().takeUp(sale, rows, false, error))
        return false;
    // Called again after cash is added, so that shouldProceedDone() is asked about the final rows.
    rows.checkBottomViewStatus();
    if (cash > 0) {
        rows.createCtAndAddToArrayForPaywayAndValue(Payway::cachedPaywayForCode(QStringLiteral("01")), cash);
        rows.checkBottomViewStatus();
    }
    if (!rows.shouldProceedDone())
        return shopDayFail(error, QStringLiteral("payments %1 do not cover %2").arg(rows.sumValue()).arg(rows.totalPayValue()));
    return sale.applyCtModelsAndUpdateWithError(rows.rows(), false, error);
}

// The steps stop at the first failure, and a later failure does not undo the finalising. A send
// that brings no trace still returns true from authenticate(), so the receipt is printed all the
// same.
bool ShopDay::finish(const std::shared_ptr<SalesTransactionObject>& sale, Error* error)
{
    if (!sale->finalizeTransactionWithError(error))
        return false;
    return authenticate(sale, error) && print(sale, error);
}

bool ShopDay::authenticate(const std::shared_ptr<SalesTransactionObject>& sale, Error* error)
{
    bool done = false;
    std::shared_ptr<MyDataDocumentTrace> answer;
    EInvoicingMethods::sendInvoicingDataForTranObject(
        sale, [&](bool, const Error&, const std::shared_ptr<MyDataDocumentTrace>& trace) {
            // The success flag and the error are ignored; only the trace is kept. It may be null,
            // in which case there is nothing to store and the method returns true.
            answer = trace;
            done = true;
        });
    if (!shopDayWait([&] { return done; }))
        return shopDayFail(error, QStringLiteral("the provider never answered"));
    // A failed send is no failure of the day: the document waits in the resend set.
    return !answer || sale->updateMyDataDocumentTraceWithError(answer, error);
}

bool ShopDay::print(const std::shared_ptr<SalesTransactionObject>& sale, Error* error)
{
    PrintTranFormObject job(sale, 0);
    // A document with nothing to print counts as printed; waiting for a call-back here could only
    // run into the time limit.
    if (!job.shouldPrintData())
        return true;
    ShopDayPrintOutcome outcome;
    job.addDelegate(&outcome);
    // No screen is passed, as the day has none. `job` and `outcome` are locals, so the wait that
    // follows keeps both alive until the printing ends.
    job.printFromVC(nullptr);
    if (!shopDayWait([&] { return outcome.ended; }))
        return shopDayFail(error, QStringLiteral("the printer never answered"));
    return outcome.success
        || shopDayFail(error, QStringLiteral("the receipt did not print: %1 %2")
                                  .arg(outcome.error.errorMessage(), outcome.error.detail()));
}

bool ShopDay::movement(const QString& doctype, double value, const QString& toRegister, Error* error)
{
    const auto type = PaywayDoctype::cachedPaywayDoctypeForCode(doctype);
    if (!type)
        return shopDayFail(error, QStringLiteral("no movement type ") + doctype);
    auto row = Ct::initWithDefaultValues();
    row->setPayway_doctype(doctype);
    row->setPayway(type->payway());
    // The value is stored as given in each row, and the direction is in the sign, which comes from
    // the movement type.
    row->setSign(type->sign());
    row->setLine(1);
    row->setValue(value);
    RecordList rows{row};
    if (!toRegister.isEmpty()) {
        const auto target = PaywayDoctype::cachedPaywayDoctypeForCode(type->to_code());
        row->setTo_cash_register(toRegister);
        auto in = Ct::initWithDefaultValues();
        in->setMap(row->map());
        in->setPda(row->pda());
        in->setLine(2);
        in->setPayway_doctype(type->to_code());
        in->setPayway(target ? target->payway() : QString());
        in->setSign(target ? target->sign() : std::nullopt);
        in->setCash_register(toRegister);
        in->setValue(value);
        rows << in;
    }
    // Both rows of a transfer go into one save call, so they are handed over together.
    return PersistentRecord::saveAndDeleteModelsArrays(rows, {}, error);
}

bool ShopDay::cancel(const std::shared_ptr<SalesTransactionObject>& sale, Error* error)
{
    std::shared_ptr<TransactionsObject> opposite;
    if (!sale->cancelTransactionWithErrorAndOppositeTransaction(error, &opposite))
        return false;
    // The cast gives null when there is no opposite document or it is not a sale, and then there
    // is nothing to send. An opposite sale is sent to the provider but not printed.
    const auto oppositeSale = std::dynamic_pointer_cast<SalesTransactionObject>(opposite);
    return !oppositeSale || authenticate(oppositeSale, error);
}

void ShopDay::resendPacket()
{
    runEInvoicingResendHere();
}

QMap<QString, double> ShopDay::registerSums() const
{
    QMap<QString, double> sums;
    for (const Row& row : Ct::fetchCashRegisterPaywaysAmountForMap(openingMap()).value()) {
        // Rounded before the comparison, so a binary remainder such as 0.1 + 0.2 - 0.3 does not
        // show up as a way with money in it. A way that sums to zero is left out of the map, and
        // value() on it then gives 0.
        const double value = withRoundedDouble(row.value(QStringLiteral("sumValue")).toDouble());
        if (value != 0)
            sums.insert(row.value(QStringLiteral("code")).toString(), value);
    }
    return sums;
}

// Counts log lines holding the lower-case word, not distinct documents. The log is not cleared by
// restart(), so the count covers the whole life of this object.
int ShopDay::duplicateAnswers() const
{
    QMutexLocker lock(&m_logMutex);
    return int(m_providerLog.filter(QStringLiteral("duplicate")).size());
}

// An empty list means that every check held. In the payment check a sale without rows sums to 0,
// so one with a total of 20.00 is reported. In the e-invoicing check a missing trace or a status
// of 2 is reported unless the document was cancelled, and a status other than 1 or 2 passes only
// with stored send data.
QStringList ShopDay::brokenPromises() const
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    QStringList broken;
    const auto expectNone = [&](const QString& what, const QString& sql) {
        Error e;
        const Rows rows = db.query(sql, {}, &e);
        // A query that fails or returns no row becomes -1, so it is reported with its error text
        // instead of passing as zero.
        const qint64 n = rows.isEmpty() ? -1 : rows.first().first().toLongLong();
        if (n != 0)
            broken << QStringLiteral("%1: %2 %3").arg(what).arg(n).arg(e.detail());
    };
    // SQLite answers with the single row "ok" when it finds no damage; otherwise the rows describe
    // the problems.
    const Rows integrity = db.query(QStringLiteral("PRAGMA integrity_check"));
    if (integrity.isEmpty() || integrity.first().first().toString() != QLatin1String("ok"))
        broken << QStringLiteral("integrity");
    // Every approval is a payment row of its finished sale, exactly once; an approval still waiting
    // belongs to a sale that is parked or will be listed for the cashier.
    expectNone(QStringLiteral("booked approvals without exactly one row"),
               QStringLiteral("SELECT COUNT(*) FROM card_approval a WHERE a.state = 1 AND (SELECT COUNT(*) FROM ct c "
                              "WHERE c.map = a.dt_map AND c.pda = a.dt_pda AND c.line = a.ct_line AND c.payway = a.payway "
                              "AND ROUND(c.value, 2) = ROUND(a.amount, 2)) <> 1"));
    // Counts approvals still in state 0 that already have a payment line although their document
    // is in dt. Those without a line are left out here.
    expectNone(QStringLiteral("approvals lost from their finished sale"),
               QStringLiteral("SELECT COUNT(*) FROM card_approval a WHERE a.state = 0 AND EXISTS (SELECT 1 FROM dt d "
                              "WHERE d.map = a.dt_map AND d.pda = a.dt_pda) AND a.ct_line IS NOT NULL"));
    // A finished sale is paid exactly: its rows make its total.
    expectNone(QStringLiteral("finished sales not paid exactly"),
               QStringLiteral("SELECT COUNT(*) FROM dt d WHERE d.pda = 'PDA-SHOP' AND d.doccode IN ('ALP', 'GCI') AND ROUND(d.totalvalue, 2) <> "
                              "ROUND((SELECT IFNULL(SUM(c.value), 0) FROM ct c WHERE c.map = d.map AND c.pda = d.pda), 2)"));
    // Numbers unique and without gaps in each code and series.
    for (const Row& group : db.query(QStringLiteral(
             "SELECT doccode, seq, group_concat(seq_nr) AS numbers FROM dt WHERE store = 'S01' AND cash_register = 'CR1' "
             "AND pda = 'PDA-SHOP' GROUP BY doccode, seq HAVING COUNT(*) <> COUNT(DISTINCT seq_nr) "
             "OR COUNT(*) <> MAX(seq_nr) - MIN(seq_nr) + 1"))) {
        // Numbers 5, 6, 8 are three rows over a span of four, so there is a gap. Numbers 5, 6, 6,
        // 8 are four rows over a span of four and pass that test, but only three are distinct, so
        // the other condition catches them.
        broken << QStringLiteral("repeated or missing numbers: %1 %2: %3")
                      .arg(group.value(QStringLiteral("doccode")).toString(), group.value(QStringLiteral("seq")).toString(),
                           group.value(QStringLiteral("numbers")).toString());
    }
    // Every finished e-invoiced document is authenticated or waits in the resend set, never forgotten.
    expectNone(QStringLiteral("e-invoiced documents neither authenticated nor to resend"),
               QStringLiteral("SELECT COUNT(*) FROM dt d JOIN document_print_setup s ON s.doccode = d.doccode "
                              "AND s.store = d.store AND s.cash_register = d.cash_register AND IFNULL(s.mydata_service, '') <> '' "
                              "LEFT JOIN mydata_document_trace t ON t.map = d.map AND t.pda = d.pda WHERE d.store = 'S01' AND d.pda = 'PDA-SHOP' "
                              "AND (t.map IS NULL OR NOT (t.status = 1 OR t.canceled = 1 "
                              "OR (t.status NOT IN (1, 2) AND IFNULL(t.send_data, '') <> '')))"));
    // Nothing the tidy-up would take: no payment row without its finished document.
    expectNone(QStringLiteral("payment rows without a finished document"),
               QStringLiteral("SELECT COUNT(*) FROM ct c WHERE c.from_document = 1 AND NOT EXISTS "
                              "(SELECT 1 FROM dt d WHERE d.map = c.map AND d.pda = c.pda)"));
    return broken;
}
