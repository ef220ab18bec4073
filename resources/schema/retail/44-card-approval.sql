-- Every amount a card terminal approved, written the moment the approval arrives, before anything shows
-- it: a kill between the approval and the finished sale loses no charged card. `dt_map`/`dt_pda` name the
-- sale it was asked for, `ct_line` the payment row it became. `state`: 0 waiting for its sale, 1 in a
-- finished sale's payment rows, 2 settled by the cashier after it was listed (its sale gone or finished
-- without it), 3 not taken as a payment (`refusal` says why: above the amount asked, its amount not
-- readable, or no longer needed): listed for a refund, never a row. `reference` is the request's own
-- reference when the cashier confirmed an approval whose answer never arrived. Local only, no change log.
CREATE TABLE IF NOT EXISTS card_approval (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    dt_map INTEGER,
    dt_pda TEXT,
    ct_line INTEGER,
    store TEXT,
    cash_register TEXT,
    map_tran_pos INTEGER,
    payway TEXT,
    amount REAL NOT NULL,
    card_type TEXT,
    cardpan_masked TEXT,
    auth_code TEXT,
    rrn TEXT,
    stan TEXT,
    terminal_id TEXT,
    confirmation_date TEXT,
    state INTEGER NOT NULL DEFAULT 0,
    curdate TEXT,
    upddate TEXT,
    refusal TEXT,
    reference TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS card_approval_sale ON card_approval (dt_map, dt_pda);
