// Gift cards and vouchers of a document.
//
// Gift cards: a gift-card document (the store's issue or return code) holds one row per card, issued
// (type 1) or paid back (type 2); its total is their sum. A sale holds redemptions (type 3), each paid
// with the store's gift-card payment way and mirrored by the payment screen as a payment row. A card's
// balance is issued - redeemed - returned over finished, uncancelled rows, never below 0.
//
// Vouchers: a sale redeems an issued voucher (a sign -1 row with the voucher's code); the redeemed
// vouchers are the document's `disc_voucher`, spread over the lines after the document discount and
// never above the lines' value, so a voucher worth more than the sale gives no change.
//
// Issuing rule: when the store's voucher scenario names an `issue_min_value`, a finished sale (a customer
// document that is not a return) whose amount to pay reaches it issues one voucher (sign 1) worth the
// scenario's `issue_value` (type_of_calc 1) or `issue_pcnt_value` percent (2), valid from the sale's day
// for `valid_days` days (365 when empty). With `auto_create_code` it gets the code "<device>-<document
// key>-<n>" at once; without, the print screen gives it one. Written in the finalisation's transaction and
// cancelled with the sale.
//
// Every check is made when a row is added and again inside the finalisation's transaction.

#include "transaction/TransactionsObject.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "db/DatabaseConnection.h"
#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/Dt.h"
#include "records/GiftcardScenario.h"
#include "records/GiftcardTran.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "transaction/TransactionConstants.h"
#include "transaction/TransactionErrors.h"

#include <QHash>

#include <cmath>

using namespace TransactionPricing;

namespace {

// The largest amount a card or a voucher row may carry: a typing slip, not a real card.
constexpr qint64 kMaxGiftcardCents = 10'000'000;
constexpr int kDefaultVoucherValidDays = 365;

// The initializer runs only for its side effect; the constant is never read afterwards. The two
// names must match the tables that loadGiftcardRows reads and writeTemporaryGiftcardRows rewrites.
[[maybe_unused]] const bool kGiftcardCompanionsRegistered = [] {
    TransactionsObject::registerTemporaryCompanionTable(QStringLiteral("giftcard_tran_temp"));
    TransactionsObject::registerTemporaryCompanionTable(QStringLiteral("voucher_tran_temp"));
    return true;
}();

// Every refusal built here carries the same error code, so only the translation key tells one from
// another. Arguments are passed in the order given, for example the card number first and then the
// amount.
Error giftcardError(const char* key, const QStringList& arguments = {})
{
    Error e = Error::errorWithTranslationKey(QString::fromLatin1(key), 0, TRANSACTION_GENERAL_ERROR);
    if (!arguments.isEmpty())
        e.withArguments(arguments);
    return e;
}

// Sums stay in whole cents during the checks and are turned back into a currency amount only here,
// for the text of a message.
QString amountText(qint64 cents)
{
    return GlobalFormatters::currencyFormatter().stringFromNumber(fromCents(cents));
}

// A stored validity date (yyyy-MM-dd) as the cashier reads dates.
QString displayDate(const QString& stored)
{
    // Cutting to ten characters drops a time part, so 2024-05-31T08:30:00 is read as 2024-05-31.
    // Text that is no date is returned unchanged, so the message still shows what is stored.
    const QDate day = QDate::fromString(stored.left(10), Qt::ISODate);
    return day.isValid() ? DateTimeMethods::getDisplayDateStringFromDate(day.startOfDay()) : stored;
}

// A typed amount in cents; nothing for a missing, non-positive or absurd amount.
std::optional<qint64> positiveCents(std::optional<double> value)
{
    // NaN and infinity are turned away before toCents, because they have no meaningful whole
    // number of cents.
    if (!value || !std::isfinite(*value))
        return std::nullopt;
    const qint64 cents = toCents(*value);
    // The limits are tested in cents, after the conversion, so an amount that comes out as 0 cents
    // is refused. The upper limit is inclusive: 100000.00 passes and 100000.01 does not.
    if (cents <= 0 || cents > kMaxGiftcardCents)
        return std::nullopt;
    return cents;
}

// Takes the highest line number plus one, not the row count, because removals leave gaps: rows 1
// and 3 give 4, where a count would give 3 again. An empty list gives 1, and a row without a line
// counts as 0. A new row must be in the list before the next number is asked for.
template <typename T>
qint64 nextRowLine(const QList<std::shared_ptr<T>>& rows)
{
    qint64 last = 0;
    for (const auto& r : rows)
        last = std::max(last, r->line().value_or(0));
    return last + 1;
}

} // namespace

