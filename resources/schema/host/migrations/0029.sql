-- Voucher scenarios: whether printed vouchers may print again, and the text a typed voucher code must hold.
ALTER TABLE voucher_scenario ADD COLUMN allows_reprint INTEGER;
ALTER TABLE voucher_scenario ADD COLUMN found_value_in_code TEXT;
-- An item's change-card category (change_card_scenario_per_categ).
ALTER TABLE item ADD COLUMN changecard_categ TEXT;
