-- A database an earlier build took through migration 0043 got no change-log row for the traces it named as
-- held by the platform without a usable mark: the back office, which learns traces from the log, still holds
-- them as authenticated. Each such trace still so named, and not logged so, is logged now, as a save writes
-- it. (The marks it only rewrote into their one form cannot be told apart from marks stored so.)
INSERT INTO mydata_document_trace_log (log_action, log_date, log_transfer, log_transfer2, map, pda, mydata_service,
        status, message, signature, uid, mark, canceled, curdate, upddate)
    SELECT 'U', strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), 0, 0, t.map, t.pda, t.mydata_service, t.status,
        t.message, t.signature, t.uid, t.mark, t.canceled, t.curdate, t.upddate
    FROM mydata_document_trace t
    WHERE t.status = 2
      AND (substr(t.message, 1, 29) = 'messageEInvoicingStoredNoMark'
           OR substr(t.message, 1, 32) = 'messageEInvoicingStoredMarkTaken')
      AND NOT EXISTS (SELECT 1 FROM mydata_document_trace_log l
          WHERE l.map = t.map AND l.pda = t.pda AND l.status = 2 AND l.message IS t.message);
