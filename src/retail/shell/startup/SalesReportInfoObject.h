#pragma once

#include "db/DatabaseConnection.h"

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <optional>

// One line of the running totals of the active register opening: a title key with either an amount
// (`value`) or a text (`descr`), or, when the figures behind it could not be read, neither (`unread`): a
// total that failed to read is said so, never shown as 0. Built afresh from the database on every refresh;
// nothing is stored.
class SalesReportInfoObject {
public:
    SalesReportInfoObject() = default;
    SalesReportInfoObject(const QString& translationKey, std::optional<double> value, const QString& descr = {})
        : m_translationKey(translationKey), m_value(value), m_descr(descr)
    {
    }

    QString translationKey() const { return m_translationKey; }
    void setTranslationKey(const QString& key) { m_translationKey = key; }
    std::optional<double> value() const { return m_value; }
    bool unread() const { return m_unread; }
    void setValue(std::optional<double> value) { m_value = value; }
    QString descr() const { return m_descr; }
    void setDescr(const QString& descr) { m_descr = descr; }

    // Payment-way types of the host's payment ways.
    static constexpr int CashPaywayType = 1;
    static constexpr int CardPaywayType = 2;
    static constexpr int GiftCardPaywayType = 3;

    // Total sales, receipts, cash, cards and (only when there were any) gift cards, in that order. Rows whose
    // figures could not be read are `unread`; the gift-card row is then there too, as none may not be none.
    static QList<SalesReportInfoObject> getSalesReportInfoObjectsArray();
    // One row per counted document of the active opening: "map", "value" (rounded to cents) and "cnt"
    // (0 for a return, else 1). None without an active opening.
    static Fetched<Rows> getSalesValuesArray();
    // Learns on a worker whether the items sold in the active opening count as sales, so that the first
    // refresh of the sums after a login (the user menu on a busy day) does not read them.
    static void learnCountedItemsInBackground(QObject* context);
    // The statement behind it (store, pda and opening bound), for reading its plan.
    static QString salesValuesStatement();
    // The opening's payment-way sums by payment-way type, in the order they came; type 1 always has an
    // entry (a zero cash row when nothing was paid in cash).
    static Fetched<QMap<int, Rows>> getActivePosTranDictForCashRegister();

private:
    static SalesReportInfoObject unreadRow(const QString& translationKey);

    bool m_unread = false;
    QString m_translationKey;
    std::optional<double> m_value;
    QString m_descr;
};

Q_DECLARE_METATYPE(SalesReportInfoObject)
