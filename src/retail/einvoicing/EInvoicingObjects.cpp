/*
 * Keeps a document's values as a list of name and value pairs, searched from the front by exact
 * name. The constructors put in every declared name with an invalid value, and later writes fill
 * those places without moving them. A walk of the list therefore meets the names in declared
 * order, with the unset ones still invalid.
 */
#include "retail/einvoicing/EInvoicingObjects.h"

EInvoicingModel::EInvoicingModel(const QStringList& declared)
{
    m_properties.reserve(declared.size());
    for (const QString& name : declared)
        m_properties.append({name, QVariant()});
}

QVariant EInvoicingModel::value(const QString& name) const
{
    for (const auto& [key, v] : m_properties) {
        if (key == name)
            return v;
    }
    // An undeclared name and a declared one not yet set read the same, so a misspelt name looks
    // like a missing value.
    return QVariant();
}

void EInvoicingModel::setValue(const QString& name, const QVariant& value)
{
    // Bound by reference, so that the assignment reaches the list and not a copy.
    for (auto& [key, v] : m_properties) {
        if (key == name) {
            v = value;
            return;
        }
    }
    // An undeclared name goes to the end: setting "sery" would add a pair there and leave "series"
    // invalid.
    m_properties.append({name, value});
}

// The order here is the order of a walk, so it decides which of two missing values is met first.
// `paywayRows` is outside the table and no walk sees it.
EInvoicingMainObject::EInvoicingMainObject()
    : EInvoicingModel({QStringLiteral("currencyCode"), QStringLiteral("iaprSignPolicy"), QStringLiteral("documentType"),
                       QStringLiteral("documentTypeCode"), QStringLiteral("invoiceType"),
                       QStringLiteral("invoiceTypeCode"), QStringLiteral("series"), QStringLiteral("number"),
                       QStringLiteral("dateIssued"), QStringLiteral("correlatedInvoicesArray"),
                       QStringLiteral("counterPartyRegisteredName"), QStringLiteral("counterPartyVat"),
                       QStringLiteral("counterPartyCountryCode"), QStringLiteral("counterPartyCity"),
                       QStringLiteral("counterPartyPostal"), QStringLiteral("internalDocumentId"),
                       QStringLiteral("paywayArray"), QStringLiteral("isDelayedCode"),
                       QStringLiteral("totalNetAmount"), QStringLiteral("totalVatAmount"),
                       QStringLiteral("totalGrossValue"), QStringLiteral("issuerRegisteredName"),
                       QStringLiteral("issuerVat"), QStringLiteral("issuerCountryCode"), QStringLiteral("issuerBranch"),
                       QStringLiteral("issuerBranchCode"), QStringLiteral("issuerPosId"),
                       QStringLiteral("issuerBranchCountry"), QStringLiteral("issuerBranchCountryCode"),
                       QStringLiteral("issuerBranchRegion"), QStringLiteral("issuerBranchCity"),
                       QStringLiteral("issuerBranchStreet")})
{
}

// With only "lineNo" and "code" set, a walk meets "descr" as the first invalid value.
EInvoicingDetailObject::EInvoicingDetailObject()
    : EInvoicingModel({QStringLiteral("lineNo"), QStringLiteral("code"), QStringLiteral("descr"),
                       QStringLiteral("measurementUnitCode"), QStringLiteral("quantity"), QStringLiteral("unitPrice"),
                       QStringLiteral("netTotal"), QStringLiteral("vatTotal"), QStringLiteral("vatCategory"),
                       QStringLiteral("vatCategoryCode")})
{
}
