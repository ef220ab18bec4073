-- The lines of header and footer templates (synchronised, read only): HTML with column tags that stand
-- for values of the document being printed. print_form_setup is the template's code.
CREATE TABLE IF NOT EXISTS print_form_setup_detail (
    print_form_setup TEXT NOT NULL,
    line INTEGER NOT NULL,
    note TEXT NOT NULL,
    dbupddate TEXT,
    PRIMARY KEY (print_form_setup, line)
);

-- Texts printed on vouchers; a store's voucher scenario names its message (voucher_scenario.voucher_message).
CREATE TABLE IF NOT EXISTS voucher_message (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    dbupddate TEXT
);

-- Reasons a store document gives (dt.reason), printed by their text.
CREATE TABLE IF NOT EXISTS reason (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    dbupddate TEXT
);
