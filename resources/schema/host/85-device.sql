-- The device's own code, kept in the database as well as in the settings file: a lost or unwritable
-- settings file must not turn the device into a new one (new keys, the first packet again, numbering
-- from the start). One row. Local state only: no change log.
CREATE TABLE IF NOT EXISTS device_identity (
    id INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),
    pda TEXT NOT NULL,
    created_at TEXT
);
