#pragma once

#include "db/PersistentRecord.h"

// A rule between two document codes of a store's scenario (`document_relative_scenario` of the store):
// type 0 the first may be transformed into the second, 1 the second follows the first for the same
// customer, 2 the second cancels the first (its opposite document).
class DocumentRelative : public PersistentRecord {
    TAMEIO_RECORD(DocumentRelative)
public:
    static constexpr qint64 Transformation = 0;
    static constexpr qint64 Link = 1;
    static constexpr qint64 Cancelation = 2;

    TAMEIO_TEXT(document_relative_scenario, setDocument_relative_scenario)
    TAMEIO_INT(type, setType)
    TAMEIO_TEXT(doccode_from, setDoccode_from)
    TAMEIO_TEXT(doccode_to, setDoccode_to)
    TAMEIO_TEXT(descr, setDescr)
    TAMEIO_INT(transfer_qty, setTransfer_qty)
    TAMEIO_INT(view_list_pos, setView_list_pos)

    // The rules below are those of the logged-in store's scenario, in list order.
    static QList<std::shared_ptr<DocumentRelative>> getTransformedDocumentRelativeArray(Error* error = nullptr);
    static QList<std::shared_ptr<DocumentRelative>> getTransformedDocumentsRelativeForDoccodeFromAndDoccodesToArray(
        const QString& doccodeFrom, const QStringList& doccodesTo, Error* error = nullptr);
    static QList<std::shared_ptr<DocumentRelative>> getLinkedDocumentsRelativeForDoccodeFrom(const QString& doccodeFrom,
                                                                                          Error* error = nullptr);
    // The transformation rules from any of `fromCodes` into `doccodeTo`.
    static QList<std::shared_ptr<DocumentRelative>> getTransformationRulesIntoDoccode(const QString& doccodeTo,
                                                                                   const QStringList& fromCodes,
                                                                                   Error* error = nullptr);
    // The rules of a type (Transformation, Link) from any code into `doccodeTo`.
    static QList<std::shared_ptr<DocumentRelative>> getRulesIntoDoccodeOfType(const QString& doccodeTo, qint64 type,
                                                                            Error* error = nullptr);
    // The code of the document that cancels a document of `doccode`; empty when the scenario has none.
    static QString getOppositeDoccodeForDoccode(const QString& doccode, Error* error = nullptr);
    // Whether some sale code (resp. warehouse or register code) of the store may be transformed.
    static bool isTransformationEnabledForSalesHistory();
    static bool isTransformationEnabledForStoreHistory();
};
