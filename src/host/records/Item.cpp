/*
 * Finds items by code or barcode and resolves the records an item refers to. Both searches share
 * one helper that queries the database, while item type and VAT category come from their own
 * cached lookups.
 */
#include "records/Item.h"

#include "db/RecordQuery.h"
#include "records/Itemtype.h"
#include "records/VatCategory.h"

TAMEIO_DEFINE_RECORD(Item, {.table = "item", .primaryKey = {"code"}, .notNull = {"code", "vat_category"}})

namespace {

std::shared_ptr<Item> firstWhere(const QString& column, const QString& value, Error* error)
{
    // An empty value ends the search before the query, so an empty scan cannot pick up an item
    // whose barcode is blank.
    if (value.isEmpty())
        return nullptr;
    // Nothing here makes a barcode unique to one item; sorting by code makes the lowest code win
    // each time instead of an arbitrary row.
    const auto list = RecordQuery::initWithModel<Item>()
                          .where(column, QStringLiteral("="), value)
                          .orderBy(QStringLiteral("code"))
                          .limit(1)
                          .queryAs<Item>(error);
    return list.isEmpty() ? nullptr : list.first();
}

} // namespace

std::shared_ptr<Item> Item::fetchItemWithCode(const QString& code, Error* error)
{
    return firstWhere(QStringLiteral("code"), code, error);
}

std::shared_ptr<Item> Item::fetchItemWithBarcode(const QString& barcode, Error* error)
{
    return firstWhere(QStringLiteral("barcode"), barcode, error);
}

std::shared_ptr<Item> Item::initWithDefaultValuesForCode(const QString& code)
{
    auto item = initWithDefaultValues();
    item->setCode(code);
    return item;
}

std::shared_ptr<Itemtype> Item::itemtypeModel() const
{
    return Itemtype::cachedItemtype(itemtype());
}

std::shared_ptr<VatCategory> Item::vatCategoryModel() const
{
    return VatCategory::cachedVatCategory(vat_category());
}

std::optional<double> Item::vatPerc() const
{
    const auto cat = vatCategoryModel();
    // No value means the category is unknown or has no rate, which callers must keep apart from a
    // real rate of 0.
    return cat ? cat->vat_perc() : std::nullopt;
}

QString Item::descrForDocument(const QString& doccode) const
{
    Q_UNUSED(doccode)
    return descr();
}
