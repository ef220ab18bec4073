-- Gift cards and vouchers.

-- A gift-card scenario, named by the store (store.giftcard_scenario). allows_redeem 1: a sale may be paid
-- with a gift card; payway_redeem: the payment way (type 3) a redemption is paid with (the first active
-- gift-card way when empty).
CREATE TABLE IF NOT EXISTS giftcard_scenario (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    allows_redeem INTEGER NOT NULL DEFAULT 0,
    payway_redeem TEXT,
    dbupddate TEXT
);

-- The gift-card rows of a finished document, keyed like its lines. code1 the card number; type 1 issued,
-- 2 returned (paid back), 3 redeemed (used as payment); service: the service code of the row, if any;
-- payway_redeem / ct_line: the payment way and the payment row of a redemption. A cancelled document
-- marks its rows canceled = 1, and they stop counting in the card's balance.
CREATE TABLE IF NOT EXISTS giftcard_tran (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    code1 TEXT NOT NULL,
    type INTEGER NOT NULL CHECK (type IN (1, 2, 3)),
    service TEXT,
    value REAL NOT NULL,
    payway_redeem TEXT,
    ct_line INTEGER,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
-- The balance of a card: one look-up by number.
CREATE INDEX IF NOT EXISTS giftcard_tran_code1 ON giftcard_tran (code1, canceled);

-- The gift-card rows of a document still being entered or parked (one in dt_temp); they move to
-- giftcard_tran when it is finished and go with it when it is discarded.
CREATE TABLE IF NOT EXISTS giftcard_tran_temp (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    code1 TEXT NOT NULL,
    type INTEGER NOT NULL,
    service TEXT,
    value REAL NOT NULL,
    payway_redeem TEXT,
    ct_line INTEGER,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- Vouchers of finished documents, keyed like lines. sign 1: a voucher issued by the document (valid from
-- fdate_redeem to tdate_redeem, dates as yyyy-MM-dd); sign -1: a voucher redeemed by it (same code2).
-- type_of_calc 1: worth `value`; 2: worth pcnt_value percent of the redeeming sale's lines. Issued rows
-- may come from the back office (a document of another device). canceled = 1: the document was cancelled
-- (an issued voucher is void, a redeemed one free again).
CREATE TABLE IF NOT EXISTS voucher_tran (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    code2 TEXT,
    type_of_calc INTEGER NOT NULL DEFAULT 1,
    value REAL,
    pcnt_value REAL,
    fdate_redeem TEXT,
    tdate_redeem TEXT,
    sign INTEGER NOT NULL CHECK (sign IN (1, -1)),
    printed INTEGER NOT NULL DEFAULT 0,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
-- A voucher is one key look-up by its code.
CREATE INDEX IF NOT EXISTS voucher_tran_code2 ON voucher_tran (code2, sign, canceled);

-- Vouchers of a document still being entered or parked (see giftcard_tran_temp).
CREATE TABLE IF NOT EXISTS voucher_tran_temp (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    code2 TEXT,
    type_of_calc INTEGER NOT NULL DEFAULT 1,
    value REAL,
    pcnt_value REAL,
    fdate_redeem TEXT,
    tdate_redeem TEXT,
    sign INTEGER NOT NULL,
    printed INTEGER NOT NULL DEFAULT 0,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- Services a gift-card row may name (giftcard_tran.service), synchronised from the back office; their text
-- is what a printed gift-card row shows.
CREATE TABLE IF NOT EXISTS service (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);
