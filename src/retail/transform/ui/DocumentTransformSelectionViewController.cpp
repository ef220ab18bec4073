/*
 * Asks for a transformation rule and a period, then fetches the documents the rule can start from.
 * The values live in a form record, and the rule itself is also kept in m_selectedRule, so both
 * are set together whenever a rule is chosen. Choosing a rule also presets the period and enables
 * Next. Next reads the form, fetches in the background and, if documents were found, pushes the
 * screen where they are ticked. While a fetch is running, m_fetching keeps Next disabled and a
 * second fetch from starting.
 */
#include "retail/transform/ui/DocumentTransformSelectionViewController.h"

#include "concurrent/BackgroundWork.h"
#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "records/DocumentRelative.h"
#include "records/Dt.h"
#include "retail/transform/ui/DocumentTransformDetailViewController.h"
#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/EditTableViewCell.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

namespace {

// The form's values; never saved.
class DocumentTransformCriteria : public PersistentRecord {
    TAMEIO_RECORD(DocumentTransformCriteria)
};

// These names both store the values in the form and tell the rows apart in the cell callbacks, so
// each has to be the same in both uses.
const QString kRuleColumn = QStringLiteral("documentRelative");
const QString kFromColumn = QStringLiteral("dateFrom");
const QString kToColumn = QStringLiteral("dateTo");
// The preset period: the 30 days before the start of today.
constexpr qint64 kPresetPeriodSeconds = 2592000;

QDateTime transformStartOfToday()
{
    return DateTimeMethods::getDateStart(QDateTime::currentDateTime());
}

QDateTime parsedDate(const QVariant& value)
{
    // The rows hold a day's start; a typed text is read as the screen shows a date.
    if (value.typeId() == QMetaType::QDateTime)
        return DateTimeMethods::getDateStart(value.toDateTime());
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString text = value.toString().trimmed();
    // An invalid date stands for "no date"; callers have to test for it before comparing or
    // fetching.
    if (text.isEmpty())
        return {};
    return GlobalFormatters::displayDateFormatter().dateFromString(text);
}

} // namespace

TAMEIO_DEFINE_RECORD(DocumentTransformCriteria, {.table = ""})

DocumentTransformSelectionViewController::DocumentTransformSelectionViewController(QWidget* parent)
    : EditCustomListViewController(parent)
    , m_form(DocumentTransformCriteria::create())
{
}

DocumentTransformSelectionViewController* DocumentTransformSelectionViewController::presentFromViewController(
    XLNViewController* from)
{
    DocumentTransformSelectionViewController* selection = nullptr;
    // The navigation controller is built as an argument of this call, so the pointer to its root
    // screen is already set when the call returns.
    TopContainerViewController::presentFromBottomVCWithSizeFromVC(newInNavigationController(&selection),
                                                                   TopContainerViewController::BottomSheet, from);
    return selection;
}

XLNNavigationController* DocumentTransformSelectionViewController::newInNavigationController(
    DocumentTransformSelectionViewController** selection)
{
    auto* root = newViewController<DocumentTransformSelectionViewController>();
    // The out pointer may be null when only the navigation controller is wanted.
    if (selection)
        *selection = root;
    return new XLNNavigationController(root);
}

QList<std::shared_ptr<DocumentRelative>> DocumentTransformSelectionViewController::documentRelativeArray()
{
    // The flag is separate from the list, so that an empty answer also counts as loaded and is not
    // asked for again.
    if (!m_rulesLoaded) {
        m_rulesLoaded = true;
        m_rules = DocumentRelative::getTransformedDocumentRelativeArray();
    }
    return m_rules;
}

void DocumentTransformSelectionViewController::viewDidLoad()
{
    EditCustomListViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelTransformDocument"));
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, QStringLiteral("buttonNext"));
    // Comes last, because the Next button whose state it sets has only just been added.
    checkAndEnableNextButton();
}

bool DocumentTransformSelectionViewController::shouldBuildEditViewController()
{
    // With no rule to choose from, no form is built.
    return !documentRelativeArray().isEmpty();
}

void DocumentTransformSelectionViewController::buildEditViewController()
{
    EditCustomListViewController::buildEditViewController();
    const auto rules = documentRelativeArray();
    auto rule = EditTableViewItem::initWithColumnNameForModel(kRuleColumn, m_form);
    rule->setTitleTranslationKey(QStringLiteral("labelTypeOfDocument"));
    // The rule is chosen from the list only, never typed.
    rule->setIsDisplayOnly(true);
    // A sole rule is chosen without asking. The second test keeps a rule already chosen when the
    // form is built again.
    if (rules.size() == 1 && !m_selectedRule) {
        m_selectedRule = rules.first();
        // A rule without a description shows its source document code instead.
        m_form->setColumnValue(kRuleColumn, m_selectedRule->descr().isEmpty() ? m_selectedRule->doccode_from()
                                                                               : m_selectedRule->descr());
    }
    addCellItem(rule);
    // Both date rows are made alike, the start of the period first.
    for (const auto& [column, key] : {std::pair{kFromColumn, QStringLiteral("labelFdate")},
                                      std::pair{kToColumn, QStringLiteral("labelTdate")}}) {
        auto date = EditTableViewItem::initWithColumnNameForModel(column, m_form);
        date->setTitleTranslationKey(key);
        date->setIsRequired(true);
        // Chosen on the touch calendar a tap on the row opens, never typed.
        date->setItemType(EditTableViewItem::ItemTypeDate);
        addCellItem(date);
    }
}

