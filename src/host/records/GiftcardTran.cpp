/*
 * Describes gift-card rows for print, copies them between the finished and temporary tables, and
 * works out from the finished rows what a card holds. No balance is stored: it is summed from the
 * rows on each call, so cancelling a row changes it at once.
 */
#include "records/GiftcardTran.h"

#include "core/Language.h"
#include "db/DatedRecords.h"

#include "db/DatabaseConnection.h"
#include "records/Service.h"
#include "records/TransactionPricing.h"

#include <QRegularExpression>

TAMEIO_DEFINE_RECORD(GiftcardTran, {.table = "giftcard_tran",
                                    .primaryKey = {"map", "pda", "line"},
                                    .notNull = {"map", "pda", "line", "code1", "type", "value"},
                                    .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(GiftcardTran)
TAMEIO_DEFINE_RECORD(GiftcardTranTemp, {.table = "giftcard_tran_temp",
                                        .primaryKey = {"map", "pda", "line"},
                                        .notNull = {"map", "pda", "line", "code1", "type", "value"}})

QString GiftcardTran::getTypeDescr() const
{
    const QString key = getTypeTranslationKey();
    return key.isEmpty() ? QString() : tr_(key);
}

std::shared_ptr<Service> GiftcardTran::serviceModel() const
{
    return Service::cachedService(service());
}

QString GiftcardTran::getServiceDescr() const
{
    const auto record = serviceModel();
    // An unknown service, or one without a description, is shown by its code.
    return record && !record->descr().isEmpty() ? record->descr() : service();
}

QString GiftcardTran::getTypeTranslationKey() const
{
    // A missing type becomes 0, which is no kind, so the key and the printed text stay empty.
    switch (type().value_or(0)) {
    case Issue:
        return QStringLiteral("labelGiftcardTypeIssue");
    case Return:
        return QStringLiteral("labelGiftcardTypeReturn");
    case Redeem:
        return QStringLiteral("labelGiftcardTypeRedeem");
    default:
        return QString();
    }
}

std::shared_ptr<GiftcardTran> GiftcardTran::copyAs(const RecordClass& cls) const
{
    // The cast is unchecked, so cls must be the class of GiftcardTran or of a type derived from
    // it.
    auto c = std::static_pointer_cast<GiftcardTran>(cls.make());
    c->copyAllFromModel(*this);
    c->prepareInsert();
    return c;
}

bool GiftcardTran::isValidCardNumber(const QString& code)
{
    // Built once and shared by later calls. 1234 passes, while 123 and 12A4 do not.
    static const QRegularExpression digits(QStringLiteral("^[0-9]{4,30}$"));
    return digits.match(code).hasMatch();
}

qint64 GiftcardTran::balanceCentsForCode(const QString& code1, Error* error)
{
    // Payments are the signed sum of the document's uncancelled ct rows, 0 when there are none.
    // They are compared with all cards issued on that document, less half a cent for rounding in
    // the sums: for 50.00 issued, 49.999 paid is enough and 49.99 is not.
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // An issue counts once its document is paid: a card issued on a document of this device whose
    // payments do not cover the cards it issued holds nothing. Cards the back office issued (no local
    // document) count as they come.
    const Rows rows = db.query(
        QStringLiteral("SELECT g.type, SUM(g.value) AS total FROM giftcard_tran g "
                       "WHERE g.code1 = ? AND g.canceled = 0 AND (g.type <> 1 "
                       "OR NOT EXISTS (SELECT 1 FROM dt d WHERE d.map = g.map AND d.pda = g.pda) "
                       "OR (SELECT IFNULL(SUM(c.value * c.sign), 0) FROM ct c WHERE c.map = g.map AND c.pda = g.pda "
                       "AND c.canceled = 0) >= (SELECT SUM(i.value) FROM giftcard_tran i WHERE i.map = g.map "
                       "AND i.pda = g.pda AND i.type = 1 AND i.canceled = 0) - 0.005) GROUP BY g.type"),
        {code1}, error);
    qint64 balance = 0;
    for (const Row& r : rows) {
        // Each type's total becomes whole cents before it is added, so the balance itself is
        // integer arithmetic. Issued 50.00, redeemed 20.00 and returned 10.00 give 5000 - 2000 -
        // 1000 = 2000.
        const qint64 cents = TransactionPricing::toCents(r.value(QStringLiteral("total")).toDouble());
        balance += r.value(QStringLiteral("type")).toInt() == Issue ? cents : -cents;
    }
    // Redemptions count even when the issue does not: 20.00 redeemed against an unpaid issue sums
    // to -2000 and is reported as 0.
    return std::max<qint64>(0, balance);
}

bool GiftcardTran::isIssuedCode(const QString& code1, Error* error)
{
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    // Payment is not looked at here, so a card whose issue is still unpaid is issued yet has a
    // balance of 0.
    const Rows rows = db.query(QStringLiteral("SELECT 1 AS found FROM giftcard_tran "
                                              "WHERE code1 = ? AND canceled = 0 AND type = 1 LIMIT 1"),
                               {code1}, error);
    return !rows.isEmpty();
}
