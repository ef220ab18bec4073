-- Variables: what a register document's lines are booked against (an expense, a deposit ...).
-- variable_type groups them; a document type names the group it takes (`document.allows_variable_type`).
-- vat_category: the VAT of a line's value (included in it, as in item prices); none means no VAT.
CREATE TABLE IF NOT EXISTS variable (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    variable_type TEXT,
    vat_category INTEGER,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);
CREATE INDEX IF NOT EXISTS variable_type_code ON variable (variable_type, code);

-- The variable lines of finished documents, keyed like item lines. linevalue includes VAT:
-- vat_value + netvalue = linevalue. salesman: a user code. canceled = 1: the document was cancelled.
CREATE TABLE IF NOT EXISTS variable_tran (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    variable TEXT,
    linevalue REAL,
    vat_value REAL,
    netvalue REAL,
    notes TEXT,
    salesman TEXT,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- The variable lines of a document still being entered or parked (one in dt_temp); they move to
-- variable_tran when it is finished and go with it when it is discarded.
CREATE TABLE IF NOT EXISTS variable_tran_temp (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    variable TEXT,
    linevalue REAL,
    vat_value REAL,
    netvalue REAL,
    notes TEXT,
    salesman TEXT,
    canceled INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
