/*
 * Shows the sales history with a filter built from its own rows. The selected period, the till
 * opening and any preselected payment ways or myDATA view decide which query fills the list. The
 * rows then supply the types, statuses and payment ways offered in the filter, and a preset choice
 * is marked and, where it can narrow the list, applied at once. A choice is turned into a
 * predicate that the base screen's search uses. Opening a row goes to the cash movement factory or
 * to the base screen, depending on its table.
 */
#include "retail/history/ui/SalesHistoryViewController.h"

#include "core/Language.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "records/Payway.h"
#include "retail/shared/MyDataService.h"
#include "retail/shared/PosTranMaster.h"
#include "ui/controls/FilterButton.h"
#include "ui/controls/SelectPeriodObject.h"

#include <QSet>

namespace {

// One factory shared by all these screens. It is created on first use, so it can be set before any
// screen exists, and it stays empty until then.
SalesHistoryViewController::DetailsFactory& salesHistoryCashMovementFactory()
{
    static SalesHistoryViewController::DetailsFactory factory;
    return factory;
}

// Both zeros are used: the codeid 0 makes the predicate skip the entry, and the code "0" is what
// loadFromCashRegister looks for in the preselected payment ways.
std::shared_ptr<ModelDataPickerObject> salesHistoryAllEntry()
{
    auto entry = ModelDataPickerObject::initWithCodeidAndTranslationKey(0, QStringLiteral("labelAll"));
    entry->setCode(QStringLiteral("0"));
    return entry;
}

// Holds the text exactly as the rows show it, since the predicate later compares by that text. The
// codeid tells which kind of filter the entry belongs to.
std::shared_ptr<ModelDataPickerObject> salesHistoryTextEntry(int codeid, const QString& text)
{
    auto entry = ModelDataPickerObject::create();
    entry->setCodeid(codeid);
    entry->setDescr(text);
    return entry;
}

// For choices that do not depend on the rows; their key is translated when the predicate is built.
std::shared_ptr<ModelDataPickerObject> salesHistoryKeyEntry(int codeid, const QString& key)
{
    return ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, key);
}

// The first entry whose translation key is `key`.
std::shared_ptr<ModelDataPickerObject> salesHistoryEntryWithKey(const ModelDataPickerObjectList& entries,
                                                                const QString& key)
{
    for (const auto& entry : entries) {
        if (entry->translationKey() == key)
            return entry;
    }
    return nullptr;
}

// A payment way's entry per code, in the order the rows gave them.
ModelDataPickerObjectList salesHistoryPaywayEntries(const QStringList& codes)
{
    ModelDataPickerObjectList entries;
    for (const QString& code : codes) {
        auto entry = ModelDataPickerObject::create();
        entry->setCodeid(SalesHistoryViewController::PaywayFilter);
        if (const auto payway = Payway::cachedPaywayForCode(code)) {
            entry->setCode(payway->code());
            entry->setDescr(Payway::getDescrForPayway(payway));
        } else {
            entry->setCode(code); // still filters on its code; shows the code
            entry->setDescr(code);
        }
        entries << entry;
    }
    return entries;
}

} // namespace

SalesHistoryViewController::SalesHistoryViewController(QWidget* parent)
    : TransactionsHistoryViewController(parent)
{
}

void SalesHistoryViewController::setCashMovementFactory(DetailsFactory factory)
{
    salesHistoryCashMovementFactory() = std::move(factory);
}

// True when the screen was opened for particular payment ways or for the myDATA view. A
// preselection of A alone gives true, A together with "0" gives false because "0" stands for all,
// and an empty one leaves the decision to the myDATA flag.
bool SalesHistoryViewController::loadFromCashRegister() const
{
    return (!m_selectedPaywayArray.isEmpty() && !m_selectedPaywayArray.contains(QStringLiteral("0")))
           || m_loadForMyDataStatus;
}

