-- The item search's word index of a database that held items before it: every item is queued, and the
-- application takes them into the index in the background.
INSERT OR IGNORE INTO item_search_pending (code) SELECT code FROM item;
