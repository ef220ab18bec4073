// The JSON document of a sale and its completeness check.
#include "retail/einvoicing/EInvoicingMethods.h"
#include "retail/shared/EInvoicingMark.h"

#include "core/Language.h"
#include "db/ReadRefusal.h"
#include "core/NumberMethods.h"
#include "records/Company.h"
#include "records/Country.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/Dt.h"
#include "records/DtRelative.h"
#include "records/DtValuesAnalysis.h"
#include "records/Item.h"
#include "records/Measure.h"
#include "records/Payway.h"
#include "records/Pt.h"
#include "records/Store.h"
#include "records/VatCategory.h"
#include "retail/einvoicing/EInvoicingObjects.h"
#include "retail/shared/MyDataService.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cmath>

namespace {

// Gives an empty text when the sale has no header or its header has no document type. Empty equals
// none of the codes compared below, so such a sale gets no exception meant for a particular code.
QString mydataCode(const SalesTransactionObject& sale)
{
    const auto header = sale.dt();
    const auto document = header ? header->documentModel() : nullptr;
    return document ? document->mydata_code() : QString();
}

// No value and 0 mean the same to the readers of this number: each takes `value_or(0)` and treats
// 0 as "no counterparty on the document".
std::optional<qint64> custInfo(const SalesTransactionObject& sale)
{
    const auto header = sale.dt();
    const auto document = header ? header->documentModel() : nullptr;
    return document ? document->mydata_cust_info() : std::nullopt;
}

// Turns empty text into an invalid QVariant, so that the model holds "missing" in one form, which
// the completeness check recognises.
QVariant textOrNone(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// An absent amount stays invalid instead of becoming 0: a real 0 passes the completeness check, an
// absent one is refused by it.
QVariant rounded(const std::optional<double>& value)
{
    return value ? QVariant(withRoundedDouble(*value)) : QVariant();
}

// Texts as the platform expects them: never null, so every member is present.
QJsonValue jsonText(const QVariant& v)
{
    return QJsonValue(v.toString());
}

// Whole numbers stay JSON integers (a 15-digit mark must never turn into exponent form).
QJsonValue jsonNumber(const QVariant& v)
{
    // A value the check excused still gets its member, as 0.
    if (!v.isValid() || v.isNull())
        return QJsonValue(qint64(0));
    // Integer types return before the conversion to double, which holds whole numbers exactly only
    // up to 2^53 (about 9.007e15).
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int || v.typeId() == QMetaType::ULongLong)
        return QJsonValue(v.toLongLong());
    const double d = v.toDouble();
    // The bound lies just under 2^53, so the cast to qint64 is exact. A quantity of 3.0 is written
    // as 3, while 1.5 falls through and stays 1.5.
    if (std::floor(d) == d && std::fabs(d) < 9.0e15)
        return QJsonValue(qint64(d));
    return QJsonValue(d);
}

// Amounts travel as JSON strings with two decimals, so 12.5 becomes "12.50" and keeps its last
// zero. An unset value converts to 0 and is written "0.00".
QJsonValue jsonAmount(const QVariant& v)
{
    return QJsonValue(EInvoicingMethods::decimalText(v.toDouble()));
}

} // namespace

// Writes an amount with a dot and exactly two decimals whatever the machine's locale, since
// QString::number uses the C locale. It is shared by the line amounts, the totals and the payment
// amounts.
QString EInvoicingMethods::decimalText(double value)
{
    const double r = withRoundedDouble(value);
    // Negative zero compares equal to 0.0, so this replaces it with a plain zero before its sign
    // can be printed.
    const QString text = QString::number(r == 0.0 ? 0.0 : r, 'f', 2);
    // Catches a small negative value that is not zero itself but prints as zero at two decimals,
    // as -0.004 would if it reached this line.
    return text == QLatin1String("-0.00") ? QStringLiteral("0.00") : text;
}