void SalesHistoryViewController::viewDidLoad()
{
    TransactionsHistoryViewController::viewDidLoad();
    setIsMyDataEnabled(MyDataService::isMyDataEnabledForSalesHistory());
    setIsTransformationEnabled(DocumentRelative::isTransformationEnabledForSalesHistory());
    if (loadFromCashRegister())
        addNavigationItemType(XLNNavigationItem::Back);
    else
        addNavigationItemType(XLNNavigationItem::Close);
    applyNavigationTitle(QStringLiteral("menuLabelUserTransactions"));
}

QDateTime SalesHistoryViewController::periodWindowStart() const
{
    // An opening with at least one valid time decides the window. Its start is returned even when
    // only the finish is valid, so the result can be an invalid date.
    if (const auto opening = m_posTranMaster) {
        if (opening->start().isValid() || opening->finish().isValid())
            return opening->start();
    }
    // A single parked row is not enough: the window follows the parked documents from two on, as
    // do the preset status and the first filtering.
    if (m_parkedObjectsArray.size() > 1) {
        QDateTime oldest;
        for (const auto& row : m_parkedObjectsArray) {
            // The first valid date is taken as it is and later ones only when earlier. Rows
            // without a date are passed over, and if none has one the result is invalid.
            if (row.curdate.isValid() && (!oldest.isValid() || row.curdate < oldest))
                oldest = row.curdate;
        }
        return oldest;
    }
    return {};
}

QDateTime SalesHistoryViewController::periodWindowEnd() const
{
    if (const auto opening = m_posTranMaster) {
        // An opening that is not finished yet runs until now.
        if (opening->start().isValid() || opening->finish().isValid())
            return opening->finish().isValid() ? opening->finish() : QDateTime::currentDateTime();
    }
    if (m_parkedObjectsArray.size() > 1)
        return QDateTime::currentDateTime();
    return {};
}

// The entries of the filter's sections: those drawn from the rows listed, and the fixed ones.
struct SalesHistoryViewController::FilterLists {
    // "All" is the first entry of each list, and the preset relies on that by taking the first
    // entry as its default.
    ModelDataPickerObjectList types{salesHistoryAllEntry()};
    ModelDataPickerObjectList statuses{salesHistoryAllEntry()};
    ModelDataPickerObjectList payways{salesHistoryAllEntry()};
    ModelDataPickerObjectList prints;
    ModelDataPickerObjectList transformations;
    ModelDataPickerObjectList mydata;
};

// Collects each distinct text once, in the order of the rows. Two document codes with the same
// description share one entry, which then stands for both. Without rows the three lists drawn from
// them hold just "All".
SalesHistoryViewController::FilterLists SalesHistoryViewController::filterListsForRows(
    const QList<RetailTransactionsObject>* rows)
{
    FilterLists lists;
    QSet<QString> seenTypes;
    QSet<QString> seenStatuses;
    QStringList codes;
    if (rows) {
        for (const RetailTransactionsObject& row : *rows) {
            const QString type = row.transactionDescr();
            if (!type.isEmpty() && !seenTypes.contains(type)) {
                seenTypes.insert(type);
                lists.types << salesHistoryTextEntry(TypeFilter, type);
            }
            const QString status = row.doc_status_descr();
            if (!status.isEmpty() && !seenStatuses.contains(status)) {
                seenStatuses.insert(status);
                lists.statuses << salesHistoryTextEntry(StatusFilter, status);
            }
            if (!row.payway.isEmpty()) {
                // A document can be paid in several ways: rows with "A,B" and "B,C" give the
                // entries A, B and C.
                for (const QString& code : row.payway.split(QLatin1Char(','))) {
                    if (!codes.contains(code))
                        codes << code;
                }
            }
        }
    }
    lists.payways << salesHistoryPaywayEntries(codes);
    lists.prints = {salesHistoryAllEntry(), salesHistoryKeyEntry(PrintFilter, "labelPrinted"),
                    salesHistoryKeyEntry(PrintFilter, "labelNotPrinted")};
    lists.transformations = {salesHistoryAllEntry(), salesHistoryKeyEntry(TransformationFilter, "labelPending"),
                             salesHistoryKeyEntry(TransformationFilter, "labelTransformed")};
    lists.mydata = {salesHistoryAllEntry(), salesHistoryKeyEntry(MyDataFilter, "labelAuthenticationSuccess"),
                    salesHistoryKeyEntry(MyDataFilter, "labelAuthenticationError")};
    return lists;
}

