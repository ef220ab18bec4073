#include "retail/shell/startup/SalesReportInfoObject.h"

#include "core/NumberMethods.h"
#include "retail/shell/Ct.h"
#include "retail/shell/GlobalsRetail.h"
#include "retail/shell/PosTranMaster.h"

namespace {

// Every finished sale document of the opening, signed by its document type, counting only lines of
// saleable item types; a return counts in the value but is no receipt.
// The opening's documents are read through their index, then their lines, items and item types by key, in
// that order: the planner is not left to choose, since the statistics it would choose by are sampled and,
// with thousands of documents to an opening, take every opening for the whole table (a year of documents
// walked by document type, or every item scanned). An item's type comes from an index of the two columns:
// the rows of a large catalogue are read from disk line by line.
const QString kSalesValuesSql = QStringLiteral(
    "select dt.map, \n"
    "sum((document.exp_val - document.imp_val) * (pt.netvalue + pt.vat_value)) as value, \n"
    "case when document.is_return = 1 then 0 else 1 end cnt \n"
    "from dt indexed by dt_shift \n"
    "cross join document on document.code = dt.doccode \n"
    "cross join pt on pt.map = dt.map and pt.pda = dt.pda \n"
    "cross join item indexed by item_sale_type on item.code = pt.item \n"
    "cross join itemtype on itemtype.code = item.itemtype \n"
    "where document.type = 3 and document.is_opposite = 0 and dt.canceled = 0 and ifnull(itemtype.vsales, 0) = 1 \n"
    "and dt.store = ? \n"
    "and dt.pda = ? \n"
    "and dt.map_tran_pos = ? \n"
    "group by dt.map, document.is_return \n");

double sumOfKey(const Rows& rows, const QString& key)
{
    double sum = 0;
    for (const Row& row : rows)
        sum = withRoundedDouble(sum + withRoundedDouble(getCheckedForNull(row.value(key))));
    return sum;
}

} // namespace

QString SalesReportInfoObject::salesValuesStatement()
{
    return kSalesValuesSql;
}

Rows SalesReportInfoObject::getSalesValuesArray()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    if (!opening || !opening->map())
        return {};
    Rows rows = DatabaseConnection::forCurrentThread().query(kSalesValuesSql,
                                                             {opening->store(), opening->pda(), *opening->map()});
    for (Row& row : rows) {
        const auto value = optionalNumber(row.value(QStringLiteral("value")));
        row.insert(QStringLiteral("value"), value ? QVariant(withRoundedDouble(*value)) : QVariant());
    }
    return rows;
}

QMap<int, Rows> SalesReportInfoObject::getActivePosTranDictForCashRegister()
{
    QMap<int, Rows> groups;
    const auto opening = GlobalsRetail::activePosTranMaster();
    if (opening) {
        for (const Row& sum : Ct::fetchCashRegisterPaywaysAmountForMap(opening->map()))
            groups[sum.value(QStringLiteral("paywayType")).toInt()].append(sum);
    }
    if (!groups.contains(CashPaywayType)) {
        groups.insert(CashPaywayType, {Row{{QStringLiteral("code"), QStringLiteral("01")},
                                           {QStringLiteral("paywayDescr"), QStringLiteral("labelCashPayments")},
                                           {QStringLiteral("paywayType"), CashPaywayType},
                                           {QStringLiteral("sumValue"), 0.0}}});
    }
    return groups;
}

QList<SalesReportInfoObject> SalesReportInfoObject::getSalesReportInfoObjectsArray()
{
    const Rows sales = getSalesValuesArray();
    const QMap<int, Rows> payments = getActivePosTranDictForCashRegister();
    const QString sumValue = QStringLiteral("sumValue");

    qint64 receipts = 0;
    for (const Row& row : sales)
        receipts += row.value(QStringLiteral("cnt")).toLongLong();

    QList<SalesReportInfoObject> rows{
        {QStringLiteral("labelTotalSales"), sumOfKey(sales, QStringLiteral("value"))},
        {QStringLiteral("labelTotalReceipts"), std::nullopt, QString::number(receipts)},
        {QStringLiteral("labelTotalCash"), sumOfKey(payments.value(CashPaywayType), sumValue)},
        {QStringLiteral("labelTotalCreditCards"), sumOfKey(payments.value(CardPaywayType), sumValue)},
    };
    if (!payments.value(GiftCardPaywayType).isEmpty())
        rows.append({QStringLiteral("labelGiftcards"), sumOfKey(payments.value(GiftCardPaywayType), sumValue)});
    return rows;
}
