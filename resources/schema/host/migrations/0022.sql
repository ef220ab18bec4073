-- A document code's documents of a period (the candidates of a transformation) without reading the rest of
-- the table.
CREATE INDEX IF NOT EXISTS dt_store_doccode_insdate ON dt (store, doccode, insdate);