void SalesHistoryViewController::applyFilterLists(FilterButton* button, const FilterLists& lists) const
{
    const std::pair<int, const char*> headers[] = {
        {TypeSection, "labelType"}, {StatusSection, "labelStatus"}, {PaywaySection, "labelPaymentMethodTitle"},
        {PrintSection, "labelPrintStatus"}, {TransformationSection, "labelTransformation"},
        {MyDataSection, "labelMyDataStatus"}};
    button->applyFilterArray(lists.types, TypeSection);
    button->applyFilterArray(lists.statuses, StatusSection);
    button->applyFilterArray(lists.payways, PaywaySection);
    button->applyFilterArray(lists.prints, PrintSection);
    // These two sections get entries only while their feature is on. The preset follows the same
    // conditions, so it never picks an entry for a section that was not filled.
    if (isTransformationEnabled())
        button->applyFilterArray(lists.transformations, TransformationSection);
    if (isMyDataEnabled())
        button->applyFilterArray(lists.mydata, MyDataSection);
    for (const auto& [section, key] : headers)
        button->applyHeaderTranslationKey(QString::fromLatin1(key), section);
}

// Starts from "All" in each section and replaces it where the screen was opened for something
// narrower: parked documents, certain payment ways or failed myDATA sendings.
FilterSelection SalesHistoryViewController::presetFilterSelection(const FilterLists& lists) const
{
    FilterSelection preset;
    preset.insert(TypeSection, {lists.types.first()});
    preset.insert(StatusSection, {lists.statuses.first()});
    if (m_parkedObjectsArray.size() > 1) {
        const QString parkedText = tr_(QStringLiteral("labelSalesBottomMenuPark"));
        // Status entries carry only their shown text, so the parked one is found by its
        // translation. If no listed row has that status, "All" remains.
        for (const auto& entry : lists.statuses) {
            if (entry->descr() == parkedText)
                preset.insert(StatusSection, {entry});
        }
    }
    ModelDataPickerObjectList chosenPayways;
    // Only payment ways present in the rows can be chosen. If none of the preselected codes
    // occurs, the section falls back to "All" instead of an empty choice.
    for (const auto& entry : lists.payways) {
        if (!entry->code().isEmpty() && m_selectedPaywayArray.contains(entry->code()))
            chosenPayways << entry;
    }
    preset.insert(PaywaySection,
                  chosenPayways.isEmpty() ? ModelDataPickerObjectList{lists.payways.first()} : chosenPayways);
    preset.insert(PrintSection, {lists.prints.first()});
    if (isTransformationEnabled())
        preset.insert(TransformationSection, {lists.transformations.first()});
    if (isMyDataEnabled()) {
        // Looked up by key, so the preset does not depend on the position of the entry in its
        // list.
        const auto failed = salesHistoryEntryWithKey(lists.mydata, QStringLiteral("labelAuthenticationError"));
        preset.insert(MyDataSection, {m_loadForMyDataStatus ? failed : lists.mydata.first()});
    }
    return preset;
}

