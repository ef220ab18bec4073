-- The clock guard's own memory.

-- The newest moment the device's clock dated a record with, of whatever class, kept in the record's own
-- transaction: a restart knows it even when no document or opening holds it. moment: milliseconds since
-- 1970-01-01 UTC, a moment rather than a wall-clock text, so that either pass of a repeated autumn hour
-- reads back as written.
CREATE TABLE IF NOT EXISTS clock_newest_record (
    pda TEXT NOT NULL PRIMARY KEY,
    moment INTEGER NOT NULL
);
