/*
 * Fills an empty document table with a week of finished sales for every active store, and prepares
 * a fresh device around it. Each sale goes through makeSale, which builds, pays and finalizes it
 * and hands it to applyTrace, where the outcome picked by outcomeFor is written on its e-invoicing
 * trace. The session globals name the store, user and register while a store's sales are made, and
 * are put back afterwards. One transaction covers the documents; cancelling a sale and parking
 * another has to wait until it has committed.
 */
#include "retail/demo/DemoDocuments.h"
#include "retail/demo/DemoKeys.h"
#include "retail/demo/DemoPrinter.h"

#include "app/GlobalsDelegateObject.h"
#include "core/MadeUpMoments.h"
#include "core/GlobalMethods.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/DtValuesAnalysis.h"
#include "records/Dt.h"
#include "retail/demo/DemoDeliveryNotes.h"
#include "retail/demo/DemoHistoryDay.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/MyDataService.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QRandomGenerator>

namespace {

// Counted down to and including 0, so 6 gives seven days: with 8 sales a day, 56 ordinary sales
// for each store.
constexpr int DaysBack = 6;
constexpr int SalesPerDay = 8;
const QString Cashier = QStringLiteral("cashier");
const QString Register = QStringLiteral("CR1");
const QString InvoiceCustomer = QStringLiteral("C0001");

// What the trace of one demo document says.
enum class Outcome { Authenticated, RequestFailed, Refused, Incomplete };

// The failures sit on today's last sales of the first store, where the cashier sees them first.
Outcome outcomeFor(int storeIndex, int daysBack, int sale)
{
    if (storeIndex != 0 || daysBack != 0)
        return Outcome::Authenticated;
    switch (sale) {
    // With eight sales a day these are numbers 4 to 7. Counting from SalesPerDay keeps them last
    // when that number changes; the TPY sale, number 2, stays authenticated.
    case SalesPerDay - 4:
        return Outcome::RequestFailed;
    case SalesPerDay - 3:
        return Outcome::Refused;
    case SalesPerDay - 2:
        return Outcome::RequestFailed;
    case SalesPerDay - 1:
        return Outcome::Incomplete;
    default:
        return Outcome::Authenticated;
    }
}

bool applyTrace(SalesTransactionObject& sale, Outcome outcome, qint64 mark, Error* error)
{
    const auto trace = sale.myDataDocumentTrace();
    if (!trace)
        return true;
    const auto service = MyDataService::cachedMyDataService(trace->mydata_service());
    // Posted when the sale was made: its details show that time as the last attempt.
    if (sale.dt())
        trace->setUpddate(sale.dt()->curdate());
    switch (outcome) {
    case Outcome::Authenticated:
        trace->setStatus(1);
        trace->setMark(QString::number(mark));
        trace->setSignature(QStringLiteral("DEMO%1").arg(mark));
        // The mark in hexadecimal: 100000000000001 gives DEMOUID5AF3107A4001.
        trace->setUid(QStringLiteral("DEMOUID%1").arg(mark, 0, 16).toUpper());
        // As the provider's answer leaves it: the JSON the sale object stored for the send goes too.
        trace->clearPayloadWhenAuthenticated(service.get());
        break;
    case Outcome::RequestFailed:
    case Outcome::Refused: {
        Error buildError;
        const QByteArray json = EInvoicingMethods::buildJsonDataForTransactionObject(sale, service, &buildError);
        if (buildError) {
            setError(error, buildError);
            return false;
        }
        trace->setSend_data(QString::fromUtf8(json));
        // Both keep the JSON just built; they differ in that a refusal also records the provider's
        // answer, while a request that failed has none.
        if (outcome == Outcome::RequestFailed) {
            trace->setStatus(-1);
        } else {
            trace->setStatus(0);
            trace->setMessage(QStringLiteral("Validation failed:\n [101 : Invalid VAT]"));
            trace->setGet_data(QStringLiteral("{\"success\":false,\"message\":\"Validation failed\","
                                              "\"myDataErrors\":[{\"key\":\"101\",\"value\":\"Invalid VAT\"}]}"));
        }
        break;
    }
    case Outcome::Incomplete:
        // Nothing a resend could post: the document as the provider would refuse it is not kept.
        trace->setSend_data(QString());
        trace->setStatus(-2);
        trace->setMessage(Language::translate(QStringLiteral("alertMessageMyDataAuthWrongConfiguration"))
                          + QStringLiteral("\n(counterPartyVat)"));
        break;
    }
    return trace->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

// The sale object stays in `made` until the outer transaction has committed: the host finishes its
// document then.
bool makeSale(const QDateTime& when, const QString& doccode, const QStringList& items, QRandomGenerator& rng,
              Outcome outcome, qint64 mark, QList<std::shared_ptr<SalesTransactionObject>>& made, Error* error)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    // Appended before anything can fail, so that the object outlives this function even when a
    // later step returns false.
    made.append(sale);
    sale->setShouldCreateTempTransaction(false);
    const bool invoice = doccode == QLatin1String("TPY");
    const bool created = invoice ? sale->createTransactionWithDocCodeForCustomerCode(doccode, InvoiceCustomer, error)
                                 : sale->createTransactionWithDocCode(doccode, error);
    if (!created)
        return false;
    // A document of that day, keyed as one made then.
    sale->dt()->setCurdate(when);
    sale->dt()->setInsdate(when);
    // The key is set before the lines are added, because lines carry their document's key.
    sale->dt()->setMap(demoDocumentKeyAt(when));
    // One to three lines of one or two pieces each; the same item may be drawn twice.
    const int lines = 1 + int(rng.bounded(3));
    for (int i = 0; i < lines; ++i) {
        const QString item = items.at(int(rng.bounded(qint64(items.size()))));
        if (!sale->addItemWithCode(item, 1 + int(rng.bounded(2)), error))
            return false;
    }
    // The payment can only be built once the lines are in: it covers their total with a single
    // cash row, or 0 when the sale has no total.
    const auto values = sale->valueAnalysis();
    auto row = Ct::initWithDefaultValues();
    row->setLine(1);
    row->setPayway(QStringLiteral("01"));
    row->setPayway_doctype(QStringLiteral("SC"));
    row->setSign(1);
    row->setValue(values ? values->totalvalue().value_or(0.0) : 0.0);
    row->setCustomer(sale->dt()->customer());
    if (!sale->applyCtModelsWithError({row}, error) || !sale->finalizeTransactionWithError(error))
        return false;
    return applyTrace(*sale, outcome, mark, error);
}

} // namespace