// Reads a code or a mark kept as text: " 12 " gives the integer 12, "1.5" gives the double 1.5.
// Anything else, such as an empty text, "1,5", "+3" or "1e3", gives an invalid QVariant, and each
// caller decides what that means.
QVariant EInvoicingMethods::numberFromText(const QString& text)
{
    const QString t = text.trimmed();
    // Never destroyed: the resend reads marks on the synchroniser's thread.
    static const auto* whole = new QRegularExpression(QStringLiteral("^-?[0-9]{1,18}$"));
    // Eighteen digits at most, because any such number fits a qint64 and toLongLong cannot
    // overflow. A longer run of digits matches neither pattern and comes back invalid.
    if (whole->match(t).hasMatch())
        return QVariant(t.toLongLong());
    // Digits are needed on both sides of the dot, so ".5" and "5." are not numbers here.
    static const auto* decimal = new QRegularExpression(QStringLiteral("^-?[0-9]+\\.[0-9]+$"));
    if (decimal->match(t).hasMatch())
        return QVariant(t.toDouble());
    return QVariant();
}

// Writes the moment in the machine's local time, down to milliseconds and with no zone offset in
// the text. An invalid date gives an empty text, which the caller stores as missing.
QString EInvoicingMethods::dateIssuedText(const QDateTime& date)
{
    if (!date.isValid())
        return QString();
    return date.toLocalTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz"));
}

// Joins the four parts with no separator: store "01", register "02", code "A" and sequence "B"
// give "0102AB". The running number is not part of it; it travels in its own member.
QString EInvoicingMethods::getTransactionSeriesFromTransactionObject(const SalesTransactionObject& sale)
{
    const auto header = sale.dt();
    if (!header)
        return QString();
    return header->store() + header->cash_register() + header->doccode() + header->seq();
}

// Builds the "map|pda" form that the answer journal also uses to name a document: map 41 and pda
// "7" give "41|7". A header without a map counts as map 0.
QString EInvoicingMethods::getInternalDocumentIdForTransactionObject(const SalesTransactionObject& sale)
{
    const auto header = sale.dt();
    if (!header)
        return QString();
    return QString::number(header->map().value_or(0)) + QLatin1Char('|') + header->pda();
}

// Has three outcomes: an invalid QVariant with no error when the code is not 5.1, a list (possibly
// empty) for 5.1, and an invalid QVariant with the error set when a read failed. The error alone
// tells the first from the last.
QVariant EInvoicingMethods::getCorrelatedInvoicesMarkValuesForTransactionObject(const SalesTransactionObject& sale,
                                                                              Error* error)
{
    if (mydataCode(sale) != QLatin1String("5.1"))
        return QVariant();
    // Both reads below fail through this one path, so a failed read never looks like a document
    // without related invoices.
    const auto unread = [error](const Error& why) {
        setError(error, readRefusal(why, QStringLiteral("alertMessageCorrelatedInvoicesUnread"), -2,
                                    MyDataDocumentTraceErrorDomain));
        return QVariant();
    };
    const auto links = DtRelative::fetchDtRelativesForDt(sale.dt());
    if (links.failed())
        return unread(links.error());
    QVariantList marks;
    for (const auto& link : links.value()) {
        // A link without a full source key has no trace to look up and is skipped. Past this test
        // `from_map` holds a value, which the dereference below relies on.
        if (link->from_map().value_or(0) == 0 || link->from_pda().isEmpty())
            continue;
        const auto source = MyDataDocumentTrace::fetchWithKey({*link->from_map(), link->from_pda()});
        // One unread source gives up the whole list; carrying on would send the document with some
        // of its related marks silently left out.
        if (source.failed())
            return unread(source.error());
        const auto& trace = source.value();
        // A source without a mark gives none: the list holds marks only, as numbers.
        const auto mark = trace ? EInvoicingMark::fromText(trace->mark()) : std::nullopt;
        if (mark)
            marks.append(QVariant(mark->number()));
    }
    // An empty list is still a valid list value, which the completeness check accepts, unlike the
    // invalid value returned for other codes.
    return QVariant(marks);
}

// The two codes named here are the same two that excuse `measurementUnitCode` in the completeness
// check. Change both places together: a unit left unset here but not excused there would stop the
// document.
bool EInvoicingMethods::isMeasurementUnitCodeRequiredFieldForTransactionObject(const SalesTransactionObject& sale)
{
    const QString code = mydataCode(sale);
    return code != QLatin1String("2.1") && code != QLatin1String("11.2");
}

