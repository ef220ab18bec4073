#pragma once

// How a document is priced. Every amount is worked in whole cents (64-bit integers) and turned back
// into a double only when it is stored or shown, so nothing drifts with binary fractions.
//
// - Shelf prices include VAT. A line's initial value is qty x price, rounded to the cent (half away
//   from zero, as every rounding here). Quantities keep three decimals, percentages two.
// - The line discount is a percentage of the initial value (rounded to the cent) or an amount; it
//   carries the sign of the initial value, so a return line (negative quantity) is discounted towards
//   zero too. Final value = initial value - line discount.
// - A document discount (a percentage of the lines' total, or an amount) is spread over the lines whose
//   final value has the sign of that total, in proportion to those values. Each share is cut to whole
//   cents and the cents left over go one by one to the largest remainders (ties: the larger line, then
//   the earlier one), so the shares add up to the discount exactly. The discount never exceeds the total.
// - Per line, after its share: VAT = value x rate / (100 + rate), rounded to the cent; net = value - VAT.
// - The VAT analysis sums the lines' net and VAT per rate. For every document the sum of nets plus the
//   sum of VATs is the total to pay, to the cent, because each line's net + VAT is its value exactly.

#include <QList>
#include <QtGlobal>

#include <optional>

namespace TransactionPricing {

// A number as whole units of 10^-decimals, rounded half away from zero as a person reads the number
// (1.005 gives 101 cents, not the 100 its binary value would give).
qint64 toScaled(double value, int decimals);
inline qint64 toCents(double value) { return toScaled(value, 2); }
inline double fromCents(qint64 cents) { return double(cents) / 100.0; }

// numerator / denominator, rounded half away from zero. The denominator must not be 0.
qint64 divideRounded(__int128 numerator, __int128 denominator);

struct LineInput {
    double qty = 0;
    double price = 0;
    double vatPerc = 0;
    // A percentage other than 0 wins over an amount.
    std::optional<double> discPerc;
    std::optional<double> discValue;
};

struct LineAmounts {
    qint64 initial = 0;   // qty x price
    qint64 disc = 0;      // line discount, sign of `initial`
    qint64 finalValue = 0; // initial - disc
    qint64 dtDisc = 0;    // share of the document discount, sign of the document total
    qint64 net = 0;       // after both discounts
    qint64 vat = 0;

    qint64 payable() const { return net + vat; }
};

// The line's own amounts; the document share is 0 and net/VAT are computed on the final value.
LineAmounts priceLine(const LineInput& line);
// VAT included in `value` at `vatPerc` (rounded to the cent).
qint64 vatOfValue(qint64 value, double vatPerc);

// The shares of `discount` over `values` (see the rules above); lines of the other sign, or 0, get 0.
// |discount| is cut to the total of the eligible values.
QList<qint64> spreadDiscount(qint64 discount, const QList<qint64>& values);

struct VatAmounts {
    double vatPerc = 0;
    qint64 net = 0;
    qint64 vat = 0;
};

struct DocumentAmounts {
    QList<LineAmounts> lines;
    qint64 totalInitial = 0;
    qint64 totalLineDisc = 0;
    qint64 totalLineValue = 0;   // sum of final values (before the document discount)
    qint64 docDisc = 0;          // the document discount actually spread, redeemed vouchers included
    qint64 voucherDisc = 0;      // the part of `docDisc` that redeemed vouchers take
    qint64 net = 0;
    qint64 vat = 0;
    // One entry per rate, highest rate first.
    QList<VatAmounts> vatAnalysis;

    qint64 total() const { return net + vat; }
};

// The document discount is a percentage of the lines' total (when not null or 0) or an amount given as
// a positive number; it takes the sign of the total.
DocumentAmounts priceDocument(const QList<LineInput>& lines, std::optional<double> docDiscPerc,
                              std::optional<double> docDiscValue);

// The discount that the document discount settings would give for a lines' total.
qint64 documentDiscount(qint64 totalLineValue, std::optional<double> docDiscPerc,
                        std::optional<double> docDiscValue);

} // namespace TransactionPricing