// ---- Reading

double TransactionsObject::giftCardDocumentValue() const
{
    // Documents other than gift-card ones give 0 even when they hold redemptions, since those are
    // payments and not part of the value.
    if (!isGiftCardTransaction())
        return 0;
    qint64 cents = 0;
    for (const auto& row : m_state.giftcards) {
        if (row->type().value_or(0) != GiftcardTran::Redeem && row->canceled().value_or(0) == 0)
            cents += toCents(row->value().value_or(0));
    }
    return fromCents(cents);
}

// The stored balance does not yet contain the rows of an unfinished document, so they are taken
// off here; once the document is finished they are in it, and subtracting them again would count
// them twice. With a stored balance of 50.00 and 30.00 already redeemed in this document, 20.00 is
// left. The result means nothing when an error was set, so callers must look at the error first.
qint64 TransactionsObject::availableCentsForGiftcardCode(const QString& code1, Error* error) const
{
    qint64 balance = GiftcardTran::balanceCentsForCode(code1, error);
    if (isFinalized())
        return balance;
    // Both redemptions and returns draw on the card. An issue row of this document adds nothing,
    // because its money is not available until the document is finished.
    for (const auto& row : m_state.giftcards) {
        if (row->code1() == code1 && row->type().value_or(0) != GiftcardTran::Issue)
            balance -= toCents(row->value().value_or(0));
    }
    return std::max<qint64>(0, balance);
}

// Each voucher is measured against the full line value, and the sum is then capped by what the
// document discount leaves. Lines of 100.00 with a document discount of 10.00 leave room for
// 90.00, so vouchers worth 50.00 and 60.00 together take 90.00.
qint64 TransactionsObject::voucherDiscountCents(qint64 totalLineValue, qint64 docDisc) const
{
    if (m_state.redeemVouchers.isEmpty() || totalLineValue <= 0)
        return 0;
    // The discount may come with either sign, so its absolute value is used. The floor at 0 keeps
    // a discount larger than the lines from producing a negative voucher amount.
    const qint64 room = std::max<qint64>(0, totalLineValue - std::llabs(docDisc));
    qint64 sum = 0;
    for (const auto& voucher : m_state.redeemVouchers)
        sum += voucher->discountCentsForLineValue(totalLineValue);
    return std::min(sum, room);
}

// ---- Changes

std::shared_ptr<GiftcardTran> TransactionsObject::newGiftcardRow(const QString& code1, qint64 type, qint64 valueCents)
{
    // Builds the row with the document's key and origin but does not add it to the document. The
    // caller appends it inside its change, which also makes the next line number come out right.
    const auto& dt = m_state.dt;
    auto row = GiftcardTran::initWithDefaultValues();
    row->setMap(dt->map());
    row->setPda(dt->pda());
    row->setLine(nextRowLine(m_state.giftcards));
    row->setStore(dt->store());
    row->setIuser(dt->iuser());
    row->setCurdate(dt->curdate());
    row->setCode1(code1);
    row->setType(type);
    row->setValue(fromCents(valueCents));
    row->setCanceled(0);
    return row;
}

// The common path for adding and removing card and voucher rows: the change runs inside
// applyChange, and the payment entries are rebuilt from the result. Code that edits these lists
// another way has to take care of the dirty flag and the payment entries itself.
bool TransactionsObject::applyGiftcardRowsChange(const std::function<bool(Error*)>& change, Error* error)
{
    const bool ok = applyChange(
        [&](Error* e) {
            if (!change(e))
                return false;
            // Raised only once the change has succeeded. Without it writeTemporaryGiftcardRows
            // would skip the document and the parked copy would keep the old rows.
            m_state.giftcardRowsDirty = true;
            return true;
        },
        error);
    // Runs after a failed change too, so the payment entries match whatever rows the document
    // holds at that point.
    syncGiftCardPaywayTrans();
    return ok;
}