// Gathers the document-level values under the names the completeness check and the JSON builders
// look up. It returns the object even when a read failed, and writes `error` only on a failure, so
// the caller must pass a clear error and test it before using the result.
EInvoicingMainObject EInvoicingMethods::getInvoicingMainObjectFromTransactionObject(
    SalesTransactionObject& sale, const std::shared_ptr<MyDataService>& service, Error* error)
{
    EInvoicingMainObject main;
    const auto header = sale.dt();
    const auto document = header ? header->documentModel() : nullptr;
    main.setValue(QStringLiteral("currencyCode"), QStringLiteral("EUR"));
    main.setValue(QStringLiteral("iaprSignPolicy"), QStringLiteral("STRICT"));
    if (document) {
        // The description fills both `documentType` and `invoiceType`; only the codes beside them
        // come from different fields.
        main.setValue(QStringLiteral("documentType"), textOrNone(document->mydata_descr()));
        main.setValue(QStringLiteral("documentTypeCode"), textOrNone(document->mydata_type_code()));
        main.setValue(QStringLiteral("invoiceType"), textOrNone(document->mydata_descr()));
        main.setValue(QStringLiteral("invoiceTypeCode"), textOrNone(document->mydata_code()));
    }
    if (header) {
        main.setValue(QStringLiteral("series"), textOrNone(getTransactionSeriesFromTransactionObject(sale)));
        if (header->seq_nr())
            main.setValue(QStringLiteral("number"), QString::number(*header->seq_nr()));
        main.setValue(QStringLiteral("dateIssued"), textOrNone(dateIssuedText(header->curdate())));
        main.setValue(QStringLiteral("internalDocumentId"), getInternalDocumentIdForTransactionObject(sale));
        main.setValue(QStringLiteral("issuerPosId"), textOrNone(header->cash_register()));
    }
    // Runs before the payments are read, so an error from here is the one reported if both reads
    // fail.
    main.setValue(QStringLiteral("correlatedInvoicesArray"), getCorrelatedInvoicesMarkValuesForTransactionObject(sale, error));

    // The same condition decides whether the JSON gets a counterparty at all. `document` comes
    // from `header`, so `header` is not null inside this block.
    if (document && document->mydata_cust_info().value_or(0) != 0) {
        if (const auto customer = header->customerModel()) {
            main.setValue(QStringLiteral("counterPartyRegisteredName"), textOrNone(customer->getCustomerDescr()));
            // The prefix is added only to a number that exists; a bare "EL" would count as filled
            // in and pass the completeness check.
            if (!customer->afm().isEmpty())
                main.setValue(QStringLiteral("counterPartyVat"), QStringLiteral("EL") + customer->afm());
            if (const auto country = Country::cachedCountry(customer->country()))
                main.setValue(QStringLiteral("counterPartyCountryCode"), textOrNone(country->alpha2()));
            main.setValue(QStringLiteral("counterPartyCity"), textOrNone(customer->city()));
            main.setValue(QStringLiteral("counterPartyPostal"), textOrNone(customer->zip()));
        }
    }

    // Unread, the document would be sent as paid by nothing: it is not sent now (-2) and stays to be sent.
    const auto paid = sale.fetchCtModels();
    // Keeps an error already set by the related marks instead of replacing it.
    if (paid.failed() && !(error && *error))
        setError(error, readRefusal(paid.error(), QStringLiteral("alertMessageEInvoicingPaymentsUnread"), -2,
                                    MyDataDocumentTraceErrorDomain));
    if (!paid.failed())
        main.paywayRows = paid.value();
    // One code per payment row, repeats included. The amounts in the JSON are built from
    // `paywayRows`, not from this list.
    QVariantList paywayCodes;
    for (const auto& row : main.paywayRows)
        paywayCodes.append(row->payway());
    main.setValue(QStringLiteral("paywayArray"), paywayCodes);

    const auto trace = sale.myDataDocumentTrace();
    // A sale without a trace counts as not delayed, written as 0.
    main.setValue(QStringLiteral("isDelayedCode"), trace ? trace->getIsDelayedCodeStatus() : qint64(0));
    if (const auto values = sale.valueAnalysis()) {
        main.setValue(QStringLiteral("totalNetAmount"), rounded(values->netvalue()));
        main.setValue(QStringLiteral("totalVatAmount"), rounded(values->vatvalue()));
        main.setValue(QStringLiteral("totalGrossValue"), rounded(values->totalvalue()));
    }

    // The document's own store; the logged-in one for a document without a store.
    auto store = header ? Store::getCachedStore(header->store()) : nullptr;
    // The fallback also applies when the header names a store that the lookup does not return.
    if (!store)
        store = Store::getCachedCurrentLoggedInStore();
    // Each step needs the one before: without a store there is no company, without a company no
    // country, and the values that depend on them stay unset.
    const auto company = store ? Company::cachedCompanyForCode(store->company()) : nullptr;
    const auto companyCountry = company ? Country::cachedCountry(company->country()) : nullptr;
    if (company)
        main.setValue(QStringLiteral("issuerRegisteredName"), textOrNone(company->mydata_official_descr()));
    // The issuer's VAT number comes from the service, not from the company record, and gets its
    // prefix only when it is not empty.
    if (service && !service->vatnumber().isEmpty())
        main.setValue(QStringLiteral("issuerVat"), QStringLiteral("EL") + service->vatnumber());
    if (companyCountry) {
        main.setValue(QStringLiteral("issuerCountryCode"), textOrNone(companyCountry->alpha2()));
        main.setValue(QStringLiteral("issuerBranchCountry"), textOrNone(Country::getDescrForCountry(companyCountry)));
        main.setValue(QStringLiteral("issuerBranchCountryCode"), textOrNone(companyCountry->alpha2()));
    }
    if (store) {
        main.setValue(QStringLiteral("issuerBranch"), textOrNone(Store::getDescrForStore(store)));
        // A store code that is no number, or is empty, becomes branch 0, so the branch code is
        // filled in whenever there is a store: "3" gives 3, "" gives 0.
        const QVariant branch = numberFromText(store->mydata_code());
        main.setValue(QStringLiteral("issuerBranchCode"), branch.isValid() ? branch : QVariant(qint64(0)));
        main.setValue(QStringLiteral("issuerBranchRegion"), textOrNone(store->district()));
        main.setValue(QStringLiteral("issuerBranchCity"), textOrNone(store->city()));
        main.setValue(QStringLiteral("issuerBranchStreet"), textOrNone(store->address()));
    }
    return main;
}

