#pragma once

#include "YearDataCopy.h"

#include "core/GlobalMethods.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QSet>
#include <QStringList>

// The busy shop's work beside its sales: gift cards sold and later used to pay, and goods received.
// Once, today, in the first store, the application's own objects make one of each (a card issued and paid
// in cash, a sale paid in part from it, a free goods receipt counted and completed into its receipt
// document); every day then gets copies of them: a few cards, one or two earlier cards used, one to three
// receipts with their lines. A card is used once, for less than it holds, so every card keeps a balance.
// A few long sales (many items, one line each) are made too, for the day's sales to be copied from.
class YearDataShop {
public:
    // Gift cards issued and goods receipts made a day, at the most and at the least.
    static constexpr int MinCardsPerDay = 2;
    static constexpr int MaxCardsPerDay = 5;
    static constexpr int MaxCardUsesPerDay = 2;
    static constexpr int MaxReceiptsPerDay = 3;

    // The clock the shop's times of today stay behind (core/MadeUpMoments.h).
    void setNow(const QDateTime& now) { m_now = now; }

    // Makes the day's originals with the application's objects in `store`, on today; false and the error
    // on failure. `items` are the items the copies draw from.
    bool makeOriginals(DatabaseConnection& db, const QString& store, const QDate& today, const QStringList& items,
                       Error* error);
    // The day's copies on the open transaction, in the register opening `opening` of the originals' store;
    // `taken` holds the document keys given out, and gets the new ones.
    bool copyDay(DatabaseConnection& db, const QDate& day, qint64 opening, QHash<QString, qint64>& seq,
                 QSet<qint64>& taken, QRandomGenerator& rng, Error* error);

    // The long sales made today, by document key.
    QList<qint64> longSales() const { return m_longSales; }
    // Their lines, from the shortest to the longest.
    static constexpr int LongSaleLines[] = {5, 8, 13, 21, 30};

    int cardsIssued() const { return m_cardsIssued; }
    int cardsUsed() const { return m_cardsUsed; }
    int receiptsMade() const { return m_receiptsMade; }

private:
    bool makeGiftcards(DatabaseConnection& db, const QDate& today, Error* error);
    bool makeReceipt(DatabaseConnection& db, const QDate& today, Error* error);
    bool makeLongSales(const QDate& today, Error* error);
    bool copyReceipt(DatabaseConnection& db, const QDate& day, const QTime& time, qint64 opening,
                     QHash<QString, qint64>& seq, QSet<qint64>& taken, QRandomGenerator& rng, Error* error);
    // `time` on `day`, never ahead of the clock on today.
    QDateTime at(const QDate& day, const QTime& time) const;
    QString nextCardNumber();

    QDateTime m_now = GlobalMethods::now();
    QString m_pda;
    QStringList m_items;
    // The card of the originals, and what its use took from it.
    QString m_card;
    YearDataCopy::Document m_issue;
    YearDataCopy::Document m_use;
    // The receipt: its header, expected and counted lines, and the document that completed it.
    QVariantMap m_receipt;
    Rows m_expected;
    Rows m_counted;
    YearDataCopy::Document m_receiptDocument;
    QStringList m_receiptItems;
    // Cards issued on earlier days and not used yet, oldest first.
    QStringList m_unusedCards;
    QList<qint64> m_longSales;
    qint64 m_nextCard = 0;
    int m_cardsIssued = 0;
    int m_cardsUsed = 0;
    int m_receiptsMade = 0;
};