// Shared by issuing, returning and redeeming. The trimmed number is written to code1 even when the
// entry is refused, while cents is written only on success, so callers may use cents only after a
// true result.
bool TransactionsObject::giftcardEntry(const QString& typed, std::optional<double> value, QString* code1,
                                       qint64* cents, Error* error) const
{
    *code1 = typed.trimmed();
    if (!GiftcardTran::isValidCardNumber(*code1)) {
        setError(error, giftcardError("alertMessageGiftcardInvalidNumber"));
        return false;
    }
    const auto positive = positiveCents(value);
    if (!positive) {
        setError(error, giftcardError("alertMessageGiftcardInvalidValue"));
        return false;
    }
    *cents = *positive;
    return true;
}

// A failed lookup is reported as the database error, not as an unknown card, so a lost connection
// does not look like a wrong number. The available amount already has this document's own rows
// taken off, so the new amount is compared with what is really left.
bool TransactionsObject::checkGiftcardBalanceCovers(const QString& code1, qint64 cents, Error* error) const
{
    Error e;
    const bool issued = GiftcardTran::isIssuedCode(code1, &e);
    const qint64 available = availableCentsForGiftcardCode(code1, &e);
    if (e || !issued) {
        setError(error, e ? e : giftcardError("alertMessageGiftcardUnknown", {code1}));
        return false;
    }
    if (cents > available) {
        setError(error, giftcardError("alertMessageGiftcardAboveBalance", {code1, amountText(available)}));
        return false;
    }
    return true;
}

// The cheap checks come first and the database is asked last. A row reaches the document only when
// all of them pass; otherwise the result is null with the error set.
std::shared_ptr<GiftcardTran> TransactionsObject::addGiftcardWithCodeAndValue(const QString& typed,
                                                                              std::optional<double> value,
                                                                              Error* error)
{
    if (!requireEditable(error))
        return nullptr;
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    const QString doccode = m_state.dt->doccode();
    if (!setup || !isGiftCardTransaction()) {
        setError(error, giftcardError("alertMessageGiftcardNotGiftcardDocument"));
        return nullptr;
    }
    // The document is known to be a gift-card one here, so a code that differs from the store's
    // return code is taken as an issue.
    const qint64 type = doccode == setup->doccode_return_giftcard() ? GiftcardTran::Return : GiftcardTran::Issue;
    QString code1;
    qint64 cents = 0;
    if (!giftcardEntry(typed, value, &code1, &cents, error))
        return nullptr;
    // One row per card: a second amount for the same number is refused, not added to the first
    // row.
    for (const auto& row : m_state.giftcards) {
        if (row->code1() == code1) {
            setError(error, giftcardError("alertMessageGiftcardAlreadyInDocument", {code1}));
            return nullptr;
        }
    }
    Error e;
    if (type == GiftcardTran::Issue) {
        // The order of the two operands matters: the lookup has to run before e is tested. A
        // failed lookup refuses the card, because it cannot be shown to be unissued.
        if (GiftcardTran::isIssuedCode(code1, &e) || e) {
            setError(error, e ? e : giftcardError("alertMessageGiftcardAlreadyIssued", {code1}));
            return nullptr;
        }
    } else {
        if (!checkGiftcardBalanceCovers(code1, cents, error))
            return nullptr;
    }
    std::shared_ptr<GiftcardTran> added;
    const bool ok = applyGiftcardRowsChange(
        [&](Error*) {
            added = newGiftcardRow(code1, type, cents);
            m_state.giftcards.append(added);
            return true;
        },
        error);
    if (!ok)
        return nullptr;
    // Observers are told only after the change has been applied, so they find the row and its
    // payment entry already in place.
    otherTransactionModelsDidChange({added});
    return added;
}