void SalesHistoryViewController::loadStatusAndTypeFilterButtonWithTranHistoryArray(
    const QList<RetailTransactionsObject>* rows)
{
    TransactionsHistoryViewController::loadStatusAndTypeFilterButtonWithTranHistoryArray(rows);
    FilterButton* button = statusAndTypeFilterButton();
    button->setXlnViewController(this);
    // One choice per section, except for types and payment ways, where several may be marked and a
    // row needs to match just one of them.
    button->setAllowsSingleSelection(true);
    button->setAllowsMultipleSelectionAtSection(TypeSection, true);
    button->setAllowsMultipleSelectionAtSection(PaywaySection, true);

    const FilterLists lists = filterListsForRows(rows);
    applyFilterLists(button, lists);
    // The preset choice; it is also what a reset goes back to.
    const FilterSelection preset = presetFilterSelection(lists);
    for (auto it = preset.constBegin(); it != preset.constEnd(); ++it) {
        button->sections().applyDefaultSelectedArray(it.value(), it.key());
        button->applySelectedFilterArray(it.value(), it.key());
    }
    // Otherwise the preset is "All" throughout and would not narrow the rows, so no filtering is
    // started.
    if (m_parkedObjectsArray.size() > 1 || loadFromCashRegister())
        predicateResultsWithSelectedFilterDictionary(preset);
}

// Joins the entries of one section with "or" and the sections with "and". Types X and Y together
// with status Z keep the rows that are X or Y and also Z.
void SalesHistoryViewController::predicateResultsWithSelectedFilterDictionary(const FilterSelection& selection)
{
    TransactionsHistoryViewController::predicateResultsWithSelectedFilterDictionary(selection);
    QList<HistoryPredicate> sections;
    for (auto it = selection.constBegin(); it != selection.constEnd(); ++it) {
        QList<HistoryPredicate> anyOf;
        for (const auto& entry : it.value()) {
            // "All" has codeid 0 and adds no condition, so a section holding only that entry
            // places no limit on the rows.
            if (!entry || !entry->hasCodeid() || entry->codeid() == 0)
                continue;
            const int kind = entry->codeid();
            QString text;
            // Payment ways are compared by code, because that is what a row stores for them. The
            // other kinds use the shown text, or the translated key for the fixed entries.
            if (kind == PaywayFilter)
                text = entry->code();
            else if (!entry->descr().isEmpty())
                text = entry->descr();
            else if (!entry->translationKey().isEmpty())
                text = tr_(entry->translationKey());
            if (text.isEmpty())
                continue;
            if (const auto predicate = predicateForFilterKindAndText(kind, text))
                anyOf << *predicate;
        }
        // A section that produced no condition is left out, so it cannot affect the others.
        if (!anyOf.isEmpty())
            sections << HistoryPredicate::anyOf(anyOf);
    }
    // The predicate has to be stored before the search runs, which then applies it to the list.
    setFilterButtonPredicate(HistoryPredicate::allOf(sections));
    filterSearch();
}

QList<RetailTransactionsObject> SalesHistoryViewController::fetchTransactionsHistoryArray(Error* error)
{
    const auto period = getSelectedPeriodFilterObject();
    if (!period)
        return {};
    const auto opening = m_posTranMaster;
    // Zero means no particular opening, and the query then leaves out that condition.
    const qint64 openingMap = opening ? opening->map().value_or(0) : 0;
    // The payment and myDATA views need documents with payment lines, of any code, together with
    // the cash movements; the ordinary view needs sales only, finished and parked.
    if (loadFromCashRegister())
        return RetailTransactionsObject::fetchCashRegisterTransactionsThatIncludeCt(period->fromDate(),
                                                                                   period->toDate(), openingMap, error);
    // The current document is held weakly. Once it is gone the lock gives null and no parked
    // document is left out.
    return RetailTransactionsObject::fetchRetailSalesHistory(period->fromDate(), period->toDate(), m_currentDt.lock(),
                                                             openingMap, error);
}

XLNViewController* SalesHistoryViewController::getHistoryDetailViewControllerForTransactionRetailObject(
    const RetailTransactionsObject& row)
{
    // Cash movements come from the ct table and have no document to open, so they need their own
    // screen. Until a factory is set the result is null, and every other row is handled by the
    // base screen.
    if (row.tbname == QLatin1String("ct")) {
        const DetailsFactory factory = salesHistoryCashMovementFactory();
        return factory ? factory(this, row) : nullptr;
    }
    return TransactionsHistoryViewController::getHistoryDetailViewControllerForTransactionRetailObject(row);
}
