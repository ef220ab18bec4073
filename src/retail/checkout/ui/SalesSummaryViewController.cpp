/*
 * Shows the totals of a sale as a header row above three table sections, and takes a document
 * discount typed on a number pad. refreshView gets the rows from SalesSummaryRows, turns them into
 * picker objects and keeps them in m_sections, from which the data source methods fill the cells.
 * A tap on a cell's plus button travels through the cell delegate to openDiscountPad. On Done the
 * typed number is checked against the sale and its card charges, then applied to the sale, after
 * which the rows are rebuilt. The sale is held weakly, so methods that need it lock it first and
 * skip their work when it is gone.
 */
#include "retail/checkout/ui/SalesSummaryViewController.h"

#include "core/GlobalFormatters.h"
#include "core/Language.h"
#include "core/Theme.h"
#include "records/Dt.h"
#include "records/DtValuesAnalysis.h"
#include "retail/checkout/CardChargesOfSale.h"
#include "retail/checkout/SalesSummaryRows.h"
#include "retail/sale/SalesTransactionObject.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/NumPadViewController.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {
// Used both for the fixed height of a cell and for the total height reported to the host, so the
// two stay in step.
constexpr int kRowHeight = 50;

// The summary's rows as its cells show them: the kind as translation key, the amount as `codeid`, the
// percentage as `code`.
std::shared_ptr<ModelDataPickerObject> summaryCellObject(const SalesSummaryRow& row)
{
    // The picker object's generic fields are borrowed here: setModelObject reads codeidValue back
    // as money and code as a percentage without its sign. Change both ends together.
    auto entry = ModelDataPickerObject::create();
    entry->setTranslationKey(row.translationKey);
    entry->setCodeidValue(row.amount);
    entry->setLabelTextColorName(row.textColorName);
    entry->setCode(row.percent);
    return entry;
}

ModelDataPickerObjectList summaryCellObjects(const SalesSummaryRowList& rows)
{
    ModelDataPickerObjectList objects;
    for (const SalesSummaryRow& row : rows)
        objects << summaryCellObject(row);
    return objects;
}

// The pad's button of each way of typing the discount, and back (none for a button that is no mode).
QString discountPadButton(SalesSummaryRows::DiscountMode mode)
{
    // FinalAmount leaves the switch and shares the return below it, so the custom button is also
    // the answer for a value outside the listed cases.
    switch (mode) {
    case SalesSummaryRows::DiscountMode::Percent:
        return NUMPAD_BUTTON_PERC;
    case SalesSummaryRows::DiscountMode::Amount:
        return NUMPAD_BUTTON_AMOUNT;
    case SalesSummaryRows::DiscountMode::FinalAmount:
        break;
    }
    return NUMPAD_BUTTON_CUSTOM;
}

// Must stay the exact inverse of discountPadButton: one picks the button selected when the pad
// opens, the other reads the mode back from the button selected at Done.
std::optional<SalesSummaryRows::DiscountMode> discountPadMode(const QString& button)
{
    if (button == NUMPAD_BUTTON_PERC)
        return SalesSummaryRows::DiscountMode::Percent;
    if (button == NUMPAD_BUTTON_AMOUNT)
        return SalesSummaryRows::DiscountMode::Amount;
    if (button == NUMPAD_BUTTON_CUSTOM)
        return SalesSummaryRows::DiscountMode::FinalAmount;
    return std::nullopt;
}
} // namespace

SalesSummaryTableViewCell::SalesSummaryTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_descrLabel(new XLNLabel(this))
    , m_valueLabel(new XLNLabel(this))
    , m_addDiscountButton(new XLNButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 0, 12, 0);
    layout->setSpacing(8);
    // Rich text is needed for the coloured percentage that setModelObject puts in the caption, and
    // it is why the texts there are escaped.
    m_descrLabel->setTextFormat(Qt::RichText);
    m_valueLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_valueLabel->setMinimumWidth(110);
    m_addDiscountButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize - 4);
    m_addDiscountButton->setText(QStringLiteral("+"));
    m_addDiscountButton->setAccessibleName(QStringLiteral("addDiscount"));
    layout->addWidget(m_addDiscountButton);
    layout->addWidget(m_descrLabel, 1);
    layout->addWidget(m_valueLabel);
    setFixedHeight(kRowHeight);
    // The delegate is looked up at the time of the tap, so it may be set after construction, and a
    // cell without one ignores the tap.
    connect(m_addDiscountButton, &QPushButton::clicked, this, [this] {
        if (m_delegate)
            m_delegate->salesSummaryTableViewCellDidAddDiscountButtonTapped(this);
    });
}

