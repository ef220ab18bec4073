-- Who may change the device's printers and card terminals (a main-menu access flag, like the running numbers).
ALTER TABLE iuser ADD COLUMN edit_device_setup INTEGER NOT NULL DEFAULT 0;
