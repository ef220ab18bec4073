-- The e-invoicing trace of one document header (dt.map, dt.pda).
-- status: 1 authenticated, 2 held by the platform without its mark, 0 refused or unreadable, -1 request
-- failed or no whole answer, -2 not sent, null never tried.
-- @log mydata_document_trace
CREATE TABLE IF NOT EXISTS mydata_document_trace (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    mydata_service TEXT,
    status INTEGER,
    message TEXT,
    signature TEXT,
    uid TEXT,
    mark TEXT,
    send_data TEXT,
    get_data TEXT,
    canceled INTEGER,
    curdate TEXT,
    upddate TEXT,
    PRIMARY KEY (map, pda)
);
-- The resend reads the traces still to send: only a handful among all of them, so the index holds
-- those rows alone (the same condition as the query) and the read stays cheap however many there are.
CREATE INDEX IF NOT EXISTS mydata_document_trace_unsent ON mydata_document_trace (curdate)
    WHERE status <> 1 AND ifnull(canceled, '') <> 1 AND ifnull(send_data, '') <> '';
-- A mark belongs to one document, held in one form: migration 0043 makes the unique index over the
-- authenticated marks (mydata_document_trace_one_mark) and the triggers that refuse any other form.

-- An e-invoicing service: the provider's REST endpoint in front of the tax platform (synchronised, read
-- only). apikey: sent in the "APIKey" header; never shown or logged. vatnumber: the issuer's VAT number
-- without country prefix. url_rest_api: empty means not configured. url_doc_identification: base address of
-- the public page of a document, followed by its signature. debug_mode 1: authenticated traces keep the JSON.
CREATE TABLE IF NOT EXISTS mydata_service (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    apikey TEXT,
    vatnumber TEXT,
    url_rest_api TEXT,
    url_doc_identification TEXT,
    debug_mode INTEGER,
    dbupddate TEXT
);
