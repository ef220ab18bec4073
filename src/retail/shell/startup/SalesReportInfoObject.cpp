#include "retail/shell/startup/SalesReportInfoObject.h"

#include "concurrent/BackgroundWork.h"
#include "core/NumberMethods.h"
#include "db/RecordCacheGeneration.h"
#include "retail/shared/Ct.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosTranMaster.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMutex>
#include <QSet>

#include <map>

namespace {

// Every line of the opening's finished sale documents, signed by its document type; a return counts in the
// value but is no receipt. Whether a line counts (its item's type is one of sales) is answered afterwards by
// the counted items below, not by an item and item-type lookup per line: a year's catalogue makes each such
// lookup a walk down a large index, thousands of times per refresh.
// The opening's documents are read through their index, then their lines by key, in that order: the planner
// is not left to choose, since the statistics it would choose by are sampled and, with thousands of
// documents to an opening, take every opening for the whole table (a year of documents walked by document
// type).
const QString kSalesValuesSql = QStringLiteral(
    "select dt.map, document.is_return, pt.item, \n"
    "(document.exp_val - document.imp_val) * (pt.netvalue + pt.vat_value) as value \n"
    "from dt indexed by dt_shift \n"
    "cross join document on document.code = dt.doccode \n"
    "cross join pt on pt.map = dt.map and pt.pda = dt.pda \n"
    "where document.type = 3 and document.is_opposite = 0 and dt.canceled = 0 \n"
    "and dt.store = ? \n"
    "and dt.pda = ? \n"
    "and dt.map_tran_pos = ? \n");

// Whether items count, for the codes not known yet (a JSON array): looked up in the order of their codes, so
// that the catalogue's index is read page after page rather than once per line at random.
const QString kCountedItemsSql = QStringLiteral(
    "select item.code, ifnull(itemtype.vsales, 0) = 1 as counted \n"
    "from item indexed by item_sale_type \n"
    "cross join itemtype on itemtype.code = item.itemtype \n"
    "where item.code in (select value from json_each(?)) \n");

// Whether an item's type counts it as a sale, per item code, kept between refreshes of the sums. Items read
// once stay known until the records' caches are emptied (a received catalogue empties them) or another
// database is opened; only the items not known yet are read, in one statement.
class CountedItems {
public:
    // Whether each of `codes` counts; a failed read of the ones not known yet fails the whole answer (an
    // item taken for "not counted" would lower the total sales unsaid).
    Fetched<QHash<QString, bool>> countedOf(const QSet<QString>& codes)
    {
        QMutexLocker lock(&m_mutex);
        const QString file = DatabaseConnection::databaseFile();
        const quint64 generation = recordCacheGeneration();
        if (file != m_file || generation != m_generation) {
            m_counted.clear();
            m_file = file;
            m_generation = generation;
        }
        QJsonArray unknown;
        for (const QString& code : codes) {
            if (!m_counted.contains(code))
                unknown.append(code);
        }
        if (!unknown.isEmpty()) {
            const Fetched<Rows> rows = DatabaseConnection::forCurrentThread().fetchRows(
                kCountedItemsSql, {QString::fromUtf8(QJsonDocument(unknown).toJson(QJsonDocument::Compact))});
            if (rows.failed())
                return Fetched<QHash<QString, bool>>::failure(rows.error());
            for (const Row& row : rows.value())
                m_counted.insert(row.value(QStringLiteral("code")).toString(), row.value(QStringLiteral("counted")).toBool());
            // An item without a type, or not in the catalogue, does not count; it is not remembered, so
            // that a later catalogue that brings it is read.
        }
        QHash<QString, bool> out;
        for (const QString& code : codes)
            out.insert(code, m_counted.value(code, false));
        return Fetched<QHash<QString, bool>>::found(std::move(out));
    }

private:
    QMutex m_mutex;
    QString m_file;
    quint64 m_generation = 0;
    QHash<QString, bool> m_counted;
};

CountedItems& countedItems()
{
    static CountedItems items;
    return items;
}

double sumOfKey(const Rows& rows, const QString& key)
{
    double sum = 0;
    for (const Row& row : rows)
        sum = withRoundedDouble(sum + withRoundedDouble(getCheckedForNull(row.value(key))));
    return sum;
}

// A line of the opening's finished sale documents, read straight off the statement (a day is thousands),
// not as a row map each.
struct SalesLine {
    qint64 map = 0;
    bool isReturn = false;
    QString item;
    std::optional<double> value;
};

bool readSalesLines(const QVariantList& opening, QList<SalesLine>* lines, QSet<QString>* items, Error* error = nullptr)
{
    return DatabaseConnection::forCurrentThread().forEachRow(
        kSalesValuesSql, opening,
        [&](const QVariantList& v) {
            SalesLine line{v.at(0).toLongLong(), v.at(1).toInt() == 1, v.at(2).toString(), optionalNumber(v.at(3))};
            items->insert(line.item);
            lines->append(std::move(line));
        },
        error);
}

QVariantList activeOpeningBinds()
{
    const auto opening = GlobalsRetail::activePosTranMaster();
    if (!opening || !opening->map())
        return {};
    return {opening->store(), opening->pda(), *opening->map()};
}

} // namespace

QString SalesReportInfoObject::salesValuesStatement()
{
    return kSalesValuesSql;
}