// Unlike issuing, the same card may be entered more than once in a sale, since the balance check
// deducts the earlier rows. A card holding 50.00 that was used for 20.00 can be entered again for
// up to 30.00.
std::shared_ptr<GiftcardTran> TransactionsObject::addGiftcardRedemptionWithCodeAndValue(const QString& typed,
                                                                                        std::optional<double> value,
                                                                                        Error* error)
{
    if (!requireEditable(error))
        return nullptr;
    const QString payway = GiftcardScenario::redeemPaywayCode();
    if (isGiftCardTransaction() || !GiftcardScenario::isGiftcardRedeemModuleActive() || payway.isEmpty()) {
        setError(error, giftcardError("alertMessageGiftcardRedeemNotActive"));
        return nullptr;
    }
    QString code1;
    qint64 cents = 0;
    if (!giftcardEntry(typed, value, &code1, &cents, error))
        return nullptr;
    if (!checkGiftcardBalanceCovers(code1, cents, error))
        return nullptr;
    // Earlier redemptions are taken off the total, so several cards together cannot pay more than
    // the sale: with 80.00 to pay and 30.00 already on cards, 50.00 is accepted and 50.01 refused.
    // A negative remainder is shown to the cashier as 0.
    const qint64 due = toCents(totalPayValue()) - toCents(giftCardPaywayTotalValue());
    if (cents > due) {
        setError(error, giftcardError("alertMessageGiftcardAboveDue", {amountText(std::max<qint64>(0, due))}));
        return nullptr;
    }
    std::shared_ptr<GiftcardTran> added;
    const bool ok = applyGiftcardRowsChange(
        [&](Error*) {
            added = newGiftcardRow(code1, GiftcardTran::Redeem, cents);
            // Kept on the row itself, because syncGiftCardPaywayTrans copies the payment way from
            // there into the payment entry.
            added->setPayway_redeem(payway);
            m_state.giftcards.append(added);
            return true;
        },
        error);
    if (!ok)
        return nullptr;
    otherTransactionModelsDidChange({added});
    return added;
}

// Works for cards and redeemed vouchers alike. The row is found by pointer, so it must be the very
// object the document holds; an equal copy or a null pointer is refused as not in the document.
template <typename Row>
bool TransactionsObject::removeGiftcardRowFrom(QList<std::shared_ptr<Row>>& rows, const std::shared_ptr<Row>& row,
                                               Error* error)
{
    if (!requireEditable(error))
        return false;
    if (!row || !rows.contains(row)) {
        setError(error, TransactionErrors::recordNotInDocument());
        return false;
    }
    if (!applyGiftcardRowsChange(
            [&](Error*) {
                // The rows that stay keep their line numbers, which is why nextRowLine looks for
                // the highest one.
                rows.removeAll(row);
                return true;
            },
            error))
        return false;
    otherTransactionModelsDidChange({row});
    return true;
}

// The matching payment entry goes as well: the sync carries over entries tied to a card only when
// that card is still in the document.
bool TransactionsObject::removeGiftcardTran(const std::shared_ptr<GiftcardTran>& row, Error* error)
{
    return removeGiftcardRowFrom(m_state.giftcards, row, error);
}

