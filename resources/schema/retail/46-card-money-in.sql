-- A card approval is money taken in: the payment row an approval stands for (waiting for its sale or booked
-- with it: its sale, line and way) is never a row of money paid out, whatever writes it. A row of a document
-- that pays out, signed -1, or of a negative amount (paid out under sign +1) is refused while an approval
-- names it, and an approval is refused a row that pays out. A cancelled row counts for nothing: cancelling a sale (which pays the money back by hand) stays as
-- it is.
CREATE TRIGGER IF NOT EXISTS ct_temp_card_money_in_insert BEFORE INSERT ON ct_temp
WHEN NEW.canceled = 0
 AND EXISTS (SELECT 1 FROM card_approval a WHERE a.dt_map = NEW.map AND a.dt_pda = NEW.pda AND a.ct_line = NEW.line AND a.payway = NEW.payway AND a.state IN (0, 1))
 AND (NEW.sign < 0 OR NEW.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = NEW.payway_doctype AND d.sign < 0))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
CREATE TRIGGER IF NOT EXISTS ct_temp_card_money_in_update BEFORE UPDATE ON ct_temp
WHEN NEW.canceled = 0
 AND EXISTS (SELECT 1 FROM card_approval a WHERE a.dt_map = NEW.map AND a.dt_pda = NEW.pda AND a.ct_line = NEW.line AND a.payway = NEW.payway AND a.state IN (0, 1))
 AND (NEW.sign < 0 OR NEW.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = NEW.payway_doctype AND d.sign < 0))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
CREATE TRIGGER IF NOT EXISTS ct_card_money_in_insert BEFORE INSERT ON ct
WHEN NEW.canceled = 0
 AND EXISTS (SELECT 1 FROM card_approval a WHERE a.dt_map = NEW.map AND a.dt_pda = NEW.pda AND a.ct_line = NEW.line AND a.payway = NEW.payway AND a.state IN (0, 1))
 AND (NEW.sign < 0 OR NEW.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = NEW.payway_doctype AND d.sign < 0))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
CREATE TRIGGER IF NOT EXISTS ct_card_money_in_update BEFORE UPDATE ON ct
WHEN NEW.canceled = 0
 AND EXISTS (SELECT 1 FROM card_approval a WHERE a.dt_map = NEW.map AND a.dt_pda = NEW.pda AND a.ct_line = NEW.line AND a.payway = NEW.payway AND a.state IN (0, 1))
 AND (NEW.sign < 0 OR NEW.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = NEW.payway_doctype AND d.sign < 0))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
CREATE TRIGGER IF NOT EXISTS card_approval_money_in_insert BEFORE INSERT ON card_approval
WHEN NEW.state IN (0, 1) AND NEW.ct_line IS NOT NULL
 AND (EXISTS (SELECT 1 FROM ct_temp r WHERE r.map = NEW.dt_map AND r.pda = NEW.dt_pda AND r.line = NEW.ct_line AND r.payway = NEW.payway AND r.canceled = 0
              AND (r.sign < 0 OR r.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = r.payway_doctype AND d.sign < 0)))
      OR EXISTS (SELECT 1 FROM ct r WHERE r.map = NEW.dt_map AND r.pda = NEW.dt_pda AND r.line = NEW.ct_line AND r.payway = NEW.payway AND r.canceled = 0
                 AND (r.sign < 0 OR r.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = r.payway_doctype AND d.sign < 0))))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
CREATE TRIGGER IF NOT EXISTS card_approval_money_in_update BEFORE UPDATE ON card_approval
WHEN NEW.state IN (0, 1) AND NEW.ct_line IS NOT NULL
 AND (EXISTS (SELECT 1 FROM ct_temp r WHERE r.map = NEW.dt_map AND r.pda = NEW.dt_pda AND r.line = NEW.ct_line AND r.payway = NEW.payway AND r.canceled = 0
              AND (r.sign < 0 OR r.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = r.payway_doctype AND d.sign < 0)))
      OR EXISTS (SELECT 1 FROM ct r WHERE r.map = NEW.dt_map AND r.pda = NEW.dt_pda AND r.line = NEW.ct_line AND r.payway = NEW.payway AND r.canceled = 0
                 AND (r.sign < 0 OR r.value < 0 OR EXISTS (SELECT 1 FROM payway_doctype d WHERE d.code = r.payway_doctype AND d.sign < 0))))
BEGIN SELECT RAISE(ABORT, 'a card approval is money taken in: its payment row cannot pay out'); END;
