-- Every amount a card terminal approved, written the moment the approval arrives, before anything shows it.
-- `dt_map`/`dt_pda` name the sale it was asked for, `ct_line` the payment row it became, `refusal` why it is
-- no payment, `reference` the request's when the cashier confirmed it, `settled_as` what the cashier said was
-- done with it once it was listed without a sale ('refunded' on the terminal, 'by_hand' entered by hand). Its states and their moves:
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
    settled_as TEXT,
    PRIMARY KEY (map, pda)
);
CREATE INDEX IF NOT EXISTS card_approval_sale ON card_approval (dt_map, dt_pda);
