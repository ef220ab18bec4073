-- An answer that authenticates nothing is status 0, whether refused or unreadable: an earlier build stored
-- -3 for an unreadable one and wrote it into the change log the back office reads. Its reason (the message)
-- already says the outcome is unknown. The change log is made here when the database has none yet, as the
-- start would make it, so that its rows can be mended in the same step.
-- Every trace this upgrade changes is named here and gets its change-log row at the end, as a save writes
-- one: the back office learns traces from the log.
CREATE TABLE mydata_trace_upgraded (map INTEGER NOT NULL, pda TEXT NOT NULL, PRIMARY KEY (map, pda));
INSERT INTO mydata_trace_upgraded (map, pda) SELECT map, pda FROM mydata_document_trace WHERE status = -3;
UPDATE mydata_document_trace SET status = 0 WHERE status = -3;
CREATE TABLE IF NOT EXISTS mydata_document_trace_log (log_id INTEGER PRIMARY KEY AUTOINCREMENT, log_action TEXT,
    log_date TEXT, log_transfer INTEGER DEFAULT 0, log_transfer_date TEXT, log_transfer2 INTEGER DEFAULT 0,
    log_transfer2_date TEXT, map INTEGER, pda TEXT, mydata_service TEXT, status INTEGER, message TEXT,
    signature TEXT, uid TEXT, mark TEXT, send_data TEXT, get_data TEXT, canceled INTEGER, curdate TEXT,
    upddate TEXT);
UPDATE mydata_document_trace_log SET status = 0 WHERE status = -3;

-- Every authenticated mark in its one form: digits only, no sign, no fraction, no leading zeros, at most 18
-- digits (" 777 ", "+778", "779.0" and "0777" read as 777, 778, 779 and 777). Only the marks not yet in
-- that form are read again here.
CREATE TABLE mydata_mark_upgrade (map INTEGER NOT NULL, pda TEXT NOT NULL, given TEXT, form TEXT,
    PRIMARY KEY (map, pda));
INSERT INTO mydata_mark_upgrade (map, pda, given, form)
    SELECT map, pda, mark, trim(ifnull(mark, ''), ' ' || char(9, 10, 13))
    FROM mydata_document_trace
    WHERE status = 1 AND NOT (ifnull(mark, '') GLOB '[1-9]*' AND mark NOT GLOB '*[^0-9]*' AND length(mark) <= 18);
UPDATE mydata_mark_upgrade SET form = substr(form, 2) WHERE form GLOB '+*';
UPDATE mydata_mark_upgrade SET form = substr(form, 1, instr(form, '.') - 1)
    WHERE instr(form, '.') > 1 AND substr(form, instr(form, '.') + 1) NOT GLOB '*[^0]*';
UPDATE mydata_mark_upgrade SET form = ltrim(form, '0');
INSERT OR IGNORE INTO mydata_trace_upgraded (map, pda) SELECT map, pda FROM mydata_mark_upgrade;

-- A text that is no mark authenticates nothing: the document stays held by the platform without its mark
-- (status 2, never posted again), named with what was stored, so that the cashier enters its mark.
UPDATE mydata_document_trace
    SET status = 2, mark = NULL,
        message = 'messageEInvoicingStoredNoMark [mark : ' || ifnull((SELECT given FROM mydata_mark_upgrade u
            WHERE u.map = mydata_document_trace.map AND u.pda = mydata_document_trace.pda), '') || ']'
    WHERE status = 1 AND (map, pda) IN (SELECT map, pda FROM mydata_mark_upgrade
        WHERE form = '' OR form GLOB '*[^0-9]*' OR length(form) > 18);
UPDATE mydata_document_trace
    SET mark = (SELECT form FROM mydata_mark_upgrade u
        WHERE u.map = mydata_document_trace.map AND u.pda = mydata_document_trace.pda)
    WHERE status = 1 AND (map, pda) IN (SELECT map, pda FROM mydata_mark_upgrade);
DROP TABLE mydata_mark_upgrade;

-- One mark, one document: of the documents holding one mark the first keeps it, the others are held by the
-- platform without a mark of their own, named with the mark they were stored with.
UPDATE mydata_document_trace
    SET status = 2, message = 'messageEInvoicingStoredMarkTaken [mark : ' || mark || ']', mark = NULL
    WHERE status = 1
      AND mark IN (SELECT mark FROM mydata_document_trace WHERE status = 1 GROUP BY mark HAVING count(1) > 1)
      AND EXISTS (SELECT 1 FROM mydata_document_trace o
          WHERE o.status = 1 AND o.mark = mydata_document_trace.mark
            AND (ifnull(o.curdate, '') < ifnull(mydata_document_trace.curdate, '')
                 OR (ifnull(o.curdate, '') = ifnull(mydata_document_trace.curdate, '')
                     AND (o.map < mydata_document_trace.map
                          OR (o.map = mydata_document_trace.map AND o.pda < mydata_document_trace.pda)))));

-- The documents a later one shared its mark with (no trace held these reasons before this upgrade).
INSERT OR IGNORE INTO mydata_trace_upgraded (map, pda)
    SELECT map, pda FROM mydata_document_trace
    WHERE status = 2 AND substr(message, 1, 32) = 'messageEInvoicingStoredMarkTaken';
-- Their log rows as the record layer writes an update's: not yet taken by the back office, the JSON and
-- the answer kept out.
INSERT INTO mydata_document_trace_log (log_action, log_date, log_transfer, log_transfer2, map, pda, mydata_service,
        status, message, signature, uid, mark, canceled, curdate, upddate)
    SELECT 'U', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), 0, 0, t.map, t.pda, t.mydata_service, t.status,
        t.message, t.signature, t.uid, t.mark, t.canceled, t.curdate, t.upddate
    FROM mydata_document_trace t
    JOIN mydata_trace_upgraded u ON u.map = t.map AND u.pda = t.pda;
DROP TABLE mydata_trace_upgraded;

-- From now on the database itself holds both rules, whatever saves a trace. (A save that authenticates
-- without a mark holds none to collide on; the exchange never stores one so.)
DROP INDEX IF EXISTS mydata_document_trace_mark;
CREATE UNIQUE INDEX mydata_document_trace_one_mark ON mydata_document_trace (mark) WHERE status = 1 AND mark <> '';
CREATE TRIGGER mydata_document_trace_mark_form_insert BEFORE INSERT ON mydata_document_trace
    WHEN NEW.status = 1 AND ifnull(NEW.mark, '') <> ''
        AND NOT (NEW.mark GLOB '[1-9]*' AND NEW.mark NOT GLOB '*[^0-9]*' AND length(NEW.mark) <= 18)
BEGIN
    SELECT RAISE(ABORT, 'an authenticated e-invoicing trace holds its mark as 1 to 18 digits without leading zeros');
END;
CREATE TRIGGER mydata_document_trace_mark_form_update BEFORE UPDATE OF status, mark ON mydata_document_trace
    WHEN NEW.status = 1 AND ifnull(NEW.mark, '') <> ''
        AND NOT (NEW.mark GLOB '[1-9]*' AND NEW.mark NOT GLOB '*[^0-9]*' AND length(NEW.mark) <= 18)
BEGIN
    SELECT RAISE(ABORT, 'an authenticated e-invoicing trace holds its mark as 1 to 18 digits without leading zeros');
END;
