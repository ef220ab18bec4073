-- The device's first synchronisation: which store the back office set it up for, and whether the
-- initial packet has been applied. Local state only: never sent back, so no change log.
CREATE TABLE IF NOT EXISTS remote_setup_ipad (
    pda TEXT NOT NULL PRIMARY KEY,
    store TEXT,
    initialization_completed INTEGER NOT NULL DEFAULT 0,
    completed_at TEXT
);
