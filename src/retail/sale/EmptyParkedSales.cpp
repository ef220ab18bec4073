#include "retail/sale/EmptyParkedSales.h"

#include "db/DatabaseConnection.h"
#include "transaction/TransactionsObject.h"

#include <QDebug>
#include <QStringList>

bool EmptyParkedSales::dropWithError(Error* error)
{
    // The rows a parked document may have beside its header, each keyed by the document's map and pda.
    QStringList companions = {QStringLiteral("pt_temp"), QStringLiteral("ct_temp"), QStringLiteral("giftcard_tran_temp"),
                              QStringLiteral("voucher_tran_temp"), QStringLiteral("variable_tran_temp")};
    for (const QString& table : TransactionsObject::temporaryCompanionTables()) {
        if (!companions.contains(table))
            companions << table;
    }
    QStringList nothingBeside;
    for (const QString& table : std::as_const(companions))
        nothingBeside << QStringLiteral("NOT EXISTS (SELECT 1 FROM \"%1\" c WHERE c.map = d.map AND c.pda = d.pda)").arg(table);
    // A card sent to the terminal for it, even one settled, says that money moved for this document.
    nothingBeside << QStringLiteral("NOT EXISTS (SELECT 1 FROM card_request c WHERE c.dt_map = d.map AND c.dt_pda = d.pda)")
                  << QStringLiteral("NOT EXISTS (SELECT 1 FROM card_approval c WHERE c.dt_map = d.map AND c.dt_pda = d.pda)")
                  << QStringLiteral("NOT EXISTS (SELECT 1 FROM dt_relative r WHERE (r.from_map = d.map AND r.from_pda = d.pda) "
                                    "OR (r.to_map = d.map AND r.to_pda = d.pda))");
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    const int dropped = db.execute(
        QStringLiteral("DELETE FROM dt_temp WHERE rowid IN (SELECT d.rowid FROM dt_temp d WHERE %1)")
            .arg(nothingBeside.join(QStringLiteral(" AND "))),
        {}, error);
    if (dropped < 0)
        return false;
    if (dropped > 0)
        qInfo().noquote() << dropped << "empty parked document(s) left by an ended run were dropped";
    return true;
}
