-- Payment ways and payment document types, countries, voucher scenarios.

-- type: 1 cash, 2 card, 3 gift card, any other value: other.
CREATE TABLE IF NOT EXISTS payway (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    type INTEGER NOT NULL,
    mydata_code TEXT,
    mydata_descr TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);

-- sign: +1 money in, -1 money out. payway: the default payment way; payways_allowed: the allowed ones,
-- comma-separated. to_code: the type of the row that enters the receiving register of a transfer.
-- view_list_pos: which registers a movement may name (1 main only, 2 other only, else all).
CREATE TABLE IF NOT EXISTS payway_doctype (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    sign INTEGER NOT NULL,
    payway TEXT,
    payways_allowed TEXT,
    to_code TEXT,
    view_list_pos INTEGER,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);

-- A payment way's text per language (language "el", "en").
CREATE TABLE IF NOT EXISTS payway_lang_descr (
    code TEXT NOT NULL,
    language TEXT NOT NULL,
    descr TEXT,
    dbupddate TEXT,
    PRIMARY KEY (code, language)
);

CREATE TABLE IF NOT EXISTS payway_doctype_lang_descr (
    code TEXT NOT NULL,
    language TEXT NOT NULL,
    descr TEXT,
    dbupddate TEXT,
    PRIMARY KEY (code, language)
);

-- alpha2: the ISO country code sent to the e-invoicing platform.
CREATE TABLE IF NOT EXISTS country (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    alpha2 TEXT,
    nationality TEXT,
    dbupddate TEXT
);

CREATE TABLE IF NOT EXISTS country_lang_descr (
    code TEXT NOT NULL,
    language TEXT NOT NULL,
    descr TEXT,
    nationality TEXT,
    dbupddate TEXT,
    PRIMARY KEY (code, language)
);

-- voucher_message: the code of the message printed on vouchers; print_form_voucher: their print form.
-- Issuing: a sale whose amount to pay reaches issue_min_value (none: the scenario issues nothing) issues
-- one voucher worth issue_value (type_of_calc 1) or issue_pcnt_value percent (2), valid from the sale's
-- day for valid_days days (none: 365). auto_create_code 1: the voucher gets a code of its own at once;
-- auto_print 1: the completion prints it without asking; check_value_in_issue 1: the cashier confirms
-- the value before printing.
CREATE TABLE IF NOT EXISTS voucher_scenario (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    voucher_message TEXT,
    print_form_voucher TEXT,
    auto_create_code INTEGER NOT NULL DEFAULT 0,
    auto_print INTEGER NOT NULL DEFAULT 0,
    check_value_in_issue INTEGER NOT NULL DEFAULT 0,
    issue_min_value REAL,
    type_of_calc INTEGER NOT NULL DEFAULT 1,
    issue_value REAL,
    issue_pcnt_value REAL,
    valid_days INTEGER,
    dbupddate TEXT
);

-- Exchange cards. A store names its scenario (store.changecard_scenario). type_of_check: 1 warn about
-- returned items past their exchange date, 2 refuse them; type_of_barcode: 1 barcode, 2 QR code.
CREATE TABLE IF NOT EXISTS change_card_scenario (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    type_of_check INTEGER,
    type_of_barcode INTEGER,
    dbupddate TEXT
);

-- The exchange-card settings of a document code: the scenario that applies (empty for none), whether the
-- document takes back exchange-card items (allows_return) and issues cards (allows_issue).
CREATE TABLE IF NOT EXISTS change_card_scenario_per_doc (
    doccode TEXT NOT NULL PRIMARY KEY,
    changecard_scenario TEXT,
    allows_return INTEGER,
    allows_issue INTEGER,
    dbupddate TEXT
);
