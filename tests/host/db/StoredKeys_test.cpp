#include "support/TempDatabase.h"

#include "db/DatabaseConnection.h"
#include "db/StoredKeys.h"

#include <gtest/gtest.h>

namespace {

// The start reads the largest key of every table with a `map`, log tables included. Each read must be one
// index lookup, or a year of documents and their logs is read through at every start.
TEST(StoredKeysTest, EveryTableWithAKeyGivesItsLargestFromAnIndex)
{
    TempDatabase db;
    DatabaseConnection& connection = DatabaseConnection::forCurrentThread();
    const Rows tables = connection.query(
        QStringLiteral("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_%' "
                       "AND EXISTS (SELECT 1 FROM pragma_table_info(m.name) c WHERE c.name = 'map')"));
    ASSERT_GT(tables.size(), 20);
    QStringList scanned;
    for (const Row& t : tables) {
        const QString name = t.value(QStringLiteral("name")).toString();
        QStringList plan;
        for (const Row& step : connection.query(QStringLiteral("EXPLAIN QUERY PLAN SELECT MAX(map) FROM \"%1\"").arg(name)))
            plan << step.value(QStringLiteral("detail")).toString();
        if (!plan.join(QLatin1Char(' ')).contains(QStringLiteral("USING")))
            scanned << name + QStringLiteral(": ") + plan.join(QStringLiteral("; "));
    }
    EXPECT_TRUE(scanned.isEmpty()) << scanned.join(QLatin1Char('\n')).toStdString();

    db.exec(QStringLiteral("INSERT INTO ct_log (map, pda, line, log_action) VALUES (900, 'PDA1', 1, 'D')"));
    db.exec(QStringLiteral("INSERT INTO pos_tran_master_log (map, pda, log_action) VALUES (700, 'PDA1', 'I')"));
    EXPECT_EQ(StoredKeys::largestMap(connection), 900) << "a deleted record's key never comes back";
}

} // namespace
