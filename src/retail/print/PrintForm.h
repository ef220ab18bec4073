#pragma once

#include "db/PersistentRecord.h"

// One print form: the layouts it draws with, its header and footer templates, its paper
// (synchronised, read only). An empty record has neither layout, so a job given it prints nothing.
class PrintForm : public PersistentRecord {
    TAMEIO_RECORD(PrintForm)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    // Base name of the form's table layouts: the form prints as PDF pages.
    TAMEIO_TEXT(xib_name, setXib_name)
    // The print server's layout: the form prints as a JSON document sent to a web print server.
    TAMEIO_TEXT(datawindow_name, setDatawindow_name)
    TAMEIO_TEXT(header_code, setHeader_code)
    TAMEIO_TEXT(header_logo, setHeader_logo)
    TAMEIO_TEXT(footer_code, setFooter_code)
    TAMEIO_TEXT(footer_logo, setFooter_logo)
    // 1 roll, 2 sheet 210 x 148 mm, 3 sheet 210 x 297 mm; null left to the page size rule.
    TAMEIO_INT(type_of_paper, setType_of_paper)
    // Millimetres; 0 or null means 79.
    TAMEIO_NUMBER(width_of_paper_roll, setWidth_of_paper_roll)
    // 1: lines marked as sample items print too.
    TAMEIO_INT(print_sample, setPrint_sample)
    TAMEIO_DATE(dbupddate, setDbupddate)

    // The row of a code; nullptr when it cannot be loaded.
    static std::shared_ptr<PrintForm> initWithCode(const QString& code);
    // The cached or loaded form; the empty record (cached too) when there is no row; nullptr for an empty code.
    static std::shared_ptr<PrintForm> cachedPrintFormForCode(const QString& code);
    // The forms in use at the device's store and register: receipt and card forms of its document print
    // setups whose document exists, and the voucher form of the store's scenario; each once.
    static QList<std::shared_ptr<PrintForm>> fetchActivePrintFormForLoginStoreAndCashRegister(Error* error = nullptr);
};
