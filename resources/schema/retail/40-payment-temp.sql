-- Payment rows of a parked document (one in dt_temp), kept beside it until it is finished (then they move
-- to ct in the finishing transaction) or discarded with it. Same columns as ct; local only, no change log.
CREATE TABLE IF NOT EXISTS ct_temp (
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
