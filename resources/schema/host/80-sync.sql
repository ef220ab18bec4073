-- The device's first synchronisation: which store the back office set it up for, and whether the
-- initial packet has been applied. Local state only: never sent back, so no change log.
CREATE TABLE IF NOT EXISTS remote_setup_ipad (
    pda TEXT NOT NULL PRIMARY KEY,
    store TEXT,
    initialization_completed INTEGER NOT NULL DEFAULT 0,
    completed_at TEXT
);

-- How far the start's upkeep has emptied, in a change log's older rows, the columns its record now keeps
-- out of the log: the largest log_id it checked. Local state only.
CREATE TABLE IF NOT EXISTS change_log_tidy_mark (
    log_table TEXT NOT NULL PRIMARY KEY,
    checked_log_id INTEGER NOT NULL
);
