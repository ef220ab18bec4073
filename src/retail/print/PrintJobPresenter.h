#pragma once

#include "core/Error.h"
#include "transaction/MultiDelegateMethods.h"

#include <QVariantList>

class PrintTranFormObject;
class XLNViewController;

// What a print job shows the user, implemented by the screens (the job itself draws nothing).
class PrintJobPresenter : public MultiDelegateTarget {
public:
    virtual ~PrintJobPresenter() = default;
    // Whether another screen is already up, in which case the job shows nothing.
    virtual bool isPresentingAnotherScreen() const { return false; }
    // The choice among printers (entries of the printer list), the first one preselected. The answer
    // comes back through PrintTranFormObject::didSelectPrinter.
    virtual void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) = 0;
    virtual void showPrintAlert(const QString& titleKey, const QString& message) = 0;
    // The screen the job's e-invoicing alerts are shown over (none: the application's window).
    virtual XLNViewController* alertViewController() const { return nullptr; }
};

// Listeners of a job's end.
class PrintTranFormObjectDelegate : public MultiDelegateTarget {
public:
    virtual ~PrintTranFormObjectDelegate() = default;
    virtual void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) = 0;
    // The e-invoicing step before printing ended: success when the provider answered (or the trace was
    // kept after the user chose to go on); the caller prints or not as it decides.
    virtual void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                                     const Error& error)
    {
        Q_UNUSED(job);
        Q_UNUSED(success);
        Q_UNUSED(error);
    }
};
