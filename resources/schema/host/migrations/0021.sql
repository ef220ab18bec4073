-- The anonymous customer's club card: dial code of the mobile, club and card number; the store's
-- loyalty switch.
ALTER TABLE dt ADD COLUMN mobile_dial_code TEXT;
ALTER TABLE dt ADD COLUMN club TEXT;
ALTER TABLE dt ADD COLUMN cardnumber TEXT;
ALTER TABLE dt_temp ADD COLUMN mobile_dial_code TEXT;
ALTER TABLE dt_temp ADD COLUMN club TEXT;
ALTER TABLE dt_temp ADD COLUMN cardnumber TEXT;
ALTER TABLE store ADD COLUMN loyalty_active INTEGER;
