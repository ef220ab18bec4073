// Changes to an open document: header columns, lines, other records and the document discount.

#include "transaction/TransactionsObject.h"

#include "records/VariableTran.h"

#include "core/NumberMethods.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "transaction/TransactionErrors.h"

using namespace TransactionPricing;

namespace {

// The item a lookup found, or nothing with the lookup's error or "not found" for the typed key.
std::shared_ptr<Item> foundItem(std::shared_ptr<Item> item, const Error& lookupError, const QString& key,
                                Error* error)
{
    // A failed read comes before "not found": the item's existence is then unknown, and telling
    // the user that the key is wrong would mislead.
    if (lookupError) {
        setError(error, lookupError);
        return nullptr;
    }
    // An item missing without a lookup error still returns null, but with the error set, so
    // callers need to test only the pointer.
    if (!item)
        setError(error, TransactionErrors::itemNotFound(key));
    return item;
}

const QString kDiscPerc = QStringLiteral("disc_perc");
const QString kDiscValue = QStringLiteral("disc_value");

// An invalid variant and a typed null both count as empty. Empty and 0 differ: for an old empty
// value and a new 0, aNull is true and bNull false, so the result is false and the edit goes
// ahead.
bool sameValue(const QVariant& a, const QVariant& b)
{
    const bool aNull = !a.isValid() || a.isNull();
    const bool bNull = !b.isValid() || b.isNull();
    if (aNull || bNull)
        return aNull == bNull;
    return a == b;
}

// Matches by address, not by key or content: a copy with the same columns is another record.
// Returns -1 when nothing matches, which also covers an empty list.
template <class List, class T>
int indexOfPointer(const List& list, const T* p)
{
    for (int i = 0; i < list.size(); ++i) {
        if (list.at(i).get() == p)
            return i;
    }
    return -1;
}

} // namespace

// ---- Header

bool TransactionsObject::refreshTransactionValueForColumn(const QVariant& value, const QString& column, Error* error)
{
    if (!requireEditable(error))
        return false;
    // The two discount columns leave here because they depend on each other and have a permitted
    // range; a plain column write would skip both rules. They also skip the unchanged-value
    // shortcut below.
    if (column == kDiscPerc)
        return applyDiscPerc(optionalNumber(value), error);
    if (column == kDiscValue)
        return applyDiscValue(optionalNumber(value), error);

    const auto& dt = m_state.dt;
    // "freelist" carries a map of column names to values, not one value. There is no single old
    // value to compare, so `old` stays invalid and the map is written even if it changes nothing.
    const bool isMap = column == QLatin1String("freelist");
    const QVariant old = isMap ? QVariant() : dt->columnValue(column);
    // An unchanged value succeeds at once, without a listener call or a validation.
    if (!isMap && sameValue(old, value))
        return true;
    std::shared_ptr<Document> document;
    // The document type is looked up before the change starts, so an unknown code is refused while
    // the header still has its old one.
    if (column == QLatin1String("doccode")) {
        document = Document::cachedDocument(value.toString());
        if (!document) {
            setError(error, TransactionErrors::documentNotFound(value.toString()));
            return false;
        }
    }
    // An empty code passes, since it takes the customer off the document; only a code that was
    // really given must be known.
    if (column == QLatin1String("customer") && !value.toString().isEmpty()
        && !Customer::cachedCustomerForCode(value.toString())) {
        setError(error, TransactionErrors::customerNotFound(value.toString()));
        return false;
    }
    // Inside the change the column is written first and the hooks follow, so they find the new
    // value in the header and get the old one as an argument.
    const bool ok = applyChange(
        [&](Error*) {
            if (isMap) {
                const QVariantMap values = value.toMap();
                for (auto it = values.begin(); it != values.end(); ++it)
                    dt->setColumnValue(it.key(), it.value());
            } else {
                dt->setColumnValue(column, value);
            }
            if (document) {
                // What was loaded for the former document type goes together. Emptying
                // `m_policies` without resetting the flag would leave an empty list that passes
                // for a loaded one. The doccode hook comes last and finds the new type in place.
                dt->applyDocumentType(*document);
                m_scenarioDoccode.clear();
                m_policies.clear();
                m_policiesLoaded = false;
                doccodeDidChangedFrom(old.toString());
            }
            if (column == QLatin1String("disc_limit"))
                discLimitMethods().headerDiscLimitDidChangeFrom(old.toString());
            // Runs for every column that reaches this point; for "freelist" it runs once, with an
            // invalid old value, not once per column in the map.
            didTransactionModifiedForColumnWithOldValue(column, old);
            return true;
        },
        error);
    if (!ok)
        return false;
    // Listeners hear of the change only once `applyChange` has accepted it, and before the
    // validation, whose result therefore belongs to the new value.
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
        d->transactionsObjectDidRefreshTransactionColumnFromOldValue(this, column, old);
    });
    validateTransaction();
    return true;
}

