#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <optional>

class DtVatAnalysis;
class TransactionsObject;

// The tax signature line a fiscal document carries when it prints through a web print server: the
// customer's VAT number, the document's tax code, series and number, net and VAT amounts per VAT
// category, the total and the currency, in the layout the document's print setup chooses
// (`type_of_taxstring` 1, 2 or 3; anything else gives no line). Fields are written as they stand:
// nothing is escaped or trimmed.
class TaxStringObject {
public:
    TaxStringObject() = default;

    // The line of a document; an empty text when its layout is not 1, 2 or 3 (or there is no document).
    static QString getTaxStringForTransactionObject(const std::shared_ptr<TransactionsObject>& tran);

    // Fills the fields from the document and its print setup. With no layout every field keeps its
    // start value.
    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    // Field name ("net1".."net4", "net0", "fpa1".."fpa4", "sumValue") -> amount text, each with `sign`.
    // Rows of one VAT category are added up; rows of other rates count in the total only.
    QHash<QString, QString> calculateValuesForVatAnalysisArray(const QList<std::shared_ptr<DtVatAnalysis>>& rows) const;
    // The value times `sign`, rounded to cents, in C locale with two decimals ("1234.50", never "-0.00");
    // a missing value is 0.
    QString getStringFromValue(const std::optional<double>& value) const;
    // The line in the current layout; empty when the layout is not 1, 2 or 3.
    QString taxString() const;

    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject.lock(); }
    quint64 taxType() const { return m_taxType; }
    void setTaxType(quint64 v) { m_taxType = v; }
    QString comAfm() const { return m_comAfm; }
    void setComAfm(const QString& v) { m_comAfm = v; }
    QString cusAfm() const { return m_cusAfm; }
    void setCusAfm(const QString& v) { m_cusAfm = v; }
    QString card() const { return m_card; }
    void setCard(const QString& v) { m_card = v; }
    QString date() const { return m_date; }
    void setDate(const QString& v) { m_date = v; }
    QString trCode() const { return m_trCode; }
    void setTrCode(const QString& v) { m_trCode = v; }
    QString seq() const { return m_seq; }
    void setSeq(const QString& v) { m_seq = v; }
    QString seqNr() const { return m_seqNr; }
    void setSeqNr(const QString& v) { m_seqNr = v; }
    // The amount fields by name ("net1" .. "sumValue").
    QString amount(const QString& field) const;
    void setAmount(const QString& field, const QString& text);
    QString cur() const { return m_cur; }
    void setCur(const QString& v) { m_cur = v; }
    double sign() const { return m_sign; }
    void setSign(double v) { m_sign = v; }
    bool isCancel() const { return m_isCancel; }
    void setIsCancel(bool v) { m_isCancel = v; }

private:
    std::weak_ptr<TransactionsObject> m_tranObject;
    quint64 m_taxType = 0;
    QString m_comAfm;
    QString m_cusAfm;
    QString m_card;
    QString m_date;
    QString m_trCode;
    QString m_seq;
    QString m_seqNr;
    QHash<QString, QString> m_amounts; // a field not set reads "0.00"
    QString m_cur = QStringLiteral("EUR");
    double m_sign = 1;
    bool m_isCancel = false;
};
