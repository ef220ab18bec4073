// The print-server document of a print job: flat keys the server's forms know ("dt.seq_nr", "taxString",
// line columns under short numbers), built from the job's document and written by our own writer.
#include "retail/print/PrintTranFormMethods.h"

#include "core/GlobalFormatters.h"
#include "core/NumberFormatter.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/print/templates/RecordValueLookup.h"
#include "core/Language.h"
#include "core/TextMethods.h"
#include "records/ChangeCardScenario.h"
#include "records/Company.h"
#include "records/Country.h"
#include "records/Customer.h"
#include "records/Document.h"
#include "records/GiftcardTran.h"
#include "records/Doy.h"
#include "records/Justification.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "records/DtVatAnalysis.h"
#include "records/Item.h"
#include "records/Pt.h"
#include "records/Reason.h"
#include "records/Store.h"
#include "records/VoucherMessage.h"
#include "records/VoucherScenario.h"
#include "records/VoucherTran.h"
#include "retail/shared/DocumentPrintSetup.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/TaxFreeValues.h"
#include "retail/print/fiscal/PrintServerJsonWriter.h"
#include "retail/print/fiscal/TaxStringObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/shared/Ct.h"
#include "retail/shared/MyDataDocumentTrace.h"

#include <cmath>
#include <optional>

namespace {

QString jsonKey(const char* text)
{
    return QString::fromLatin1(text);
}

// The decimal formatter of the document being built: the store's number format (paper keeps it whatever
// the screen's language), read once per document, not once per value.
class DocumentDecimalFormatter {
public:
    // m_zero is made from m_formatter, so the order in which the fields are declared matters. The
    // formatter in force is remembered before this one takes its place, which lets a nested
    // document hand back to the outer one.
    DocumentDecimalFormatter()
        : m_formatter(storeDecimalFormatter()), m_zero(m_formatter.stringFromNumber(0.0)),
          m_previous(s_current)
    {
        s_current = this;
    }
    // Correct as long as instances end in the reverse order of their creation, as local variables
    // do.
    ~DocumentDecimalFormatter() { s_current = m_previous; }
    // A copy's destructor would set s_current a second time, so copying is ruled out.
    DocumentDecimalFormatter(const DocumentDecimalFormatter&) = delete;
    DocumentDecimalFormatter& operator=(const DocumentDecimalFormatter&) = delete;

    // The one of the document being built, else a fresh one (kept in `own`).
    static const NumberFormatter& get(std::optional<NumberFormatter>& own)
    {
        // Outside a document the reference points into `own`, so the caller's optional must live
        // as long as the reference is used.
        return s_current ? s_current->m_formatter : own.emplace(storeDecimalFormatter());
    }
    static QString zeroText()
    {
        // Made with the same style and language as the amounts, so a formatted zero can be
        // recognised by comparing texts.
        return s_current ? s_current->m_zero : storeDecimalFormatter().stringFromNumber(0.0);
    }
    static NumberFormatter storeDecimalFormatter()
    {
        return NumberFormatter(NumberFormatter::Style::Decimal, PrintFormFormatters::storeNumberLanguage());
    }

private:
    // Must stay declared before m_zero, which is initialised from it.
    NumberFormatter m_formatter;
    QString m_zero;
    DocumentDecimalFormatter* m_previous;
    // One per thread, so documents built at the same time on two threads keep to their own
    // formatters. Null while the thread is building none.
    static thread_local DocumentDecimalFormatter* s_current;
};

thread_local DocumentDecimalFormatter* DocumentDecimalFormatter::s_current = nullptr;

// Within a document this reuses the shared formatter; outside one, each call makes its own and
// drops it on return.
QString jsonDecimalText(double value)
{
    std::optional<NumberFormatter> own;
    return DocumentDecimalFormatter::get(own).stringFromNumber(value);
}

// The header's columns in the order the server lists them.
const QStringList& headerDtColumns()
{
    static const QStringList columns = {"map", "pda", "seq", "seq_nr", "curdate", "insdate", "cash_register", "iuser"};
    return columns;
}

// Null records are left out, so a TemplateModel is built just for the records the job really has.
// The order is fixed: store, company, customer, header, document.
QList<std::shared_ptr<PersistentRecord>> templateRecords(const std::shared_ptr<Store>& store,
                                                         const std::shared_ptr<Company>& company,
                                                         const std::shared_ptr<Customer>& customer,
                                                         const std::shared_ptr<Dt>& dt,
                                                         const std::shared_ptr<Document>& document)
{
    QList<std::shared_ptr<PersistentRecord>> out;
    for (const std::shared_ptr<PersistentRecord>& record :
         QList<std::shared_ptr<PersistentRecord>>{store, company, customer, dt, document})
        if (record)
            out << record;
    return out;
}

} // namespace