void DocumentTransformSelectionViewController::didEndBuildEditViewController()
{
    EditCustomListViewController::didEndBuildEditViewController();
    // A rule chosen while the form was being built has no dates yet; they are preset here, once
    // the rows exist.
    if (m_selectedRule)
        didApplyDocumentRelative();
}

void DocumentTransformSelectionViewController::editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(
    EditTableViewCell* cell, EditTableViewItem* item, bool firstTime, const XLNIndexPath& indexPath)
{
    EditCustomListViewController::editTableViewCellDidLoadWithEditTableViewItemForFirstTimeAtIndexPath(
        cell, item, firstTime, indexPath);
    // The arrow that opens the list appears only when there is a choice; a single rule is already
    // filled in.
    if (item->columnName() == kRuleColumn && documentRelativeArray().size() > 1)
        cell->applyRightButtonImageNameFromBundlePathForState(QStringLiteral("downArrowButton"), 1, 0);
    else if (item->columnName() == kFromColumn || item->columnName() == kToColumn)
        cell->textField()->applyPlaceholderTranslationKey(QStringLiteral("labelDate"));
}

void DocumentTransformSelectionViewController::editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(
    EditTableViewCell* cell, QWidget* editView, EditTableViewItem* item)
{
    Q_UNUSED(editView);
    // The right button is handled for the rule row only.
    if (!item || item->columnName() != kRuleColumn)
        return;
    ModelDataPickerObjectList entries;
    for (const auto& rule : documentRelativeArray()) {
        auto entry = ModelDataPickerObject::initWithRecord(rule);
        // A rule without a description is shown by both codes, so codes A and B read "A → B". The
        // rule row itself falls back to the source code alone.
        entry->setDescr(rule->descr().isEmpty() ? rule->doccode_from() + QStringLiteral(" → ") + rule->doccode_to()
                                                : rule->descr());
        entry->setCode(rule->doccode_from());
        entries.append(entry);
    }
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setTitleTranslationKey(QStringLiteral("labelTypeOfDocument"));
    auto* vc = newViewController<ModelDataPickerTableViewController>();
    vc->setModelDataPicker(picker);
    vc->setDelegate(this);
    // The list is presented from the tapped cell, or from the whole view when no cell was given.
    TopContainerViewController::presentVCWithSizeFromVC(vc, 2, cell ? static_cast<QWidget*>(cell) : view());
}

void DocumentTransformSelectionViewController::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    // Closing the list with nothing chosen keeps the former rule. The entry carries the rule
    // record itself, so no lookup by code is needed.
    if (item)
        selectDocumentRelative(item->objectRecord<DocumentRelative>());
}

void DocumentTransformSelectionViewController::selectDocumentRelative(const std::shared_ptr<DocumentRelative>& rule)
{
    if (!rule)
        return;
    // The record is kept beside its text, because the form column holds only what is shown and the
    // fetch needs the codes.
    m_selectedRule = rule;
    m_form->setColumnValue(kRuleColumn, rule->descr().isEmpty() ? rule->doccode_from() : rule->descr());
    // This puts the period back to the preset, so dates entered for the former rule are replaced.
    didApplyDocumentRelative();
}

void DocumentTransformSelectionViewController::didApplyDocumentRelative()
{
    const QDateTime to = transformStartOfToday();
    m_form->setColumnValue(kToColumn, to);
    // 2,592,000 seconds are 30 days of 86,400. With today at 31 July, the period starts on 1 July,
    // and as both end days count it covers 31 dates.
    m_form->setColumnValue(kFromColumn, to.addSecs(-kPresetPeriodSeconds));
    if (isViewLoaded())
        tableView()->reloadData();
    checkAndEnableNextButton();
}

void DocumentTransformSelectionViewController::checkAndEnableNextButton()
{
    // Has to be called after each change of the rule or of m_fetching. The dates are not tested
    // here but when the button is tapped.
    rightBarButtonEnable(bool(m_selectedRule) && !m_fetching);
}

QDateTime DocumentTransformSelectionViewController::dateFrom() const
{
    return parsedDate(m_form->columnValue(kFromColumn));
}

QDateTime DocumentTransformSelectionViewController::dateTo() const
{
    return parsedDate(m_form->columnValue(kToColumn));
}

