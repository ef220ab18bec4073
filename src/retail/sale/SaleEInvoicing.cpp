/*
 * Keeps one set of answers for the whole process, starting with this base, whose methods do
 * nothing, until install swaps in another.
 */
#include "retail/sale/SaleEInvoicing.h"

#include "retail/shared/MyDataDocumentTrace.h"

namespace {

std::unique_ptr<SaleEInvoicing>& installedEInvoicing()
{
    // Built on first use, so an install that runs during static initialisation already finds it.
    static std::unique_ptr<SaleEInvoicing> answers = std::make_unique<SaleEInvoicing>();
    return answers;
}

} // namespace

std::shared_ptr<MyDataDocumentTrace> SaleEInvoicing::firstTrace(SalesTransactionObject&,
                                                                 const std::shared_ptr<MyDataService>&, Error*,
                                                                 Error*) const
{
    return nullptr;
}

void SaleEInvoicing::answerStored(const MyDataDocumentTrace&) const
{
}

void SaleEInvoicing::answerNotStored(const MyDataDocumentTrace&) const
{
}

const SaleEInvoicing& SaleEInvoicing::installed()
{
    return *installedEInvoicing();
}

void SaleEInvoicing::install(std::unique_ptr<SaleEInvoicing> answers)
{
    // Never left null, as installed() dereferences it unchecked; the previous answers are
    // destroyed here, so references to them end too.
    installedEInvoicing() = answers ? std::move(answers) : std::make_unique<SaleEInvoicing>();
}
