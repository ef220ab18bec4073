#pragma once

#include "core/NumberFormatter.h"

#include <QString>

#include <memory>
#include <optional>

class LanguageOverride;
class PersistentRecord;

// The texts a receipt or invoice prints for one of its lines: an item line, or a register document's variable
// line (a variable and the amount booked against it, one unit at that amount).
struct PrintedLineTexts {
    QString code, descr, qty, price, value, disc;
    std::optional<double> vatRate;
};

// The number formatters a printed page writes its amounts, quantities and rates with. Paper keeps the
// number format of the store it is printed for, whatever language the screen is in, and its captions are in
// the shop's language (paperLanguage), as its header and footer are; a table takes both once while it builds
// its rows (a Scope around the build), and every cell of that build writes with the same ones.
class PrintFormFormatters {
public:
    NumberFormatter decimal;
    NumberFormatter percent;
    NumberFormatter number;
    NumberFormatter currency;

    // Those of the build under way on this thread, else fresh ones.
    static PrintFormFormatters current();
    // The number format of the logged-in store: "en" where its country writes decimals with a point,
    // "el" (a decimal comma) elsewhere; the screen's language for a store without a known country.
    static QString storeNumberLanguage();
    // The language a paper of the logged-in store prints its captions in: Greek for a store in Greece or
    // Cyprus and for one without a known country (the shop's own templates are Greek), English elsewhere.
    static QString paperLanguage();

    // A line's discount as it was given: its percentage ("10%"), else its amount ("1,50"); "0%" without one.
    QString lineDiscount(const std::optional<double>& percent, const std::optional<double>& amount) const;
    PrintedLineTexts lineTexts(const std::shared_ptr<PersistentRecord>& printObject) const;

    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        const PrintFormFormatters* m_outer;
        std::unique_ptr<LanguageOverride> m_paperLanguage;
    };

private:
    PrintFormFormatters();
    explicit PrintFormFormatters(const QString& language);
};
