-- Every finished document an earlier build numbered from this device's numbering names it (seq_doccode), so
-- that the database refuses its number a second time. The numbering is the one its type draws on: its common
-- document's when the register has a row for it, else its own; a type numbered by hand (but a cancellation)
-- draws on none.
CREATE TABLE dt_number_upgrade (map INTEGER NOT NULL, pda TEXT NOT NULL, store TEXT NOT NULL,
    cash_register TEXT NOT NULL, seq_doccode TEXT NOT NULL, seq TEXT NOT NULL, seq_nr INTEGER NOT NULL,
    doccode TEXT, PRIMARY KEY (map, pda));
INSERT INTO dt_number_upgrade (map, pda, store, cash_register, seq_doccode, seq, seq_nr, doccode)
    SELECT dt.map, dt.pda, ifnull(dt.store, ''), ifnull(dt.cash_register, ''),
           CASE WHEN ifnull(d.common_doc, '') <> '' AND EXISTS (SELECT 1 FROM document_sequence c
                    WHERE c.store = dt.store AND c.cash_register = dt.cash_register AND c.doccode = d.common_doc)
                THEN d.common_doc ELSE d.code END,
           ifnull(dt.seq, ''), dt.seq_nr, dt.doccode
    FROM dt JOIN document d ON d.code = dt.doccode
    WHERE dt.seq_nr IS NOT NULL AND dt.seq_doccode IS NULL AND (d.handwritten = 0 OR d.is_opposite = 1);
DELETE FROM dt_number_upgrade WHERE NOT EXISTS (SELECT 1 FROM document_sequence s
    WHERE s.store = dt_number_upgrade.store AND s.cash_register = dt_number_upgrade.cash_register
      AND s.doccode = dt_number_upgrade.seq_doccode);
CREATE INDEX dt_number_upgrade_number ON dt_number_upgrade (store, cash_register, seq_doccode, seq, seq_nr, map, pda);

-- Of the documents holding one number the first keeps it; each later one is named, not refused: the upgrade
-- goes on and the start tells the manager which documents to look at.
INSERT OR IGNORE INTO dt_number_shared (map, pda, doccode, seq, seq_nr)
    SELECT u.map, u.pda, u.doccode, u.seq, u.seq_nr FROM dt_number_upgrade u
    WHERE EXISTS (SELECT 1 FROM dt_number_upgrade o
        WHERE o.store = u.store AND o.cash_register = u.cash_register AND o.seq_doccode = u.seq_doccode
          AND o.seq = u.seq AND o.seq_nr = u.seq_nr AND (o.map < u.map OR (o.map = u.map AND o.pda < u.pda)));
UPDATE dt SET seq_doccode = (SELECT u.seq_doccode FROM dt_number_upgrade u WHERE u.map = dt.map AND u.pda = dt.pda)
    WHERE (map, pda) IN (SELECT map, pda FROM dt_number_upgrade)
      AND (map, pda) NOT IN (SELECT map, pda FROM dt_number_shared);
DROP TABLE dt_number_upgrade;