bool DocumentTransformSelectionViewController::acceptsDate(const QString& column, const QDateTime& date) const
{
    // Today itself is accepted, as it equals the limit; tomorrow is refused.
    if (!date.isValid() || date > transformStartOfToday())
        return false;
    // The new date is compared with the one the form holds for the other end of the period.
    const QDateTime other = column == kFromColumn ? dateTo() : dateFrom();
    // While the other end is empty or unreadable there is no order to check.
    if (!other.isValid())
        return true;
    // Equal dates are allowed and mean a period of one day. With an end of 10 July, a start of 10
    // July passes and 11 July is refused.
    return column == kFromColumn ? date <= other : other <= date;
}

bool DocumentTransformSelectionViewController::applyTypedDate(const QString& column, const QString& text)
{
    const QDateTime date = parsedDate(text);
    // A refused text changes nothing: the form keeps its former date, and the caller learns of it
    // by the false.
    if (!acceptsDate(column, date))
        return false;
    m_form->setColumnValue(column, date);
    if (isViewLoaded())
        tableView()->reloadData();
    return true;
}

bool DocumentTransformSelectionViewController::
    editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    // A refusal by the base class is final; the date rule can only narrow what it lets through.
    if (!EditCustomListViewController::editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            sender, value, displayValue, column, model, item))
        return false;
    // The same test as for typed dates, so neither way of entering one can put the start after the
    // end.
    if (column == kFromColumn || column == kToColumn)
        return acceptsDate(column, parsedDate(value));
    return true;
}

QList<std::shared_ptr<Dt>> DocumentTransformSelectionViewController::fetchCandidates(const QString& doccodeFrom,
                                                                                     const QDateTime& from,
                                                                                     const QDateTime& to,
                                                                                     Error* error)
{
    // The whole of the last day counts: "to" is the start of a day.
    const QDateTime start = DateTimeMethods::getDateStart(from);
    // An end of 31 July becomes 1 August 00:00 less one millisecond, that is 31 July 23:59:59.999.
    // Adding a calendar day, not 86,400 seconds, keeps this right on days when the clock changes.
    const QDateTime finish = DateTimeMethods::getDateStart(to).addDays(1).addMSecs(-1);
    return Dt::fetchRelativeDtArrayForDoccodeWithStartDateAndFinishDate(doccodeFrom, start, finish, error);
}

void DocumentTransformSelectionViewController::didDoneButtonTapped(QObject* sender)
{
    Q_UNUSED(sender);
    // The rule and dates are copied now, so the fetch and the next screen work with the same
    // choice even if the form changes in the meantime.
    const auto rule = m_selectedRule;
    const QDateTime from = dateFrom();
    const QDateTime to = dateTo();
    // The dates are tested here because Next can be enabled without them. The test of m_fetching
    // stops a second fetch even if the tap gets past the disabled button.
    if (!rule || !from.isValid() || !to.isValid() || m_fetching)
        return;
    m_fetching = true;
    checkAndEnableNextButton();
    XLNProgressHUD::showHUDAddedTo(view(), QStringLiteral("progressLoading"));
    const QString code = rule->doccode_from();
    // Carries the documents and the error back together from the background work.
    struct Fetched {
        QList<std::shared_ptr<Dt>> candidates;
        Error error;
    };
    // The work takes copies of the code and dates and does not touch the screen; only the second
    // function, which gets the result, uses its members.
    BackgroundWork::run(
        this,
        [code, from, to] {
            Fetched f;
            f.candidates = fetchCandidates(code, from, to, &f.error);
            return f;
        },
        [this, rule](BackgroundResult<Fetched> result) {
            // Undone before the outcome is looked at, so a cancelled or failed fetch also leaves
            // Next usable and the progress display gone.
            m_fetching = false;
            checkAndEnableNextButton();
            XLNProgressHUD::hideHUDForView(view());
            // A cancelled fetch ends quietly, with no alert and no signal.
            if (result.isCancelled())
                return;
            // A read that threw is told like one that failed: Done may be pressed again.
            Fetched f = result.isAnswered() ? std::move(result).value() : Fetched{{}, result.error()};
            if (f.error) {
                AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                    f.error, QStringLiteral("alertTitleError"), this);
            } else if (f.candidates.isEmpty()) {
                AlertControllerMethods::showAlertWithTitleAndMessageForViewController(
                    QStringLiteral("alertTitleNoDocToTransform"), QStringLiteral("alertMessageNoDocToTransform"), this);
            } else {
                auto* detail = newFromXib<DocumentTransformDetailViewController>();
                // Set before the push, because the detail screen reads the rule when its view
                // loads. It holds the rule only weakly; the copies kept by this screen are what
                // keep it alive.
                detail->setDocumentRelative(rule);
                detail->setCandidates(f.candidates);
                if (XLNNavigationController* nav = xlnNavigationController())
                    nav->pushViewController(detail);
            }
            // Emitted for every fetch that was not cancelled. A failed read and an empty one both
            // give 0, so a listener cannot tell them apart by the number.
            emit candidatesFetched(f.error ? 0 : int(f.candidates.size()));
        });
}
