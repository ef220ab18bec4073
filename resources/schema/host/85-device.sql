-- The device's own code, kept in the database as well as in the settings file: a lost or unwritable
-- settings file must not turn the device into a new one (new keys, the first packet again, numbering
-- from the start). One row. Local state only: no change log.
CREATE TABLE IF NOT EXISTS device_identity (
    id INTEGER NOT NULL PRIMARY KEY CHECK (id = 1),
    pda TEXT NOT NULL,
    created_at TEXT,
    -- Whether the device is a demo device (1) or a shop's (0); empty on a database of an earlier build
    -- until a start with its settings file whole decides. Only the database says so: a lost settings file
    -- (no back office named) never turns a shop into a demo.
    demo INTEGER
);
-- A packet the device still owes itself: an upgrade records the demo packet of its version in its own
-- transaction, and every start applies it until it has gone in (a start killed after the upgrade, a packet
-- that failed). last_error: why the last try failed.
CREATE TABLE IF NOT EXISTS owed_packet (
    packet TEXT NOT NULL PRIMARY KEY,
    owed_since TEXT,
    last_error TEXT
);
-- A copy of the settings file's values that are no secret, kept at every start, so that a lost settings file
-- gives back the register and the peers' addresses. A secret (a key, a password) is kept only as a name
-- with no value, so that the start can say that it was lost.
CREATE TABLE IF NOT EXISTS device_setting (
    key TEXT NOT NULL PRIMARY KEY,
    value TEXT
);