void SalesReportInfoObject::learnCountedItemsInBackground(QObject* context)
{
    const QVariantList opening = activeOpeningBinds();
    if (opening.isEmpty())
        return;
    BackgroundWork::run(
        context,
        [opening](const BackgroundTask& task) {
            QList<SalesLine> lines;
            QSet<QString> items;
            if (!task.isCancelled() && readSalesLines(opening, &lines, &items))
                (void)countedItems().countedOf(items);
        },
        // Only a warm-up: the sums read what is missing themselves, so a failure (logged) changes nothing.
        [](const BackgroundResult<void>&) {});
}

Fetched<Rows> SalesReportInfoObject::getSalesValuesArray()
{
    // With no active opening (the register closed) nothing is summed: the closing's report and the
    // register's resume keep the figures of the openings that ended.
    const QVariantList binds = activeOpeningBinds();
    if (binds.isEmpty())
        return Fetched<Rows>::found({});
    QList<SalesLine> lines;
    QSet<QString> items;
    Error error;
    if (!readSalesLines(binds, &lines, &items, &error))
        return Fetched<Rows>::failure(std::move(error));
    const Fetched<QHash<QString, bool>> countedRead = countedItems().countedOf(items);
    if (countedRead.failed())
        return Fetched<Rows>::failure(countedRead.error());
    const QHash<QString, bool>& counted = countedRead.value();

    // Per document (in the order of their numbers): the sum of its counted lines; a document without one
    // is left out.
    struct Sum {
        double value = 0;
        bool anyValue = false;
        bool isReturn = false;
    };
    std::map<qint64, Sum> documents;
    for (const SalesLine& line : std::as_const(lines)) {
        if (!counted.value(line.item))
            continue;
        Sum& sum = documents[line.map];
        sum.isReturn = line.isReturn;
        if (line.value) {
            sum.value += *line.value;
            sum.anyValue = true;
        }
    }
    Rows rows;
    for (const auto& [map, sum] : documents) {
        rows.append(Row{{QStringLiteral("map"), map},
                        {QStringLiteral("value"), sum.anyValue ? QVariant(withRoundedDouble(sum.value)) : QVariant()},
                        {QStringLiteral("cnt"), sum.isReturn ? 0 : 1}});
    }
    return Fetched<Rows>::found(std::move(rows));
}

Fetched<QMap<int, Rows>> SalesReportInfoObject::getActivePosTranDictForCashRegister()
{
    QMap<int, Rows> groups;
    const QVariantList opening = activeOpeningBinds();
    if (!opening.isEmpty()) {
        const Fetched<Rows> sums = Ct::fetchCashRegisterPaywaysAmountForMap(opening.at(2).toLongLong());
        if (sums.failed())
            return Fetched<QMap<int, Rows>>::failure(sums.error());
        for (const Row& sum : sums.value())
            groups[sum.value(QStringLiteral("paywayType")).toInt()].append(sum);
    }
    if (!groups.contains(CashPaywayType)) {
        groups.insert(CashPaywayType, {Row{{QStringLiteral("code"), QStringLiteral("01")},
                                           {QStringLiteral("paywayDescr"), QStringLiteral("labelCashPayments")},
                                           {QStringLiteral("paywayType"), CashPaywayType},
                                           {QStringLiteral("sumValue"), 0.0}}});
    }
    return Fetched<QMap<int, Rows>>::found(std::move(groups));
}

SalesReportInfoObject SalesReportInfoObject::unreadRow(const QString& translationKey)
{
    SalesReportInfoObject row(translationKey, std::nullopt);
    row.m_unread = true;
    return row;
}

QList<SalesReportInfoObject> SalesReportInfoObject::getSalesReportInfoObjectsArray()
{
    const Fetched<Rows> salesRead = getSalesValuesArray();
    const Fetched<QMap<int, Rows>> paymentsRead = getActivePosTranDictForCashRegister();
    const QString sumValue = QStringLiteral("sumValue");

    QList<SalesReportInfoObject> rows;
    if (salesRead.failed()) {
        rows << unreadRow(QStringLiteral("labelTotalSales")) << unreadRow(QStringLiteral("labelTotalReceipts"));
    } else {
        const Rows& sales = salesRead.value();
        qint64 receipts = 0;
        for (const Row& row : sales)
            receipts += row.value(QStringLiteral("cnt")).toLongLong();
        rows.append({QStringLiteral("labelTotalSales"), sumOfKey(sales, QStringLiteral("value"))});
        rows.append({QStringLiteral("labelTotalReceipts"), std::nullopt, QString::number(receipts)});
    }
    if (paymentsRead.failed()) {
        rows << unreadRow(QStringLiteral("labelTotalCash")) << unreadRow(QStringLiteral("labelTotalCreditCards"))
             << unreadRow(QStringLiteral("labelGiftcards"));
    } else {
        const QMap<int, Rows>& payments = paymentsRead.value();
        rows.append({QStringLiteral("labelTotalCash"), sumOfKey(payments.value(CashPaywayType), sumValue)});
        rows.append({QStringLiteral("labelTotalCreditCards"), sumOfKey(payments.value(CardPaywayType), sumValue)});
        if (!payments.value(GiftCardPaywayType).isEmpty())
            rows.append({QStringLiteral("labelGiftcards"), sumOfKey(payments.value(GiftCardPaywayType), sumValue)});
    }
    return rows;
}