// Gives one object per sale line, in the order of the sale's lines. Nothing is refused here: a
// value that cannot be found stays unset, and the caller checks each line before writing it.
QList<EInvoicingDetailObject> EInvoicingMethods::getInvoicingDetailObjectsArrayFromTransactionObject(
    SalesTransactionObject& sale)
{
    const bool unitRequired = isMeasurementUnitCodeRequiredFieldForTransactionObject(sale);
    QList<EInvoicingDetailObject> out;
    for (const auto& line : sale.ptModelsArray()) {
        EInvoicingDetailObject detail;
        const auto item = line->itemModel();
        if (line->line())
            detail.setValue(QStringLiteral("lineNo"), *line->line());
        detail.setValue(QStringLiteral("code"), textOrNone(line->item()));
        if (item)
            detail.setValue(QStringLiteral("descr"), textOrNone(item->descr()));
        if (unitRequired && item) {
            // A unit whose code is not a number stores an invalid value, so where a unit is
            // required the line is refused instead of sent with unit 0.
            if (const auto measure = Measure::cachedMeasure(item->measure()))
                detail.setValue(QStringLiteral("measurementUnitCode"), numberFromText(measure->mydata_code()));
        }
        // The quantity is kept as it stands, while the price and the totals below are rounded.
        if (line->qty())
            detail.setValue(QStringLiteral("quantity"), *line->qty());
        detail.setValue(QStringLiteral("unitPrice"), rounded(line->price()));
        detail.setValue(QStringLiteral("netTotal"), rounded(line->netvalue()));
        detail.setValue(QStringLiteral("vatTotal"), rounded(line->vat_value()));
        // The item's VAT category wins; the line's own is used only when the line has no item.
        const auto category = VatCategory::cachedVatCategory(item ? item->vat_category() : line->vat_category());
        if (category) {
            detail.setValue(QStringLiteral("vatCategory"), textOrNone(category->mydata_descr()));
            if (category->code())
                detail.setValue(QStringLiteral("vatCategoryCode"), *category->code());
        }
        out.append(detail);
    }
    return out;
}

