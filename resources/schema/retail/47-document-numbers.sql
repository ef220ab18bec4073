-- A number this device hands out is handed out once: no two finished documents of one numbering (store,
-- register, the code of its document_sequence row) hold one series and number. A number typed by hand or
-- taken from another document names no numbering (seq_doccode NULL) and is not held here.
CREATE UNIQUE INDEX IF NOT EXISTS dt_number_once
    ON dt (ifnull(store, ''), ifnull(cash_register, ''), seq_doccode, ifnull(seq, ''), seq_nr)
    WHERE seq_doccode IS NOT NULL;

-- Finished documents an earlier build numbered with a number another finished document of the same numbering
-- already held: the upgrade leaves them out of the index above and names them here; the start tells them
-- once (told 1).
CREATE TABLE IF NOT EXISTS dt_number_shared (
    map INTEGER NOT NULL,
    pda TEXT NOT NULL,
    doccode TEXT,
    seq TEXT,
    seq_nr INTEGER,
    told INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (map, pda)
);
