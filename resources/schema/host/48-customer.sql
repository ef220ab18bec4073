-- Loyalty clubs and discount limits. Master data: synchronised from the back office, read here.

-- A loyalty club an anonymous customer's card belongs to; shortcut: a short name shown before its title.
CREATE TABLE IF NOT EXISTS club (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    shortcut TEXT,
    dbupddate TEXT
);

-- A discount limit: the largest line discount, in percent (pcnt), that a document under it allows.
CREATE TABLE IF NOT EXISTS disc_limit (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    pcnt REAL,
    dbupddate TEXT
);

-- Which lines a limit covers: the lines of an item (item) or of an item type (itemtype).
CREATE TABLE IF NOT EXISTS disc_limit_policy_data (
    id INTEGER NOT NULL PRIMARY KEY,
    disc_limit TEXT NOT NULL,
    itemtype TEXT,
    item TEXT,
    dbupddate TEXT
);
CREATE INDEX IF NOT EXISTS disc_limit_policy_data_limit ON disc_limit_policy_data (disc_limit);