std::shared_ptr<VoucherTran> TransactionsObject::addRedeemVoucherWithCode(const QString& typed, Error* error)
{
    if (!requireEditable(error))
        return nullptr;
    if (isGiftCardTransaction() || !isCustomerTransaction() || m_state.dt->is_return().value_or(0) != 0) {
        setError(error, giftcardError("alertMessageVoucherNotOnThisDocument"));
        return nullptr;
    }
    const QString code2 = typed.trimmed();
    if (!VoucherTran::isValidCode(code2)) {
        setError(error, giftcardError("alertMessageVoucherInvalidCode"));
        return nullptr;
    }
    for (const auto& row : m_state.redeemVouchers) {
        if (row->code2() == code2) {
            setError(error, giftcardError("alertMessageVoucherAlreadyInDocument", {code2}));
            return nullptr;
        }
    }
    Error e;
    VoucherTran::Status status = VoucherTran::Unknown;
    // Validity is judged on the document's own day, so a sale parked yesterday and continued today
    // is still measured against yesterday. Today is used only when the document has no valid date.
    const QDate day = m_state.dt->insdate().isValid() ? m_state.dt->insdate().date() : QDate::currentDate();
    const auto issued = VoucherTran::issuedVoucherForCode(code2, day, &status, &e);
    if (e) {
        setError(error, e);
        return nullptr;
    }
    // The lookup must return a voucher for Redeemable, Expired and NotYetValid, since issued is
    // dereferenced for each of them. There is no default branch, so a new status needs its own
    // case or it would pass as redeemable.
    switch (status) {
    case VoucherTran::Redeemable:
        break;
    case VoucherTran::Expired:
        setError(error, giftcardError("alertMessageVoucherExpired", {code2, displayDate(issued->tdate_redeem())}));
        return nullptr;
    case VoucherTran::NotYetValid:
        setError(error, giftcardError("alertMessageVoucherNotYetValid", {code2, displayDate(issued->fdate_redeem())}));
        return nullptr;
    case VoucherTran::AlreadyRedeemed:
        setError(error, giftcardError("alertMessageVoucherAlreadyRedeemed", {code2}));
        return nullptr;
    case VoucherTran::Unknown:
        setError(error, giftcardError("alertMessageVoucherUnknown", {code2}));
        return nullptr;
    }
    // With no positive line value voucherDiscountCents gives 0, so the voucher would be used up
    // without taking anything off the sale.
    if (m_state.amounts.totalLineValue <= 0) {
        setError(error, giftcardError("alertMessageVoucherNoLines"));
        return nullptr;
    }
    std::shared_ptr<VoucherTran> added;
    const bool ok = applyGiftcardRowsChange(
        [&](Error*) {
            const auto& dt = m_state.dt;
            added = VoucherTran::initWithDefaultValues();
            // Code, kind, worth and validity come from the issued voucher. The listed columns
            // describe the document and place of issue and must not be carried over; the key and
            // origin are set from this document below.
            added->copyFromModel(*issued, {QStringLiteral("map"), QStringLiteral("pda"), QStringLiteral("line"),
                                           QStringLiteral("store"), QStringLiteral("iuser"), QStringLiteral("curdate"),
                                           QStringLiteral("dbupddate")});
            added->setMap(dt->map());
            added->setPda(dt->pda());
            added->setLine(nextRowLine(m_state.redeemVouchers));
            added->setStore(dt->store());
            added->setIuser(dt->iuser());
            added->setCurdate(dt->curdate());
            // The copy still has the issued voucher's sign at this point. Without this change
            // loadGiftcardRows would later sort it among the vouchers the sale issued.
            added->setSign(VoucherTran::Redeemed);
            added->setPrinted(0);
            added->setCanceled(0);
            m_state.redeemVouchers.append(added);
            return true;
        },
        error);
    if (!ok)
        return nullptr;
    otherTransactionModelsDidChange({added});
    return added;
}

// Only redeemed vouchers can be removed this way. An issued one is held in another list and is
// refused as not in the document.
bool TransactionsObject::removeRedeemVoucherTran(const std::shared_ptr<VoucherTran>& row, Error* error)
{
    return removeGiftcardRowFrom(m_state.redeemVouchers, row, error);
}

// ---- The redemptions as payments

void TransactionsObject::syncGiftCardPaywayTrans()
{
    // The list is rebuilt in the order of the card rows, but existing entry objects are reused, so
    // pointers held elsewhere and the ct_line set on an entry survive. Entries whose card has left
    // the document are dropped.
    QList<std::shared_ptr<GiftCardPaywayTran>> entries;
    for (const auto& row : m_state.giftcards) {
        if (row->type().value_or(0) != GiftcardTran::Redeem)
            continue;
        std::shared_ptr<GiftCardPaywayTran> entry;
        for (const auto& old : m_giftCardPaywayTrans) {
            if (old->giftcardTran() == row)
                entry = old;
        }
        if (!entry) {
            entry = std::make_shared<GiftCardPaywayTran>();
            entry->setGiftcardTran(row);
            // Only a new entry takes ct_line from the row. For a reused entry the entry's own
            // value is the current one, and it is copied back when rows are written.
            entry->setCt_line(row->ct_line());
        }
        entry->setPayway_redeem(row->payway_redeem());
        entry->setValue(row->value());
        entries.append(entry);
    }
    // Entries a screen added without a row of this document stay as they were.
    for (const auto& old : m_giftCardPaywayTrans) {
        if (!old->giftcardTran() && !entries.contains(old))
            entries.append(old);
    }
    m_giftCardPaywayTrans = entries;
}