bool DemoDocuments::makeDemoDocumentsWithError(Error* error, const QDate& day)
{
    setError(error, Error());
    // One clock: a week's day read from the system's while its times come from the device's would part
    // them at midnight.
    const QDateTime now = GlobalMethods::now();
    const QDate today = day.isValid() ? day : now.date();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // One document in dt is enough to skip everything, so a second run adds nothing and still
    // returns true.
    const Rows existing = db.query(QStringLiteral("select count(1) as cnt from dt"), {}, error);
    if (!existing.isEmpty() && existing.first().value(QStringLiteral("cnt")).toInt() > 0)
        return true;
    QStringList stores;
    for (const Row& r : db.query(QStringLiteral("select code from store where active = 1 order by code")))
        stores << r.value(QStringLiteral("code")).toString();
    QStringList items;
    for (const Row& r : db.query(QStringLiteral("select code from item where active = 1 and price > 0 order by code")))
        items << r.value(QStringLiteral("code")).toString();
    if (stores.isEmpty() || items.isEmpty())
        return true;

    Globals& globals = Globals::sharedSingletonInstance();
    const QString previousStore = globals.storeCode();
    const QString previousUser = globals.iuserCode();
    const QString previousRegister = GlobalsDelegateObject::cashRegisterCode();
    // A fixed seed repeats the same draws in each run; the items they pick still depend on the
    // item list.
    QRandomGenerator rng(20240315);
    QList<std::shared_ptr<SalesTransactionObject>> made;
    // Advances by one for every sale, also those whose outcome leaves the mark unset. In the first
    // store, today's sale number 4 is the 53rd made, so its mark, 100000000000053, is written on
    // no trace.
    qint64 mark = 100000000000001LL;
    std::shared_ptr<SalesTransactionObject> toCancel;

    const bool ok = db.inTransaction(
        [&](Error* e) {
            for (int s = 0; s < stores.size(); ++s) {
                globals.setStoreCode(stores.at(s));
                globals.setIuserCode(Cashier);
                GlobalsDelegateObject::applyCashRegisterCode(Register);
                for (int back = DaysBack; back >= 0; --back) {
                    const QDate day = today.addDays(-back);
                    // Sale n starts from 9:00 plus n times 70 minutes and is moved by 0 to 39
                    // minutes: number 7 falls between 17:10 and 17:49. Two neighbours are
                    // therefore at least 31 minutes apart, unless the clock holds today's back.
                    for (int n = 0; n < SalesPerDay; ++n) {
                        // Spread over the opening hours, a few minutes apart between the stores.
                        // Today's never ahead of the clock (a device started at night).
                        const QDateTime when = madeUpMomentOfDay(
                            day, QTime(9, 0).addSecs(n * 70 * 60 + int(rng.bounded(40)) * 60 + s * 7), now);
                        const QString doccode = n == 2 ? QStringLiteral("TPY") : QStringLiteral("ALP");
                        if (!makeSale(when, doccode, items, rng, outcomeFor(s, back, n), mark++, made, e))
                            return false;
                    }
                }
                // Runs after the store's ordinary sales, since its own are dated from 18:00 on.
                // With fewer than three items it makes nothing and leaves `toCancel` empty.
                if (s == 0 && !DemoHistoryDay::makeTodaysHistoryWithError(today, items, made, toCancel, e))
                    return false;
                if (s == 0 && !DemoDeliveryNotes::makeDeliveryNotesWithError(today, items, made, e))
                    return false;
            }
            return true;
        },
        error);
    if (ok && toCancel) {
        // In the first store's session, where today's history is.
        globals.setStoreCode(stores.first());
        globals.setIuserCode(Cashier);
        GlobalsDelegateObject::applyCashRegisterCode(Register);
        // Kept apart from `error`: the documents are committed by now, so a failure here is only
        // logged and the result stays true.
        Error cancelError;
        if (!DemoHistoryDay::finishAfterCommitWithError(today, items, toCancel, &cancelError))
            qWarning("demo documents: today's cancelled or parked sale is missing: %s",
                     qPrintable(cancelError.errorMessage()));
    }
    made.clear();

    // Reached on failure too, so the caller's store, user and register come back either way.
    globals.setStoreCode(previousStore);
    globals.setIuserCode(previousUser);
    GlobalsDelegateObject::applyCashRegisterCode(previousRegister);
    // Records cached for the stores walked through must not leak into the real session.
    PersistentRecord::uncacheAllModels();
    return ok;
}

// The first failing step ends the run. The documents come last, so skipping them still leaves the
// printers set up.
bool DemoDocuments::prepareFreshDeviceWithError(Error* error, const QDate& today)
{
    if (!DemoPrinter::addWhenNoPrinterWithError(error))
        return false;
    if (!DemoPrinter::applyBluetoothSettingsWithError(error))
        return false;
    // An unset or non-numeric variable reads as 0, so only the value 1 skips the documents.
    if (qEnvironmentVariableIntValue("TAMEIO_NO_DEMO_DOCUMENTS") == 1)
        return true;
    return makeDemoDocumentsWithError(error, today);
}

// An upgraded device gets the printers alone, no Bluetooth settings and no documents. A list that
// already has a printer is left as it is.
bool DemoDocuments::upgradeWithError(Error* error)
{
    return DemoPrinter::addWhenNoPrinterWithError(error);
}
