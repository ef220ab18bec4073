-- Every card payment sent to the terminal, written before a byte goes out: a kill while the terminal works
-- leaves the trace that the card may have been charged. `dt_map`/`dt_pda` name the sale, `terminal` the
-- terminal's address, `session_number` the reference the request carried. `state`: 0 sent, its outcome
-- unknown; 1 answered by the terminal; 2 the cashier says the terminal approved it (`approval_map`/
-- `approval_pda` name the approval written for it); 3 the cashier says it did not; 4 never reached the
-- terminal (no link); 5 its sale gone, listed at a start and settled by hand. Local only, no change log.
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
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS card_request_sale ON card_request (dt_map, dt_pda, state);
