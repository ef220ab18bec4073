-- Companies (a store names its own in store.company) and units of measure (item.measure); master data.
-- mydata_official_descr: the company's registered name sent to the e-invoicing platform.
-- afm: its VAT number; doy: its tax office (doy.code); freetext1-3: lines printed under its name.
CREATE TABLE IF NOT EXISTS company (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    fulldescr TEXT,
    profession TEXT,
    address TEXT,
    zip TEXT,
    city TEXT,
    phone1 TEXT,
    phone2 TEXT,
    afm TEXT,
    doy TEXT,
    freetext1 TEXT,
    freetext2 TEXT,
    freetext3 TEXT,
    mydata_official_descr TEXT,
    country TEXT,
    dbupddate TEXT
);

-- Tax offices (customer.doy, company.doy).
CREATE TABLE IF NOT EXISTS doy (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    dbupddate TEXT
);

-- mydata_code: the e-invoicing platform's unit code (1 pieces, 2 kilograms, 3 litres ...).
CREATE TABLE IF NOT EXISTS measure (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    mydata_code TEXT,
    dbupddate TEXT
);
