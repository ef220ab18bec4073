#pragma once

#include "db/PersistentRecord.h"

class Variable;

// A variable line of a register document, keyed like item lines: an amount (`linevalue`, VAT included)
// booked against a variable, with its VAT and net parts, notes and salesman. `VariableTran` rows belong to
// finished documents, `VariableTranTemp` to documents still being entered or parked.
class VariableTran : public PersistentRecord {
    TAMEIO_RECORD(VariableTran)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_TEXT(variable, setVariable)
    TAMEIO_NUMBER(linevalue, setLinevalue)
    TAMEIO_NUMBER(vat_value, setVat_value)
    TAMEIO_NUMBER(netvalue, setNetvalue)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_TEXT(salesman, setSalesman)
    TAMEIO_INT(canceled, setCanceled)

    // The variable the line names (nullptr for none or an unknown code); setting it sets `variable`.
    std::shared_ptr<Variable> variableModel() const;
    void setVariableModel(const std::shared_ptr<Variable>& variable);
    // What the line is shown as: the variable's description, else its code.
    QString getVariableDescr() const;
    // VAT and net from the value and the variable's VAT rate (VAT inside the value, to the cent); both
    // empty without a value.
    void calculateValues();
    // An unattached copy with the same values (the editor's working copy).
    std::shared_ptr<VariableTran> copy() const;
    // A new row of the given class (finished or temporary) with the same values, not yet stored.
    std::shared_ptr<VariableTran> copyAs(const RecordClass& cls) const;
};

class VariableTranTemp : public VariableTran {
    TAMEIO_RECORD(VariableTranTemp)
};
