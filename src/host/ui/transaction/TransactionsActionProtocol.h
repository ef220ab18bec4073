#pragma once

#include <QVariantMap>
#include <QtGlobal>

class QObject;
class XLNViewController;

// How a screen pushed by a document screen (payment, completion, a header or item editor) reports the
// button that ended it, with what the document screen needs to go on (for example "doccode" and
// "customer" of the next document). Every answer is optional.
class TransactionsActionProtocol {
public:
    virtual ~TransactionsActionProtocol() = default;
    virtual void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController* viewController, QObject* button,
                                                                      const QVariantMap& userInfo)
    {
        Q_UNUSED(viewController); Q_UNUSED(button); Q_UNUSED(userInfo);
    }
};
