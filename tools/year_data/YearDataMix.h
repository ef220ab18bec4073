#pragma once

#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"

#include <QDate>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// What makes each copy of a sale another sale of a busy shop: its lines on other items of the same price,
// VAT and type (never two lines of one document on one item, so its sums still hold), about a third paid
// by card and some of those split with cash, and more sales on a Saturday or in December than on a
// Sunday or in February.
class YearDataMix {
public:
    // Shares of the sales paid by card alone and by card and cash, in hundredths.
    static constexpr int CardPercent = 26;
    static constexpr int SplitPercent = 9;

    // Reads the catalogue's items and the payment ways; false and the error on failure.
    bool load(DatabaseConnection& db, Error* error);
    // Documents of `day` in a shop of `perDay` documents a day on average over the year.
    static int documentsOn(const QDate& day, int perDay, QRandomGenerator& rng);

    // A new copy: its items and its way of payment are drawn again.
    void startCopy(QRandomGenerator& rng);
    // The copy's items and payment, on a row of it.
    void edit(const RecordClass& cls, QVariantMap& row, QRandomGenerator& rng);
    // The cash part of the copy's split payment, once every row of it was edited; nothing otherwise.
    std::optional<QVariantMap> cashRest() const;

private:
    enum class Pay { Cash, Card, Split };
    struct Choice {
        QString code;
        QString barcode;
    };
    QHash<QString, QString> m_groupOf; // item -> price, VAT and type
    QHash<QString, QList<Choice>> m_groups;
    QStringList m_cardWays;
    QString m_cashWay;
    Pay m_pay = Pay::Cash;
    bool m_paid = false;
    QSet<QString> m_used;
    QVariantMap m_rest;
    int m_lastPaymentLine = 0;
};