// For a record the caller has already edited in place. There is nothing left to write, so
// `applyChange` gets an empty step and the edit still passes through the same gate as the others.
bool TransactionsObject::refreshValuesForTransactionModel(const std::shared_ptr<PersistentRecord>& model, Error* error)
{
    if (!model) {
        setError(error, TransactionErrors::recordNotInDocument());
        return false;
    }
    if (!requireEditable(error))
        return false;
    // Decides only which listener call is made at the end: a record that is not among the others
    // is announced as a change of the lines.
    const bool isOther = indexOfPointer(m_state.others, model.get()) >= 0;
    const bool ok = applyChange([](Error*) { return true; }, error);
    if (!ok) {
        // The caller changed the record directly; it goes back to what is stored.
        if (!model->isNew()) {
            // A new record has no stored row to return to and keeps the caller's values. For a
            // stored one the amounts are worked out again, because they must follow the values
            // just put back.
            model->resetToOriginalRecord();
            recalculate();
        }
        return false;
    }
    if (isOther) {
        m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
            d->transactionsObjectDidModifiedOtherTransactionModels(this, {model});
        });
    } else {
        m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    }
    validateTransaction();
    return true;
}

// The records were changed by the caller and the list is not read. `reload` governs only the
// listener call for the lines; the validation runs either way.
bool TransactionsObject::applyTransactionModelsArrayWithReload(const RecordList& models, bool reload, Error* error)
{
    Q_UNUSED(models)
    if (!applyChange([](Error*) { return true; }, error, false))
        return false;
    if (reload)
        m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    validateTransaction();
    return true;
}

