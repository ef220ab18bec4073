#pragma once

#include <QList>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>

class Payway;
class QFont;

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
    // The way picker's popover: at least 420 wide, a row per entry and at least 200 high.
    static QSize pickerPopoverSizeForEntryCount(int count);
    // As wide as the longest line of the entries' texts (a bank's name, its note) in `font` needs, so that
    // no note wraps onto a third line of its row; the window bounds it when shown.
    static QSize pickerPopoverSizeForTexts(const QStringList& texts, const QFont& font);
    static int pickerRowHeight() { return 76; }
};
