#pragma once

#include "core/NumberFormatter.h"

#include <QString>

// The number formatters a printed page writes its amounts, quantities and rates with. A formatter reads
// the language from the settings file each time one is made; a table takes them once while it builds its
// rows (a Scope around the build), and every cell of that build writes with the same ones.
class PrintFormFormatters {
public:
    NumberFormatter decimal;
    NumberFormatter percent;
    NumberFormatter number;
    NumberFormatter currency;

    // Those of the build under way on this thread, else fresh ones.
    static PrintFormFormatters current();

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
