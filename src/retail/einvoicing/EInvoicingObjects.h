#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>
#include <utility>

class Ct;

// The values of an e-invoicing document gathered before the JSON is written. Each class is one ordered
// table of property name -> value, in declared order, which the completeness check walks. A value is a
// text (QString), a number (qint64 or double), a list (QVariantList), or invalid when there is none.
class EInvoicingModel {
public:
    QVariant value(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    QString text(const QString& name) const { return value(name).toString(); }
    const QList<std::pair<QString, QVariant>>& allProperties() const { return m_properties; }

protected:
    explicit EInvoicingModel(const QStringList& declared);

private:
    QList<std::pair<QString, QVariant>> m_properties;
};

// The document as a whole.
class EInvoicingMainObject : public EInvoicingModel {
public:
    EInvoicingMainObject();
    // The payment rows behind `paywayArray` (the table holds their payment-way codes).
    QList<std::shared_ptr<Ct>> paywayRows;
};

// One line of the document.
class EInvoicingDetailObject : public EInvoicingModel {
public:
    EInvoicingDetailObject();
};
