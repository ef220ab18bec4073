#pragma once

#include "core/Error.h"
#include "db/PersistentRecord.h"

// A variable: what a line of a register document is booked against. `variable_type` groups the variables
// a document type may take (`Document::allows_variable_type`); `vat_category` gives the VAT included in a
// line's value (none: no VAT).
class Variable : public PersistentRecord {
    TAMEIO_RECORD(Variable)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(variable_type, setVariable_type)
    TAMEIO_INT(vat_category, setVat_category)
    TAMEIO_INT(active, setActive)

    // The VAT rate of the variable's category (0 without one).
    double vatPerc() const;

    static std::shared_ptr<Variable> cachedVariable(const QString& code);
    // The active variables of a type, by code; none for an empty type.
    static QList<std::shared_ptr<Variable>> fetchVariblesForDocumentVariableType(const QString& variableType,
                                                                                 Error* error = nullptr);
};
