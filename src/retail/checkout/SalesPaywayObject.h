#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class Payway;

// One payment-way tile of the payment screen: cash, card ("credit") or other, with the ways of that kind
// the payment document type allows.
class SalesPaywayObject {
public:
    QString code;
    QString translationKey;
    QString imageName;
    QString backgroundColorName;
    QList<std::shared_ptr<Payway>> paywayAvailables;
    bool isDisabled = false;

    // The tiles of a payment document type, always cash, credit, other, each only with ways; none for an
    // empty code.
    static QList<std::shared_ptr<SalesPaywayObject>> getSalesPaywayObjectsArrayForPaywayDoctype(const QString& code);

    // The bank image of a card way's code in the way picker.
    static QString bankImageNameForPaywayCode(const QString& code);
    // The way picker's popover: wide enough for a bank's name and its note on two lines (420), a row per
    // entry and at least 200 high.
    static QSize pickerPopoverSizeForEntryCount(int count);
    static int pickerRowHeight() { return 76; }
};
