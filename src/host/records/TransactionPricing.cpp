/*
 * Does the price arithmetic of a document in integers, from quantities, prices and discounts to
 * net, VAT and totals. toScaled brings the doubles in, and divideRounded rounds the 128-bit
 * products back to cents. priceDocument first prices the lines alone, then takes the document
 * discount from their total, spreads it and works out VAT and net again per line, so the document
 * totals are sums of already rounded lines. No state is kept between calls.
 */
#include "records/TransactionPricing.h"

#include <QMap>
#include <QString>

#include <algorithm>
#include <cmath>

namespace TransactionPricing {

namespace {

qint64 signOf(qint64 v)
{
    return (v > 0) - (v < 0);
}

bool isSet(const std::optional<double>& v)
{
    // A percentage that rounds to 0.00, such as 0.004, counts as not set, so the discount amount
    // applies instead.
    return v.has_value() && toScaled(*v, 2) != 0;
}

} // namespace

qint64 toScaled(double value, int decimals)
{
    if (!std::isfinite(value))
        return 0;
    // Away from a half the binary error cannot change the rounding; only near one is the text read.
    static const double powers[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals >= 0 && decimals <= 6) {
        const double scaled = value * powers[decimals];
        const double fraction = std::fabs(scaled - std::trunc(scaled));
        if (std::fabs(scaled) < 1e12 && std::fabs(fraction - 0.5) > 1e-6)
            return qint64(std::llround(scaled));
    }
    // The shortest text that reads back as the double is what the user typed or the database held.
    const QString text = QString::number(std::fabs(value), 'g', 15);
    bool ok = false;
    // Scientific texts (very large or tiny numbers) go through the plain conversion.
    if (text.contains(QLatin1Char('e'))) {
        const double scaled = std::fabs(value) * std::pow(10.0, decimals);
        const qint64 n = qint64(std::floor(scaled + 0.5));
        return value < 0 ? -n : n;
    }
    const int dot = text.indexOf(QLatin1Char('.'));
    const QString whole = dot < 0 ? text : text.left(dot);
    QString fraction = dot < 0 ? QString() : text.mid(dot + 1);
    // Padding leaves at least one digit beyond the kept decimals, the one that decides the
    // rounding. For 1.005 with 2 decimals the digits 1 and 00 give 100, and the 5 after them lifts
    // it to 101.
    while (fraction.size() <= decimals)
        fraction += QLatin1Char('0');
    qint64 n = (whole + fraction.left(decimals)).toLongLong(&ok);
    if (!ok)
        return 0;
    if (fraction.at(decimals) >= QLatin1Char('5'))
        ++n;
    return value < 0 ? -n : n;
}

qint64 divideRounded(__int128 numerator, __int128 denominator)
{
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    const bool negative = numerator < 0;
    const __int128 magnitude = negative ? -numerator : numerator;
    // Adding half the denominator before the cut rounds halves up, and working on the magnitude
    // makes that away from zero: -5 / 2 becomes (10 + 2) / 4 = 3, returned as -3.
    const __int128 q = (2 * magnitude + denominator) / (2 * denominator);
    return qint64(negative ? -q : q);
}

qint64 vatOfValue(qint64 value, double vatPerc)
{
    const qint64 rate = toScaled(vatPerc, 2);
    if (rate == 0 || value == 0)
        return 0;
    // The rate is in hundredths of a percent, so 100 percent is 10000: 1240 cents at 24% give 1240
    // x 2400 / 12400 = 240.
    return divideRounded(__int128(value) * rate, 10000 + rate);
}

LineAmounts priceLine(const LineInput& line)
{
    LineAmounts a;
    // Thousandths times cents, divided by 1000, gives cents. Quantity 3 at 1.99 is 3000 x 199 /
    // 1000 = 597; a 10% discount is then 59.7, rounded to 60, which leaves 537.
    a.initial = divideRounded(__int128(toScaled(line.qty, 3)) * toCents(line.price), 1000);
    if (isSet(line.discPerc))
        a.disc = divideRounded(__int128(a.initial) * toScaled(*line.discPerc, 2), 10000);
    else if (line.discValue)
        a.disc = std::llabs(toCents(*line.discValue)) * signOf(a.initial);
    a.finalValue = a.initial - a.disc;
    a.vat = vatOfValue(a.finalValue, line.vatPerc);
    a.net = a.finalValue - a.vat;
    return a;
}

QList<qint64> spreadDiscount(qint64 discount, const QList<qint64>& values)
{
    QList<qint64> shares(values.size(), 0);
    qint64 total = 0;
    for (qint64 v : values)
        total += v;
    const qint64 sign = signOf(total);
    if (sign == 0 || discount == 0)
        return shares;
    qint64 eligible = 0;
    for (qint64 v : values) {
        if (signOf(v) == sign)
            eligible += std::llabs(v);
    }
    // Lines of the other sign only pull the total down, so it is never above eligible. With the
    // amount capped at the total, no share can exceed its own line.
    const qint64 amount = std::min(std::llabs(discount), std::llabs(total));

    struct Rest {
        int index;
        __int128 remainder;
        qint64 value;
    };
    QList<Rest> rests;
    qint64 given = 0;
    for (int i = 0; i < values.size(); ++i) {
        if (signOf(values.at(i)) != sign)
            continue;
        const __int128 numerator = __int128(amount) * std::llabs(values.at(i));
        const qint64 whole = qint64(numerator / eligible);
        shares[i] = whole;
        given += whole;
        rests.append({i, numerator % eligible, std::llabs(values.at(i))});
    }
    std::stable_sort(rests.begin(), rests.end(), [](const Rest& a, const Rest& b) {
        if (a.remainder != b.remainder)
            return a.remainder > b.remainder;
        return a.value > b.value;
    });
    // The cuts lose less than one cent per line, so one pass hands out the rest. A discount of 100
    // over three lines of 100 gives 33 each, and the first line takes the last cent.
    for (int k = 0; given < amount && k < rests.size(); ++k, ++given)
        shares[rests.at(k).index] += 1;
    for (qint64& s : shares)
        s *= sign;
    return shares;
}

qint64 documentDiscount(qint64 totalLineValue, std::optional<double> docDiscPerc, std::optional<double> docDiscValue)
{
    qint64 d = 0;
    if (isSet(docDiscPerc))
        d = divideRounded(__int128(totalLineValue) * toScaled(*docDiscPerc, 2), 10000);
    else if (docDiscValue)
        d = std::llabs(toCents(*docDiscValue)) * signOf(totalLineValue);
    // Magnitudes are compared so that returns are capped too: 15.00 off a total of -10.00 becomes
    // -10.00 and leaves nothing to pay.
    if (std::llabs(d) > std::llabs(totalLineValue))
        d = totalLineValue;
    return d;
}

DocumentAmounts priceDocument(const QList<LineInput>& lines, std::optional<double> docDiscPerc,
                              std::optional<double> docDiscValue)
{
    DocumentAmounts doc;
    QList<qint64> finals;
    for (const LineInput& in : lines) {
        const LineAmounts a = priceLine(in);
        doc.lines.append(a);
        finals.append(a.finalValue);
        doc.totalInitial += a.initial;
        doc.totalLineDisc += a.disc;
        doc.totalLineValue += a.finalValue;
    }
    // The discount needs the finished total, hence the separate loop before it. The shares come
    // back in line order, which lets the next loop use one index for both.
    const QList<qint64> shares = spreadDiscount(documentDiscount(doc.totalLineValue, docDiscPerc, docDiscValue), finals);
    // Rates keyed in hundredths of a percent, highest first.
    QMap<qint64, VatAmounts> byRate;
    for (int i = 0; i < doc.lines.size(); ++i) {
        LineAmounts& a = doc.lines[i];
        a.dtDisc = shares.at(i);
        doc.docDisc += a.dtDisc;
        const qint64 value = a.finalValue - a.dtDisc;
        // Replaces the VAT and net from priceLine, which did not yet know the document share. Net
        // is the remainder, not rounded on its own, so the two parts add up to the value.
        a.vat = vatOfValue(value, lines.at(i).vatPerc);
        a.net = value - a.vat;
        doc.net += a.net;
        doc.vat += a.vat;
        const qint64 rate = toScaled(lines.at(i).vatPerc, 2);
        // QMap iterates in ascending key order, so the negated rate puts 24% (-2400) before 13%
        // (-1300).
        VatAmounts& v = byRate[-rate];
        v.vatPerc = double(rate) / 100.0;
        v.net += a.net;
        v.vat += a.vat;
    }
    for (const VatAmounts& v : byRate)
        doc.vatAnalysis.append(v);
    return doc;
}

} // namespace TransactionPricing
