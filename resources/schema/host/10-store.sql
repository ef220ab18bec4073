-- Stores and the stores each user may log into. Master data: synchronised from the back office, read here.

-- req_pass_iuser 2: every user of the store must unlock the till with a PIN.
-- def_customer: the customer a new sale starts with.
-- latitude / longitude: decimal degrees as text, for the stock map.
-- phone: the store's own telephone, printed in the header of its pages.
CREATE TABLE IF NOT EXISTS store (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    company TEXT,
    address TEXT,
    city TEXT,
    district TEXT,
    country TEXT,
    phone TEXT,
    latitude TEXT,
    longitude TEXT,
    mydata_code TEXT,
    def_customer TEXT,
    req_pass_iuser INTEGER,
    receipt_policy_scenario TEXT,
    document_relative_scenario TEXT,
    voucher_scenario TEXT,
    changecard_scenario TEXT,
    giftcard_scenario TEXT,
    print_server_url TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);

CREATE TABLE IF NOT EXISTS userstore (
    iuser TEXT NOT NULL,
    store TEXT NOT NULL,
    dbupddate TEXT,
    PRIMARY KEY (iuser, store)
);
