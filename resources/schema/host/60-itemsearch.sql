-- The item search's word index: the normalised code, barcode and description words of every active item,
-- so that a typed prefix is a range of one index however many items there are. The application writes it
-- (SQL cannot fold Greek accents as the search does); every write of an item, by hand or by a packet,
-- queues the item in item_search_pending, and the search reads the queued items themselves until the
-- index has taken them in.
-- words: all of the item's words, each after a character 31, so that a scan of one typed word's range
-- checks the other typed words on the row itself (instr(words, char(31) || typed)).
CREATE TABLE IF NOT EXISTS item_search_word (
    word TEXT NOT NULL,
    code TEXT NOT NULL,
    words TEXT NOT NULL,
    PRIMARY KEY (word, code)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS item_search_word_code ON item_search_word (code);
-- seq: one past the count of item writes (item_search_version) when the item was last queued, so that a
-- copy of the catalogue's words taken at a count tells the items written since (seq above it); NULL for an
-- item queued without it (by an upgrade's step), which counts as queued before any copy.
CREATE TABLE IF NOT EXISTS item_search_pending (
    code TEXT NOT NULL PRIMARY KEY,
    seq INTEGER
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS item_search_pending_seq ON item_search_pending (seq);
-- Only a change of what the index reads queues an item: a packet writes every item again (INSERT OR REPLACE),
-- and one that changes prices alone would otherwise queue the whole catalogue. Before the insert the row it
-- replaces still stands, so the trigger can compare with it.
CREATE TRIGGER IF NOT EXISTS item_search_queue_insert BEFORE INSERT ON item WHEN NOT EXISTS (SELECT 1 FROM item o WHERE o.code = NEW.code AND o.descr IS NEW.descr AND o.barcode IS NEW.barcode AND o.active IS NEW.active) BEGIN INSERT INTO item_search_pending (code, seq) VALUES (NEW.code, (SELECT coalesce((SELECT version FROM item_search_version WHERE id = 1), 0) + 1)) ON CONFLICT (code) DO UPDATE SET seq = excluded.seq; END;
CREATE TRIGGER IF NOT EXISTS item_search_queue_update AFTER UPDATE OF code, descr, barcode, active ON item WHEN OLD.code IS NOT NEW.code OR OLD.descr IS NOT NEW.descr OR OLD.barcode IS NOT NEW.barcode OR OLD.active IS NOT NEW.active BEGIN INSERT INTO item_search_pending (code, seq) VALUES (OLD.code, (SELECT coalesce((SELECT version FROM item_search_version WHERE id = 1), 0) + 1)) ON CONFLICT (code) DO UPDATE SET seq = excluded.seq; INSERT INTO item_search_pending (code, seq) VALUES (NEW.code, (SELECT coalesce((SELECT version FROM item_search_version WHERE id = 1), 0) + 1)) ON CONFLICT (code) DO UPDATE SET seq = excluded.seq; END;
CREATE TRIGGER IF NOT EXISTS item_search_queue_delete AFTER DELETE ON item BEGIN INSERT INTO item_search_pending (code, seq) VALUES (OLD.code, (SELECT coalesce((SELECT version FROM item_search_version WHERE id = 1), 0) + 1)) ON CONFLICT (code) DO UPDATE SET seq = excluded.seq; END;
-- A counter every write of an item moves: the queue's seq reads it, as the item search of earlier builds did.
CREATE TABLE IF NOT EXISTS item_search_version (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO item_search_version (id, version) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS item_search_after_insert AFTER INSERT ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS item_search_after_update AFTER UPDATE ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS item_search_after_delete AFTER DELETE ON item BEGIN UPDATE item_search_version SET version = version + 1 WHERE id = 1; END;
-- The customer search keeps its catalogue in memory; every write of a customer (by hand or by a packet)
-- moves this counter, so the search knows to read the catalogue again.
CREATE TABLE IF NOT EXISTS customer_search_version (
    id INTEGER PRIMARY KEY CHECK (id = 1),
    version INTEGER NOT NULL DEFAULT 0
);
INSERT OR IGNORE INTO customer_search_version (id, version) VALUES (1, 0);
CREATE TRIGGER IF NOT EXISTS customer_search_after_insert AFTER INSERT ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS customer_search_after_update AFTER UPDATE ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
CREATE TRIGGER IF NOT EXISTS customer_search_after_delete AFTER DELETE ON customer BEGIN UPDATE customer_search_version SET version = version + 1 WHERE id = 1; END;
