-- A document's payment row takes money in or pays it out as its finished document does: it carries the
-- payment type of the document's type and that type's sign, whoever writes it and in whichever order the
-- header and its rows are written. A cancelled row (a cancellation pays back by hand) stays as it is, and so
-- do the register's and the store's cash movements (from_document 0), which belong to no document.
CREATE TRIGGER IF NOT EXISTS ct_as_document_insert BEFORE INSERT ON ct
WHEN NEW.canceled = 0 AND NEW.from_document = 1
 AND EXISTS (SELECT 1 FROM dt JOIN document d ON d.code = dt.doccode
             WHERE dt.map = NEW.map AND dt.pda = NEW.pda AND ifnull(d.payway_doctype, '') <> ''
               AND (NEW.payway_doctype <> d.payway_doctype
                    OR EXISTS (SELECT 1 FROM payway_doctype p WHERE p.code = d.payway_doctype AND p.sign <> NEW.sign)))
BEGIN SELECT RAISE(ABORT, 'a payment row takes money in or pays it out as its document does'); END;
CREATE TRIGGER IF NOT EXISTS ct_as_document_update
BEFORE UPDATE OF map, pda, canceled, from_document, payway_doctype, sign ON ct
WHEN NEW.canceled = 0 AND NEW.from_document = 1
 AND EXISTS (SELECT 1 FROM dt JOIN document d ON d.code = dt.doccode
             WHERE dt.map = NEW.map AND dt.pda = NEW.pda AND ifnull(d.payway_doctype, '') <> ''
               AND (NEW.payway_doctype <> d.payway_doctype
                    OR EXISTS (SELECT 1 FROM payway_doctype p WHERE p.code = d.payway_doctype AND p.sign <> NEW.sign)))
BEGIN SELECT RAISE(ABORT, 'a payment row takes money in or pays it out as its document does'); END;
CREATE TRIGGER IF NOT EXISTS dt_rows_as_document_insert AFTER INSERT ON dt
WHEN EXISTS (SELECT 1 FROM ct r JOIN document d ON d.code = NEW.doccode
             WHERE r.map = NEW.map AND r.pda = NEW.pda AND r.canceled = 0 AND r.from_document = 1
               AND ifnull(d.payway_doctype, '') <> ''
               AND (r.payway_doctype <> d.payway_doctype
                    OR EXISTS (SELECT 1 FROM payway_doctype p WHERE p.code = d.payway_doctype AND p.sign <> r.sign)))
BEGIN SELECT RAISE(ABORT, 'a payment row takes money in or pays it out as its document does'); END;
