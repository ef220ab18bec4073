/*
 * Binds the record to table print_form_setup, keyed by code.
 */
#include "retail/print/PrintFormSetup.h"

TAMEIO_DEFINE_RECORD(PrintFormSetup, {.table = "print_form_setup", .primaryKey = {"code"}, .notNull = {"code"}})