// Serves both the main object and the lines, so the excused names mix members of the two. It stops
// at the first missing value and puts its name in brackets on the message's second line; an empty
// Error means the model is complete.
Error EInvoicingMethods::getParametersErrorForEInvoicingModel(const EInvoicingModel& model,
                                                             const SalesTransactionObject& sale)
{
    // The branch's address details never stop a document; left unset, they are written as empty
    // texts.
    QStringList excused = {QStringLiteral("issuerBranchCountry"), QStringLiteral("issuerBranchCountryCode"),
                           QStringLiteral("issuerBranchRegion"), QStringLiteral("issuerBranchCity"),
                           QStringLiteral("issuerBranchStreet")};
    const QString code = mydataCode(sale);
    // Codes 2.1 and 11.2 need neither a unit nor related marks, and other known codes except 5.1
    // need no marks. A 5.1, or a sale whose code is empty, gets no exception here.
    if (code == QLatin1String("2.1") || code == QLatin1String("11.2"))
        excused << QStringLiteral("measurementUnitCode") << QStringLiteral("correlatedInvoicesArray");
    else if (!code.isEmpty() && code != QLatin1String("5.1"))
        excused << QStringLiteral("correlatedInvoicesArray");
    const auto info = custInfo(sale);
    // With 0 or no value the whole counterparty is excused, with 1 only its city and postal code,
    // and with any other value nothing of it.
    if (info.value_or(0) == 0)
        excused << QStringLiteral("counterPartyRegisteredName") << QStringLiteral("counterPartyVat")
                << QStringLiteral("counterPartyCountryCode") << QStringLiteral("counterPartyCity")
                << QStringLiteral("counterPartyPostal");
    else if (*info == 1)
        excused << QStringLiteral("counterPartyCity") << QStringLiteral("counterPartyPostal");

    for (const auto& [name, value] : model.allProperties()) {
        if (excused.contains(name))
            continue;
        // A list counts as filled in even when empty, so a 5.1 without any related mark and a sale
        // without payment rows both pass.
        if (value.typeId() == QMetaType::QVariantList)
            continue;
        // Zero is not missing: its text is "0". Only an unset value or an empty text stops the
        // document.
        if (!value.isValid() || value.isNull() || value.toString().isEmpty()) {
            return Error::errorWithText(Language::translate(QStringLiteral("alertMessageMyDataAuthWrongConfiguration"))
                                            + QStringLiteral("\n(") + name + QLatin1Char(')'),
                                        -2, MyDataDocumentTraceErrorDomain);
        }
    }
    return Error();
}

