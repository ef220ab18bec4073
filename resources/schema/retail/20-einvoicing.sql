-- The e-invoicing trace of one document header (dt.map, dt.pda).
-- status: 1 authenticated, 0 refused or unreadable, -1 request failed, -2 not sent, null never tried.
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
