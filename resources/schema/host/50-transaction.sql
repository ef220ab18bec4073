-- Documents: headers (dt) and lines (pt), their totals, VAT analysis and links, and the document rules.
-- A document being entered lives in dt_temp / pt_temp (same columns) until it is finalised; a parked
-- sale is such a document left there. Amounts are euro with two decimals, VAT included in prices.

-- status: 1 finished. canceled: 1 cancelled by an opposite document; mapcancel: the map of the other
-- document of a cancellation (set on both). is_return / exp / imp: the document type's values when the
-- document was made. disc_perc / disc_value: the document discount. netvalue / vatvalue / totalvalue:
-- the document's totals. linked_map / linked_pda / linked_column: a document linked without its lines.
-- campaignTranDetailProgram: the campaign (campaign.code) the document is made under, chosen in its header.
CREATE TABLE IF NOT EXISTS dt (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    insdate TEXT,
    upddate TEXT,
    upduser TEXT,
    updpda TEXT,
    doccode TEXT NOT NULL,
    customer TEXT,
    cash_register TEXT,
    map_tran_pos INTEGER,
    salesman TEXT,
    seq TEXT,
    seq_nr INTEGER,
    tradecode TEXT,
    status INTEGER NOT NULL DEFAULT 0,
    canceled INTEGER NOT NULL DEFAULT 0,
    mapcancel INTEGER,
    map_reproduced INTEGER,
    printed INTEGER NOT NULL DEFAULT 0,
    printed_date TEXT,
    notes TEXT,
    is_return INTEGER NOT NULL DEFAULT 0,
    exp INTEGER NOT NULL DEFAULT 0,
    imp INTEGER NOT NULL DEFAULT 0,
    is_tourist INTEGER NOT NULL DEFAULT 0,
    exist_anonymous INTEGER NOT NULL DEFAULT 0,
    country TEXT,
    mobile TEXT,
    email TEXT,
    from_store TEXT,
    to_store TEXT,
    reason TEXT,
    justification TEXT,
    receipt_policy TEXT,
    disc_limit TEXT,
    disc_perc REAL,
    disc_value REAL,
    netvalue REAL,
    vatvalue REAL,
    totalvalue REAL,
    freelist1 TEXT,
    freelist2 TEXT,
    freelist3 TEXT,
    freelist4 TEXT,
    linked_map INTEGER,
    linked_pda TEXT,
    linked_column TEXT,
    campaignTranDetailProgram TEXT,
    dbupddate TEXT,
    -- The code of the numbering (document_sequence) this device drew seq_nr from; NULL for a number typed by
    -- hand or taken from another document.
    seq_doccode TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS dt_seq ON dt (doccode, seq_nr);
CREATE INDEX IF NOT EXISTS dt_map_tran_pos ON dt (map_tran_pos);
-- The shift sums of the user menu: the documents of one opening of this device.
CREATE INDEX IF NOT EXISTS dt_shift ON dt (store, pda, map_tran_pos);

CREATE TABLE IF NOT EXISTS dt_temp (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    insdate TEXT,
    upddate TEXT,
    upduser TEXT,
    updpda TEXT,
    doccode TEXT NOT NULL,
    customer TEXT,
    cash_register TEXT,
    map_tran_pos INTEGER,
    salesman TEXT,
    seq TEXT,
    seq_nr INTEGER,
    tradecode TEXT,
    status INTEGER NOT NULL DEFAULT 0,
    canceled INTEGER NOT NULL DEFAULT 0,
    mapcancel INTEGER,
    map_reproduced INTEGER,
    printed INTEGER NOT NULL DEFAULT 0,
    printed_date TEXT,
    notes TEXT,
    is_return INTEGER NOT NULL DEFAULT 0,
    exp INTEGER NOT NULL DEFAULT 0,
    imp INTEGER NOT NULL DEFAULT 0,
    is_tourist INTEGER NOT NULL DEFAULT 0,
    exist_anonymous INTEGER NOT NULL DEFAULT 0,
    country TEXT,
    mobile TEXT,
    email TEXT,
    from_store TEXT,
    to_store TEXT,
    reason TEXT,
    justification TEXT,
    receipt_policy TEXT,
    disc_limit TEXT,
    disc_perc REAL,
    disc_value REAL,
    netvalue REAL,
    vatvalue REAL,
    totalvalue REAL,
    freelist1 TEXT,
    freelist2 TEXT,
    freelist3 TEXT,
    freelist4 TEXT,
    linked_map INTEGER,
    linked_pda TEXT,
    linked_column TEXT,
    campaignTranDetailProgram TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);

-- A line. qty is negative on a return line. price: the shelf price, VAT included; vat: the VAT rate
-- in percent. linevalue = qty x price; disc_perc / disc_value: the line discount (disc_value carries
-- the sign of linevalue); dt_disc_value: the line's share of the document discount; netvalue +
-- vat_value: what the line costs after both discounts. from_map / from_pda / from_line: the line of
-- another document this one was copied from (a transformation).
CREATE TABLE IF NOT EXISTS pt (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    item TEXT NOT NULL,
    item_barcode TEXT,
    item_qrcode TEXT,
    batch_number TEXT,
    change_card_expire_date TEXT,
    qty REAL NOT NULL,
    price REAL NOT NULL,
    vat REAL NOT NULL DEFAULT 0,
    vat_category INTEGER,
    linevalue REAL NOT NULL DEFAULT 0,
    disc_perc REAL,
    disc_value REAL,
    dt_disc_value REAL NOT NULL DEFAULT 0,
    netvalue REAL NOT NULL DEFAULT 0,
    vat_value REAL NOT NULL DEFAULT 0,
    salesman TEXT,
    justification TEXT,
    notes TEXT,
    disc_policy TEXT,
    disc_limit_policy_data_id INTEGER,
    map_ct INTEGER,
    canceled INTEGER NOT NULL DEFAULT 0,
    from_map INTEGER,
    from_pda TEXT,
    from_line INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);
CREATE INDEX IF NOT EXISTS pt_item ON pt (item);

CREATE TABLE IF NOT EXISTS pt_temp (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    item TEXT NOT NULL,
    item_barcode TEXT,
    item_qrcode TEXT,
    batch_number TEXT,
    change_card_expire_date TEXT,
    qty REAL NOT NULL,
    price REAL NOT NULL,
    vat REAL NOT NULL DEFAULT 0,
    vat_category INTEGER,
    linevalue REAL NOT NULL DEFAULT 0,
    disc_perc REAL,
    disc_value REAL,
    dt_disc_value REAL NOT NULL DEFAULT 0,
    netvalue REAL NOT NULL DEFAULT 0,
    vat_value REAL NOT NULL DEFAULT 0,
    salesman TEXT,
    justification TEXT,
    notes TEXT,
    disc_policy TEXT,
    disc_limit_policy_data_id INTEGER,
    map_ct INTEGER,
    canceled INTEGER NOT NULL DEFAULT 0,
    from_map INTEGER,
    from_pda TEXT,
    from_line INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- The totals of a finished document. netvalue + vatvalue = totalvalue, the amount paid.
CREATE TABLE IF NOT EXISTS dt_values_analysis (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT,
    curdate TEXT,
    total_qty REAL,
    initial_value REAL,
    product_disc_value REAL,
    line_value REAL,
    disc_perc REAL,
    disc_value REAL,
    disc_voucher REAL,
    disc_loyal REAL,
    total_disc_value REAL,
    netvalue REAL,
    vatvalue REAL,
    totalvalue REAL,
    PRIMARY KEY (map, pda)
);

-- One row per VAT rate of a finished document: the sums of its lines' net and VAT.
CREATE TABLE IF NOT EXISTS dt_vat_analysis (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    vat_perc REAL NOT NULL,
    store TEXT,
    curdate TEXT,
    netvalue REAL NOT NULL,
    vatvalue REAL NOT NULL,
    totalvalue REAL NOT NULL,
    PRIMARY KEY (map, pda, vat_perc)
);

-- A finished document made from (type_of_relative 0, a transformation) or linked to (1) another.
CREATE TABLE IF NOT EXISTS dt_relative (
    from_map INTEGER NOT NULL,
    from_pda TEXT NOT NULL,
    to_map INTEGER NOT NULL,
    to_pda TEXT NOT NULL,
    type_of_relative INTEGER NOT NULL DEFAULT 0,
    from_doccode TEXT,
    to_doccode TEXT,
    column_name TEXT,
    store TEXT,
    iuser TEXT,
    curdate TEXT,
    PRIMARY KEY (from_map, from_pda, to_map, to_pda)
);
CREATE INDEX IF NOT EXISTS dt_relative_to ON dt_relative (to_map, to_pda);

-- The rules between document codes of a store's scenario: type 0 a transformation, 1 a follow-up link,
-- 2 the cancelling (opposite) document of a code. transfer_qty 2 or more: transformed quantities are
-- fixed.
CREATE TABLE IF NOT EXISTS document_relative (
    document_relative_scenario TEXT NOT NULL DEFAULT '',
    type INTEGER NOT NULL DEFAULT 0,
    doccode_from TEXT NOT NULL,
    doccode_to TEXT NOT NULL,
    descr TEXT,
    transfer_qty INTEGER,
    view_list_pos INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (document_relative_scenario, type, doccode_from, doccode_to)
);

-- Per document code and column: whether an entry field is shown, and the bounds of a line value
-- (null or 0 is no bound).
CREATE TABLE IF NOT EXISTS tran_scenario_per_doc (
    doccode TEXT NOT NULL,
    tbname TEXT NOT NULL,
    column_name TEXT NOT NULL,
    is_visible INTEGER,
    min_value REAL,
    max_value REAL,
    dbupddate TEXT,
    PRIMARY KEY (doccode, tbname, column_name)
);

-- Per document code and line column: no_edit 1 locked, 2 locked until unlocked with the password
-- (a digest, never the password itself).
CREATE TABLE IF NOT EXISTS document_view_policy (
    doccode TEXT NOT NULL,
    column_name TEXT NOT NULL,
    no_edit INTEGER,
    password TEXT,
    dbupddate TEXT,
    PRIMARY KEY (doccode, column_name)
);
