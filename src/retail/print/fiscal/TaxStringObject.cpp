#include "retail/print/fiscal/TaxStringObject.h"

#include "core/NumberMethods.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/DtVatAnalysis.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "transaction/TransactionsObject.h"

#include <QStringList>

namespace {

const QString kTaxStringZero = QStringLiteral("0.00");

// The VAT category (1..4) of an exact rate, 0 for rate 0, -1 for a rate outside the table.
int taxStringVatCategory(double rate)
{
    if (rate == 5 || rate == 6.5)
        return 1;
    if (rate == 9 || rate == 13)
        return 2;
    if (rate == 17 || rate == 24)
        return 3;
    if (rate == 36)
        return 4;
    if (rate == 0)
        return 0;
    return -1;
}

} // namespace

QString TaxStringObject::getTaxStringForTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    TaxStringObject object;
    object.loadWithTransactionObject(tran);
    return object.taxString();
}

void TaxStringObject::loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran)
{
    m_tranObject = tran;
    const auto dt = tran ? tran->dt() : nullptr;
    if (!dt)
        return;
    const auto setup = DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(dt->doccode());
    m_taxType = setup ? quint64(std::max<qint64>(0, setup->type_of_taxstring().value_or(0))) : 0;
    if (m_taxType == 0)
        return;
    const auto document = dt->documentModel();
    m_isCancel = document && document->is_opposite().value_or(0) == 1;
    if (const auto customer = dt->customerModel(); customer && !customer->afm().isEmpty())
        m_cusAfm = customer->afm();
    if (document && !document->tax_code().isEmpty())
        m_trCode = document->tax_code();

    QString series;
    if (!m_isCancel) {
        if (!dt->doccode().isEmpty())
            series = dt->doccode() + dt->seq();
        if (document && document->tax_sign())
            m_sign = double(*document->tax_sign());
    } else {
        // A cancellation names the document it cancels: "#<its tax code>#<its number>#".
        const auto origins = tran->getOriginTranObjectsArray();
        const auto originDt = origins.isEmpty() ? nullptr : origins.first()->dt();
        const auto originDocument = originDt ? originDt->documentModel() : nullptr;
        series = QStringLiteral("#") + (originDocument ? originDocument->tax_code() : QString()) + QStringLiteral("#")
            + (originDt && originDt->seq_nr() ? QString::number(*originDt->seq_nr()) : QString())
            + QStringLiteral("#");
        if (originDocument && originDocument->tax_sign())
            m_sign = -double(*originDocument->tax_sign());
    }
    m_seq = series;
    if (dt->seq_nr())
        m_seqNr = QString::number(*dt->seq_nr());

    // After the sign is settled, so the amounts carry it.
    const auto values = calculateValuesForVatAnalysisArray(tran->vatAnalysisArray());
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        setAmount(it.key(), it.value());
}

QHash<QString, QString> TaxStringObject::calculateValuesForVatAnalysisArray(
    const QList<std::shared_ptr<DtVatAnalysis>>& rows) const
{
    // Rows of one category are added up: a document with rows at 17 % and 24 % owes both in category 3,
    // and a line that kept only the later row would not add up to its own total.
    QHash<QString, double> sums;
    double total = 0;
    for (const auto& row : rows) {
        if (!row)
            continue;
        const double rate = row->vat_perc().value_or(0);
        total += getCheckedForNull(row->vatvalue()) + getCheckedForNull(row->netvalue());
        const int category = taxStringVatCategory(rate);
        if (category > 0) {
            sums[QStringLiteral("net%1").arg(category)] += getCheckedForNull(row->netvalue());
            sums[QStringLiteral("fpa%1").arg(category)] += getCheckedForNull(row->vatvalue());
        } else if (category == 0) {
            sums[QStringLiteral("net0")] += getCheckedForNull(row->netvalue());
        }
    }
    QHash<QString, QString> out;
    for (auto it = sums.cbegin(); it != sums.cend(); ++it)
        out.insert(it.key(), getStringFromValue(it.value()));
    out.insert(QStringLiteral("sumValue"), getStringFromValue(total));
    return out;
}

QString TaxStringObject::getStringFromValue(const std::optional<double>& value) const
{
    // The tax device reads "1234.50" whatever the language of the screens: C locale, two decimals, no
    // grouping. The sign is a whole factor (1 or -1 in practice); the product is rounded to cents first,
    // and a rounded zero is written without a minus.
    double product = withRoundedDouble(value.value_or(0) * double(qint64(m_sign)));
    if (product == 0)
        product = 0;
    return QString::number(product, 'f', 2);
}

QString TaxStringObject::amount(const QString& field) const
{
    return m_amounts.value(field, kTaxStringZero);
}

void TaxStringObject::setAmount(const QString& field, const QString& text)
{
    m_amounts.insert(field, text);
}

QString TaxStringObject::taxString() const
{
    const auto a = [this](const char* field) { return amount(QString::fromLatin1(field)); };
    const QStringList amounts = {a("net1"), a("net2"), a("net3"), a("net4"), a("net0"),
                                 a("fpa1"), a("fpa2"), a("fpa3"), a("fpa4"), a("sumValue")};
    QStringList fields;
    switch (m_taxType) {
    case 1:
        fields << m_comAfm << m_cusAfm << QString() << m_card << m_date << QString() << QString() << QString()
               << m_trCode << m_seq << m_seqNr << amounts << m_cur;
        return QStringLiteral("<%SL") + fields.join(QLatin1Char(';')) + QStringLiteral(">");
    case 2:
        fields << m_comAfm << m_cusAfm << m_card << m_date << m_trCode << m_seq << m_seqNr << QString()
               << kTaxStringZero << amounts << m_cur;
        return QStringLiteral("<") + fields.join(QLatin1Char(';')) + QStringLiteral(">");
    case 3:
        fields << m_trCode << m_seqNr << m_seq << m_cusAfm << m_card << amounts << QString() << kTaxStringZero
               << m_cur << QString() << QString();
        return QStringLiteral("<!") + fields.join(QLatin1Char(';')) + QStringLiteral(">");
    default:
        return QString();
    }
}
