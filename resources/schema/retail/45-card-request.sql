-- Every card payment sent to the terminal, written before a byte goes out. `dt_map`/`dt_pda` name the sale,
-- `terminal` the terminal's address, `session_number` the reference the request carried, `settled_as` what the
-- cashier said was done with it once it was listed without a sale ('refunded' on the terminal, 'by_hand'). Its states and their
-- moves: src/retail/checkout/CardRequestStates.h. Local only, no change log.
CREATE TABLE IF NOT EXISTS card_request (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    dt_map INTEGER,
    dt_pda TEXT,
    store TEXT,
    cash_register TEXT,
    payway TEXT,
    amount REAL NOT NULL,
    terminal TEXT,
    session_number INTEGER,
    state INTEGER NOT NULL DEFAULT 0,
    approval_map INTEGER,
    approval_pda TEXT,
    curdate TEXT,
    upddate TEXT,
    settled_as TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS card_request_sale ON card_request (dt_map, dt_pda, state);
