-- Series of handwritten documents, per document code. check_exists: how a number already used in the
-- series is reported when the header is saved (1 a warning the cashier may pass, 2 a refusal, 0 nothing).
CREATE TABLE IF NOT EXISTS document_handwritten_seq (
    doccode TEXT NOT NULL,
    code TEXT NOT NULL,
    descr TEXT,
    check_exists INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (doccode, code)
);

-- Values of the header's free lists (list 1 to 4).
CREATE TABLE IF NOT EXISTS dt_freelist_value (
    list INTEGER NOT NULL CHECK (list BETWEEN 1 AND 4),
    code TEXT NOT NULL,
    descr TEXT,
    PRIMARY KEY (list, code)
);

-- Campaigns synchronised from the back office, offered in a document's header. store: the store a campaign
-- runs in (empty: every store); fdate / tdate: the days it runs (empty: no bound).
CREATE TABLE IF NOT EXISTS campaign (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    store TEXT,
    fdate TEXT,
    tdate TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);
