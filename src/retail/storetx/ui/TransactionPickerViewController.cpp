/*
 * Fills a sectioned picker with the documents and payment types that can be started, narrows it by
 * the search text and hands the tapped entry to the delegate. Fetched records become picker
 * entries in m_originalDictionary, which a search does not alter. From it
 * populateModelResultsArrayToReloadView derives m_transactionsKeys and m_transactionsDictionary,
 * which the table callbacks read. Those two must be rebuilt before the table is reloaded, since a
 * section number is an index into m_transactionsKeys.
 */
#include "retail/storetx/ui/TransactionPickerViewController.h"

#include "records/Document.h"
#include "records/DocumentSetup.h"
#include "records/PaywayDoctype.h"
#include "retail/shared/GlobalsRetail.h"
#include "ui/controls/ModelDataPickerTableViewCell.h"
#include "ui/controls/TableViewSectionHeaderView.h"

namespace {

// Each key serves twice: it indexes the section dictionaries and is the translation key of the
// section's header title.
const QString kWareHouseKey = QStringLiteral("labelWareHouseDoccodes");
const QString kRegisterKey = QStringLiteral("labelRegisterDoccodes");
const QString kPaymentKey = QStringLiteral("labelDoctypesPayment");

// What an entry reads in the screen's language: a document's or a payment type's own text for it.
QString entryText(const std::shared_ptr<Document>& document)
{
    return Document::getDescrForDocumentCode(document->code());
}

QString entryText(const std::shared_ptr<PaywayDoctype>& doctype)
{
    return PaywayDoctype::getDescrForPaywayDoctype(doctype);
}

// Both entryText overloads must stay declared above this template: lookup at instantiation does
// not search the unnamed namespace for record types declared outside it.
template <class Record>
ModelDataPickerObjectList transactionPickerEntries(const QList<std::shared_ptr<Record>>& records)
{
    ModelDataPickerObjectList out;
    for (const auto& record : records) {
        // Null records are dropped, so the result can be shorter than the input.
        if (!record)
            continue;
        auto entry = ModelDataPickerObject::initWithRecord(record);
        entry->setCode(record->code());
        entry->setDescr(entryText(record));
        out << entry;
    }
    return out;
}

} // namespace

// This list sets the display order because a QMap sorts by key: iterating the dictionary would
// give payment, register, warehouse, the reverse of what is wanted.
QStringList TransactionPickerViewController::sectionKeys()
{
    return {kWareHouseKey, kRegisterKey, kPaymentKey};
}

TransactionPickerViewController::TransactionPickerViewController(QWidget* parent)
    : ModelDataPickerTableViewController(parent)
{
    // The base filters its flat list first; the sections follow the same text.
    connect(searchTextField(), &QLineEdit::textChanged, this, [this] {
        populateModelResultsArrayToReloadView();
        modelDataTableView()->reloadData();
    });
}

void TransactionPickerViewController::viewDidLoad()
{
    // The flat picker starts empty; the rows shown come from the section dictionaries through the
    // table callbacks below.
    setModelDataPicker(ModelDataPicker::initWithPickerObjects({}));
    setSearchViewType(1);
    ModelDataPickerTableViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelNewTransaction"));
    addNavigationItemType(XLNNavigationItem::Close);
}

// The records are fetched here once, on the first appearance; later searches work on the lists
// kept from it.
void TransactionPickerViewController::viewWillAppearForFirstTime()
{
    ModelDataPickerTableViewController::viewWillAppearForFirstTime();
    const bool registerOpen = GlobalsRetail::activePosTranMaster() != nullptr;
    m_originalDictionary.clear();
    // The flag is true when there is no active opening, which restricts the fetch to documents
    // without payment.
    const auto wareHouse = transactionPickerEntries(Document::fetchStoreDocumentsWithoutPayWay(!registerOpen));
    // An empty list is not stored, so a section without entries gets neither a key nor a header.
    if (!wareHouse.isEmpty())
        m_originalDictionary.insert(kWareHouseKey, wareHouse);
    if (registerOpen) {
        const auto variable = transactionPickerEntries(Document::fetchStoreVariableDocumentsArray());
        if (!variable.isEmpty())
            m_originalDictionary.insert(kRegisterKey, variable);
        // A missing setup counts as an empty code list and simply leaves out the payment section.
        const auto setup = DocumentSetup::cachedDocumentSetupForStore();
        const QString codes = setup ? setup->allowed_doctypes_payment() : QString();
        if (!codes.isEmpty()) {
            // Empty parts are skipped, so "A,,B" asks for two codes, A and B.
            const auto payments = transactionPickerEntries(
                PaywayDoctype::fetchPaywayDoctypeForCodes(codes.split(QLatin1Char(','), Qt::SkipEmptyParts)));
            if (!payments.isEmpty())
                m_originalDictionary.insert(kPaymentKey, payments);
        }
    }
    populateModelResultsArrayToReloadView();
    modelDataTableView()->reloadData();
}

// Starts again from the full lists each time, so shortening the search text from "ab" to "a"
// brings back entries that "ab" had removed.
void TransactionPickerViewController::populateModelResultsArrayToReloadView()
{
    m_transactionsKeys.clear();
    m_transactionsDictionary.clear();
    // Section numbers close up over absent lists: with warehouse and payment entries but no
    // register ones, payment is section 1, not 2.
    for (const QString& key : sectionKeys()) {
        const ModelDataPickerObjectList list = m_originalDictionary.value(key);
        if (list.isEmpty())
            continue;
        m_transactionsKeys << key;
        m_transactionsDictionary.insert(key, list);
    }
    refreshFilteredArrayAfterResultsArrayChanged();
}

