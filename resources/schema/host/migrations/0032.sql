-- edit_settings: 1 when the user may open the device's settings (language, lock, terminals, printers).
ALTER TABLE iuser ADD COLUMN edit_settings INTEGER NOT NULL DEFAULT 0;
