-- Cash registers, register openings, payment rows and document sequences.

-- The settings of one cash register of a store (synchronised, read only).
-- open_cr_*: the payment row written when an opening's amount differs from the expected one;
-- close_cr_*: the movement that takes the register's money at closing, and the register receiving it.
-- close_cr_req_sign 1: a closing must be signed. view_cash_screen: 1 counter first, 2 number pad first.
-- initial_value: the amount kept in the register; initial_value_logic 1: a transfer may be edited.
CREATE TABLE IF NOT EXISTS pos_per_store (
    store TEXT NOT NULL,
    cash_register TEXT NOT NULL,
    descr TEXT,
    seq TEXT,
    fdateactive TEXT,
    tdateactive TEXT,
    open_cr_payway_doctype TEXT,
    open_cr_payway TEXT,
    close_cr_payway_doctype TEXT,
    close_cr_payway TEXT,
    close_cr_to_cash_register TEXT,
    close_cr_req_sign INTEGER,
    is_main INTEGER,
    view_cash_screen INTEGER,
    reopen_cr_passkey TEXT,
    initial_value REAL,
    initial_value_logic INTEGER,
    print_server_url TEXT,
    dbupddate TEXT,
    PRIMARY KEY (store, cash_register)
);

-- One register opening, from opening to closing. status: 1 closed successfully, 2 with doubt.
-- @log pos_tran_master
CREATE TABLE IF NOT EXISTS pos_tran_master (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT NOT NULL,
    cash_register TEXT NOT NULL,
    iuser TEXT NOT NULL,
    start TEXT NOT NULL,
    finish TEXT,
    closed INTEGER NOT NULL DEFAULT 0,
    curdate TEXT NOT NULL,
    upddate TEXT,
    upduser TEXT,
    updpda TEXT,
    status INTEGER,
    notes TEXT,
    has_sign INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS pos_tran_master_register ON pos_tran_master (store, pda, cash_register, closed);
-- A closing is never dated before its own opening, compared as moments to the second (older rows may write
-- a 'T'). A wall-clock text of the hour an autumn change repeats stands for either pass (read an hour before
-- and after, each reading kept when it gives the text back): the closing is read at its latest, the opening
-- at its earliest, so that a register opened in the first pass closes in the second. Only a closing's own
-- change is checked: an update that keeps the finish (a signature, a status, a back office's packet
-- replacing rows whole) leaves a row stored before this rule as it is.
CREATE TRIGGER IF NOT EXISTS pos_tran_master_closing_after_opening BEFORE UPDATE OF finish ON pos_tran_master
WHEN NEW.finish IS NOT NULL
    AND (OLD.finish IS NULL OR replace(substr(OLD.finish, 1, 19), 'T', ' ') IS NOT replace(substr(NEW.finish, 1, 19), 'T', ' '))
    AND (CASE WHEN datetime((CAST(strftime('%s', replace(substr(NEW.finish, 1, 19), 'T', ' '), '+1 hour', 'utc') AS INTEGER) - 3600), 'unixepoch', 'localtime') = replace(substr(NEW.finish, 1, 19), 'T', ' ') THEN (CAST(strftime('%s', replace(substr(NEW.finish, 1, 19), 'T', ' '), '+1 hour', 'utc') AS INTEGER) - 3600) WHEN datetime((CAST(strftime('%s', replace(substr(NEW.finish, 1, 19), 'T', ' '), '-1 hour', 'utc') AS INTEGER) + 3600), 'unixepoch', 'localtime') = replace(substr(NEW.finish, 1, 19), 'T', ' ') THEN (CAST(strftime('%s', replace(substr(NEW.finish, 1, 19), 'T', ' '), '-1 hour', 'utc') AS INTEGER) + 3600) ELSE (CAST(strftime('%s', replace(substr(NEW.finish, 1, 19), 'T', ' '), 'utc') AS INTEGER)) END)
        < (CASE WHEN datetime((CAST(strftime('%s', replace(substr(NEW.start, 1, 19), 'T', ' '), '-1 hour', 'utc') AS INTEGER) + 3600), 'unixepoch', 'localtime') = replace(substr(NEW.start, 1, 19), 'T', ' ') THEN (CAST(strftime('%s', replace(substr(NEW.start, 1, 19), 'T', ' '), '-1 hour', 'utc') AS INTEGER) + 3600) WHEN datetime((CAST(strftime('%s', replace(substr(NEW.start, 1, 19), 'T', ' '), '+1 hour', 'utc') AS INTEGER) - 3600), 'unixepoch', 'localtime') = replace(substr(NEW.start, 1, 19), 'T', ' ') THEN (CAST(strftime('%s', replace(substr(NEW.start, 1, 19), 'T', ' '), '+1 hour', 'utc') AS INTEGER) - 3600) ELSE (CAST(strftime('%s', replace(substr(NEW.start, 1, 19), 'T', ' '), 'utc') AS INTEGER)) END)
BEGIN SELECT RAISE(ABORT, 'a register closing dated before its opening'); END;

-- An amount line of an opening. type: 1 opening amount, 2 cash, 3 transfer, 4 modified register.
-- map_ct / pda_ct: the payment row that carries the line's cash movement.
-- @log pos_tran_detail
CREATE TABLE IF NOT EXISTS pos_tran_detail (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    type INTEGER NOT NULL,
    sign INTEGER NOT NULL,
    amount REAL NOT NULL,
    map_ct INTEGER,
    pda_ct TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
-- The register line that carries a payment row's cash movement.
CREATE INDEX IF NOT EXISTS pos_tran_detail_ct ON pos_tran_detail (map_ct, pda_ct);

-- The signature drawn at closing, one per opening.
-- @log pos_tran_master_signature
CREATE TABLE IF NOT EXISTS pos_tran_master_signature (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    signature BLOB,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);

-- A payment or cash-movement row; it counts as value x sign in the opening map_tran_pos.
-- @log ct
CREATE TABLE IF NOT EXISTS ct (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT NOT NULL,
    cash_register TEXT NOT NULL,
    to_cash_register TEXT,
    iuser TEXT NOT NULL,
    from_document INTEGER NOT NULL,
    insdate TEXT NOT NULL,
    curdate TEXT NOT NULL,
    payway_doctype TEXT NOT NULL,
    payway TEXT NOT NULL,
    sign INTEGER NOT NULL,
    value REAL NOT NULL,
    canceled INTEGER NOT NULL DEFAULT 0,
    customer TEXT,
    upddate TEXT,
    updpda TEXT,
    upduser TEXT,
    map_tran_pos INTEGER,
    notes TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
-- The register sums of an opening.
CREATE INDEX IF NOT EXISTS ct_register ON ct (store, cash_register, map_tran_pos);
-- The start's tidy-up reads this device's payment rows from a key on.
CREATE INDEX IF NOT EXISTS ct_device ON ct (pda, map);
-- The shift sums read the item type of every line of the opening: from this small index, not from the
-- catalogue's wide rows (a large catalogue does not stay in memory). Partial, so that only a statement
-- joining on the item type can use it: as a plain index on the code the planner took it for the sale's own
-- item statements too, and a scan into a long sale slowed with its lines.
CREATE INDEX IF NOT EXISTS item_sale_type ON item (code, itemtype) WHERE itemtype IS NOT NULL;
-- How far the start's tidy-up has looked at this device's payment rows: the largest key it checked.
CREATE TABLE IF NOT EXISTS payment_tidy_mark (
    pda TEXT NOT NULL PRIMARY KEY,
    checked_map INTEGER NOT NULL
);

-- The last running number used per store, register and document code.
-- @log document_sequence
CREATE TABLE IF NOT EXISTS document_sequence (
    store TEXT NOT NULL,
    cash_register TEXT NOT NULL,
    doccode TEXT NOT NULL,
    seq_nr INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (store, cash_register, doccode)
);
