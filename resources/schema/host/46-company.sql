-- Companies (a store names its own in store.company) and units of measure (item.measure); master data.
-- mydata_official_descr: the company's registered name sent to the e-invoicing platform.
CREATE TABLE IF NOT EXISTS company (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    mydata_official_descr TEXT,
    country TEXT,
    dbupddate TEXT
);

-- mydata_code: the e-invoicing platform's unit code (1 pieces, 2 kilograms, 3 litres ...).
CREATE TABLE IF NOT EXISTS measure (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    mydata_code TEXT,
    dbupddate TEXT
);
