#pragma once

#include "core/Error.h"
#include "retail/goodsreceipt/ReceiptTranDetailObject.h"
#include "transaction/MultiDelegateMethods.h"

#include <QString>

class QObject;
class ReceiptTranDetailMethods;

// What the goods-receipt engine tells the screens that work on it. Every callback is optional.
class ReceiptTranDetailMethodsDelegate : public MultiDelegateTarget {
public:
    // The item rows changed.
    virtual void receiptTranDetailMethodsShouldRefreshView(ReceiptTranDetailMethods* methods) { Q_UNUSED(methods) }
    // The box rows changed.
    virtual void receiptTranDetailMethodsShouldRefreshBoxView(ReceiptTranDetailMethods* methods) { Q_UNUSED(methods) }
    // After a box filter: the item screen takes the keyboard and scanner input again.
    virtual void receiptTranDetailMethodsShouldBecomeSearchBarFirstResponder(ReceiptTranDetailMethods* methods)
    {
        Q_UNUSED(methods)
    }
    // A quantity is to be typed on the number pad; answer true when the pad is opened. Only the first
    // listener that answers true is asked.
    virtual bool receiptTranDetailMethodsPresentNumPadForTranDetailObject(ReceiptTranDetailMethods* methods,
                                                                         const ReceiptTranDetailObjectPtr& object,
                                                                         QObject* fromView, const QString& column)
    {
        Q_UNUSED(methods) Q_UNUSED(object) Q_UNUSED(fromView) Q_UNUSED(column)
        return false;
    }
    // A load started or ended (the screens show and hide their progress indicator).
    virtual void receiptTranDetailMethodsDidStartLoading(ReceiptTranDetailMethods* methods) { Q_UNUSED(methods) }
    virtual void receiptTranDetailMethodsDidFinishLoading(ReceiptTranDetailMethods* methods) { Q_UNUSED(methods) }
    // A load ended without the receipt's lines: by a fault (`error`), or cancelled (a null error). Scans
    // kept for the load keep waiting for the next one.
    virtual void receiptTranDetailMethodsDidFailLoading(ReceiptTranDetailMethods* methods, const Error& error)
    {
        Q_UNUSED(methods) Q_UNUSED(error)
    }
    // A write (scan, typed quantity, deletion, accept or cancel all, box) failed; nothing changed.
    virtual void receiptTranDetailMethodsDidFailWithError(ReceiptTranDetailMethods* methods, const Error& error)
    {
        Q_UNUSED(methods) Q_UNUSED(error)
    }
};
