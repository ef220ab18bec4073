-- Indexes of the history lists: each list reads one store's day (or days) of one device or one cash
-- register, so the day's rows are found without reading the whole table.
CREATE INDEX IF NOT EXISTS dt_history_device ON dt (store, pda, curdate);
CREATE INDEX IF NOT EXISTS dt_history_register ON dt (store, cash_register, curdate);
CREATE INDEX IF NOT EXISTS ct_history_device ON ct (store, pda, curdate);
CREATE INDEX IF NOT EXISTS dt_temp_history_device ON dt_temp (store, pda, curdate);
