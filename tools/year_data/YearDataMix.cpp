/*
 * Turns a copied sale into a different one by swapping its items for others that cost the same and
 * by changing how it is paid. load() fills the item groups and payment ways that edit() draws
 * from, so it comes first. For each copy, startCopy() clears the state of the last one and draws
 * the way of payment, edit() takes the rows one at a time, and cashRest() then gives the extra
 * cash row a split payment needs. documentsOn() stands apart and works from its arguments alone.
 */
#include "YearDataMix.h"

#include "records/Payway.h"

#include <cmath>

namespace {

bool mixFail(Error* error, const QString& what)
{
    setError(error, Error::errorWithText(what));
    return false;
}

// Items with equal keys can stand in for each other without changing a document's sums: price 9.9,
// category "1" and type "0" give "9.9000/1/0".
QString groupKey(const Row& r)
{
    return QStringLiteral("%1/%2/%3").arg(r.value(QStringLiteral("price")).toDouble(), 0, 'f', 4)
        .arg(r.value(QStringLiteral("vat_category")).toString(), r.value(QStringLiteral("itemtype")).toString());
}

} // namespace

bool YearDataMix::load(DatabaseConnection& db, Error* error)
{
    for (const Row& r : db.query(QStringLiteral("SELECT code, barcode, price, vat_category, itemtype FROM item "
                                                "WHERE active = 1 AND price > 0"), {}, error)) {
        const QString key = groupKey(r);
        const QString code = r.value(QStringLiteral("code")).toString();
        m_groupOf.insert(code, key);
        m_groups[key].append({code, r.value(QStringLiteral("barcode")).toString()});
    }
    for (const Row& r : db.query(QStringLiteral("SELECT code, type FROM payway WHERE active = 1 ORDER BY code"), {}, error)) {
        const int type = r.value(QStringLiteral("type")).toInt();
        if (type == Payway::Card)
            m_cardWays << r.value(QStringLiteral("code")).toString();
        else if (type == Payway::Cash && m_cashWay.isEmpty())
            m_cashWay = r.value(QStringLiteral("code")).toString();
    }
    if (error && *error)
        return false;
    // edit() draws an index into m_cardWays and compares rows with m_cashWay, so neither may be
    // empty.
    if (m_cashWay.isEmpty() || m_cardWays.isEmpty())
        return mixFail(error, QStringLiteral("the packet has no cash or no card payment way"));
    return true;
}

int YearDataMix::documentsOn(const QDate& day, int perDay, QRandomGenerator& rng)
{
    // Monday to Sunday: Saturday the busiest, Sunday a short day. Their mean is one.
    static constexpr double week[] = {0.89, 0.94, 0.99, 1.04, 1.20, 1.41, 0.53};
    // January to December: the sales of January and July, a quiet February and August, December's gifts.
    static constexpr double season[] = {1.0, 0.8, 0.9, 1.0, 0.95, 1.0, 1.1, 0.85, 0.95, 0.95, 1.05, 1.45};
    const double noise = 0.92 + rng.generateDouble() * 0.16;
    // `day` must be valid, as its weekday (1 is Monday) and month index the tables. With perDay
    // 100, a Saturday in December gives 100 * 1.41 * 1.45 = 204.45, and the noise spreads that
    // over 188 to 221.
    return std::max(1, int(std::lround(perDay * week[day.dayOfWeek() - 1] * season[day.month() - 1] * noise)));
}

void YearDataMix::startCopy(QRandomGenerator& rng)
{
    // 0 to 25 is card, 26 to 34 split, 35 to 99 cash.
    const int draw = int(rng.bounded(100));
    m_pay = draw < CardPercent ? Pay::Card : draw < CardPercent + SplitPercent ? Pay::Split : Pay::Cash;
    m_paid = false;
    m_used.clear();
    m_rest.clear();
    m_lastPaymentLine = 0;
}

void YearDataMix::edit(const RecordClass& cls, QVariantMap& row, QRandomGenerator& rng)
{
    if (cls.table == QLatin1String("pt")) {
        const QString item = row.value(QStringLiteral("item")).toString();
        const auto group = m_groups.constFind(m_groupOf.value(item));
        if (group == m_groups.cend())
            return;
        // A few draws find an item not yet on the document in all but the smallest catalogues.
        for (int attempt = 0; attempt < 16; ++attempt) {
            const Choice& c = group->at(int(rng.bounded(qint64(group->size()))));
            if (m_used.contains(c.code))
                continue;
            m_used.insert(c.code);
            row.insert(QStringLiteral("item"), c.code);
            if (!row.value(QStringLiteral("item_barcode")).toString().isEmpty())
                row.insert(QStringLiteral("item_barcode"), c.barcode);
            return;
        }
        // No free item after 16 draws: the line keeps its own, marked so that later lines do not
        // draw it.
        m_used.insert(item);
        return;
    }
    if (cls.table != QLatin1String("ct"))
        return;
    // Counted for each payment row, also those left unchanged below, because cashRest() numbers
    // its row after the highest.
    m_lastPaymentLine = std::max(m_lastPaymentLine, row.value(QStringLiteral("line")).toInt());
    // The sale's own payment in cash becomes a card payment, or a card and a cash part.
    const double value = row.value(QStringLiteral("value")).toDouble();
    if (m_pay == Pay::Cash || m_paid || row.value(QStringLiteral("payway")).toString() != m_cashWay
        || row.value(QStringLiteral("sign")).toInt() != 1
        || value <= 0)
        return;
    m_paid = true;
    const QString card = m_cardWays.at(int(rng.bounded(qint64(m_cardWays.size()))));
    // Below 2.0 the rounded cash part could easily be zero, so the card takes the whole value.
    if (m_pay == Pay::Card || value < 2.0) {
        row.insert(QStringLiteral("payway"), card);
        return;
    }
    // A part in cash, the rest by card: what the customer had in the wallet.
    const double cash = std::round(value * (0.2 + 0.5 * rng.generateDouble()));
    // Copied before the row turns into the card part, so the rest keeps the cash payment way. With
    // 47.30 and a share of 0.45, cash is 21 and the card pays 26.30.
    m_rest = row;
    m_rest.insert(QStringLiteral("value"), cash);
    row.insert(QStringLiteral("payway"), card);
    row.insert(QStringLiteral("value"), std::round((value - cash) * 100.0) / 100.0);
}

std::optional<QVariantMap> YearDataMix::cashRest() const
{
    // A value of 2.0 at a share of 0.2 rounds to no cash at all; the card row then already holds
    // the full value.
    if (m_rest.isEmpty() || m_rest.value(QStringLiteral("value")).toDouble() <= 0)
        return std::nullopt;
    QVariantMap rest = m_rest;
    rest.insert(QStringLiteral("line"), m_lastPaymentLine + 1);
    return rest;
}
