-- Users, their PIN policies and their shifts.

-- type: 2 store staff who may run a register, 3 sales staff; other types get no shift at login.
-- password and pin hold PBKDF2 digests "pbkdf2-sha256$<iterations>$<salt hex>$<key hex>", never the secret.
-- edit_document_sequence: 1 when the user may change the fiscal running numbers (a main-menu access flag);
-- edit_device_setup: 1 when the user may open the device's settings and change its printers and card terminals.
CREATE TABLE IF NOT EXISTS iuser (
    code TEXT NOT NULL PRIMARY KEY,
    descr TEXT,
    type INTEGER,
    cashier INTEGER NOT NULL DEFAULT 0,
    salesman INTEGER NOT NULL DEFAULT 0,
    edit_document_sequence INTEGER NOT NULL DEFAULT 0,
    edit_device_setup INTEGER NOT NULL DEFAULT 0,
    password TEXT,
    pin TEXT,
    active INTEGER NOT NULL DEFAULT 1,
    dbupddate TEXT
);

-- The photo a user chose on this device: the file copied into the data folder (owner-only). Kept apart
-- from iuser, which the back office replaces whole, so that a synchronisation does not take it away.
CREATE TABLE IF NOT EXISTS iuser_photo (
    iuser TEXT NOT NULL PRIMARY KEY,
    photo TEXT NOT NULL,
    dbupddate TEXT
);

-- A row means: this user unlocks the till with a PIN in this store.
CREATE TABLE IF NOT EXISTS iuser_pin_policy (
    store TEXT NOT NULL,
    iuser TEXT NOT NULL,
    dbupddate TEXT,
    PRIMARY KEY (store, iuser)
);

-- A shift. type 2: a cashier's shift. attid is given when the shift is stored as started; a login
-- attendance that was never started has none.
CREATE TABLE IF NOT EXISTS attendance (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    attid INTEGER,
    type INTEGER NOT NULL DEFAULT 2,
    store TEXT NOT NULL,
    iuser TEXT NOT NULL,
    start TEXT,
    finish TEXT,
    curdate TEXT,
    upddate TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS attendance_open ON attendance (store, type, finish);

-- A salesman's presence at the counter. change_allowed 1: the device that made it may close it.
CREATE TABLE IF NOT EXISTS attendance_salesman (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    store TEXT NOT NULL,
    iuser TEXT NOT NULL,
    start TEXT,
    finish TEXT,
    change_allowed INTEGER,
    curdate TEXT,
    upddate TEXT,
    dbupddate TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS attendance_salesman_open ON attendance_salesman (store, finish);
