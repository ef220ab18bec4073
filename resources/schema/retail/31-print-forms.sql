-- Print forms (synchronised, read only): the layouts a form draws with (xib_name: PDF pages) or the
-- print server's layout (datawindow_name: a JSON document), its header/footer templates and its paper.
-- type_of_paper: 1 roll, 2 sheet 210 x 148 mm, 3 sheet 210 x 297 mm; width_of_paper_roll in mm (0/null: 79).
CREATE TABLE IF NOT EXISTS print_form (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT NOT NULL,
    xib_name TEXT,
    datawindow_name TEXT,
    header_code TEXT,
    header_logo TEXT,
    footer_code TEXT,
    footer_logo TEXT,
    type_of_paper INTEGER,
    width_of_paper_roll REAL,
    print_sample INTEGER,
    dbupddate TEXT
);

-- The head of a header or footer template; its lines are print_form_setup_detail rows.
CREATE TABLE IF NOT EXISTS print_form_setup (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    dbupddate TEXT
);

-- Bands of amounts per VAT rate with the VAT returned to tax-free buyers (bounds inclusive).
CREATE TABLE IF NOT EXISTS tax_free_values (
    vat_pcnt REAL NOT NULL,
    from_value REAL NOT NULL,
    to_value REAL,
    return_vat_value REAL,
    return_percent_value REAL,
    dbupddate TEXT,
    PRIMARY KEY (vat_pcnt, from_value)
);
