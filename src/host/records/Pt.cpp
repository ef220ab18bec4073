/*
 * Computes the amounts of a document line and keeps its derived values up to date. Quantity,
 * price, VAT rate and discount go through priceLine, the share of the document discount is taken
 * off, and the results are stored in the line's columns. The derived values are then refreshed
 * from those columns, so the columns must be set first. Sums are made in whole cents to avoid
 * floating-point drift. The item record is looked up on first need and kept with the line.
 */
#include "records/Pt.h"

#include "core/GlobalFormatters.h"
#include "db/DatedRecords.h"

#include "records/Item.h"
#include "records/Itemtype.h"
#include "records/TransactionPricing.h"

namespace {

// These names are part of the model but not of either table. refreshDerivedValues fills each of
// them.
const QStringList kDerived = {QStringLiteral("itemDescr"), QStringLiteral("initialValue"),
                              QStringLiteral("finalValue"), QStringLiteral("totalDiscValue")};

} // namespace

TAMEIO_DEFINE_RECORD(Pt, {.table = "pt",
                          .primaryKey = {"map", "pda", "line"},
                          .notNull = {"map", "pda", "line", "item", "qty", "price"},
                          .columnsThatExistInModelButNotInDatabase = kDerived,
                          .datedColumns = {"curdate"}})
TAMEIO_DATED_RECORD(Pt)
TAMEIO_DEFINE_RECORD(PtTemp, {.table = "pt_temp",
                              .primaryKey = {"map", "pda", "line"},
                              .notNull = {"map", "pda", "line", "item", "qty", "price"},
                              .columnsThatExistInModelButNotInDatabase = kDerived})

using namespace TransactionPricing;

std::shared_ptr<Item> Pt::itemModel() const
{
    const QString code = item();
    // The kept record counts only while its code matches, so a line given another code looks its
    // item up again on the next read.
    if (m_itemModel && m_itemModel->code() == code)
        return m_itemModel;
    // A code missing from the catalogue is looked up once per code, not on every read (a printed line
    // reads it for each page made).
    if (!m_itemModel && m_missingItemCode && *m_missingItemCode == code)
        return nullptr;
    m_itemModel = code.isEmpty() ? nullptr : Item::fetchItemWithCode(code);
    // An empty code is remembered as missing too. A successful lookup clears the memory.
    m_missingItemCode = m_itemModel ? std::nullopt : std::optional<QString>(code);
    return m_itemModel;
}

void Pt::setItemModel(const std::shared_ptr<Item>& item)
{
    // A null item clears both the kept record and the line's code.
    m_itemModel = item;
    m_missingItemCode.reset();
    setItem(item ? item->code() : QString());
}

QString Pt::itemDescr() const
{
    const auto model = itemModel();
    return model ? model->descr() : QString();
}

bool Pt::isSampleItem() const
{
    const auto model = itemModel();
    const auto type = model ? model->itemtypeModel() : nullptr;
    // A line whose item or item type is unknown is not a sample, and a missing vsales3 counts as
    // 0.
    return type && type->vsales2().value_or(0) == 1 && type->vsales3().value_or(0) == 0;
}

double Pt::initialValue() const
{
    return fromCents(toCents(linevalue().value_or(0)));
}

double Pt::finalValue() const
{
    // Leaves out the share of the document discount: a linevalue of 20.00 with disc_value 2.00 and
    // dt_disc_value 1.00 gives 18.00 here, 3.00 as totalDiscValue and 17.00 after both.
    return fromCents(toCents(linevalue().value_or(0)) - toCents(disc_value().value_or(0)));
}

double Pt::totalDiscValue() const
{
    return fromCents(toCents(disc_value().value_or(0)) + toCents(dt_disc_value().value_or(0)));
}

double Pt::payValue() const
{
    return fromCents(toCents(netvalue().value_or(0)) + toCents(vat_value().value_or(0)));
}

// Clears the other half of the discount pair, because calculateValues hands both to priceLine and
// an old amount would go in beside a new percentage. The amounts change only once calculateValues
// runs.
void Pt::didUserUpdateColumnWithValue(const QString& column, const std::optional<double>& value)
{
    if (column == QLatin1String("disc_perc")) {
        setDisc_perc(value);
        setDisc_value(std::nullopt);
    } else if (column == QLatin1String("disc_value")) {
        setDisc_perc(std::nullopt);
        setDisc_value(value);
    } else {
        setColumnValue(column, value ? QVariant(*value) : QVariant());
    }
}

void Pt::calculateValues()
{
    LineInput in;
    in.qty = qty().value_or(0);
    in.price = price().value_or(0);
    in.vatPerc = vat().value_or(0);
    // Percentage and amount stay optional, so priceLine can tell a discount that was not given
    // from one of zero.
    in.discPerc = disc_perc();
    in.discValue = disc_value();
    const LineAmounts a = priceLine(in);
    const qint64 share = toCents(dt_disc_value().value_or(0));
    // VAT is worked out after both discounts: a finalValue of 1800 cents and a share of 100 leave
    // 1700.
    const qint64 value = a.finalValue - share;
    const qint64 vatCents = vatOfValue(value, in.vatPerc);
    setLinevalue(fromCents(a.initial));
    // A line without a discount keeps an empty disc_value; a zero that was already there stays
    // zero.
    setDisc_value(a.disc == 0 && !disc_value() ? std::nullopt : std::optional<double>(fromCents(a.disc)));
    setVat_value(fromCents(vatCents));
    // Net is what remains after VAT, not rounded on its own, so net plus VAT gives exactly the
    // value and payValue agrees with it.
    setNetvalue(fromCents(value - vatCents));
    refreshDerivedValues();
}

void Pt::refreshDerivedValues()
{
    // Values that stay leave the line unchanged, so that it is not written nor drawn again.
    updateColumnValue(QStringLiteral("itemDescr"), itemDescr());
    updateColumnValue(QStringLiteral("initialValue"), initialValue());
    updateColumnValue(QStringLiteral("finalValue"), finalValue());
    updateColumnValue(QStringLiteral("totalDiscValue"), totalDiscValue());
}

std::shared_ptr<Pt> Pt::copyAs(const RecordClass& cls) const
{
    // The cast is unchecked, so cls must make a Pt or a class derived from it, such as PtTemp.
    auto c = std::static_pointer_cast<Pt>(cls.make());
    c->copyAllFromModel(*this);
    // Hands over the item record already found, which saves the copy a lookup.
    c->m_itemModel = m_itemModel;
    return c;
}

QString Pt::getChangeCardExpirationDate() const
{
    const QDateTime date = change_card_expire_date();
    return date.isValid() ? GlobalFormatters::displayDateFormatter().stringFromDate(date) : QString();
}
