-- Items, their types and VAT categories, and customers.

-- code: the e-invoicing platform's VAT category (1 = 24 %, 2 = 13 %, 3 = 6 %, 4 = 17 %, 5 = 9 %,
-- 6 = 4 %, 7 = 0 %, 8 = no VAT).
CREATE TABLE IF NOT EXISTS vat_category (
    code INTEGER NOT NULL PRIMARY KEY,
    descr TEXT,
    vat_perc REAL NOT NULL,
    mydata_descr TEXT,
    dbupddate TEXT
);

-- vsales 1: saleable goods; vsales2 1 with vsales3 0: samples. rgb: the colour of the item's rows.
CREATE TABLE IF NOT EXISTS itemtype (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    rgb TEXT,
    vsales INTEGER,
    vsales2 INTEGER,
    vsales3 INTEGER,
    dbupddate TEXT
);

-- price: the shelf price, VAT included. item_mode 1: the item has colour and size variants.
-- image: the item's picture as the back office sends it (PNG or JPEG bytes, base64); null when it sends none.
CREATE TABLE IF NOT EXISTS item (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    barcode TEXT,
    itemtype TEXT,
    vat_category INTEGER NOT NULL,
    measure TEXT,
    price REAL,
    item_mode INTEGER NOT NULL DEFAULT 0,
    colorcode TEXT,
    colordescr TEXT,
    sizecode TEXT,
    sizedescr TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    brand TEXT,
    image TEXT,
    dbupddate TEXT
);
-- Scanning looks items up by barcode on every line.
CREATE INDEX IF NOT EXISTS item_barcode ON item (barcode);

-- afm: the VAT number; doy: the tax office code; country: a country code.
CREATE TABLE IF NOT EXISTS customer (
    code TEXT NOT NULL PRIMARY KEY,
    fname TEXT,
    lname TEXT,
    address TEXT,
    address_nr TEXT,
    city TEXT,
    area TEXT,
    zip TEXT,
    country TEXT,
    phone1 TEXT,
    mobile TEXT,
    email TEXT,
    afm TEXT,
    doy TEXT,
    occupation TEXT,
    passport TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);