bool TransactionsObject::refreshTransactionModelWithValueForColumn(const std::shared_ptr<PersistentRecord>& model,
                                                                   const QVariant& value, const QString& column,
                                                                   Error* error)
{
    // The header has rules of its own for the document type, the customer and the discount, so it
    // takes the header path even when it arrives as an ordinary record.
    if (model && model == m_state.dt)
        return refreshTransactionValueForColumn(value, column, error);
    if (!requireEditable(error))
        return false;
    // Both positions are found before the change. A null record gives -1 twice and is refused like
    // one that belongs to another document.
    const int lineIndex = model ? indexOfPointer(m_state.lines, model.get()) : -1;
    const int otherIndex = model ? indexOfPointer(m_state.others, model.get()) : -1;
    if (lineIndex < 0 && otherIndex < 0) {
        setError(error, TransactionErrors::recordNotInDocument());
        return false;
    }
    const bool ok = applyChange(
        [&](Error*) {
            if (lineIndex >= 0) {
                // These four columns of a line go through the line's own handler for user input,
                // as optional numbers, so an emptied field arrives as "no value" and not as 0.
                // Other columns are written as they come.
                static const QStringList numbers = {QStringLiteral("qty"), QStringLiteral("price"), kDiscPerc, kDiscValue};
                if (numbers.contains(column))
                    m_state.lines.at(lineIndex)->didUserUpdateColumnWithValue(column, optionalNumber(value));
                else
                    model->setColumnValue(column, value);
            } else {
                model->setColumnValue(column, value);
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    if (lineIndex >= 0) {
        m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    } else {
        m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
            d->transactionsObjectDidModifiedOtherTransactionModels(this, {model});
        });
    }
    validateTransaction();
    return true;
}

// ---- Lines

std::shared_ptr<Pt> TransactionsObject::newPtModelForItem(const std::shared_ptr<Item>& item, std::optional<double> qty,
                                                          std::optional<double> price, std::optional<double> discPerc,
                                                          std::optional<double> discValue)
{
    if (!item)
        return nullptr;
    // The same choice of table as in `addPtModels`. A line made here needs no copy there, so the
    // pointer `addItemModel` hands back is the very line that entered the document.
    std::shared_ptr<Pt> line = m_state.useTemp ? std::shared_ptr<Pt>(PtTemp::initWithDefaultValues())
                                               : Pt::initWithDefaultValues();
    line->setItemModel(item);
    line->setItem_barcode(item->barcode());
    // Only a missing quantity falls back to the item's default, and then to 1. A given 0 stays 0;
    // testing the number instead of the optional would turn it into the default. The price follows
    // the same rule, ending at 0.
    line->setQty(qty ? *qty : item->defaultQty().value_or(1.0));
    line->setPrice(price ? *price : item->price().value_or(0.0));
    line->setDisc_perc(discPerc);
    line->setDisc_value(discValue);
    line->setVat(item->vatPerc());
    line->setVat_category(item->vat_category());
    line->setDt_disc_value(0.0);
    line->setDisc_policy(item->disc_policy());
    if (m_state.dt)
        line->setSalesman(m_state.dt->salesman());
    // Stays last, after the quantity, price, discounts and VAT have been set on the line.
    line->calculateValues();
    return line;
}

std::shared_ptr<Pt> TransactionsObject::addItemModel(const std::shared_ptr<Item>& item, std::optional<double> qty,
                                                     Error* error)
{
    if (!item) {
        setError(error, TransactionErrors::itemNotFound(QString()));
        return nullptr;
    }
    if (!requireEditable(error))
        return nullptr;
    // The line is built outside the document and returned only if `addPtModels` took it; after a
    // refusal the caller gets null, not a loose line.
    auto line = newPtModelForItem(item, qty);
    return addPtModels({line}, error) ? line : nullptr;
}

bool TransactionsObject::addItemModels(const QList<std::shared_ptr<Item>>& items, Error* error)
{
    if (!requireEditable(error))
        return false;
    QList<std::shared_ptr<Pt>> lines;
    // Null items are skipped. The rest go in through one call, so they are accepted or refused
    // together and listeners are told once; if none remain, the empty list counts as success.
    for (const auto& item : items) {
        if (item)
            lines.append(newPtModelForItem(item));
    }
    return addPtModels(lines, error);
}

std::shared_ptr<Pt> TransactionsObject::addItemWithCode(const QString& code, double qty, Error* error)
{
    Error e;
    // `foundItem` takes `e` by reference and reads it in its body, after the fetch has filled it.
    // Passed by value, it could be copied before the fetch ran, as the order of arguments is not
    // fixed.
    const auto item = foundItem(Item::fetchItemWithCode(code, &e), e, code, error);
    return item ? addItemModel(item, qty, error) : nullptr;
}

std::shared_ptr<Pt> TransactionsObject::addItemWithBarcode(const QString& barcode, double qty, Error* error)
{
    Error e;
    const auto item = foundItem(Item::fetchItemWithBarcode(barcode, &e), e, barcode, error);
    return item ? addItemModel(item, qty, error) : nullptr;
}

bool TransactionsObject::addPtModels(const QList<std::shared_ptr<Pt>>& lines, Error* error, bool checked)
{
    if (!requireEditable(error))
        return false;
    // Nothing to add is a success that leaves the document, its listeners and its validation
    // alone.
    if (lines.isEmpty())
        return true;
    // `checked` set to false skips this question. `fillOppositeTransaction` does so, because its
    // lines repeat a document that already exists.
    if (checked && !shouldAddItemModels(lines)) {
        setError(error, TransactionErrors::itemsNotAdded());
        return false;
    }
    const RecordClass& cls = m_state.useTemp ? PtTemp::staticRecordClass() : Pt::staticRecordClass();
    const bool ok = applyChange(
        [&](Error*) {
            // Read once and counted on locally: with 4 as the next number, two lines get 4 and 5
            // in the order given.
            qint64 next = nextLineNumber();
            for (const auto& given : lines) {
                // A line of the other table (a copy from another document) is taken over as a new line.
                const auto line = &given->recordClass() == &cls ? given : given->copyAs(cls);
                if (line != given)
                    line->prepareInsert();
                // Each line takes the key of this header, replacing any key it brought from
                // another document.
                line->setMap(m_state.dt->map());
                line->setPda(m_state.dt->pda());
                line->setLine(next++);
                m_state.lines.append(line);
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    validateTransaction();
    return true;
}

bool TransactionsObject::removePtModels(const QList<std::shared_ptr<Pt>>& lines, Error* error)
{
    const bool ok = applyChange(
        [&](Error*) {
            for (const auto& line : lines) {
                // Null lines and lines not in the document are passed over, so asking twice for
                // the same removal does no harm. The remaining lines keep their numbers.
                const int i = line ? indexOfPointer(m_state.lines, line.get()) : -1;
                if (i < 0)
                    continue;
                m_state.lines.removeAt(i);
                // A document with a temporary copy may have the line stored there. It is
                // remembered so that `prepareCancelationForDelete` can still include it when the
                // document is deleted.
                if (m_state.useTemp)
                    m_state.removedLines.append(line);
            }
            return true;
        },
        error);
    if (!ok)
        return false;
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) { d->transactionsObjectDidRefreshPtModels(this); });
    validateTransaction();
    return true;
}

// ---- Other records

void TransactionsObject::appendOtherTransactionModels(const RecordList& models)
{
    RecordList added;
    for (const auto& m : models) {
        // A record already present, by address, is neither added twice nor announced; if nothing
        // is new, listeners hear nothing.
        if (m && indexOfPointer(m_state.others, m.get()) < 0) {
            m_state.others.append(m);
            added.append(m);
        }
    }
    otherTransactionModelsDidChange(added);
}

void TransactionsObject::removeOtherTransactionModels(const RecordList& models)
{
    RecordList removed;
    bool variableLines = false;
    // The removal is held in a lambda because it runs either inside `applyChange` or directly. It
    // collects what really went, as the request may name records the document does not hold.
    auto take = [&](Error*) {
        for (const auto& m : models) {
            const int i = m ? indexOfPointer(m_state.others, m.get()) : -1;
            if (i >= 0) {
                m_state.others.removeAt(i);
                removed.append(m);
                variableLines = variableLines || std::dynamic_pointer_cast<VariableTran>(m);
            }
        }
        // Only ever raised here: an earlier reason for the variable rows to be dirty must survive
        // a removal that touches none.
        m_state.variableRowsDirty = m_state.variableRowsDirty || variableLines;
        return true;
    };
    // Asked of the whole request before anything is removed, since the way to run the removal must
    // be chosen first.
    bool anyVariable = false;
    for (const auto& m : models)
        anyVariable = anyVariable || std::dynamic_pointer_cast<VariableTran>(m);
    if (anyVariable && isCalculationActive()) {
        // A variable line changes the amount to pay and the temporary copy: one change, or none.
        Error e;
        // The method returns nothing, so a refusal is reported through the log call. It leaves
        // before the announcement below, because `removed` may already name records.
        if (!applyChange(take, &e)) {
            logErrorMessageWithTitle(e, QStringLiteral("alertTitleError"));
            return;
        }
    } else {
        take(nullptr);
    }
    otherTransactionModelsDidChange(removed);
}

void TransactionsObject::otherTransactionModelsDidChange(const RecordList& changed)
{
    if (changed.isEmpty())
        return;
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
        d->transactionsObjectDidModifiedOtherTransactionModels(this, changed);
    });
    // Listeners are told in any case, but the validation waits until the calculation is active.
    if (isCalculationActive())
        validateTransaction();
}

