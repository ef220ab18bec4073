/*
 * Reads the recipe from the packet's JSON, offers stores, registers and document codes from the
 * database, and turns one choice of them into a finished sale. The sale goes through in a fixed
 * order: session globals, transaction, item lines, one payment row for the total, finish, extra
 * vouchers, then a reload into a second object, which is the one returned. The queries run on the
 * current thread's database connection, and the record cache is emptied both before the sale and
 * before the reload.
 */
#include "PrintWalkSale.h"

#include "app/GlobalsDelegateObject.h"
#include "core/Globals.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "records/DtValuesAnalysis.h"
#include "records/Dt.h"
#include "records/Pt.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"

#include <QDate>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

Error walkError(const QString& detail)
{
    return Error::errorWithText(detail, 1, QStringLiteral("PrintWalk"));
}

// Rows are read by column name, so the SQL passed here has to name its columns `code` and `descr`,
// with an alias where the table calls them something else.
QList<PrintWalkSale::Choice> choices(const QString& sql, const QVariantList& binds)
{
    QList<PrintWalkSale::Choice> out;
    for (const Row& r : DatabaseConnection::forCurrentThread().query(sql, binds))
        out.append({r.value(QStringLiteral("code")).toString(), r.value(QStringLiteral("descr")).toString()});
    return out;
}

// The SQL has to name its column `code`. No row gives an empty string, so a caller can't tell a
// missing record from one with an empty code.
QString firstValue(const QString& sql, const QVariantList& binds = {})
{
    const Rows rows = DatabaseConnection::forCurrentThread().query(sql, binds);
    return rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("code")).toString();
}

// The issued vouchers the recipe asks for beyond those the sale issued itself, coded when the store's
// scenario codes its own (none when the scenario leaves the code to the cashier).
bool addRecipeVouchers(SalesTransactionObject& sale, const PrintWalkRecipe& recipe, Error* error)
{
    const auto dt = sale.dt();
    // Recipe vouchers are matched by position, not by content: if the sale issued 1 and the recipe
    // lists 3, the entries at index 1 and 2 are added and entry 0 counts as covered.
    const qsizetype issued = sale.issuedVoucherTranArray().size();
    if (issued >= recipe.vouchers.size())
        return true;
    const auto scenario = VoucherScenario::storeVoucherScenario();
    const bool coded = scenario && scenario->auto_create_code().value_or(0) == 1;
    const qint64 days = scenario ? scenario->valid_days().value_or(365) : 365;
    const QDate from = dt->insdate().isValid() ? dt->insdate().date() : QDate::currentDate();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // New vouchers continue after the highest line the document already has, so they don't collide
    // with those the sale issued. With none stored the maximum reads as 0 and the first new line
    // is 1.
    const Rows lines = db.query(QStringLiteral("SELECT ifnull(max(line), 0) AS line FROM voucher_tran WHERE map = ? AND pda = ?"),
                                {*dt->map(), dt->pda()});
    qint64 line = lines.isEmpty() ? 0 : lines.first().value(QStringLiteral("line")).toLongLong();
    // The vouchers are saved in one transaction, and the first save that fails ends the loop and
    // reports its error through `e`.
    return db.inTransaction(
        [&](Error* e) {
            for (qsizetype i = issued; i < recipe.vouchers.size(); ++i) {
                const PrintWalkRecipe::Voucher& v = recipe.vouchers.at(i);
                auto voucher = VoucherTran::initWithDefaultValues();
                voucher->setMap(dt->map());
                voucher->setPda(dt->pda());
                voucher->setLine(++line);
                voucher->setStore(dt->store());
                voucher->setIuser(dt->iuser());
                voucher->setCurdate(dt->curdate());
                voucher->setType_of_calc(v.typeOfCalc);
                voucher->setValue(v.value);
                voucher->setPcnt_value(v.pcntValue);
                // The validity dates are stored as ISO text: from 2024-03-01 with 30 days the
                // voucher runs to 2024-03-31.
                voucher->setFdate_redeem(from.toString(Qt::ISODate));
                voucher->setTdate_redeem(from.addDays(days).toString(Qt::ISODate));
                // Digits only: the document's key and the line. A code of letters and digits as long as the
                // device code plus the key needs more room than a voucher's barcode has on a 79 mm roll.
                if (coded)
                    voucher->setCode2(QStringLiteral("%1%2").arg(*dt->map()).arg(line, 2, 10, QLatin1Char('0')));
                voucher->setSign(VoucherTran::Issued);
                voucher->setPrinted(0);
                voucher->setCanceled(0);
                if (!voucher->saveOnConnection(db, e))
                    return false;
            }
            return true;
        },
        error);
}

} // namespace