// Can be called again on the same cell, as refreshView does with the header. A null row leaves the
// cell as it was.
void SalesSummaryTableViewCell::setModelObject(const std::shared_ptr<ModelDataPickerObject>& row)
{
    if (!row)
        return;
    const QString key = row->translationKey();
    // The plus button shows both on the row that offers a discount and on the row of a discount
    // already given, so an existing one can be changed.
    m_addDiscountButton->setVisible(key == QLatin1String("buttonAddDiscount") || key == QLatin1String("labelDiscount"));
    m_descrLabel->applyThemeFontName(key == QLatin1String("labelInitialValue") ? QStringLiteral("fontSubtitle")
                                                                               : QStringLiteral("fontBody"));
    m_valueLabel->applyThemeFontName(key == QLatin1String("labelInitialValue") ? QStringLiteral("fontSubtitle")
                                                                               : QStringLiteral("fontBody"));
    // Escaped before any markup is added, so a translation holding an ampersand or angle bracket
    // shows as written.
    QString text = Language::translate(key).toHtmlEscaped();
    // With a code of 10, the discount row reads its caption followed by 10%, while other rows get
    // (10%) in brackets. An empty code adds nothing.
    if (!row->code().isEmpty()) {
        const QString perc = row->code() + QStringLiteral("%");
        if (key == QLatin1String("labelDiscount")) {
            // An invalid or fully transparent theme colour means the percentage takes the label's
            // own colour. The name of a colour carries no alpha, so a half transparent one is
            // drawn opaque.
            const QColor color = Theme::color(QStringLiteral("salesSummaryDiscountPercentageTextColor"));
            text += color.isValid() && color.alpha() > 0
                        ? QStringLiteral(" <span style=\"color:%1\">%2</span>").arg(color.name(), perc.toHtmlEscaped())
                        : QStringLiteral(" ") + perc.toHtmlEscaped();
        } else {
            text += QStringLiteral(" (%1)").arg(perc.toHtmlEscaped());
        }
    }
    m_descrLabel->setText(text);
    m_valueLabel->setText(GlobalFormatters::currencyFormatter().stringFromNumber(row->codeidValue()));
    // An empty colour name leaves the label's present colour in place.
    if (!row->labelTextColorName().isEmpty())
        m_valueLabel->applyThemeTextColorName(row->labelTextColorName());
}

SalesSummaryViewController::SalesSummaryViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_headerCell(newFromXib<SalesSummaryTableViewCell>())
    , m_tableView(new XLNTableView(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Gives the header to the view, which then owns it. It sits above the table and is not one of
    // its rows.
    m_headerCell->setParent(view());
    layout->addWidget(m_headerCell);
    layout->addWidget(m_tableView, 1);
    m_tableView->setDataSource(this);
    m_tableView->setAllowsSelection(false);
    m_tableView->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

void SalesSummaryViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // Kept hidden until refreshView has a sale to fill it from.
    m_headerCell->setVisible(false);
}

void SalesSummaryViewController::loadWithTransactionObject(const std::shared_ptr<SalesTransactionObject>& object)
{
    // A sale given before the view is loaded is only remembered, since refreshView returns early
    // then; the rows appear with the next refresh after loading.
    m_tranObject = object;
    refreshView();
}

void SalesSummaryViewController::refreshView()
{
    const auto tran = m_tranObject.lock();
    if (!isViewLoaded() || !tran)
        return;
    // The keys must run from 0 without gaps, because the section count is the size of this map and
    // rows are looked up by section index.
    QMap<int, ModelDataPickerObjectList> sections;
    sections.insert(0, summaryCellObjects(SalesSummaryRows::getSubtotalSummaryObjectsArray(*tran)));
    sections.insert(1, summaryCellObjects(SalesSummaryRows::getTotalSummaryArray(*tran)));
    sections.insert(2, summaryCellObjects(SalesSummaryRows::getTaxSummaryArray(*tran)));
    // Must be stored before reloadData, as the table's data source methods read from m_sections.
    m_sections = sections;
    m_headerCell->setModelObject(summaryCellObject(SalesSummaryRows::headerRow(*tran)));
    m_headerCell->setVisible(true);
    m_tableView->reloadData();
}

int SalesSummaryViewController::getSalesSummaryViewControllerHeight() const
{
    // Nothing has been loaded yet, so not even the header takes space.
    if (m_sections.isEmpty())
        return 0;
    int rows = 0;
    for (const auto& section : m_sections)
        rows += int(section.size());
    // The extra row is the header: sections of 2, 1 and 3 rows give 50 * (6 + 1) = 350. Three
    // empty sections still give 50.
    return kRowHeight * (rows + 1);
}

int SalesSummaryViewController::numberOfSectionsInTableView(XLNTableView* tableView)
{
    Q_UNUSED(tableView);
    return int(m_sections.size());
}

int SalesSummaryViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return int(m_sections.value(section).size());
}

XLNTableViewCell* SalesSummaryViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                             const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<SalesSummaryTableViewCell>();
    // An unknown section yields an empty list, so the range check below also covers it and a blank
    // cell is returned.
    const auto rows = m_sections.value(indexPath.section);
    if (indexPath.row >= 0 && indexPath.row < rows.size()) {
        cell->setDelegate(this);
        cell->setModelObject(rows.at(indexPath.row));
    }
    return cell;
}

void SalesSummaryViewController::salesSummaryTableViewCellDidAddDiscountButtonTapped(SalesSummaryTableViewCell* cell)
{
    Q_UNUSED(cell);
    // The cell goes with the reload the discount makes: open the pad once the tap is over.
    QMetaObject::invokeMethod(this, [this] { openDiscountPad(); }, Qt::QueuedConnection);
}

