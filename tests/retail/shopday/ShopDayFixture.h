#pragma once

#include "peers/EcrTerminalSimulator.h"
#include "peers/FakeEInvoicingProvider.h"
#include "peers/LoopbackIppPrinter.h"

#include "core/Error.h"
#include "retail/checkout/terminal/TcpSocketConnectionObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/GlobalsRetail.h"

#include <QMap>
#include <QMutex>
#include <QString>

#include <memory>
#include <optional>

// One shop day on the demo data of store S01, register CR1, on a database of its own, with the loopback
// card terminal (way "02"), e-invoicing provider and printer. The application objects live only between
// two restarts: restart() drops everything held in memory and starts again from the database as a new
// process does (the start-up tidy-up included). Two items are priced for the day: A 12.40 and B 7.60.
class ShopDay {
public:
    static inline const QString Pda = QStringLiteral("PDA-SHOP");
    static inline const QString Card = QStringLiteral("9000000000018");

    // Opens (and, for an existing file, reopens) the database at `path`; peers on free ports.
    bool start(const QString& path, bool fresh, Error* error);
    void stop();
    // Everything in memory goes; the database stays.
    bool restart(Error* error);

    bool openRegister(double amount, Error* error);
    std::optional<qint64> openingMap() const;

    std::shared_ptr<SalesTransactionObject> newSale(const QString& doccode, const QStringList& items, Error* error);
    // A parked sale read back from the database, as the parked-sales list opens it.
    std::shared_ptr<SalesTransactionObject> resumeParked(qint64 map, Error* error);
    // The terminal charges `amount` for the sale; the approval as the client reported it (nullopt: none).
    std::optional<TcpSocketConnectionObject> charge(const std::shared_ptr<SalesTransactionObject>& sale, double amount,
                                                    Error* error);
    // The payment screen's rows for the sale: what the sale holds, its card approvals and its gift-card
    // redemptions, then `cash` of way 01 (0: none); handed to the sale as the screen's Done does.
    bool pay(SalesTransactionObject& sale, double cash, Error* error);
    // Finalises, sends to the provider (the answer kept) and prints the receipt.
    bool finish(const std::shared_ptr<SalesTransactionObject>& sale, Error* error);
    bool authenticate(const std::shared_ptr<SalesTransactionObject>& sale, Error* error);
    bool print(const std::shared_ptr<SalesTransactionObject>& sale, Error* error);
    // A cash movement as the store-transactions screen saves it (a transfer with the target's row).
    bool movement(const QString& doctype, double value, const QString& toRegister, Error* error);
    bool cancel(const std::shared_ptr<SalesTransactionObject>& sale, Error* error);
    // The synchroniser's resend packet, on this thread.
    void resendPacket();

    // What the register's sums say per way (rounded to cents), and what the checks found wrong.
    QMap<QString, double> registerSums() const;
    QStringList brokenPromises() const;

    FakeEInvoicingProvider provider;
    EcrTerminalSimulator terminal;
    LoopbackIppPrinter printer;
    QString itemA;
    QString itemB;
    int duplicateAnswers() const;

private:
    void session();
    QString m_path;
    std::unique_ptr<GlobalsRetail> m_globals;
    mutable QMutex m_logMutex;
    QStringList m_providerLog;
};