std::optional<PrintWalkRecipe> PrintWalkRecipe::fromPacketFileWithError(const QString& path, Error* error)
{
    // Clears what an earlier call may have left, so an error seen afterwards belongs to this read.
    setError(error, Error());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setError(error, walkError(QStringLiteral("%1: %2").arg(path, file.errorString())));
        return std::nullopt;
    }
    // Each step falls back to an empty object, so text that isn't JSON, or a packet without
    // `print_walk`, isn't caught here but ends as the "no print_walk lines" error below.
    const QJsonObject walk = QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("print_walk")).toObject();
    PrintWalkRecipe recipe;
    for (const QJsonValue& value : walk.value(QStringLiteral("lines")).toArray()) {
        const QJsonObject o = value.toObject();
        // A line without a quantity sells one piece; a missing item or QR text becomes an empty
        // string.
        recipe.lines.append({o.value(QStringLiteral("item")).toString(), o.value(QStringLiteral("qty")).toDouble(1),
                             o.value(QStringLiteral("qrcode")).toString()});
    }
    for (const QJsonValue& value : walk.value(QStringLiteral("vouchers")).toArray()) {
        const QJsonObject o = value.toObject();
        Voucher v;
        v.typeOfCalc = o.value(QStringLiteral("type_of_calc")).toInteger(VoucherTran::Value);
        // The key is tested first so that an absent value stays unset instead of becoming 0; the
        // percentage below is handled the same way.
        if (o.contains(QStringLiteral("value")))
            v.value = o.value(QStringLiteral("value")).toDouble();
        if (o.contains(QStringLiteral("pcnt_value")))
            v.pcntValue = o.value(QStringLiteral("pcnt_value")).toDouble();
        recipe.vouchers.append(v);
    }
    // Lines are required, vouchers are not: a recipe with an empty voucher list is still returned.
    if (recipe.lines.isEmpty()) {
        setError(error, walkError(QStringLiteral("%1 has no print_walk lines").arg(path)));
        return std::nullopt;
    }
    return recipe;
}

QList<PrintWalkSale::Choice> PrintWalkSale::stores()
{
    return choices(QStringLiteral("SELECT code, descr FROM store WHERE active = 1 ORDER BY code"), {});
}

QList<PrintWalkSale::Choice> PrintWalkSale::registersOfStore(const QString& store)
{
    return choices(QStringLiteral("SELECT cash_register AS code, descr FROM pos_per_store WHERE store = ? "
                                  "ORDER BY cash_register"),
                   {store});
}

QList<PrintWalkSale::Choice> PrintWalkSale::documentCodesOfRegister(const QString& store, const QString& cashRegister)
{
    // DISTINCT lists a code once even when the register has several print setups for it.
    return choices(QStringLiteral("SELECT DISTINCT d.code AS code, d.descr AS descr FROM document_print_setup p "
                                  "JOIN document d ON d.code = p.doccode WHERE p.store = ? AND p.cash_register = ? "
                                  "AND d.type = 3 AND ifnull(d.is_return, 0) = 0 AND ifnull(d.is_opposite, 0) = 0 "
                                  "AND d.active = 1 ORDER BY d.code"),
                   {store, cashRegister});
}