const QHash<QString, QString>& PrintTranFormMethods::modelsPropertiesCustomKeysForJSONDictionary()
{
    // Read by applyObjectsWithColumns when numeric keys are asked for. The numbers 11, 12, 13 and
    // 16 are also written as literals by the detail methods, so a change here must be made there
    // too. The footer writes "voucherMessage" under its full name, not as 55.
    static const QHash<QString, QString> keys = {
        {"pt.item", "1"},          {"pt.itemDescr", "2"},          {"pt.qty", "3"},
        {"pt.price", "4"},         {"pt.vat", "5"},                {"pt.disc_perc", "6"},
        {"pt.disc_value", "7"},    {"pt.vat_value", "8"},          {"pt.finalValue", "9"},
        {"pt.batch_number", "10"}, {"pt.itemBrand", "11"},         {"pt.item_barcode", "12"},
        {"pt.item_qrcode", "13"},  {"pt.initialValue", "14"},      {"pt.totalDiscValue", "15"},
        {"pt.change_card_expire_date", "16"}, {"voucher_tran.code2", "50"}, {"voucher_tran.value", "51"},
        {"voucher_tran.pcnt_value", "52"}, {"voucher_tran.fdate_redeem", "53"},
        {"voucher_tran.tdate_redeem", "54"}, {"voucherMessage", "55"},
    };
    return keys;
}

