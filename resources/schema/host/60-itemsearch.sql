-- The item search keeps the catalogue in memory; every write of an item (by hand or by a packet) moves
-- this counter, so the search knows to read the catalogue again.
CREATE TABLE IF NOT EXISTS item_search_version (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO item_search_version (id, version) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS item_search_after_insert AFTER INSERT ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS item_search_after_update AFTER UPDATE ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS item_search_after_delete AFTER DELETE ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
-- The same for the customer search's catalogue.
CREATE TABLE IF NOT EXISTS customer_search_version (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO customer_search_version (id, version) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS customer_search_after_insert AFTER INSERT ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS customer_search_after_update AFTER UPDATE ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS customer_search_after_delete AFTER DELETE ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
