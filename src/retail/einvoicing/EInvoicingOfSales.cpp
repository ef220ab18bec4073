#include "retail/einvoicing/EInvoicingAnswerJournal.h"
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/einvoicing/EInvoicingPacket.h"
#include "retail/sale/SaleEInvoicing.h"
#include "retail/shared/MyDataDocumentTrace.h"

namespace {

class EInvoicingOfSales final : public SaleEInvoicing {
public:
    std::shared_ptr<MyDataDocumentTrace> firstTrace(SalesTransactionObject& sale,
                                                    const std::shared_ptr<MyDataService>& service, Error* buildError,
                                                    Error* configError) const override
    {
        const QByteArray json = EInvoicingMethods::buildJsonDataForTransactionObject(sale, service, buildError);
        return EInvoicingMethods::getMyDataDocumentTraceWithMyDataServiceAndJsonData(service, json, configError);
    }

    void answerStored(const MyDataDocumentTrace& trace) const override
    {
        // The answer the send journalled as it arrived.
        EInvoicingAnswerJournal::forget({EInvoicingAnswerJournal::documentKey(trace.map().value_or(0), trace.pda())});
    }

    void answerNotStored(const MyDataDocumentTrace& trace) const override
    {
        // The provider has the document: the resend saves this answer rather than posting it again for a
        // "duplicate" that would lose the mark.
        EInvoicingPacket::keepUnstoredAnswer(trace);
    }
};

// At the library's load rather than at the module's registration: a program that makes sales without the
// module's screens (the year generator, a test) must document them as the application does.
[[maybe_unused]] const bool eInvoicingOfSalesInstalled = [] {
    SaleEInvoicing::install(std::make_unique<EInvoicingOfSales>());
    return true;
}();

} // namespace
