#pragma once

#include "db/PersistentRecord.h"

class Customer;
class Document;

// A document header. `Dt` rows are finished documents; `DtTemp` (below) is a header still being entered
// or parked, kept in dt_temp with the same columns.
class Dt : public PersistentRecord {
    TAMEIO_RECORD(Dt)
public:
    TAMEIO_INT(map, setMap)
    TAMEIO_TEXT(pda, setPda)
    TAMEIO_TEXT(store, setStore)
    TAMEIO_TEXT(iuser, setIuser)
    TAMEIO_DATE(curdate, setCurdate)
    TAMEIO_DATE(insdate, setInsdate)
    TAMEIO_DATE(upddate, setUpddate)
    TAMEIO_TEXT(upduser, setUpduser)
    TAMEIO_TEXT(updpda, setUpdpda)
    TAMEIO_TEXT(doccode, setDoccode)
    TAMEIO_TEXT(customer, setCustomer)
    TAMEIO_TEXT(cash_register, setCash_register)
    TAMEIO_INT(map_tran_pos, setMap_tran_pos)
    TAMEIO_TEXT(salesman, setSalesman)
    TAMEIO_TEXT(seq, setSeq)
    TAMEIO_INT(seq_nr, setSeq_nr)
    TAMEIO_TEXT(tradecode, setTradecode)
    TAMEIO_INT(status, setStatus)
    TAMEIO_INT(canceled, setCanceled)
    TAMEIO_INT(mapcancel, setMapcancel)
    TAMEIO_INT(map_reproduced, setMap_reproduced)
    TAMEIO_INT(printed, setPrinted)
    TAMEIO_DATE(printed_date, setPrinted_date)
    TAMEIO_TEXT(notes, setNotes)
    TAMEIO_INT(is_return, setIs_return)
    TAMEIO_INT(exp, setExp)
    TAMEIO_INT(imp, setImp)
    TAMEIO_INT(is_tourist, setIs_tourist)
    TAMEIO_INT(exist_anonymous, setExist_anonymous)
    TAMEIO_TEXT(country, setCountry)
    TAMEIO_TEXT(mobile, setMobile)
    TAMEIO_TEXT(mobile_dial_code, setMobile_dial_code)
    TAMEIO_TEXT(club, setClub)
    TAMEIO_TEXT(cardnumber, setCardnumber)
    TAMEIO_TEXT(email, setEmail)
    TAMEIO_TEXT(from_store, setFrom_store)
    TAMEIO_TEXT(to_store, setTo_store)
    TAMEIO_TEXT(reason, setReason)
    TAMEIO_TEXT(justification, setJustification)
    TAMEIO_TEXT(receipt_policy, setReceipt_policy)
    TAMEIO_TEXT(disc_limit, setDisc_limit)
    TAMEIO_NUMBER(disc_perc, setDisc_perc)
    TAMEIO_NUMBER(disc_value, setDisc_value)
    TAMEIO_NUMBER(netvalue, setNetvalue)
    TAMEIO_NUMBER(vatvalue, setVatvalue)
    TAMEIO_NUMBER(totalvalue, setTotalvalue)
    TAMEIO_INT(linked_map, setLinked_map)
    TAMEIO_TEXT(linked_pda, setLinked_pda)
    TAMEIO_TEXT(linked_column, setLinked_column)

    // The document type of `doccode` (cached); nullptr for an unknown code.
    std::shared_ptr<Document> documentModel() const;
    // The customer of `customer`; setting the model sets the code too, so the two never disagree.
    std::shared_ptr<Customer> customerModel() const;
    void setCustomerModel(const std::shared_ptr<Customer>& customer);

    // A finished document: a stored row of dt (a header of dt_temp never is).
    bool isFinalized() const;
    bool isTemporary() const;
    // A finished document that is not cancelled and is not itself a cancelling document.
    bool canBeCanceled() const;
    bool shouldBeCanceled() const { return canBeCanceled(); }
    // Another document was made from this one.
    bool hasBeenTransformed() const;
    // The document's reference as printed: code, series and number, those present.
    void refreshTradecode();
    // Takes the document type's code and its return / stock-movement flags.
    void applyDocumentType(const Document& document);
    // An unattached copy with the same values and marks.
    std::shared_ptr<Dt> copy() const;

    static std::shared_ptr<Dt> loadWithMapAndPda(qint64 map, const QString& pda, Error* error = nullptr);
    // Finished documents of the same code, series and number as `dt` (itself left out), or the read's failure.
    static Fetched<int> fetchDtCountWithSameSeqNrAndSeqForDt(const std::shared_ptr<Dt>& dt);
    // Finished documents of a code inserted in a period that are neither cancelled nor transformed yet,
    // of the logged-in store, oldest first.
    static QList<std::shared_ptr<Dt>> fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate(
        const QString& doccode, const QDateTime& start, const QDateTime& finish, Error* error = nullptr);

private:
    mutable std::shared_ptr<Customer> m_customerModel;
};

class DtTemp : public Dt {
    TAMEIO_RECORD(DtTemp)
public:
    static std::shared_ptr<DtTemp> loadWithMapAndPda(qint64 map, const QString& pda, Error* error = nullptr);
    // The device's parked documents of types that take payment (sales), oldest first.
    static QList<std::shared_ptr<DtTemp>> fetchDtTempWithPayWay(Error* error = nullptr);
};
