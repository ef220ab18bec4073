-- Every amount a card terminal approved, written the moment the approval arrives, before anything shows it.
-- `dt_map`/`dt_pda` name the sale it was asked for, `ct_line` the payment row it became, `refusal` why it is
-- no payment, `reference` the request's when the cashier confirmed it. Its states and their moves:
-- src/retail/checkout/CardRequestStates.h. Local only, no change log.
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
