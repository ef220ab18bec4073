-- How documents of a code print at a store's register (synchronised, read only).
-- print_way: 0 never, 1 after asking, 2 at once. type_of_taxstring: 0 none, 1 to 3 a layout.
-- mydata_service: the e-invoicing service that must authenticate the document before it prints.
CREATE TABLE IF NOT EXISTS document_print_setup (
    store TEXT NOT NULL,
    cash_register TEXT NOT NULL,
    doccode TEXT NOT NULL,
    print_way INTEGER,
    print_form TEXT,
    num_of_copy INTEGER,
    pdf_export INTEGER,
    print_form_card TEXT,
    type_of_taxstring INTEGER,
    symbol_for_taxstring TEXT,
    allows_reprint INTEGER,
    mydata_service TEXT,
    dbupddate TEXT,
    PRIMARY KEY (store, cash_register, doccode)
);
