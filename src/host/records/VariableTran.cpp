/*
 * Works out the VAT and net parts of a variable line and copies lines between the finished and
 * temporary classes. A line holds its variable only as a code, which is looked up again when the
 * rate or description is needed. setVariableModel just stores that code, so calculateValues has to
 * run afterwards for the amounts to follow.
 */
#include "records/VariableTran.h"

#include "records/TransactionPricing.h"
#include "records/Variable.h"

TAMEIO_DEFINE_RECORD(VariableTran, {.table = "variable_tran",
                                    .primaryKey = {"map", "pda", "line"},
                                    .notNull = {"map", "pda", "line"}})
TAMEIO_DEFINE_RECORD(VariableTranTemp, {.table = "variable_tran_temp",
                                        .primaryKey = {"map", "pda", "line"},
                                        .notNull = {"map", "pda", "line"}})

std::shared_ptr<Variable> VariableTran::variableModel() const
{
    return Variable::cachedVariable(variable());
}

void VariableTran::setVariableModel(const std::shared_ptr<Variable>& model)
{
    setVariable(model ? model->code() : QString());
}

QString VariableTran::getVariableDescr() const
{
    const auto model = variableModel();
    if (model && !model->descr().isEmpty())
        return model->descr();
    return variable();
}

void VariableTran::calculateValues()
{
    const auto value = linevalue();
    if (!value) {
        setVat_value(std::nullopt);
        setNetvalue(std::nullopt);
        return;
    }
    const auto model = variableModel();
    const qint64 cents = TransactionPricing::toCents(*value);
    // A variable that cannot be found counts as rate 0, which makes the whole value net.
    const qint64 vat = TransactionPricing::vatOfValue(cents, model ? model->vatPerc() : 0);
    // The rounded value is written back so that the three amounts agree to the cent: 12.40 at 24%
    // is stored as 2.40 VAT and 10.00 net.
    setLinevalue(TransactionPricing::fromCents(cents));
    setVat_value(TransactionPricing::fromCents(vat));
    setNetvalue(TransactionPricing::fromCents(cents - vat));
}

std::shared_ptr<VariableTran> VariableTran::copy() const
{
    auto c = create();
    c->copyAllFromModel(*this);
    return c;
}

std::shared_ptr<VariableTran> VariableTran::copyAs(const RecordClass& cls) const
{
    // The cast is unchecked, so cls must make a VariableTran or a class derived from it.
    auto c = std::static_pointer_cast<VariableTran>(cls.make());
    c->copyAllFromModel(*this);
    c->prepareInsert();
    return c;
}