// Copies the named columns into the target as printable texts, with the type of a value deciding
// its form. A column that is unknown, null or empty writes no key, so whatever the target already
// held under that key stays. With numeric keys, the column "price" of the table "pt" goes from
// "pt.price" to "4".
void PrintTranFormMethods::applyObjectsWithColumns(const QStringList& columns, const PersistentRecord* record,
                                                   QVariantMap& target, const ColumnCopyOptions& options)
{
    if (!record)
        return;
    const QString table = RecordValueLookup::tableNameForRecord(*record);
    std::optional<NumberFormatter> ownDecimal;
    const NumberFormatter& decimal = DocumentDecimalFormatter::get(ownDecimal);
    for (const QString& column : columns) {
        const auto value = RecordValueLookup::valueForName(*record, column);
        if (!value || !value->isValid() || value->isNull())
            continue;
        QVariant text;
        if (RecordValueLookup::isNumber(*value)) {
            // Columns named in options.decimal get the store's format. The others, and a value
            // whose formatting gives no text, fall back to the plain number.
            const QString formatted = options.decimal.contains(column) ? decimal.stringFromNumber(value->toDouble())
                                                                       : QString();
            text = formatted.isEmpty() ? RecordValueLookup::plainNumberText(*value) : formatted;
        } else if (value->typeId() == QMetaType::QDateTime) {
            text = GlobalFormatters::dbDateTimeFormatter().stringFromDate(value->toDateTime());
        } else if (value->typeId() == QMetaType::QString) {
            const QString s = value->toString();
            // Having both signs anywhere is enough to count as HTML. The stripped text is an
            // ordinary one, whose "/" will be escaped, while the texts below keep theirs as typed
            // and have line breaks turned into spaces.
            if (s.contains(QLatin1Char('<')) && s.contains(QLatin1Char('>')))
                text = stringByStrippingHTML(s);
            else if (!s.isEmpty())
                text = PrintServerJsonWriter::plain(QString(s).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        }
        // PlainSlashText is a custom type that needs unpacking by hand; read through toString() it
        // would seem empty and the column would be dropped. A value of a type not handled above
        // arrives here without text and is passed over.
        const QString plainText = text.metaType() == QMetaType::fromType<PlainSlashText>()
                                      ? text.value<PlainSlashText>().text
                                      : text.toString();
        if (plainText.isEmpty())
            continue;
        // The dotted name is the default key and a custom key replaces it whole. The short number
        // is looked up last, by whichever name then stands, and a name without a number is kept:
        // "dt.map" stays "dt.map".
        QString key = table + QLatin1Char('.') + column;
        if (options.customKeys.contains(column))
            key = options.customKeys.value(column);
        if (options.numericKeys)
            key = modelsPropertiesCustomKeysForJSONDictionary().value(key, key);
        // An empty custom key leaves the column out.
        if (!key.isEmpty())
            target.insert(key, text);
    }
}

// Keeps absent values out of the document: an empty text writes no key and leaves an earlier value
// in place. The text goes in as an ordinary string, so its "/" is escaped on writing, unlike that
// of a copied text column.
void PrintTranFormMethods::applyColumnValue(const QString& text, const QString& key, QVariantMap& target)
{
    if (!text.isEmpty() && !key.isEmpty())
        target.insert(key, text);
}

// A column with one value is written as that value, one with several as a list, and one with none
// not at all. Keys already in the target are overwritten, so it matters whether this runs before
// or after the column copies.
void PrintTranFormMethods::applyObjectsFromColumnDictionary(const PrintFormSetupDetail::ColumnsDictionary& columns,
                                                            QVariantMap& target)
{
    for (auto it = columns.cbegin(); it != columns.cend(); ++it) {
        if (it.value().size() > 1)
            target.insert(it.key(), QVariant(it.value()));
        else if (it.value().size() == 1)
            target.insert(it.key(), it.value().first());
    }
}

// Compares texts, not numbers: both a plain "0" and the store's formatted zero are removed. A text
// column that holds just "0" goes as well.
void PrintTranFormMethods::removeZeroIntegerAndDecimalValuesFromDictionary(QVariantMap& item)
{
    const QString zero = DocumentDecimalFormatter::zeroText();
    for (auto it = item.begin(); it != item.end();) {
        const QString text = it.value().metaType() == QMetaType::fromType<PlainSlashText>()
                                 ? it.value().value<PlainSlashText>().text
                                 : it.value().toString();
        if (text == QLatin1String("0") || text == zero)
            it = item.erase(it);
        else
            ++it;
    }
}

QString PrintTranFormMethods::createReceiptQrCodeStringForJob(const JsonJob& job)
{
    const auto dt = job.tran ? job.tran->dt() : nullptr;
    // The test of dt has to come before its fields are read, and the test of map also covers a
    // missing one, which makes reading it below valid. Map 12 and pda "A1" give
    // "RECEIPT_QR|map:12|pda:A1".
    if (job.formType != 0 || !dt || dt->map().value_or(0) == 0 || dt->pda().isEmpty())
        return QString();
    return QStringLiteral("RECEIPT_QR|map:%1|pda:%2").arg(QString::number(*dt->map()), dt->pda());
}

// Writes payments under the numbers 70 to 72 for a receipt's detail; the footer's list of payments
// uses other keys. A null payment is passed over.
QVariantList PrintTranFormMethods::createPaywayArrayOfDictionariesForCtModels(const QList<std::shared_ptr<Ct>>& rows)
{
    QVariantList out;
    for (const auto& ct : rows) {
        if (!ct)
            continue;
        QVariantMap row;
        applyColumnValue(ct->payway(), jsonKey("70"), row);
        applyColumnValue(ct->paywayDescr(), jsonKey("71"), row);
        // A value of zero is still written; a missing one leaves the key out.
        if (ct->value())
            row.insert(jsonKey("72"), jsonDecimalText(*ct->value()));
        out << row;
    }
    return out;
}

QVariantList PrintTranFormMethods::createGiftcardsArrayOfDictionariesFromArray(const TemplateModels& lines)
{
    QVariantList out;
    for (const TemplateModel& line : lines) {
        QVariantMap row;
        if (!line.isEmpty()) {
            // An unknown name reads as an empty text, which applyColumnValue then leaves out.
            const auto text = [&](const char* name) {
                const auto v = RecordValueLookup::valueForName(line, QString::fromLatin1(name));
                return v ? v->toString() : QString();
            };
            applyColumnValue(text("code1"), jsonKey("giftcardtran.code1"), row);
            applyColumnValue(text("typeDescr"), jsonKey("giftcardtran.typeDescr"), row);
            // The server's form has room for 17 characters; an empty service prints a rule.
            QString service = text("serviceDescr");
            if (service.isEmpty())
                service = QStringLiteral("    -------    ");
            // The rule is 15 characters long, so the cut at 17 leaves it whole. Its four spaces on
            // either side shrink to one when the writer removes runs of three.
            row.insert(jsonKey("giftcardtran.serviceDescr"), service.left(17));
            if (const auto v = RecordValueLookup::valueForName(line, QStringLiteral("value")); v && RecordValueLookup::isNumber(*v))
                row.insert(jsonKey("giftcardtran.value"), jsonDecimalText(v->toDouble()));
        }
        out << row;
    }
    return out;
}

// An item that is not a gift card becomes an empty model instead of being dropped, and an empty
// model gives an empty row, so rows and items match one for one.
QVariantList PrintTranFormMethods::createGiftcardsArrayOfDictionariesFromArray(const RecordList& items)
{
    TemplateModels models;
    for (const auto& item : items) {
        if (const auto card = std::dynamic_pointer_cast<GiftcardTran>(item))
            models << TemplateModel(card);
        else
            models << TemplateModel();
    }
    return createGiftcardsArrayOfDictionariesFromArray(models);
}

QVariantList PrintTranFormMethods::createRedeemVoucherArrayOfDictionaries(
    const QList<std::shared_ptr<VoucherTran>>& vouchers)
{
    QVariantList out;
    for (const auto& voucher : vouchers) {
        if (!voucher || voucher->sign().value_or(0) != VoucherTran::Redeemed)
            continue;
        QVariantMap entry;
        // The value takes the store's decimal format, while the percentage keeps its plain digits.
        applyObjectsWithColumns({"code2", "value", "pcnt_value"}, voucher.get(), entry, {.decimal = {"value"}});
        out << entry;
    }
    return out;
}

// Goes from the store's voucher scenario to its message code and from there to the message's HTML.
// A gap at any step gives an empty text, which the footer takes as no message.
QString PrintTranFormMethods::storeVoucherMessageText()
{
    const auto scenario = VoucherScenario::storeVoucherScenario();
    if (!scenario)
        return QString();
    const auto messages = VoucherMessage::fetchVoucherMessageForCode(scenario->voucher_message());
    if (messages.isEmpty() || !messages.first() || messages.first()->descr().isEmpty())
        return QString();
    return stringByStrippingHTML(messages.first()->descr());
}

// Two documents, "INV" of series "A" with number 15 and "INV" of series "B" without a number, give
// "INVA 15, INVB".
QString PrintTranFormMethods::relatedDocumentsText(SalesTransactionObject& tran)
{
    QString text;
    for (const auto& origin : tran.getOriginDtModelsArray()) {
        if (!origin)
            continue;
        // Judged by the text so far, not by the index, so a skipped null leaves no stray comma.
        if (!text.isEmpty())
            text += QStringLiteral(", ");
        text += origin->doccode() + origin->seq();
        if (origin->seq_nr())
            text += QLatin1Char(' ') + QString::number(*origin->seq_nr());
    }
    return text;
}

// Differs from relatedDocumentsText in that each part brings its own separator: code "INV", series
// "A" and number 15 give " INV - A - 15", with the translated label in front. The document's own
// notes follow, so a caller need not add them.
QString PrintTranFormMethods::cancellationNote(SalesTransactionObject& tran)
{
    QString origins;
    for (const auto& origin : tran.getOriginDtModelsArray()) {
        if (!origin)
            continue;
        if (!origin->doccode().isEmpty())
            origins += QLatin1Char(' ') + origin->doccode();
        if (!origin->seq().isEmpty())
            origins += QStringLiteral(" - ") + origin->seq();
        if (origin->seq_nr())
            origins += QStringLiteral(" - ") + QString::number(*origin->seq_nr());
    }
    // Paper: in the selected language, as the rest of the page.
    QString note = origins.isEmpty() ? QString() : Language::translate(QStringLiteral("labelCancelationDocument")) + origins;
    const QString notes = tran.dt() ? tran.dt()->notes() : QString();
    if (!notes.isEmpty())
        note += QLatin1Char(' ') + notes;
    return note;
}

// Looks up one band for each VAT row, by its rate and its amount with VAT: 100 net plus 24 VAT is
// searched as 124. Rows without a band add nothing, and a result of 0 makes the footer leave the
// key out.
double PrintTranFormMethods::taxFreeAmount(const SalesTransactionObject& tran)
{
    double sum = 0;
    bool found = false;
    for (const auto& row : tran.vatAnalysisArray()) {
        if (!row)
            continue;
        // Summed in double and rounded to cents: 8.06 + 1.93 is the band's 9.99, not 9.9899997.
        const double amount = std::round((row->netvalue().value_or(0) + row->vatvalue().value_or(0)) * 100.0) / 100.0;
        if (const auto band = TaxFreeValues::fetchTaxFreeValuesForVatPcnt(row->vat_perc(), amount)) {
            found = true;
            sum += band->return_vat_value().value_or(0);
        }
    }
    return found ? sum : 0;
}

// The builders below work on this plain value, so a document can also be made from a JsonJob
// without a PrintTranFormObject.
PrintTranFormMethods::JsonJob PrintTranFormMethods::jsonJobForPrintTranFormObject(const PrintTranFormObject& job)
{
    return JsonJob{job.tranObject(), job.formType(), job.printForm(), job.selectedPrinter(),
                   job.selectedItemsMutableArray()};
}

QByteArray PrintTranFormMethods::getJSONDataForPrintTranFormObject(const PrintTranFormObject& job, Error* error)
{
    return getJSONDataForJob(jsonJobForPrintTranFormObject(job), error);
}

QByteArray PrintTranFormMethods::getJSONDataForJob(const JsonJob& job, Error* error)
{
    // Clears what an earlier call left there. Nothing later in this method sets an error; absent
    // records simply leave their keys out of the document.
    setError(error, Error());
    return PrintServerJsonWriter::write(getJSONObjectForJob(job));
}

// What the builders of one document share, filled by getJSONObjectForJob in two stages. The gift
// card flags and the payments still have their defaults while the header is built, so header code
// must not read them. The record pointers may be null.
struct PrintTranFormMethods::JsonJobRecords {
    std::shared_ptr<Dt> dt;
    std::shared_ptr<Store> store;
    std::shared_ptr<Company> company;
    std::shared_ptr<Customer> customer;
    std::shared_ptr<Document> document;
    std::shared_ptr<DocumentPrintSetup> setup;
    bool receipt = false;
    // What the header's and footer's templates read: the store, company, customer, header and document.
    TemplateModels models;
    // Asked once, after the header: each answer reads the store's settings, and the payment rows may come
    // from the database.
    bool giftCard = false;
    // Also true for gift cards, so testing it alone covers both kinds of transaction.
    bool giftOrVariable = false;
    QList<std::shared_ptr<Ct>> payments;
};

// Gathers the records, then builds header, footer, rows and the outer map in that order. Header
// and footer are made once and then copied into the rows.
QVariantMap PrintTranFormMethods::getJSONObjectForJob(const JsonJob& job)
{
    JsonJobRecords records;
    // The later lookups depend on dt and store, so without a transaction or a logged-in store
    // their records stay null and the builders pass over them.
    records.dt = job.tran ? job.tran->dt() : nullptr;
    records.store = Store::getCachedCurrentLoggedInStore();
    records.company = records.store ? Company::cachedCompanyForCode(records.store->company()) : nullptr;
    records.customer = records.dt ? records.dt->customerModel() : nullptr;
    records.document = records.dt ? records.dt->documentModel() : nullptr;
    records.setup = records.dt ? DocumentPrintSetup::cachedDocumentPrintSetupForDoccode(records.dt->doccode()) : nullptr;
    records.receipt = job.formType == 0;
    // Not named again, yet needed until the return: while it lives,
    // DocumentDecimalFormatter::get() and zeroText() use its formatter in the builders called
    // below. Without it they would each make their own.
    const DocumentDecimalFormatter documentDecimal;
    for (const auto& record :
         templateRecords(records.store, records.company, records.customer, records.dt, records.document))
        records.models << TemplateModel(record);

    const QVariantMap header = jsonHeaderForJob(job, records);
    const auto& tran = job.tran;
    records.giftCard = tran && tran->isGiftCardTransaction();
    records.giftOrVariable = tran && (records.giftCard || tran->isVariableTransaction());
    records.payments = tran ? tran->ctModelsArray() : QList<std::shared_ptr<Ct>>();
    const QVariantMap footer = jsonFooterForJob(job, records);
    return jsonDocumentForJob(job, records, jsonRowsForJob(job, records, header, footer));
}

// Later writes win when keys are equal: the store, company and header columns come first, the
// form's template columns may replace them, and a receipt's party columns come last.
QVariantMap PrintTranFormMethods::jsonHeaderForJob(const JsonJob& job, const JsonJobRecords& records)
{
    const auto& dt = records.dt;
    const auto& store = records.store;
    const auto& company = records.company;
    QVariantMap header;
    applyObjectsWithColumns({QStringLiteral("descr")}, store.get(), header);
    // Inserted directly, so the key is there even when the address is empty, unlike the keys
    // written through applyColumnValue.
    header.insert(jsonKey("storeFullAddress"), Store::getFullAddressForStore(store));
    applyObjectsWithColumns({"descr", "fulldescr", "profession", "address", "zip", "city", "phone1", "phone2", "afm",
                             "freetext1", "freetext2", "freetext3"},
                            company.get(), header);
    if (company)
        applyColumnValue(Doy::getDescrForDoyCode(company->doy()), jsonKey("company.doyDescr"), header);
    applyObjectsWithColumns(headerDtColumns(), dt.get(), header);
    if (dt && !dt->doccode().isEmpty() && records.document)
        header.insert(jsonKey("document.descr"), records.document->getDocumentDescrForPrint());

    if (job.printForm) {
        PrintFormSetupDetail::ColumnsDictionary columns;
        // Called for the columns it gathers on the way; the HTML it returns is not used.
        PrintFormSetupDetail::getHtmlStringForPrintFormSetup(job.printForm->header_code(), {records.models}, &columns);
        applyObjectsFromColumnDictionary(columns, header);
    }
    // dt was taken from job.tran, so a dt that is not null also makes the dereference of job.tran
    // below valid.
    if (records.receipt && dt)
        applyReceiptHeaderParties(*job.tran, records, header);
    return header;
}

// Expects a header record, which the caller has checked; the customer and the print setup may be
// null.
void PrintTranFormMethods::applyReceiptHeaderParties(SalesTransactionObject& tran, const JsonJobRecords& records,
                                                     QVariantMap& header)
{
    const auto& dt = records.dt;
    const auto& customer = records.customer;
    if (!dt->to_store().isEmpty()) {
        const auto toStore = Store::getCachedStore(dt->to_store());
        applyColumnValue(Store::getDescrForStore(toStore), jsonKey("dt.to_storeDescr"), header);
        applyColumnValue(Store::getFullAddressForStore(toStore), jsonKey("dt.to_storeFullAddress"), header);
    }
    if (!dt->reason().isEmpty())
        applyColumnValue(Reason::getDescrForReasonCode(dt->reason()), jsonKey("dt.reasonDescr"), header);
    applyColumnValue(relatedDocumentsText(tran), jsonKey("dt.reldocument"), header);
    // No test for a null customer is needed here, because applyObjectsWithColumns returns at once
    // without a record. The calls below read the customer themselves and do need one.
    applyObjectsWithColumns({"code", "fname", "lname", "address", "address_nr", "city", "area", "zip", "phone1", "afm",
                             "occupation", "passport"},
                            customer.get(), header);
    if (customer && !customer->doy().isEmpty())
        applyColumnValue(Doy::getDescrForDoyCode(customer->doy()), jsonKey("customer.doyDescr"), header);
    if (customer)
        applyColumnValue(Country::getDescrForCountryCode(customer->country()), jsonKey("customer.country"), header);
    if (records.setup)
        applyColumnValue(records.setup->symbol_for_taxstring(), jsonKey("taxSymbol"), header);
}

// Shared by the rows.
QVariantMap PrintTranFormMethods::jsonFooterForJob(const JsonJob& job, const JsonJobRecords& records)
{
    QVariantMap footer;
    if (job.printForm) {
        PrintFormSetupDetail::ColumnsDictionary columns;
        // As in the header, just the gathered columns are used. They go in first, so a sum,
        // payment or note written later under the same key replaces them.
        PrintFormSetupDetail::getHtmlStringForPrintFormSetup(job.printForm->footer_code(), {records.models}, &columns);
        applyObjectsFromColumnDictionary(columns, footer);
    }
    // Change cards and vouchers get the header's notes as they are, and form 2 also the store's
    // voucher message. A receipt's notes come from applyReceiptFooterNotes instead, which may put
    // a cancellation note in their place. A receipt without a transaction or header record keeps
    // just the template columns.
    if (!records.receipt) {
        if (job.formType == 2) {
            const QString message = storeVoucherMessageText();
            if (!message.isEmpty())
                footer.insert(jsonKey("voucherMessage"), message);
        }
        if (records.dt)
            applyColumnValue(records.dt->notes(), jsonKey("dt.notes"), footer);
    } else if (job.tran && records.dt) {
        applyReceiptFooterSums(job, records, footer);
        applyReceiptFooterPayments(job, records, footer);
        applyReceiptFooterNotes(job, records, footer);
    }
    return footer;
}

// Needs a transaction, which the caller has checked. The amounts become texts in the store's
// format here, so nothing after this step can calculate with them.
void PrintTranFormMethods::applyReceiptFooterSums(const JsonJob& job, const JsonJobRecords& records,
                                                  QVariantMap& footer)
{
    SalesTransactionObject& tran = *job.tran;
    std::optional<NumberFormatter> ownDecimal;
    const NumberFormatter& decimal = DocumentDecimalFormatter::get(ownDecimal);
    double totalQty = 0;
    for (const auto& record : job.selectedItems) {
        // An item that is not a product line adds nothing, and a line without a quantity counts as
        // 0.
        if (const auto line = std::dynamic_pointer_cast<Pt>(record))
            totalQty += line->qty().value_or(0);
    }
    // Gift card and variable transactions count their items, so three cards give "3"; product
    // lines of 1.5 and 2 add up to 3.5. The next total follows the same split, taking the amount
    // paid or the sum of the lines.
    footer.insert(jsonKey("totalQty"), records.giftOrVariable ? QString::number(job.selectedItems.size())
                                                              : RecordValueLookup::plainNumberText(totalQty));
    footer.insert(jsonKey("totalLineValue"),
                  decimal.stringFromNumber(records.giftOrVariable ? tran.totalPayValue() : tran.totalLineValue()));
    footer.insert(jsonKey("totalInitialValue"), decimal.stringFromNumber(tran.totalInitialValue()));
    footer.insert(jsonKey("totalProductDiscValue"), decimal.stringFromNumber(tran.totalProductDiscValue()));
    footer.insert(jsonKey("totalDiscValue"), decimal.stringFromNumber(tran.totalDiscValue()));
    if (!tran.vatAnalysisArray().isEmpty()) {
        QVariantList vat;
        for (const auto& row : tran.vatAnalysisArray()) {
            QVariantMap entry;
            // The rate is not among the decimal columns and keeps its plain digits. A null row
            // still gives an empty entry.
            applyObjectsWithColumns({"vat_perc", "netvalue", "vatvalue"}, row.get(), entry,
                                    {.decimal = {"netvalue", "vatvalue"}});
            vat << entry;
        }
        footer.insert(jsonKey("vatAnalysis"), vat);
    }
    // 0 stands for no band found or nothing to return, and in both cases the key is left out.
    if (const double taxFree = taxFreeAmount(tran); taxFree != 0)
        footer.insert(jsonKey("taxFreeAmount"), decimal.stringFromNumber(taxFree));
    // Without custom keys these are written under the table's name and a dot, which keeps
    // "disc_value" apart from the "totalDiscValue" above.
    applyObjectsWithColumns({"totalvalue", "disc_value", "disc_voucher"}, tran.valueAnalysis().get(), footer,
                            {.decimal = {"totalvalue", "disc_value", "disc_voucher"}});
}

void PrintTranFormMethods::applyReceiptFooterPayments(const JsonJob& job, const JsonJobRecords& records,
                                                      QVariantMap& footer)
{
    if (records.giftCard && !job.selectedItems.isEmpty())
        footer.insert(jsonKey("giftcards"), createGiftcardsArrayOfDictionariesFromArray(job.selectedItems));
    // Ordinary receipts list their payments here; gift card and variable ones carry them in the
    // detail, written by jsonReceiptDetail. The two tests must stay opposites, or payments would
    // appear twice or not at all.
    if (!records.giftOrVariable && !records.payments.isEmpty()) {
        QVariantList payways;
        for (const auto& ct : records.payments) {
            QVariantMap entry;
            // The custom keys drop the table's name from two of the columns, while "payway" has
            // none and keeps its dotted key.
            applyObjectsWithColumns({"payway", "paywayDescr", "value"}, ct.get(), entry,
                                    {.decimal = {"value"},
                                     .customKeys = {{"paywayDescr", "paywayDescr"}, {"value", "paywayValue"}}});
            payways << entry;
        }
        footer.insert(jsonKey("payway"), payways);
    }
    // The test is on the unfiltered vouchers: when there are some but none is redeemed, the key is
    // written with an empty list.
    if (!job.tran->redeemVoucherTranArray().isEmpty())
        footer.insert(jsonKey("redeemVoucherTran"),
                      createRedeemVoucherArrayOfDictionaries(job.tran->redeemVoucherTranArray()));
}

void PrintTranFormMethods::applyReceiptFooterNotes(const JsonJob& job, const JsonJobRecords& records,
                                                   QVariantMap& footer)
{
    const auto& tran = job.tran;
    const auto& dt = records.dt;
    // For an opposite document the note names the documents it cancels and already ends with the
    // notes, so replacing the bare notes loses nothing.
    applyColumnValue(records.document && records.document->isOpposite() ? cancellationNote(*tran) : dt->notes(),
                     jsonKey("dt.notes"), footer);
    if (!dt->justification().isEmpty()) {
        // A code without a record leaves the description out.
        if (const auto justification = Justification::cachedJustification(dt->justification()))
            applyColumnValue(Justification::getDescrForJustification(justification), jsonKey("justificationDescr"),
                             footer);
    }
    applyColumnValue(TaxStringObject::getTaxStringForTransactionObject(tran), jsonKey("taxString"), footer);
    applyColumnValue(createReceiptQrCodeStringForJob(job), jsonKey("qrCodeReceipt"), footer);
    // Until the trace counts as authenticated, the receipt goes out without this key.
    if (const auto trace = tran->myDataDocumentTrace(); trace && trace->hasBeenAuthenticated())
        applyColumnValue(trace->getQRUrlForMyDataDocumentTrace(), jsonKey("invoicingQR"), footer);
}

namespace {

// The item is looked up just for a line that has an item code. An empty result makes
// applyColumnValue leave the brand out.
QString printJobLineBrand(const Pt& line)
{
    const auto item = line.item().isEmpty() ? nullptr : line.itemModel();
    return item ? item->brand() : QString();
}

} // namespace

// A receipt is one row; change cards and vouchers a row per item.
QVariantList PrintTranFormMethods::jsonRowsForJob(const JsonJob& job, const JsonJobRecords& records,
                                                  const QVariantMap& header, const QVariantMap& footer)
{
    QVariantList rows;
    // The rows of a job repeat the same header and footer and differ in their detail alone.
    const auto rowWith = [&](const QVariantMap& detail) {
        return QVariantMap{{jsonKey("header"), header}, {jsonKey("detail"), detail}, {jsonKey("footer"), footer}};
    };
    if (records.receipt) {
        rows << rowWith(jsonReceiptDetail(job, records));
        return rows;
    }
    const auto scenario = ChangeCardScenario::cachedChangeCardScenario();
    // Read once for all rows. Without a scenario the type is 0, which adds neither a barcode nor a
    // QR code.
    const qint64 barcodeType = scenario ? scenario->type_of_barcode().value_or(0) : 0;
    // An item of the wrong kind still gets a row, with an empty detail, so rows match the selected
    // items one for one; no items give no rows.
    for (const auto& record : job.selectedItems)
        rows << rowWith(jsonChangeCardOrVoucherDetail(job.formType, record, barcodeType));
    return rows;
}

// Takes one of two shapes: a list of payments for gift card and variable transactions, a list of
// items for the others.
QVariantMap PrintTranFormMethods::jsonReceiptDetail(const JsonJob& job, const JsonJobRecords& records)
{
    QVariantMap detail;
    if (records.giftOrVariable) {
        // Without payments the detail stays an empty map.
        if (!records.payments.isEmpty())
            detail.insert(jsonKey("payway"), createPaywayArrayOfDictionariesForCtModels(records.payments));
        return detail;
    }
    QVariantList items;
    for (const auto& record : job.selectedItems) {
        QVariantMap item;
        // An item that is not a product line leaves an empty map in the list, so the positions
        // still match the selected items.
        if (const auto line = std::dynamic_pointer_cast<Pt>(record)) {
            applyObjectsWithColumns({"item", "itemDescr", "qty", "price", "disc_perc", "vat", "vat_value", "finalValue",
                                     "batch_number", "disc_value", "initialValue", "totalDiscValue"},
                                    line.get(), item,
                                    {.decimal = {"price", "vat_value", "finalValue", "disc_perc", "disc_value",
                                                 "initialValue", "totalDiscValue"},
                                     .numericKeys = true});
            // Written under its number by hand, since the brand comes from the item's record and
            // is not among the columns copied above.
            applyColumnValue(printJobLineBrand(*line), jsonKey("11"), item);
            // Has to run once the columns are in: a line with quantity 2 and no discount keeps "3"
            // and loses "6", whose text is the formatted zero.
            removeZeroIntegerAndDecimalValuesFromDictionary(item);
        }
        items << item;
    }
    detail.insert(jsonKey("items"), items);
    return detail;
}

// The detail of one change card (form 1) or voucher (form 2); empty for an item of another kind.
QVariantMap PrintTranFormMethods::jsonChangeCardOrVoucherDetail(quint64 formType,
                                                                const std::shared_ptr<PersistentRecord>& record,
                                                                qint64 barcodeType)
{
    QVariantMap detail;
    // Both casts are tried and at most one succeeds; the detail is filled when the kind of item
    // also fits the form type.
    const auto line = std::dynamic_pointer_cast<Pt>(record);
    const auto voucher = std::dynamic_pointer_cast<VoucherTran>(record);
    if (formType == 2 && voucher) {
        QVariantMap item;
        // With numeric keys these five columns become 50 to 54. Zeros are not removed here, unlike
        // for change cards, so a zero value or percentage stays in the document.
        applyObjectsWithColumns({"code2", "value", "pcnt_value", "fdate_redeem", "tdate_redeem"}, voucher.get(), item,
                                {.decimal = {"value"}, .numericKeys = true});
        // A list of one, to give the same shape as the items of a receipt.
        detail.insert(jsonKey("items"), QVariantList{item});
    } else if (formType == 1 && line) {
        QVariantMap item;
        applyObjectsWithColumns({"item", "itemDescr", "batch_number"}, line.get(), item, {.numericKeys = true});
        applyColumnValue(printJobLineBrand(*line), jsonKey("11"), item);
        // Type 1 puts the barcode under 12. Type 2 puts the QR code under 13 and the expiry date
        // under 16, so a card without a QR code, or one of type 1, carries no date.
        if (barcodeType == 1) {
            applyColumnValue(line->getItemBarcode(), jsonKey("12"), item);
        } else if (barcodeType == 2 && !line->getItemQRCode().isEmpty()) {
            applyColumnValue(line->getItemQRCode(), jsonKey("13"), item);
            applyColumnValue(line->getChangeCardExpirationDate(), jsonKey("16"), item);
        }
        // A batch number that is just "0" is dropped here too.
        removeZeroIntegerAndDecimalValuesFromDictionary(item);
        detail.insert(jsonKey("items"), QVariantList{item});
    }
    return detail;
}

// Wraps the rows in the settings of the job. The form name, printer name, user and pda are left
// out when empty, while the other keys are written in any case.
QVariantMap PrintTranFormMethods::jsonDocumentForJob(const JsonJob& job, const JsonJobRecords& records,
                                                     const QVariantList& rows)
{
    std::optional<NumberFormatter> ownDecimal;
    const NumberFormatter& decimal = DocumentDecimalFormatter::get(ownDecimal);
    const auto& setup = records.setup;
    QVariantMap out;
    if (job.printForm && !job.printForm->datawindow_name().isEmpty())
        out.insert(jsonKey("datawindow.name"), job.printForm->datawindow_name());
    out.insert(jsonKey("rows"), rows);
    // Without a print setup, both this and "exportPdf" are sent as 0, not left out.
    out.insert(jsonKey("numOfCopy"), setup ? setup->num_of_copy().value_or(0) : 0);
    out.insert(jsonKey("exportPdf"), setup ? setup->pdf_export().value_or(0) : 0);
    // Taken from the same formatter that wrote the amounts, so it matches the separator in their
    // texts.
    out.insert(jsonKey("decimal_separator"), QString(decimal.decimalSeparator()));
    applyColumnValue(job.selectedPrinter.value(QStringLiteral("printerName")).toString(), jsonKey("printerName"), out);
    // The custom keys drop the table's name: the header holds these two columns under dotted keys,
    // the outer map as bare "iuser" and "pda".
    applyObjectsWithColumns({"iuser", "pda"}, records.dt.get(), out,
                            {.customKeys = {{"iuser", "iuser"}, {"pda", "pda"}}});
    return out;
}
