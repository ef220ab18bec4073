-- Document types and the store's choice of them.

-- type 3: retail sale documents (counted in the shift's sales totals).
-- exp_val / imp_val: 1 when the document moves goods out / in; their difference signs the values.
-- payway_doctype: the payment document type of the document's payments; empty: no payment step.
-- common_doc: the code whose numbering this document shares. reproduced_doc: a second code whose
-- sequence must exist too; is_reproduced marks a document that reproduces another one.
-- handwritten: the series and number are typed. is_opposite: a cancelling document. allows_opposite: a
-- finished handwritten document of this type is cancelled into an opposite document (1) or deleted (0/null).
-- mydata_*: the e-invoicing platform's invoice type, its texts and whether the customer is sent.
-- tax_code / tax_sign: the transaction code and sign of the tax signature string.
CREATE TABLE IF NOT EXISTS document (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    type INTEGER,
    is_return INTEGER NOT NULL DEFAULT 0,
    is_opposite INTEGER NOT NULL DEFAULT 0,
    exp_val INTEGER NOT NULL DEFAULT 0,
    imp_val INTEGER NOT NULL DEFAULT 0,
    payway_doctype TEXT,
    common_doc TEXT,
    reproduced_doc TEXT,
    is_reproduced INTEGER NOT NULL DEFAULT 0,
    handwritten INTEGER NOT NULL DEFAULT 0,
    allows_opposite INTEGER,
    allows_variable_type TEXT,
    mydata_code TEXT,
    mydata_descr TEXT,
    mydata_type_code TEXT,
    mydata_cust_info INTEGER,
    mydata_cancel_doc_success INTEGER,
    tax_code TEXT,
    tax_sign INTEGER,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);

CREATE TABLE IF NOT EXISTS document_lang_descr (
    code TEXT NOT NULL,
    language TEXT NOT NULL,
    descr TEXT,
    dbupddate TEXT,
    PRIMARY KEY (code, language)
);

-- One row per store. The six sale codes; allowed_doccodes (warehouse documents),
-- allowed_doccodes_variable (register documents) and allowed_doctypes_payment (cash movements) are
-- comma-separated code lists.
CREATE TABLE IF NOT EXISTS document_setup (
    store TEXT NOT NULL PRIMARY KEY,
    doccode_sales TEXT,
    doccode_invoice TEXT,
    doccode_return TEXT,
    doccode_order TEXT,
    doccode_issue_giftcard TEXT,
    doccode_return_giftcard TEXT,
    allowed_doccodes TEXT,
    allowed_doccodes_variable TEXT,
    allowed_doctypes_payment TEXT,
    dbupddate TEXT
);