// ---- Storage

bool TransactionsObject::loadGiftcardRows(const std::shared_ptr<Dt>& dt, State& state, Error* error)
{
    // The document must already have its map, which is dereferenced for the key. Both queries
    // report into one error that is tested before anything is appended, so a failed load leaves
    // the state as it was.
    Error e;
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const QVariantList key = {*dt->map(), dt->pda()};
    const bool temp = dt->isTemporary();
    const QString cards = temp ? QStringLiteral("giftcard_tran_temp") : QStringLiteral("giftcard_tran");
    const QString vouchers = temp ? QStringLiteral("voucher_tran_temp") : QStringLiteral("voucher_tran");
    const auto cardRows = db.queryAs<GiftcardTran>(
        QStringLiteral("SELECT * FROM %1 WHERE map = ? AND pda = ? ORDER BY line").arg(cards), key, &e);
    const auto voucherRows = db.queryAs<VoucherTran>(
        QStringLiteral("SELECT * FROM %1 WHERE map = ? AND pda = ? ORDER BY sign, line").arg(vouchers), key, &e);
    if (e) {
        setError(error, e);
        return false;
    }
    // A parked document's rows are held as new rows of the finished tables: the finalisation inserts them.
    for (const auto& row : cardRows)
        state.giftcards.append(temp ? row->copyAs(GiftcardTran::staticRecordClass()) : row);
    for (const auto& row : voucherRows) {
        // A parked row is copied into the finished table's record class; a finished row is kept as
        // loaded.
        const auto held = temp ? row->copyAs(VoucherTran::staticRecordClass()) : row;
        (row->sign().value_or(0) > 0 ? state.issuedVouchers : state.redeemVouchers).append(held);
    }
    return true;
}

// Replaces the parked rows as a whole, so that removed rows disappear too. Vouchers to be issued
// are not written, because finalGiftcardRows creates them only at the end. An insert that fails
// leaves the deletes done on this connection, so the caller's transaction has to undo them.
bool TransactionsObject::writeTemporaryGiftcardRows(DatabaseConnection& db, Error* error)
{
    if (!m_state.giftcardRowsDirty || !m_state.useTemp)
        return true;
    const QVariantList key = {*m_state.dt->map(), m_state.dt->pda()};
    // Only a negative result is a failure; deleting 0 rows is normal for a document parked for the
    // first time.
    if (db.execute(QStringLiteral("DELETE FROM giftcard_tran_temp WHERE map = ? AND pda = ?"), key, error) < 0
        || db.execute(QStringLiteral("DELETE FROM voucher_tran_temp WHERE map = ? AND pda = ?"), key, error) < 0)
        return false;
    for (const auto& row : m_state.giftcards) {
        const auto copy = row->copyAs(GiftcardTranTemp::staticRecordClass());
        for (const auto& entry : m_giftCardPaywayTrans) {
            // The payment entry, not the card row, holds the current ct_line, so it replaces the
            // value that came with the copy.
            if (entry->giftcardTran() == row)
                copy->setCt_line(entry->ct_line());
        }
        if (!copy->saveOnConnection(db, error))
            return false;
    }
    for (const auto& row : m_state.redeemVouchers) {
        if (!row->copyAs(VoucherTranTemp::staticRecordClass())->saveOnConnection(db, error))
            return false;
    }
    return true;
}

