#pragma once

#include "db/PersistentRecord.h"

class Itemtype;
class VatCategory;

// An item of the catalogue. `price` is the shelf price, VAT included. Items are many and are not
// cached: each lookup reads the row (by key or through the barcode index).
class Item : public PersistentRecord {
    TAMEIO_RECORD(Item)
public:
    TAMEIO_TEXT(code, setCode)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_TEXT(barcode, setBarcode)
    TAMEIO_TEXT(itemtype, setItemtype)
    TAMEIO_INT(vat_category, setVat_category)
    TAMEIO_TEXT(measure, setMeasure)
    TAMEIO_NUMBER(price, setPrice)
    TAMEIO_INT(item_mode, setItem_mode)
    TAMEIO_TEXT(colorcode, setColorcode)
    TAMEIO_TEXT(colordescr, setColordescr)
    TAMEIO_TEXT(sizecode, setSizecode)
    TAMEIO_TEXT(sizedescr, setSizedescr)
    TAMEIO_INT(active, setActive)
    TAMEIO_TEXT(brand, setBrand)
    // The change-card category: a line of the item gives change cards when its category has a scenario.
    TAMEIO_TEXT(changecard_categ, setChangecard_categ)
    // The item's discount policy (DiscPolicy), copied to each new line.
    TAMEIO_TEXT(disc_policy, setDisc_policy)

    // The item of a code, or of a barcode (the first by code when several share it); nullptr when
    // there is none. An error is set only when the database fails.
    static std::shared_ptr<Item> fetchItemWithCode(const QString& code, Error* error = nullptr);
    static std::shared_ptr<Item> fetchItemWithBarcode(const QString& barcode, Error* error = nullptr);
    // A new, unsaved item of a code with the defaults of the base.
    static std::shared_ptr<Item> initWithDefaultValuesForCode(const QString& code);

    std::shared_ptr<Itemtype> itemtypeModel() const;
    std::shared_ptr<VatCategory> vatCategoryModel() const;
    // The VAT rate of the item's category; nullopt when the category is unknown.
    std::optional<double> vatPerc() const;
    // The item's text as printed on a document of the given type: every type prints `descr`.
    QString descrForDocument(const QString& doccode) const;

    // Held in memory only: the quantity a line made from this item starts with, and whether the item
    // is marked in a search list.
    std::optional<double> defaultQty() const { return m_defaultQty; }
    void applyDefaultQty(std::optional<double> qty) { m_defaultQty = qty; }
    bool isSelectedInList() const { return m_isSelectedInList; }
    void applyIsSelectedInList(bool selected) { m_isSelectedInList = selected; }

private:
    std::optional<double> m_defaultQty;
    bool m_isSelectedInList = false;
};