// Narrows the shown lists in place and cannot widen them, so it relies on the caller having just
// refilled them. Text made only of spaces leaves the lists whole.
void TransactionPickerViewController::refreshFilteredArrayAfterResultsArrayChanged()
{
    const QString text = searchTextField()->text();
    if (text.trimmed().isEmpty())
        return;
    for (const QString& key : m_transactionsKeys) {
        // Code and description, ignoring case and accents: a section may be left empty.
        const auto picker = ModelDataPicker::initWithPickerObjects(m_transactionsDictionary.value(key));
        // Replaces the value under an existing key. The key stays even when nothing matches, so
        // the numbers of the other sections do not shift during a search.
        m_transactionsDictionary.insert(key, picker->filteredObjects(text));
    }
}

// One entry in one shown section is enough for true; false means nothing was loaded or the search
// emptied every section.
bool TransactionPickerViewController::modelArrayHasMoreThanOneResult() const
{
    for (const auto& list : m_transactionsDictionary) {
        if (!list.isEmpty())
            return true;
    }
    return false;
}

// A section out of range gives an empty list, which lets the row count, header height, cell and
// tap code call this without checking the section themselves.
ModelDataPickerObjectList TransactionPickerViewController::getModelsArrayAtIndex(int section) const
{
    if (section < 0 || section >= m_transactionsKeys.size())
        return {};
    return m_transactionsDictionary.value(m_transactionsKeys.at(section));
}

// Works on its own copies of the list and the entry, so they stay valid whatever the delegate or
// the closing does to the controller.
void TransactionPickerViewController::didSelectRowAtIndexPath(const XLNIndexPath& indexPath)
{
    const ModelDataPickerObjectList list = getModelsArrayAtIndex(indexPath.section);
    if (indexPath.row < 0 || indexPath.row >= list.size())
        return;
    const auto entry = list.at(indexPath.row);
    // Closing may destroy this controller; the QPointer then turns null and no member is touched
    // afterwards.
    QPointer<TransactionPickerViewController> self(this);
    auto* delegate = m_pickerDelegate.get();
    // A refusal leaves the picker open and the choice unreported. Without a delegate nobody is
    // asked and the picker just closes.
    if (delegate && !delegate->modelDataPickerViewControllerShouldDismissWithSelectedItemsArray(this, {entry}))
        return;
    closeVC();
    // The self test must come first, as reading m_pickerDelegate needs a live controller. The
    // delegate is read again because it may have changed while closing.
    if (self && (delegate = m_pickerDelegate.get()))
        delegate->didModelDataPickerDoneButtonTappedWithSelectedItem(this, entry);
}

// Sections emptied by the search are still counted; they show no rows and a header of height 0.
int TransactionPickerViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return static_cast<int>(m_transactionsKeys.size());
}

int TransactionPickerViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return static_cast<int>(getModelsArrayAtIndex(section).size());
}

// Builds a new cell on each call, and an index path out of range yields a blank cell rather than
// null.
XLNTableViewCell* TransactionPickerViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                  const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = new ModelDataPickerTableViewCell();
    // Construction is completed only if it has not happened yet, and before the entry is set and
    // drawn.
    if (!cell->isAwake())
        cell->xlnDidConstruct();
    cell->setMinimumHeight(XLNMinimumTouchSize);
    const ModelDataPickerObjectList list = getModelsArrayAtIndex(indexPath.section);
    if (indexPath.row >= 0 && indexPath.row < list.size()) {
        const auto entry = list.at(indexPath.row);
        cell->setPickerObject(entry);
        cell->setModelObject(QVariant::fromValue(entry));
        cell->updateUI();
    }
    return cell;
}

int TransactionPickerViewController::tableViewHeightForHeaderInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return getModelsArrayAtIndex(section).isEmpty() ? 0 : SectionHeaderHeight;
}

QWidget* TransactionPickerViewController::tableViewViewForHeaderInSection(XLNTableView* tableView, int section)
{
    // Asking the height method keeps the two answers in step: a header exists exactly when its
    // height is not 0.
    if (tableViewHeightForHeaderInSection(tableView, section) == 0)
        return nullptr; // a section the search emptied keeps no header
    auto* header = newFromXib<TableViewSectionHeaderView>();
    header->setFixedHeight(SectionHeaderHeight);
    header->titleLabel()->applyThemeTextColorName(QStringLiteral("filterSectionHeaderTextColor"));
    header->titleLabel()->applyThemeFontName(QStringLiteral("fontSubtitle"));
    header->applyThemeBackgroundColorName(QStringLiteral("filterSectionHeaderBackgroundColor"));
    header->setAutoFillBackground(true);
    // The section is known to be in range here, since a bad one has height 0 and returned above.
    header->titleLabel()->applyTranslationKey(m_transactionsKeys.value(section));
    return header;
}

void TransactionPickerViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                       const XLNIndexPath& indexPath)
{
    // Deselecting comes first because handling the choice may close the picker, and the table with
    // it.
    tableView->deselectRowAtIndexPath(indexPath);
    didSelectRowAtIndexPath(indexPath);
}
