#pragma once

#include "core/NumberFormatter.h"

#include <QString>

#include <memory>
#include <optional>

class Customer;
class Dt;
class PersistentRecord;

// The texts a receipt or invoice prints for one of its lines: an item line, or a register document's variable
// line (a variable and the amount booked against it, one unit at that amount).
struct PrintedLineTexts {
    QString code, descr, qty, price, value, disc;
    std::optional<double> vatRate;
};

// The number formatters a printed page writes its amounts, quantities and rates with. Paper keeps the
// number format of the store it is printed for, whatever language the screen is in; its captions and the
// stored texts that have translations (payment ways, document types) are in the selected language, so that
// a page is in one language. A table takes the formatters once while it builds its rows (a Scope around the
// build), and every cell of that build writes with the same ones.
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
    };

private:
    PrintFormFormatters();
    explicit PrintFormFormatters(const QString& language);
};

// The customer a document's paper names: none for a register document (a till expense is stored with the
// default customer but has none); any other its record, the default customer by its stored description too.
std::shared_ptr<Customer> printedCustomerModel(const std::shared_ptr<Dt>& dt);
