/*
 * Finds the document types a store may use and the texts shown for them. The code lists and the
 * default sales code come from the logged-in store's document setup, and the listed codes are then
 * read from the document table in one query. Without a setup, the lists and the default code are
 * empty. Texts are looked up in the selected language first, through one helper shared by the
 * screen and print variants.
 */
#include "records/Document.h"

#include "core/SettingsBundle.h"
#include "db/RecordQuery.h"
#include "records/CodeList.h"
#include "records/DocumentLangDescr.h"
#include "records/DocumentSetup.h"

TAMEIO_DEFINE_RECORD(Document, {.table = "document", .primaryKey = {"code"}, .notNull = {"code"}})

namespace {

QList<std::shared_ptr<Document>> documentsWithCodes(const QStringList& codes, bool withoutPayway)
{
    // An empty code list ends here, so the IN condition below has at least one value.
    if (codes.isEmpty())
        return {};
    RecordQuery q = RecordQuery::initWithModel<Document>();
    q.where(QStringLiteral("code"), QStringLiteral("IN"), QVariant(QVariantList(codes.begin(), codes.end())));
    if (withoutPayway) {
        // The block keeps the OR together: ungrouped, its second condition could admit documents
        // whose code is not in the list.
        q.beginBlock()
            .where(QStringLiteral("payway_doctype"), QStringLiteral("="), RecordQuery::nullMarker())
            .where(QStringLiteral("payway_doctype"), QStringLiteral("="), QString(""), QStringLiteral("OR"))
            .endBlock();
    }
    return q.orderBy(QStringLiteral("code")).queryAs<Document>();
}

QString languageText(const QString& code)
{
    const auto lang = DocumentLangDescr::cachedDocumentLangDescr(code, SettingsBundle::languageSelection());
    return lang ? lang->descr() : QString();
}

} // namespace

std::shared_ptr<Document> Document::cachedDocument(const QString& code)
{
    return cachedModelForPrimaryKeyValue({code});
}

QString Document::getDescrForDocumentCode(const QString& code)
{
    const QString text = languageText(code);
    if (!text.isEmpty())
        return text;
    const auto doc = cachedDocument(code);
    return doc && !doc->descr().isEmpty() ? doc->descr() : code;
}

QString Document::getDocumentDescrForPrint() const
{
    // Unlike getDescrForDocumentCode, this does not fall back to the code, so the result is empty
    // when both texts are.
    const QString text = languageText(code());
    return text.isEmpty() ? descr() : text;
}

QString Document::getDefaultDocCodeForTransactionType(int type)
{
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    // Any type other than 2 gives a null string, even when the store has a setup.
    if (!setup || type != SalesTransactionType)
        return QString();
    return setup->doccode_sales();
}

QList<std::shared_ptr<Document>> Document::fetchStoreDocumentsArray()
{
    return fetchStoreDocumentsWithoutPayWay(false);
}

QList<std::shared_ptr<Document>> Document::fetchStoreDocumentsWithoutPayWay(bool withoutPayway)
{
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    return setup ? documentsWithCodes(codeListFromText(setup->allowed_doccodes()), withoutPayway)
                 : QList<std::shared_ptr<Document>>();
}

QList<std::shared_ptr<Document>> Document::fetchStoreVariableDocumentsArray()
{
    const auto setup = DocumentSetup::cachedDocumentSetupForStore();
    return setup ? documentsWithCodes(codeListFromText(setup->allowed_doccodes_variable()), false)
                 : QList<std::shared_ptr<Document>>();
}