// Repeats the checks against the stored data, since another till may have used a card or voucher
// after it was added here. The first problem found stops the finalisation.
bool TransactionsObject::checkGiftcardRowsForFinalization(Error* error) const
{
    QHash<QString, qint64> taken;
    for (const auto& row : m_state.giftcards) {
        const qint64 type = row->type().value_or(0);
        const QString code1 = row->code1();
        Error e;
        if (type == GiftcardTran::Issue) {
            if (GiftcardTran::isIssuedCode(code1, &e) || e) {
                setError(error, e ? e : giftcardError("alertMessageGiftcardAlreadyIssued", {code1}));
                return false;
            }
            continue;
        }
        // Rows of the same card are added up before the comparison. With a balance of 50.00, a row
        // of 30.00 passes, and a second of 25.00 makes 55.00 and is refused. The plain stored
        // balance is used because availableCentsForGiftcardCode would deduct this document's rows
        // a second time.
        taken[code1] += toCents(row->value().value_or(0));
        const qint64 balance = GiftcardTran::balanceCentsForCode(code1, &e);
        if (e || taken.value(code1) > balance) {
            setError(error, e ? e : giftcardError("alertMessageGiftcardAboveBalance", {code1, amountText(balance)}));
            return false;
        }
    }
    const qint64 redeemed = toCents(giftCardPaywayTotalValue());
    // The total may have dropped after the card was entered, for instance when a line was removed.
    // The test for a positive redeemed sum lets documents without redemptions through even when
    // their total is negative.
    if (!isGiftCardTransaction() && redeemed > 0 && redeemed > toCents(totalPayValue())) {
        setError(error, giftcardError("alertMessageGiftcardAboveDue", {amountText(toCents(totalPayValue()))}));
        return false;
    }
    for (const auto& voucher : m_state.redeemVouchers) {
        // A cancellation's copy redeems nothing: it only takes its discount back.
        if (voucher->canceled().value_or(0) != 0)
            continue;
        Error e;
        if (VoucherTran::isRedeemedCode(voucher->code2(), &e) || e) {
            setError(error, e ? e : giftcardError("alertMessageVoucherAlreadyRedeemed", {voucher->code2()}));
            return false;
        }
    }
    return true;
}

// Returns copies stamped with the document's current key, so the rows held in the state are not
// altered. It relies on the final key and the final amounts, and so must run after both are set.
RecordList TransactionsObject::finalGiftcardRows()
{
    RecordList out;
    const auto& dt = m_state.dt;
    for (const auto& row : m_state.giftcards) {
        const auto copy = row->copyAs(GiftcardTran::staticRecordClass());
        copy->setMap(dt->map());
        copy->setPda(dt->pda());
        for (const auto& entry : m_giftCardPaywayTrans) {
            if (entry->giftcardTran() == row)
                copy->setCt_line(entry->ct_line());
        }
        out.append(copy);
    }
    for (const auto& row : m_state.redeemVouchers) {
        const auto copy = row->copyAs(VoucherTran::staticRecordClass());
        copy->setMap(dt->map());
        copy->setPda(dt->pda());
        // The copied worth is replaced by the amount the voucher gives on this sale's line value.
        copy->setValue(fromCents(row->discountCentsForLineValue(m_state.amounts.totalLineValue)));
        out.append(copy);
    }
    // Vouchers the sale issues under the store's scenario.
    const auto scenario = VoucherScenario::storeVoucherScenario();
    // An empty minimum switches issuing off. A document that cancels another one has mapcancel set
    // and issues nothing.
    const bool issues = scenario && scenario->issue_min_value() && isCustomerTransaction() && !isGiftCardTransaction()
        && dt->is_return().value_or(0) == 0 && !dt->mapcancel();
    // Compared in cents and inclusive: with a minimum of 50.00, a sale of 50.00 gets a voucher,
    // and one of 150.00 still gets just one. The last test keeps a minimum of 0 from giving a
    // voucher for a sale with nothing to pay.
    if (issues && toCents(totalPayValue()) >= toCents(*scenario->issue_min_value()) && totalPayValue() > 0) {
        auto voucher = VoucherTran::initWithDefaultValues();
        voucher->setMap(dt->map());
        voucher->setPda(dt->pda());
        // Redeemed and issued vouchers share the document's key: the issued one follows the redeemed ones.
        voucher->setLine(nextRowLine(m_state.redeemVouchers));
        voucher->setStore(dt->store());
        voucher->setIuser(dt->iuser());
        voucher->setCurdate(dt->curdate());
        const qint64 calc = scenario->type_of_calc().value_or(VoucherTran::Value);
        voucher->setType_of_calc(calc);
        // Only the column that belongs to the kind of calculation is filled. A scenario without a
        // kind counts as a fixed value.
        if (calc == VoucherTran::Percent)
            voucher->setPcnt_value(scenario->issue_pcnt_value());
        else
            voucher->setValue(scenario->issue_value());
        const QDate from = dt->insdate().isValid() ? dt->insdate().date() : QDate::currentDate();
        const qint64 days = scenario->valid_days().value_or(kDefaultVoucherValidDays);
        voucher->setFdate_redeem(from.toString(Qt::ISODate));
        // The days are added to the first day, so 30 days from 1 March end on 31 March. A negative
        // number counts as 0, which keeps the end from falling before the start.
        voucher->setTdate_redeem(from.addDays(std::max<qint64>(0, days)).toString(Qt::ISODate));
        // The code is built from the document key, so the key must not change after this.
        if (scenario->auto_create_code().value_or(0) == 1)
            voucher->setCode2(VoucherTran::issuedCodeForDocument(dt->pda(), *dt->map()));
        voucher->setSign(VoucherTran::Issued);
        voucher->setPrinted(0);
        voucher->setCanceled(0);
        out.append(voucher);
    }
    // Replaces the list left by an earlier call, so a repeated finalisation does not gather the
    // same rows twice.
    m_pendingGiftcardRows = out;
    return out;
}

