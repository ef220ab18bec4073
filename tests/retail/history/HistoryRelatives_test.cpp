/*
 * Checks how a history row finds the documents connected to one dt header: the one that cancelled
 * it, the one it was reproduced as, and the links stored in dt_relative. The fixture seeds six
 * documents and three links, and header() builds the document asked about in memory. Cancel and
 * reproduction keys therefore come from that header, while the links come from the database. The
 * last test goes through a row instead, which keeps its relatives once a read has succeeded.
 */
#include "support/TempDatabase.h"

#include "core/Language.h"
#include "records/Dt.h"
#include "retail/history/RetailTransactionsObject.h"

#include <gtest/gtest.h>

#include <QSet>

namespace {

class HistoryRelativesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.exec("INSERT INTO document (code, descr, is_opposite) VALUES ('RCP', 'Receipt', 0), ('CRCP', 'Cancel', 1), "
                "('INV', NULL, 0)");
        // 1 a receipt, cancelled by 2 and reproduced as 3; 4 made from 1 (relation), 5 linked to 1; 1 made from 6.
        for (const auto& [map, code] : std::initializer_list<std::pair<int, const char*>>{
                 {1, "RCP"}, {2, "CRCP"}, {3, "RCP"}, {4, "INV"}, {5, "RCP"}, {6, "RCP"}})
            db.exec("INSERT INTO dt (map, pda, doccode, store, seq_nr, status) VALUES (?, 'PDA1', ?, 'S1', ?, 1)",
                    {map, QString::fromLatin1(code), 100 + map});
        // The same keys on another device must not answer.
        db.exec("INSERT INTO dt (map, pda, doccode, store, status) VALUES (2, 'PDA2', 'RCP', 'S1', 1)");
        // Type 0 is labelled a relative document and type 1 a linked one, and the side on which
        // the asked document stands gives To or From: asked from 1, the link 6 to 1 reads
        // labelRelativeDocumentFrom.
        db.exec("INSERT INTO dt_relative (from_map, from_pda, to_map, to_pda, type_of_relative) VALUES "
                "(1, 'PDA1', 4, 'PDA1', 0), (1, 'PDA1', 5, 'PDA1', 1), (6, 'PDA1', 1, 'PDA1', 0)");
    }

    // The seeded dt rows set neither key, so a cancelled or reproduced document can be found
    // through these arguments alone.
    static std::shared_ptr<Dt> header(qint64 map, std::optional<qint64> mapcancel, std::optional<qint64> reproduced)
    {
        auto dt = std::make_shared<Dt>();
        dt->setMap(map);
        dt->setPda(QStringLiteral("PDA1"));
        dt->setMapcancel(mapcancel);
        dt->setMap_reproduced(reproduced);
        return dt;
    }

    // A set drops the order and would hide a row listed twice, so the test compares the number of
    // rows as well.
    static QSet<QString> relations(const QList<RetailTransactionsObject>& rows)
    {
        QSet<QString> out;
        for (const auto& row : rows)
            out << QStringLiteral("%1:%2").arg(row.map).arg(row.transaction_type);
        return out;
    }

    TempDatabase db;
};

TEST_F(HistoryRelativesTest, EveryRelationIsListedWithItsKey)
{
    struct Case {
        const char* name;
        qint64 map;
        std::optional<qint64> mapcancel, reproduced;
        QSet<QString> expected;
    };
    // A key of 0 counts as no document, just like a missing one.
    const Case cases[] = {
        {"all relations", 1, 2, 3,
         {"2:labelCanceledDocument", "3:labelReproducedDocument", "4:labelRelativeDocumentTo",
          "5:labelLinkedDocumentTo", "6:labelRelativeDocumentFrom"}},
        {"zero keys: only dt_relative", 1, 0, 0,
         {"4:labelRelativeDocumentTo", "5:labelLinkedDocumentTo", "6:labelRelativeDocumentFrom"}},
        {"linked from", 5, std::nullopt, std::nullopt, {"1:labelLinkedDocumentFrom"}},
        {"no relations", 3, std::nullopt, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Error error;
        const auto rows = RetailTransactionsObject::fetchDtRelativesReproducedAndCancelledForDt(
            header(c.map, c.mapcancel, c.reproduced), &error);
        EXPECT_FALSE(error);
        EXPECT_EQ(relations(rows), c.expected);
        EXPECT_EQ(rows.size(), c.expected.size());
    }
}

TEST_F(HistoryRelativesTest, RelatedRowsCarryStoredNumberAndDescription)
{
    const auto rows = RetailTransactionsObject::fetchDtRelativesReproducedAndCancelledForDt(header(1, 2, 0));
    QHash<qint64, RetailTransactionsObject> byMap;
    for (const auto& row : rows)
        byMap.insert(row.map, row);
    ASSERT_TRUE(byMap.contains(2) && byMap.contains(4));
    // 102 is 100 + 2 from the seeding; map 2 on PDA2 has no number, so a mix-up of devices would
    // show here.
    EXPECT_EQ(byMap[2].seq_nr, std::optional<qint64>(102));
    EXPECT_EQ(byMap[2].transactionDescr(), QStringLiteral("Cancel")); // opposite documents are listed too
    EXPECT_EQ(byMap[4].transactionDescr(), QStringLiteral("INV"));    // no description: the code
    EXPECT_EQ(byMap[2].tbname, QStringLiteral("dt"));
    EXPECT_TRUE(byMap[2].customer_type.isNull());
}

TEST_F(HistoryRelativesTest, RowKeepsItsRelativesAndRetriesAfterAFailure)
{
    RetailTransactionsObject bare;
    EXPECT_TRUE(bare.relativesRetailObjectsArray().isEmpty());

    RetailTransactionsObject row;
    row.addDtToObject(header(1, 0, 0));
    // With the table renamed the read fails and the row answers an empty list. If it kept that
    // answer, the links to 4, 5 and 6 would not appear once the table is back.
    db.exec("ALTER TABLE dt_relative RENAME TO dt_relative_away");
    EXPECT_TRUE(row.relativesRetailObjectsArray().isEmpty());
    db.exec("ALTER TABLE dt_relative_away RENAME TO dt_relative");
    EXPECT_EQ(row.relativesRetailObjectsArray().size(), 3);

    // Kept: later relations are not fetched again for this row.
    db.exec("DELETE FROM dt_relative");
    EXPECT_EQ(row.relativesRetailObjectsArray().size(), 3);
}

} // namespace