// ---- Document discount

bool TransactionsObject::shouldApplyDiscPerc(std::optional<double> perc) const
{
    if (!isCalculationActive())
        return false;
    // No percent means taking the discount off, which is allowed whenever the calculation is
    // active.
    if (!perc)
        return true;
    // Compared as whole hundredths, so the bounds are exact: 100 becomes 10000 and passes, 100.5
    // becomes 10050 and is refused.
    const qint64 p = toScaled(*perc, 2);
    return p >= 0 && p <= 10000;
}

bool TransactionsObject::shouldApplyDiscValue(std::optional<double> value) const
{
    if (!isCalculationActive())
        return false;
    if (!value)
        return true;
    const qint64 v = toCents(*value);
    // The bound uses the size of the line total, not its sign, as the discount is given as a
    // positive amount for returns too. With lines of -50.00, 50.00 gives 5000 and passes, 60.00
    // gives 6000 and is refused.
    return v >= 0 && v <= std::llabs(m_state.amounts.totalLineValue);
}

bool TransactionsObject::applyDiscPerc(std::optional<double> perc, Error* error)
{
    return applyDocumentDiscount(kDiscPerc, shouldApplyDiscPerc(perc), perc, std::nullopt, error);
}

bool TransactionsObject::applyDiscValue(std::optional<double> value, Error* error)
{
    // The amount is brought to whole cents, so what is stored equals what the check compared. No
    // amount stays empty, although the percent still becomes 0.
    const std::optional<double> cents = value ? std::optional<double>(fromCents(toCents(*value))) : std::nullopt;
    // The percent becomes 0, not empty: a document discounted by an amount reads as one (an empty percent
    // is a document whose discount was never given).
    return applyDocumentDiscount(kDiscValue, shouldApplyDiscValue(value), 0.0, cents, error);
}