std::shared_ptr<SalesTransactionObject> PrintWalkSale::makeSaleWithError(const QString& store,
                                                                         const QString& cashRegister,
                                                                         const QString& doccode,
                                                                         const PrintWalkRecipe& recipe, Error* error)
{
    setError(error, Error());
    Globals& globals = Globals::sharedSingletonInstance();
    // The session is set before the transaction is created. The cashier is the active one with the
    // lowest code, or an empty code when there is none.
    globals.setStoreCode(store);
    globals.setIuserCode(firstValue(QStringLiteral("SELECT code FROM iuser WHERE cashier = 1 AND active = 1 ORDER BY code")));
    GlobalsDelegateObject::applyCashRegisterCode(cashRegister);
    // Store-level records (scenarios, print setups) are cached: the walk may have sold in another store.
    PersistentRecord::uncacheAllModels();

    auto sale = std::make_shared<SalesTransactionObject>();
    sale->setShouldCreateTempTransaction(false);
    // A code that reports the buyer to the provider is made out to the first customer with a VAT number.
    const bool named = firstValue(QStringLiteral("SELECT code FROM document WHERE code = ? AND mydata_cust_info = 1"),
                                  {doccode})
                           .size()
        > 0;
    // Without a matching customer this stays empty, and the sale is created without one even
    // though the code asks for buyer details.
    const QString customer = named ? firstValue(QStringLiteral("SELECT code FROM customer WHERE active = 1 AND "
                                                               "ifnull(afm, '') <> '' ORDER BY code"))
                                   : QString();
    const bool created = customer.isEmpty() ? sale->createTransactionWithDocCode(doccode, error)
                                            : sale->createTransactionWithDocCodeForCustomerCode(doccode, customer, error);
    if (!created)
        return nullptr;
    // A refused item stops the sale at once, before any payment is applied. The QR text goes on
    // the row that `addItemWithCode` returned for this line.
    for (const PrintWalkRecipe::Line& line : recipe.lines) {
        const auto added = sale->addItemWithCode(line.item, line.qty, error);
        if (!added)
            return nullptr;
        if (!line.qrcode.isEmpty())
            added->setItem_qrcode(line.qrcode);
    }
    // Paid in cash: the document's collection type and its own payment way.
    const QString doctype = firstValue(QStringLiteral("SELECT payway_doctype AS code FROM document WHERE code = ?"), {doccode});
    // Two lookups in a row: the document's collection type, then the payment way linked to that
    // type. Either one comes back empty when there is no row.
    const QString payway = firstValue(QStringLiteral("SELECT payway AS code FROM payway_doctype WHERE code = ?"), {doctype});
    // Taken after all lines are in, because this total becomes the amount of the single payment
    // row: lines adding up to 12.40 give one row of 12.40, with nothing left to pay.
    const auto values = sale->valueAnalysis();
    auto row = Ct::initWithDefaultValues();
    row->setLine(1);
    row->setPayway(payway);
    row->setPayway_doctype(doctype);
    row->setSign(1);
    row->setValue(values ? values->totalvalue().value_or(0.0) : 0.0);
    row->setCustomer(sale->dt()->customer());
    // The order matters: the finish is tried only once the payment row has been accepted.
    if (!sale->applyCtModelsWithError({row}, error) || !sale->finalizeTransactionWithError(error))
        return nullptr;
    // The sale is already finished here, so a failure returns null although its document exists.
    if (!addRecipeVouchers(*sale, recipe, error))
        return nullptr;

    // As the history reads a finished document back, with the vouchers just added.
    const qint64 map = *sale->dt()->map();
    // The two keys are enough to find the document again. The cache is emptied after the vouchers
    // are saved, so the new object isn't filled from records cached earlier.
    const QString pda = sale->dt()->pda();
    PersistentRecord::uncacheAllModels();
    auto shown = std::make_shared<SalesTransactionObject>();
    if (!shown->loadTransaction(Dt::loadWithMapAndPda(map, pda), error))
        return nullptr;
    return shown;
}
