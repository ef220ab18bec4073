-- Discount policies of items: price_type 1 the item's price is an offer price; no_disc 1 its lines take no
-- discount. An item names its policy in item.disc_policy; a new line copies it.
CREATE TABLE IF NOT EXISTS disc_policy (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    price_type INTEGER NOT NULL DEFAULT 0,
    no_disc INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT
);

-- The batches of an item with their expiry dates. An item with batches asks its lines for one.
CREATE TABLE IF NOT EXISTS item_batch (
    item TEXT NOT NULL,
    batch_number TEXT NOT NULL,
    expired_date TEXT,
    dbupddate TEXT,
    PRIMARY KEY (item, batch_number)
);

-- Stock per store, item and batch (batch_number '' for an item without batches), as the back office
-- last sent it.
CREATE TABLE IF NOT EXISTS item_balance_inventory (
    store TEXT NOT NULL,
    item TEXT NOT NULL,
    batch_number TEXT NOT NULL DEFAULT '',
    stock REAL,
    type INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (store, item, batch_number)
);
CREATE INDEX IF NOT EXISTS item_balance_inventory_item ON item_balance_inventory (item);
