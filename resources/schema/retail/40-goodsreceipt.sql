-- Goods receipts: policies (synchronised, read only), and the receipts counted on the device.

-- How goods are received. type: 1 against back-office documents, 2 free. documents: the document codes
-- received (a code matches when the text begins with it). doc_receipt / doc_difference: the codes of the
-- documents made at completion. merge_qty 2: scans of an item are merged into one typed quantity.
CREATE TABLE IF NOT EXISTS receipt_policy (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    type INTEGER,
    documents TEXT,
    def_documents_period INTEGER,
    doc_difference TEXT,
    doc_receipt TEXT,
    reopen_passkey TEXT,
    allows_email INTEGER,
    merge_qty INTEGER,
    dbupddate TEXT
);

CREATE TABLE IF NOT EXISTS receipt_policy_lang_descr (
    code TEXT NOT NULL,
    language TEXT NOT NULL,
    descr TEXT,
    dbupddate TEXT,
    PRIMARY KEY (code, language)
);

-- The policies a store may use: policies is a ","-separated list of policy codes.
CREATE TABLE IF NOT EXISTS receipt_policy_scenario (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    policies TEXT,
    dbupddate TEXT
);

-- One goods receipt. is_closed 1 once completed; map_/pda_receipt and map_/pda_difference: the documents
-- made at completion.
-- @log receipt_tran_master
CREATE TABLE IF NOT EXISTS receipt_tran_master (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT NOT NULL,
    iuser TEXT NOT NULL,
    insdate TEXT NOT NULL,
    notes TEXT,
    startdate TEXT NOT NULL,
    finishdate TEXT,
    upduser TEXT,
    upddate TEXT,
    is_closed INTEGER NOT NULL DEFAULT 0,
    map_difference INTEGER,
    pda_difference TEXT,
    map_receipt INTEGER,
    pda_receipt TEXT,
    receipt_policy TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS receipt_tran_master_insdate ON receipt_tran_master (insdate);

-- An expected line: what a source document (doc_map / doc_pda) or a typed quantity says should arrive.
-- @log receipt_tran_detail
CREATE TABLE IF NOT EXISTS receipt_tran_detail (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    doc_map INTEGER,
    doc_pda TEXT,
    box_number TEXT,
    item TEXT NOT NULL,
    qty INTEGER NOT NULL,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- A scanned or counted line.
-- @log receipt_tran_detail2
CREATE TABLE IF NOT EXISTS receipt_tran_detail2 (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    box_number TEXT,
    item TEXT NOT NULL,
    qty INTEGER NOT NULL,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- A back-office document the receipt was made from.
-- @log receipt_tran_doc
CREATE TABLE IF NOT EXISTS receipt_tran_doc (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    line INTEGER NOT NULL,
    doccode TEXT NOT NULL,
    doc_map INTEGER NOT NULL,
    doc_pda TEXT NOT NULL,
    doc_insdate TEXT NOT NULL,
    doc_seq_nr INTEGER,
    doc_tradecode TEXT,
    doc_customer TEXT,
    doc_notes TEXT,
    synchronized INTEGER NOT NULL DEFAULT 0,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, line)
);

-- A box of a receipt, as the source documents name it.
-- @log receipt_tran_box
CREATE TABLE IF NOT EXISTS receipt_tran_box (
    map INTEGER,
    pda TEXT,
    box_number TEXT,
    box_notes TEXT,
    box_notes_receipt TEXT,
    upduser TEXT,
    upddate TEXT,
    completed INTEGER,
    dbupddate TEXT,
    PRIMARY KEY (map, pda, box_number)
);
