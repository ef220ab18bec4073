#include "retail/demo/DemoHistoryDay.h"

#include "retail/demo/DemoKeys.h"

#include "core/MadeUpMoments.h"
#include "core/GlobalMethods.h"
#include "db/DatabaseConnection.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "retail/shared/MyDataService.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

namespace {

// A new sale of `doccode` dated `when` with the given items, one of each.
std::shared_ptr<SalesTransactionObject> demoHistorySale(const QDateTime& when, const QString& doccode,
                                                        const QStringList& items, bool parked,
                                                        QList<std::shared_ptr<SalesTransactionObject>>& made,
                                                        Error* error)
{
    auto sale = std::make_shared<SalesTransactionObject>();
    made.append(sale);
    sale->setShouldCreateTempTransaction(parked);
    if (!sale->createTransactionWithDocCode(doccode, error))
        return nullptr;
    sale->dt()->setCurdate(when);
    sale->dt()->setInsdate(when);
    sale->dt()->setMap(demoDocumentKeyAt(when));
    for (const QString& item : items) {
        if (!sale->addItemWithCode(item, 1, error))
            return nullptr;
    }
    return sale;
}

bool demoHistoryAuthenticate(SalesTransactionObject& sale, Error* error)
{
    const auto trace = sale.myDataDocumentTrace();
    if (!trace)
        return true;
    const qint64 mark = 300000000000000LL + sale.dt()->map().value_or(0) % 100000000000LL;
    trace->setStatus(1);
    trace->setMark(QString::number(mark));
    trace->setSignature(QStringLiteral("DEMO%1").arg(mark));
    trace->setUid(QStringLiteral("DEMOUID%1").arg(mark, 0, 16).toUpper());
    // As the provider's answer leaves it: the JSON the sale object stored for the send goes too.
    trace->clearPayloadWhenAuthenticated(MyDataService::cachedMyDataService(trace->mydata_service()).get());
    return trace->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

// Paid in cash and finished; an e-invoicing trace it has is marked authenticated.
bool demoHistoryFinish(SalesTransactionObject& sale, Error* error)
{
    const auto values = sale.valueAnalysis();
    auto row = Ct::initWithDefaultValues();
    row->setLine(1);
    row->setPayway(QStringLiteral("01"));
    row->setPayway_doctype(QStringLiteral("SC"));
    row->setSign(1);
    row->setValue(values ? values->totalvalue().value_or(0.0) : 0.0);
    row->setCustomer(sale.dt()->customer());
    if (!sale.applyCtModelsWithError({row}, error) || !sale.finalizeTransactionWithError(error))
        return false;
    return demoHistoryAuthenticate(sale, error);
}

bool demoHistoryMovement(const QDateTime& when, const QString& type, int sign, double value, const QString& target,
                         Error* error)
{
    auto row = Ct::initWithDefaultValues();
    row->setMap(demoDocumentKeyAt(when));
    row->setLine(1);
    row->setCurdate(when);
    row->setInsdate(when);
    row->setPayway_doctype(type);
    row->setPayway(QStringLiteral("01"));
    row->setSign(sign);
    row->setValue(value);
    row->setFrom_document(0);
    if (!target.isEmpty())
        row->setTo_cash_register(target);
    return row->saveOnConnection(DatabaseConnection::forCurrentThread(), error);
}

} // namespace

bool DemoHistoryDay::makeTodaysHistoryWithError(const QDate& today, const QStringList& items,
                                                QList<std::shared_ptr<SalesTransactionObject>>& made,
                                                std::shared_ptr<SalesTransactionObject>& toCancel, Error* error)
{
    if (items.size() < 3)
        return true;
    const QDateTime now = GlobalMethods::now();
    const auto at = [&](int hour, int minute) {
        return madeUpMomentOfDay(today, QTime(hour, minute, 30), now);
    };

    // Made after the day's other sales (the last of them before 18:00) and in the order of their times, so
    // that the numbers of each document type follow the clock as a till's do.
    // An order of the customer, invoiced later the same day (its quantities carried over).
    auto order = demoHistorySale(at(18, 0), QStringLiteral("PAR"), {items.at(0), items.at(1)}, false, made, error);
    if (!order || !order->finalizeTransactionWithError(error))
        return false;
    auto invoice = std::make_shared<SalesTransactionObject>();
    made.append(invoice);
    invoice->setShouldCreateTempTransaction(false);
    if (!invoice->transformTransactionToDocCode(order, QStringLiteral("TPY"), error))
        return false;
    // It keeps the key and time it was made with: its lines already carry that key.
    if (!demoHistoryFinish(*invoice, error))
        return false;

    // A sale cancelled by its opposite document once it is finished (after the commit).
    auto cancelled = demoHistorySale(at(18, 10), QStringLiteral("ALP"), {items.at(2)}, false, made, error);
    if (!cancelled || !demoHistoryFinish(*cancelled, error))
        return false;
    toCancel = cancelled;

    // A tourist from Germany.
    auto tourist = demoHistorySale(at(18, 20), QStringLiteral("ALP"), {items.at(1)}, false, made, error);
    if (!tourist)
        return false;
    tourist->dt()->setIs_tourist(1);
    tourist->dt()->setCountry(QStringLiteral("DE"));
    if (!demoHistoryFinish(*tourist, error))
        return false;

    // Cash movements of the register.
    if (!demoHistoryMovement(at(9, 2), QStringLiteral("CIN"), 1, 50.0, QString(), error)
        || !demoHistoryMovement(at(13, 15), QStringLiteral("COUT"), -1, 20.0, QString(), error)
        || !demoHistoryMovement(at(17, 45), QStringLiteral("TRF"), -1, 30.0, QStringLiteral("CR2"), error))
        return false;
    return true;
}

bool DemoHistoryDay::finishAfterCommitWithError(const QDate& today, const QStringList& items,
                                                const std::shared_ptr<SalesTransactionObject>& toCancel, Error* error)
{
    if (toCancel) {
        std::shared_ptr<TransactionsObject> opposite;
        if (!toCancel->cancelTransactionWithErrorAndOppositeTransaction(error, &opposite))
            return false;
        const auto oppositeSale = std::dynamic_pointer_cast<SalesTransactionObject>(opposite);
        if (oppositeSale && !demoHistoryAuthenticate(*oppositeSale, error))
            return false;
    }
    if (items.size() < 3)
        return true;
    // A sale left parked: it is written to the parked tables as it is made, outside any other transaction.
    QList<std::shared_ptr<SalesTransactionObject>> parked;
    return demoHistorySale(madeUpMomentOfDay(today, QTime(18, 35, 30), GlobalMethods::now()),
                           QStringLiteral("ALP"), {items.at(0), items.at(2)}, true,
                           parked, error)
           != nullptr;
}