// Appends straight to the state without going through applyGiftcardRowsChange, which is why it
// calls recalculate itself.
void TransactionsObject::copyRedeemedVouchersFrom(const TransactionsObject& source)
{
    // The voucher took part of what the customer paid, so the opposite document takes back the same
    // amount. Its copy is cancelled like the original: the code may be redeemed again.
    const auto& dt = m_state.dt;
    for (const auto& row : source.m_state.redeemVouchers) {
        auto copy = VoucherTran::initWithDefaultValues();
        copy->copyFromModel(*row, {QStringLiteral("map"), QStringLiteral("pda"), QStringLiteral("line"),
                                   QStringLiteral("store"), QStringLiteral("iuser"), QStringLiteral("curdate"),
                                   QStringLiteral("dbupddate")});
        copy->setMap(dt->map());
        copy->setPda(dt->pda());
        copy->setLine(nextRowLine(m_state.redeemVouchers));
        copy->setStore(dt->store());
        copy->setIuser(dt->iuser());
        copy->setCurdate(dt->curdate());
        // This mark makes checkGiftcardRowsForFinalization skip the copy; otherwise the check for
        // an already redeemed code could refuse the cancellation.
        copy->setCanceled(1);
        m_state.redeemVouchers.append(copy);
    }
    if (!source.m_state.redeemVouchers.isEmpty())
        recalculate();
}

// The result depends on two things. An unfinished document gives temporary rows for a delete and
// nothing for a cancellation; a finished one gives its own rows, either as they are for a delete
// or marked as cancelled for an update.
RecordList TransactionsObject::giftcardRowsForCancelation(bool forDelete)
{
    RecordList out;
    const auto& dt = m_state.dt;
    QList<std::shared_ptr<PersistentRecord>> rows;
    for (const auto& r : m_state.giftcards)
        rows.append(r);
    for (const auto& r : m_state.redeemVouchers)
        rows.append(r);
    for (const auto& r : m_state.issuedVouchers)
        rows.append(r);
    if (!dt->isFinalized()) {
        // Only the temporary copy exists; the finished tables are never touched for an unfinished document.
        if (!forDelete || !m_state.useTemp)
            return out;
        for (const auto& r : rows) {
            // The held rows belong to the finished tables, so they are turned into temporary
            // records before the delete. The list is filled from cards and vouchers alone, so
            // whatever is not a card can be cast to a voucher.
            const auto* card = dynamic_cast<const GiftcardTran*>(r.get());
            out.append(card ? std::static_pointer_cast<PersistentRecord>(
                                  card->copyAs(GiftcardTranTemp::staticRecordClass()))
                            : std::static_pointer_cast<PersistentRecord>(
                                  static_cast<const VoucherTran*>(r.get())->copyAs(
                                      VoucherTranTemp::staticRecordClass())));
        }
        return out;
    }
    for (const auto& r : rows) {
        if (forDelete) {
            out.append(r);
            continue;
        }
        // The column is set by name because the list mixes two record types. The held rows
        // themselves are changed, not copies, so the document in memory shows them as cancelled at
        // once. The value has to be set before prepareUpdate.
        r->setColumnValue(QStringLiteral("canceled"), 1);
        r->prepareUpdate();
        out.append(r);
    }
    return out;
}