NumPadViewController* SalesSummaryViewController::openDiscountPad()
{
    const auto tran = m_tranObject.lock();
    if (!tran)
        return nullptr;
    // May be null, hence the checks below that pass an empty value on to the pad.
    const auto analysis = tran->valueAnalysis();
    auto* pad = newFromXib<NumPadViewController>();
    pad->setDelegate(this);
    pad->setEnableRightLayout(true);
    pad->setUseAmountPerc(true);
    // The custom button becomes the third way of typing the discount: the final amount to pay,
    // with two decimals.
    pad->applyTranslationKeyForButtonCode(QStringLiteral("labelFinalPayment"), NUMPAD_BUTTON_CUSTOM);
    pad->applyImageNameFromBundlePathForButtonCode(QStringLiteral("netPayIco"), 1, NUMPAD_BUTTON_CUSTOM);
    pad->applyDecimalDigitsForButtonCode(2, NUMPAD_BUTTON_CUSTOM);
    // Sets the limit for the amount and final amount buttons alike; no maximum is set here for the
    // percentage.
    const double maximum = tran->maxDtDiscValue();
    pad->applyMaxValueForButtonCode(maximum, NUMPAD_BUTTON_AMOUNT);
    pad->applySelectedValueForButtonCode(analysis ? analysis->disc_value() : std::nullopt, NUMPAD_BUTTON_AMOUNT);
    pad->applyMaxValueForButtonCode(maximum, NUMPAD_BUTTON_CUSTOM);
    pad->setNumPadTitle(QStringLiteral("labelDocumentDiscount"));
    // The starting mode decides which stored figure is prefilled: a sale with a discount value of
    // 5 opened in amount mode shows 5, in percentage mode its stored percentage.
    const QString mode = discountPadButton(SalesSummaryRows::discountPadStartMode(*tran));
    pad->applySelectedButtonCode(mode);
    if (mode == NUMPAD_BUTTON_PERC)
        pad->applySelectedNumber(analysis ? analysis->disc_perc() : std::nullopt);
    else if (mode == NUMPAD_BUTTON_AMOUNT)
        pad->applySelectedNumber(analysis ? analysis->disc_value() : std::nullopt);
    else
        pad->applySelectedNumber(std::nullopt); // empty: the total shown here read as a discount of that much
    pad->presentAsKeyboardFromViewController(this);
    return pad;
}

bool SalesSummaryViewController::numPadViewControllerShouldContinueWithTappedButtonCode(NumPadViewController* pad,
                                                                                       const QString& code)
{
    const auto tran = m_tranObject.lock();
    // Only Done is checked; other buttons pass while the number is still being typed.
    if (code != NUMPAD_BUTTON_DONE || !tran)
        return true;
    // Empty when the selected button is none of the three modes; the mode check is then skipped,
    // and the card check below treats the number as an amount.
    const auto mode = discountPadMode(pad->selectedButtonCode());
    if (mode && !SalesSummaryRows::shouldApplyNumberForMode(*tran, *mode, pad->getNumberValue())) {
        AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleInvalidDiscount"),
                                                             QStringLiteral("alertMessageInvalidDiscount"));
        return false;
    }
    // What the terminal approved, or may have, for this sale stays paid: the total may not fall under it.
    const auto header = tran->dt();
    Error below;
    // The order matters: the number is dereferenced only after the test that it is there. With 50
    // held on a card, a discount leaving 40 to pay is refused. An empty number skips this check.
    if (!header || !pad->getNumberValue()
        || CardChargesOfSale::coversHeldAmount(
            header->map(), header->pda(),
            SalesSummaryRows::payValueForMode(*tran, mode.value_or(SalesSummaryRows::DiscountMode::Amount),
                                              *pad->getNumberValue()),
            &below))
        return true;
    AlertControllerMethods::showAlertWithTitleAndMessage(QStringLiteral("alertTitleInvalidDiscount"),
                                                         below.errorMessage());
    return false;
}

void SalesSummaryViewController::numPadViewControllerDidTappedButtonCode(NumPadViewController* pad, const QString& code)
{
    const auto tran = m_tranObject.lock();
    if (code != NUMPAD_BUTTON_DONE || !tran)
        return;
    // May be empty, and is handed to the sale that way.
    const auto number = pad->getNumberValue();
    const QString mode = pad->selectedButtonCode();
    Error error;
    bool applied = true;
    // Each mode has its own setter on the sale, which may refuse the number; with another button
    // selected nothing is applied or refreshed.
    if (mode == NUMPAD_BUTTON_PERC)
        applied = tran->applyDiscPerc(number, &error);
    else if (mode == NUMPAD_BUTTON_AMOUNT)
        applied = tran->applyDiscValue(number, &error);
    else if (mode == NUMPAD_BUTTON_CUSTOM)
        applied = tran->calculateDiscValueForPayValue(number, &error);
    else
        return;
    // A refusal without an error raises no alert. The refresh below runs either way, so the rows
    // show what the sale now holds.
    if (!applied && error)
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleInvalidDiscount"), this);
    refreshView();
}
