/*
 * Holds the one prompts object of the program, initially the base class, which shows nothing.
 */
#include "retail/print/PrintJobPrompts.h"

namespace {

std::unique_ptr<PrintJobPrompts>& installedPrompts()
{
    static std::unique_ptr<PrintJobPrompts> prompts = std::make_unique<PrintJobPrompts>();
    return prompts;
}

} // namespace

bool PrintJobPrompts::ask(Kind, const QString&, const QString&, XLNViewController*, Answer) const
{
    return false;
}

const PrintJobPrompts& PrintJobPrompts::installed()
{
    return *installedPrompts();
}

void PrintJobPrompts::install(std::unique_ptr<PrintJobPrompts> prompts)
{
    // Null is ignored, so installed() can dereference; replacing destroys the previous object.
    if (prompts)
        installedPrompts() = std::move(prompts);
}
