#pragma once

#include "db/PersistentRecord.h"

class Item;

// A document line. `Pt` rows belong to finished documents, `PtTemp` (below) to documents still being
// entered or parked (table pt_temp, same columns).
//
// Besides its columns a line answers, by name too (`columnValue`), the values screens and print forms
// read: "itemDescr", "initialValue" (qty x price), "finalValue" (after the line discount) and
// "totalDiscValue" (line discount plus the share of the document discount).
class Pt : public PersistentRecord {
    TAMEIO_RECORD(Pt)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_INT(line, setLine)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_TEXT(item, setItem)
    TAMEIO_TEXT(item_barcode, setItem_barcode)
    TAMEIO_TEXT(item_qrcode, setItem_qrcode)
    TAMEIO_TEXT(batch_number, setBatch_number)
    TAMEIO_DATE(change_card_expire_date, setChange_card_expire_date)
    TAMEIO_NUMBER(qty, setQty)
    TAMEIO_NUMBER(price, setPrice)
    TAMEIO_NUMBER(vat, setVat)
    TAMEIO_INT(vat_category, setVat_category)
    TAMEIO_NUMBER(linevalue, setLinevalue)
    TAMEIO_NUMBER(disc_perc, setDisc_perc)
    TAMEIO_NUMBER(disc_value, setDisc_value)
    TAMEIO_NUMBER(dt_disc_value, setDt_disc_value)
    TAMEIO_NUMBER(netvalue, setNetvalue)
    TAMEIO_NUMBER(vat_value, setVat_value)
    TAMEIO_TEXT(salesman, setSalesman)
    TAMEIO_TEXT(justification, setJustification)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_TEXT(disc_policy, setDisc_policy)
    TAMEIO_INT(disc_limit_policy_data_id, setDisc_limit_policy_data_id)
    TAMEIO_INT(map_ct, setMap_ct)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_INT(from_map, setFrom_map)
    TAMEIO_TEXT(from_pda, setFrom_pda)
    TAMEIO_INT(from_line, setFrom_line)

    std::shared_ptr<Item> itemModel() const;
    // Uses this record for the line's item (no lookup); the item's code becomes the line's `item`.
    void setItemModel(const std::shared_ptr<Item>& item);
    QString itemDescr() const;

    double initialValue() const;
    double finalValue() const;
    double totalDiscValue() const;
    // What the line costs after both discounts (net + VAT).
    double payValue() const;
    bool isReturnLine() const { return qty().value_or(0) < 0; }
    // A line the user may not change on a finished document. No item of this system is protected.
    bool isProtectedItem() const { return false; }
    // A line of a sample item: its item type counts it as a sample (vsales2 1, vsales3 0).
    bool isSampleItem() const;
    QString getItemBarcode() const { return item_barcode(); }
    QString getItemQRCode() const { return item_qrcode(); }
    void applyItemBarcode(const QString& barcode) { setItem_barcode(barcode); }
    // The change card's expiry date as printed (display date); empty when there is none.
    QString getChangeCardExpirationDate() const;

    // What the scanner read from an exchange card's QR code ("expirationdate", "changeStatus" ...). It
    // travels with the line while the document is entered and is not stored.
    QVariantMap qrScanDictionary() const { return m_qrScanDictionary; }
    void setQrScanDictionary(const QVariantMap& dictionary) { m_qrScanDictionary = dictionary; }
    bool hasQrScanDictionary() const { return !m_qrScanDictionary.isEmpty(); }
    QVariant getValueForQrScanColumn(const QString& column) const { return m_qrScanDictionary.value(column); }

    // A number typed into a column. A discount entered as an amount replaces the percentage and the
    // other way round; quantity and price keep the discount as it was given.
    void didUserUpdateColumnWithValue(const QString& column, const std::optional<double>& value);
    // Recomputes the line's own amounts from qty, price, VAT rate and discount; the share of the
    // document discount is kept (the document spreads it again when it recomputes).
    void calculateValues();
    // Refreshes the named values ("finalValue" ...) from the stored columns.
    void refreshDerivedValues();
    // A new line of the other table (pt <-> pt_temp) with the same values, not yet stored.
    std::shared_ptr<Pt> copyAs(const RecordClass& cls) const;

private:
    mutable std::shared_ptr<Item> m_itemModel;
    mutable std::optional<QString> m_missingItemCode;
    QVariantMap m_qrScanDictionary;
};

class PtTemp : public Pt {
    TAMEIO_RECORD(PtTemp)
};