namespace {

QVariant eInvoicingField(const EInvoicingModel& model, const char* name)
{
    return model.value(QLatin1String(name));
}

// City and postal code may be unset when the customer info is 1; they then go out as empty texts,
// with their members still present.
QJsonObject eInvoicingCounterParty(const EInvoicingMainObject& main)
{
    const auto v = [&main](const char* name) { return eInvoicingField(main, name); };
    return QJsonObject{{QStringLiteral("registeredName"), jsonText(v("counterPartyRegisteredName"))},
                       {QStringLiteral("vat"), jsonText(v("counterPartyVat"))},
                       {QStringLiteral("address"),
                        QJsonObject{{QStringLiteral("countryCode"), jsonText(v("counterPartyCountryCode"))},
                                    {QStringLiteral("city"), jsonText(v("counterPartyCity"))},
                                    {QStringLiteral("postal"), jsonText(v("counterPartyPostal"))}}}};
}

// The issuer's own address carries only the country code; the fuller address is the branch's. The
// branch code is the one number here, the rest are texts.
QJsonObject eInvoicingIssuer(const EInvoicingMainObject& main)
{
    const auto v = [&main](const char* name) { return eInvoicingField(main, name); };
    return QJsonObject{
        {QStringLiteral("registeredName"), jsonText(v("issuerRegisteredName"))},
        {QStringLiteral("vat"), jsonText(v("issuerVat"))},
        {QStringLiteral("address"), QJsonObject{{QStringLiteral("countryCode"), jsonText(v("issuerCountryCode"))}}},
        {QStringLiteral("branch"), jsonText(v("issuerBranch"))},
        {QStringLiteral("branchCode"), jsonNumber(v("issuerBranchCode"))},
        {QStringLiteral("posId"), jsonText(v("issuerPosId"))},
        {QStringLiteral("branchAddress"),
         QJsonObject{{QStringLiteral("country"), jsonText(v("issuerBranchCountry"))},
                     {QStringLiteral("countryCode"), jsonText(v("issuerBranchCountryCode"))},
                     {QStringLiteral("region"), jsonText(v("issuerBranchRegion"))},
                     {QStringLiteral("city"), jsonText(v("issuerBranchCity"))},
                     {QStringLiteral("street"), jsonText(v("issuerBranchStreet"))}}}};
}

// The document's own members: its type, series and number, date, related marks, counterparty and issuer.
void insertEInvoicingHead(QJsonObject& root, const EInvoicingMainObject& main, const SalesTransactionObject& sale)
{
    const auto v = [&main](const char* name) { return eInvoicingField(main, name); };
    root.insert(QStringLiteral("iaprSignPolicy"), jsonText(v("iaprSignPolicy")));
    root.insert(QStringLiteral("currencyCode"), jsonText(v("currencyCode")));
    root.insert(QStringLiteral("invoiceType"), jsonText(v("invoiceType")));
    root.insert(QStringLiteral("invoiceTypeCode"), jsonText(v("invoiceTypeCode")));
    root.insert(QStringLiteral("documentType"), jsonText(v("documentType")));
    root.insert(QStringLiteral("documentTypeCode"), jsonText(v("documentTypeCode")));
    root.insert(QStringLiteral("series"), jsonText(v("series")));
    root.insert(QStringLiteral("number"), jsonText(v("number")));
    root.insert(QStringLiteral("dateIssued"), jsonText(v("dateIssued")));
    root.insert(QStringLiteral("isDelayedCode"), jsonNumber(v("isDelayedCode")));
    // For codes other than 5.1 the value is invalid and converts to an empty list, so the member
    // is left out instead of written as an empty array.
    const QVariantList correlated = v("correlatedInvoicesArray").toList();
    if (!correlated.isEmpty()) {
        QJsonArray marks;
        for (const QVariant& mark : correlated)
            marks.append(jsonNumber(mark));
        root.insert(QStringLiteral("correlatedInvoices"), marks);
    }
    // Without customer info the member is left out entirely, not filled with the empty texts its
    // unset values would give.
    if (custInfo(sale).value_or(0) != 0)
        root.insert(QStringLiteral("counterParty"), eInvoicingCounterParty(main));
    root.insert(QStringLiteral("issuer"), eInvoicingIssuer(main));
    root.insert(QStringLiteral("distributionDetails"),
                QJsonObject{{QStringLiteral("internalDocumentId"), jsonText(v("internalDocumentId"))}});
}

// One entry per payment way, the amount rounded after each addition; in the order first met.
QJsonArray eInvoicingPaymentMethods(const EInvoicingMainObject& main)
{
    // A QHash has no dependable order, so this list remembers the order in which the payment ways
    // first appear.
    QStringList order;
    QHash<QString, double> amounts;
    for (const auto& row : main.paywayRows) {
        const QString way = row->payway();
        const double value = row->value().value_or(0.0);
        if (amounts.contains(way)) {
            // Rows of 10.10 by way A, 3.00 by B and 5.25 by A give A 15.35, then B 3.00. Rounding
            // at each step keeps the small errors of binary fractions from adding up.
            amounts[way] = withRoundedDouble(amounts.value(way) + value);
        } else {
            amounts.insert(way, withRoundedDouble(value));
            order.append(way);
        }
    }
    QJsonArray methods;
    for (const QString& way : order) {
        // A payment way that is not found still gets its entry, with type code 0 and an empty
        // description, so its amount is not lost from the document.
        const auto payway = Payway::cachedPaywayForCode(way);
        methods.append(QJsonObject{
            {QStringLiteral("PaymentMethodTypeCode"),
             jsonNumber(payway ? EInvoicingMethods::numberFromText(payway->mydata_code()) : QVariant())},
            {QStringLiteral("PaymentMethodType"), QJsonValue(payway ? payway->mydata_descr() : QString())},
            {QStringLiteral("amount"), QJsonValue(EInvoicingMethods::decimalText(amounts.value(way)))}});
    }
    return methods;
}

QJsonObject eInvoicingDetailLine(const EInvoicingDetailObject& line)
{
    const auto d = [&line](const char* name) { return eInvoicingField(line, name); };
    QJsonObject entry{{QStringLiteral("lineNo"), jsonNumber(d("lineNo"))},
                      {QStringLiteral("code"), jsonText(d("code"))},
                      {QStringLiteral("descriptions"), QJsonArray{jsonText(d("descr"))}},
                      {QStringLiteral("quantity"), jsonNumber(d("quantity"))},
                      {QStringLiteral("unitPrice"), jsonAmount(d("unitPrice"))},
                      {QStringLiteral("netTotal"), jsonAmount(d("netTotal"))},
                      {QStringLiteral("vatTotal"), jsonAmount(d("vatTotal"))},
                      {QStringLiteral("vatCategory"), jsonText(d("vatCategory"))},
                      {QStringLiteral("vatCategoryCode"), jsonNumber(d("vatCategoryCode"))}};
    // The line has passed the completeness check by now, so a unit still unset here is one its
    // document type does not need; the member is then left out, not written as 0.
    if (d("measurementUnitCode").isValid())
        entry.insert(QStringLiteral("measurementUnitCode"), jsonNumber(d("measurementUnitCode")));
    return entry;
}

} // namespace

