#pragma once

#include "core/Error.h"

#include <memory>

class MyDataDocumentTrace;
class MyDataService;
class SalesTransactionObject;

// The e-invoicing of a sale's document, which builds on the sale: the sale asks here for the trace it writes
// with a finished document and says what became of the save of an answer. The e-invoicing installs its
// answers as the library loads (EInvoicingOfSales.cpp), so that every program making sales (the application,
// the year generator, the tests) documents them alike. This base is the answer with nothing installed: no
// trace is written and there is no answer to keep.
class SaleEInvoicing {
public:
    virtual ~SaleEInvoicing() = default;

    // The trace to write with the finished `sale` for `service`: the JSON to send and its status, before any
    // post. `buildError` is the document's check, `configError` the service's own (no address, say).
    virtual std::shared_ptr<MyDataDocumentTrace> firstTrace(SalesTransactionObject& sale,
                                                            const std::shared_ptr<MyDataService>& service,
                                                            Error* buildError, Error* configError) const;
    // The answer `trace` holds is in the database now: what kept it until then may let it go.
    virtual void answerStored(const MyDataDocumentTrace& trace) const;
    // The database refused the answer `trace` holds: it must be stored later, never posted for again.
    virtual void answerNotStored(const MyDataDocumentTrace& trace) const;

    static const SaleEInvoicing& installed();
    // Replaces the answers; nullptr goes back to none.
    static void install(std::unique_ptr<SaleEInvoicing> answers);
};