// A document discount is either a percent or an amount: setting one clears the other.
bool TransactionsObject::applyDocumentDiscount(const QString& column, bool allowed, std::optional<double> perc,
                                               std::optional<double> value, Error* error)
{
    if (!requireEditable(error))
        return false;
    // `allowed` was worked out by the caller, but a document that cannot be edited is reported
    // first, as the more basic reason.
    if (!allowed) {
        setError(error, TransactionErrors::invalidDiscount());
        return false;
    }
    const QVariant old = m_state.dt->columnValue(column);
    const bool ok = applyChange(
        [&](Error*) {
            // Both columns are written in one change, so no calculation runs with a new percent
            // beside an old amount, or the reverse.
            m_state.dt->setDisc_perc(perc);
            m_state.dt->setDisc_value(value);
            return true;
        },
        error);
    if (!ok)
        return false;
    m_delegates.forEachDelegate([&](TransactionsObjectDelegate* d) {
        // Only the column the user set is reported, with its old value; a listener showing both
        // must read the other from the header.
        d->transactionsObjectDidRefreshTransactionColumnFromOldValue(this, column, old);
        d->transactionsObjectDidRefreshPtModels(this);
    });
    validateTransaction();
    return true;
}

bool TransactionsObject::calculateDiscValueForPayValue(std::optional<double> payValue, Error* error)
{
    if (!requireEditable(error))
        return false;
    // No amount to pay means no wish for a discount, so the present one is cleared.
    if (!payValue)
        return applyDiscValue(std::nullopt, error);
    // With lines of 100.00, other records of 5.00, vouchers of 10.00 and 80.00 to pay: 10500 -
    // 1000 - 8000 leaves 1500, a discount of 15.00.
    const qint64 total = m_state.amounts.totalLineValue + toCents(otherModelsPayValue());
    // Redeemed vouchers stay as they are; the discount makes up the rest.
    const qint64 discount = total - m_state.amounts.voucherDisc - toCents(*payValue);
    // The discount lowers the amount towards zero; a "discount" that raises it is refused.
    const bool sameSign = discount == 0 || (discount > 0) == (m_state.amounts.totalLineValue > 0);
    // For a return with lines of -100.00 and -80.00 to pay, the discount is -2000, the same sign
    // as the lines, and passes as 20.00. Lines of 100.00 with 120.00 to pay give -2000 against a
    // positive total and are refused. A line total of 0 has nothing to discount.
    if (!sameSign || m_state.amounts.totalLineValue == 0) {
        setError(error, TransactionErrors::invalidDiscount());
        return false;
    }
    // The size is still checked in `applyDiscValue`: with lines of 100.00, others of 50.00 and
    // 20.00 to pay, the 130.00 needed exceeds the lines and is refused there.
    return applyDiscValue(fromCents(std::llabs(discount)), error);
}