// Returns the finished document, or empty bytes when it must not be sent. The reads come first,
// then the check of the main object, then each line is checked just before it is written, so one
// incomplete line gives up the whole document.
QByteArray EInvoicingMethods::buildJsonDataForTransactionObject(SalesTransactionObject& sale,
                                                                const std::shared_ptr<MyDataService>& service,
                                                                Error* error)
{
    // Clears what an earlier call may have left, so that an error found afterwards belongs to this
    // call.
    setError(error, Error());
    // Without a service the result is empty and the error stays clear, so a caller must test the
    // bytes as well as the error.
    if (!service)
        return QByteArray();
    // A local error, so that a failed read stops the document even when the caller passes no error
    // to fill.
    Error unread;
    const EInvoicingMainObject main = getInvoicingMainObjectFromTransactionObject(sale, service, &unread);
    // Tested before the completeness check: unread related marks leave an invalid value, which
    // that check would report as a wrong configuration instead of a failed read.
    if (unread) {
        setError(error, unread);
        return QByteArray();
    }
    if (const Error e = getParametersErrorForEInvoicingModel(main, sale)) {
        setError(error, e);
        return QByteArray();
    }
    QJsonObject root;
    insertEInvoicingHead(root, main, sale);
    root.insert(QStringLiteral("paymentDetails"),
                QJsonObject{{QStringLiteral("paymentMethods"), eInvoicingPaymentMethods(main)}});
    QJsonArray details;
    for (const EInvoicingDetailObject& line : getInvoicingDetailObjectsArrayFromTransactionObject(sale)) {
        if (const Error e = getParametersErrorForEInvoicingModel(line, sale)) {
            setError(error, e);
            return QByteArray();
        }
        details.append(eInvoicingDetailLine(line));
    }
    root.insert(QStringLiteral("details"), details);
    const auto v = [&main](const char* name) { return eInvoicingField(main, name); };
    // The totals come from the sale's value analysis, not from adding up the lines. The JSON
    // member is spelled `totalVATAmount` but the model's name is `totalVatAmount`, and the lookup
    // needs the model's spelling.
    root.insert(QStringLiteral("summaries"),
                QJsonObject{{QStringLiteral("totalNetAmount"), jsonAmount(v("totalNetAmount"))},
                            {QStringLiteral("totalVATAmount"), jsonAmount(v("totalVatAmount"))},
                            {QStringLiteral("totalGrossValue"), jsonAmount(v("totalGrossValue"))}});
    // QJsonObject keeps its members sorted by name, so the order of the inserts above does not
    // show in the text.
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
