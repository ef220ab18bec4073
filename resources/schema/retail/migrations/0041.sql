-- An item names its discount policy (disc_policy.code).
ALTER TABLE item ADD COLUMN disc_policy TEXT;
