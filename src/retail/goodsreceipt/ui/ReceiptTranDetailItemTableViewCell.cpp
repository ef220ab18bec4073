/*
 * Draws one row of the receipt's item tables in each of its roles: column titles, an item line, a
 * subtotal or a total. The load methods store their data, set the cell type through
 * commonLoadForType, which restyles the widgets, and then, except for headers, fill in the three
 * quantities. The order matters, because the styling reads the stored methods and line, and the
 * choice of numbers depends on the type. The line is held weakly, so code that needs it locks it
 * first and copes with its being gone. Taps on a quantity select the line and, on an open receipt,
 * can lead to the number pad.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailItemTableViewCell.h"

#include "ui/XLNSwipe.h"
#include "ui/XLNTwoLineLabel.h"

#include <QEvent>

#include "core/GlobalFormatters.h"
#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

struct QtySums {
    qint64 doc = 0;
    qint64 scan = 0;
    qint64 diff = 0;
};

// The difference is added up from each line's own diffQty and not worked out from the other two
// sums. An empty list gives zeros, so callers that want blanks must test for it first.
QtySums sumOf(const ReceiptTranDetailObjects& objects)
{
    QtySums s;
    for (const auto& o : objects) {
        s.doc += o->docQty();
        s.scan += o->scanQty();
        s.diff += o->diffQty();
    }
    return s;
}

} // namespace

namespace {

// Holds the whole name, because the label's text may already be shortened and a wider label could
// not get the lost part back from it. The property also marks the labels that the resize filter
// may rewrite.
const char* const kFullTextProperty = "receiptItemFullName";

// Lays an item's name out again on two lines when its label changes width.
class ReceiptItemNameRelayout : public QObject {
public:
    using QObject::QObject;

protected:
    // Works from the stored full name at each resize. The text is set only when the line breaks
    // really change, which spares needless layout passes while resizing. The event itself is
    // passed on, so the label still handles its resize.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* label = qobject_cast<QLabel*>(watched);
        if (label && event->type() == QEvent::Resize && label->property(kFullTextProperty).isValid()) {
            const QString shown = XLNTwoLineLabel::twoLines(label->property(kFullTextProperty).toString(), label->font(),
                                                            label->contentsRect().width());
            if (shown != label->text())
                label->setText(shown);
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

ReceiptTranDetailItemTableViewCell::ReceiptTranDetailItemTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_itemInfoView(new QWidget(this))
    , m_descrLabel(new XLNLabel(m_itemInfoView))
    , m_codeLabel(new XLNLabel(m_itemInfoView))
    , m_docQtyLabel(new XLNLabel(this))
    , m_scanQtyLabel(new XLNLabel(this))
    , m_diffQtyLabel(new XLNLabel(this))
    , m_scanQtyButton(new QPushButton(this))
    , m_docQtyButton(new QPushButton(this))
{
    setMinimumHeight(60);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 4, 16, 4);
    row->setSpacing(8);
    auto* info = new QVBoxLayout(m_itemInfoView);
    info->setContentsMargins(0, 0, 0, 0);
    info->setSpacing(0);
    m_descrLabel->setWordWrap(true);
    // With an ignored horizontal size hint, a long name can't widen its column; the width comes
    // from the row's stretches alone, and the name is fitted to it.
    m_descrLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The label is the filter's parent, so the filter is deleted together with it.
    m_descrLabel->installEventFilter(new ReceiptItemNameRelayout(m_descrLabel));
    m_codeLabel->applyThemeTextColorName(QStringLiteral("receiptTranDetailItemCodeTextColor"));
    m_codeLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_codeLabel->setElidesAtEnd(true);
    info->addWidget(m_descrLabel);
    info->addWidget(m_codeLabel);
    // The item takes twice a quantity's room: the quantity columns keep their titles at caption size.
    row->addWidget(m_itemInfoView, 2);
    // Each quantity is a label under a flat button of the same place: the button takes the tap.
    for (auto [label, button] : {std::pair{m_docQtyLabel, m_docQtyButton}, std::pair{m_scanQtyLabel, m_scanQtyButton},
                                 std::pair{m_diffQtyLabel, static_cast<QPushButton*>(nullptr)}}) {
        // The three boxes have stretch 1 beside the item's 2, so 500 free pixels split into about
        // 200 for the item and 100 for each quantity. Header, rows and totals share this layout,
        // which keeps their columns aligned.
        auto* cellBox = new QWidget(this);
        auto* grid = new QGridLayout(cellBox);
        grid->setContentsMargins(0, 0, 0, 0);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setAdjustsFontSizeToFitWidth(true);
        label->setMinimumWidth(60);
        grid->addWidget(label, 0, 0);
        // The difference has no button, as it can't be edited.
        if (button) {
            button->setParent(cellBox);
            button->setFlat(true);
            button->setStyleSheet(QStringLiteral("background: transparent; border: none;"));
            button->setMinimumHeight(XLNMinimumTouchSize);
            button->setFocusPolicy(Qt::NoFocus);
            grid->addWidget(button, 0, 0);
            button->raise();
        }
        row->addWidget(cellBox, 1);
    }
    m_scanQtyButton->setObjectName(QStringLiteral("scanQtyButton"));
    m_docQtyButton->setObjectName(QStringLiteral("docQtyButton"));
    connect(m_scanQtyButton, &QPushButton::clicked, this, [this] { didScanQtyButtonTapped(); });
    connect(m_docQtyButton, &QPushButton::clicked, this, [this] { didDocQtyButtonTapped(); });
    // The swipe is installed once, before the cell has its role, so the type is checked at the
    // moment of the swipe.
    XLNSwipe::installSwipeToDelete(this, [this] {
        if (m_cellType == ItemRow)
            emit deleteRequested(this);
    });
}

// A receipt counts as open only when its master record is at hand and not closed; without methods
// or a master the quantities are read-only.
bool ReceiptTranDetailItemTableViewCell::isOpenReceipt() const
{
    const auto master = m_methods ? m_methods->tranMaster() : nullptr;
    return master && !master->isClosed();
}

// The type must be stored before the styling, which branches on it. Callers set m_methods and
// m_object earlier still, since a row's colours and underlines depend on both.
void ReceiptTranDetailItemTableViewCell::commonLoadForType(uint type)
{
    m_cellType = type;
    applySkinForCellType();
}

void ReceiptTranDetailItemTableViewCell::loadAsHeader()
{
    commonLoadForType(ItemHeader);
}

void ReceiptTranDetailItemTableViewCell::loadAsHeaderForCompletionVC()
{
    commonLoadForType(CompletionHeader);
}

void ReceiptTranDetailItemTableViewCell::loadSummaryViewWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    m_methods = methods;
    m_summaryObjects.clear();
    commonLoadForType(ItemTotals);
    loadValuesView();
}

void ReceiptTranDetailItemTableViewCell::loadSummaryViewForCompletionVC(ReceiptTranDetailMethods* methods,
                                                                        bool asSectionFooter,
                                                                        const ReceiptTranDetailObjects& objects)
{
    m_methods = methods;
    m_summaryObjects = objects;
    commonLoadForType(asSectionFooter ? CompletionSubtotal : CompletionTotal);
    loadValuesView();
}

// The methods are stored first because styling the row asks isOpenReceipt. The row is marked
// selected only when it holds the very same object as the current selection; with no selection, a
// missing line is not marked either.
void ReceiptTranDetailItemTableViewCell::loadDetailViewWithTranDetailMethodsForRow(ReceiptTranDetailMethods* methods,
                                                                                   int row)
{
    m_methods = methods;
    const auto object = methods ? methods->getVisibleTranDetailObjectForRow(row) : nullptr;
    loadDetailViewWithTranDetailObject(object, false);
    const auto selected = methods ? methods->getSelectedTranDetailObject() : nullptr;
    setSelected(selected && selected == object);
}

void ReceiptTranDetailItemTableViewCell::loadDetailViewWithTranDetailObject(const ReceiptTranDetailObjectPtr& object,
                                                                            bool forCompletionVC)
{
    m_object = object;
    commonLoadForType(forCompletionVC ? CompletionRow : ItemRow);
    QString descr;
    // Without an item model the name stays empty and its label is hidden, so the code alone
    // identifies the line.
    if (object && object->hasItemModel())
        descr = object->itemModel()->descr();
    // Two lines at most, broken at words, so items that differ at their end stay apart; the rest gives way
    // to "…" and the whole name is the tool tip.
    m_descrLabel->setWordWrap(false);
    m_descrLabel->setProperty("elidesOnPurpose", true);
    m_descrLabel->setProperty(kFullTextProperty, descr);
    m_descrLabel->setToolTip(descr);
    // Reserves two lines even for a short name, which keeps rows equally high: a line spacing of
    // 18 gives a height between 36 and 40.
    m_descrLabel->setMinimumHeight(2 * m_descrLabel->fontMetrics().lineSpacing());
    m_descrLabel->setMaximumHeight(2 * m_descrLabel->fontMetrics().lineSpacing() + 4);
    m_descrLabel->setText(XLNTwoLineLabel::twoLines(descr, m_descrLabel->font(), m_descrLabel->contentsRect().width()));
    m_descrLabel->setVisible(!descr.isEmpty());
    m_codeLabel->setText(object ? object->item() : QString());
    loadValuesView();
}

// Shows totals given by the caller instead of summing the visible lines. They are kept just for
// this one call, so the next ordinary load sums the lines again.
void ReceiptTranDetailItemTableViewCell::refreshSummaryViewWithTotals(qint64 docQty, qint64 scanQty)
{
    m_givenTotals = std::make_pair(docQty, scanQty);
    loadValuesView();
    m_givenTotals.reset();
}

// Picks the numbers by cell type. Unset sums give blank quantities, as for an empty list or a line
// that no longer exists, while real zeros are printed. Given totals of 10 on the document and 7
// scanned yield a difference of -3.
void ReceiptTranDetailItemTableViewCell::loadValuesViewWithDifferencesTranDetailObjectsArray(
    const ReceiptTranDetailObjects& objects)
{
    std::optional<QtySums> sums;
    if (m_cellType == ItemTotals && m_givenTotals) {
        sums = QtySums{m_givenTotals->first, m_givenTotals->second, m_givenTotals->second - m_givenTotals->first};
    } else if (m_cellType == ItemTotals) {
        const auto visible = m_methods ? m_methods->visibleDetailObjectsArray() : ReceiptTranDetailObjects{};
        if (!visible.isEmpty())
            sums = sumOf(visible);
    } else if (m_cellType == CompletionSubtotal || m_cellType == CompletionTotal) {
        if (!objects.isEmpty())
            sums = sumOf(objects);
    } else if (m_cellType == ItemRow || m_cellType == CompletionRow) {
        if (const auto o = m_object.lock())
            sums = QtySums{o->docQty(), o->scanQty(), o->diffQty()};
    } else {
        return; // headers keep their titles
    }
    // Only item rows colour their difference; a row without a line takes the colour for zero.
    if (m_cellType == ItemRow) {
        m_diffColorName = colorNameForDifference(sums ? sums->diff : 0);
        m_diffQtyLabel->applyThemeTextColorName(m_diffColorName);
    }
    const NumberFormatter f = GlobalFormatters::numFormatter();
    m_docQtyLabel->setText(sums ? f.stringFromNumber(double(sums->doc)) : QString());
    m_scanQtyLabel->setText(sums ? f.stringFromNumber(double(sums->scan)) : QString());
    m_diffQtyLabel->setText(sums ? f.stringFromNumber(double(sums->diff)) : QString());
}

// With the difference taken as scanned minus document quantity, 7 scanned against 5 gives 2 and
// the positive colour, 4 against 5 gives -1 and the negative one.
QString ReceiptTranDetailItemTableViewCell::colorNameForDifference(qint64 diff)
{
    if (diff > 0)
        return QStringLiteral("diffQtyLabelPositiveTextColor");
    if (diff < 0)
        return QStringLiteral("diffQtyLabelNegativeTextColor");
    return QStringLiteral("diffQtyLabelZeroTextColor");
}

void ReceiptTranDetailItemTableViewCell::applySkinForCellType()
{
    const bool row = m_cellType == ItemRow || m_cellType == CompletionRow;
    const bool header = m_cellType == ItemHeader || m_cellType == CompletionHeader;
    const bool totals = m_cellType == ItemTotals || m_cellType == CompletionSubtotal || m_cellType == CompletionTotal;
    // Light enough that the grey code and the coloured quantities stay readable on it.
    setSelectedBackgroundColorName(m_cellType == ItemRow ? QStringLiteral("cellSelectedBackgroundColor") : QString());
    const bool touchable = m_cellType == ItemRow;
    // Headers and totals let mouse events through, children included, so they can't be tapped like
    // a line.
    setAttribute(Qt::WA_TransparentForMouseEvents, header || totals);
    m_scanQtyButton->setVisible(touchable);
    m_docQtyButton->setVisible(touchable);
    if (header) {
        // The item column stays, empty, so that the titles stand over their numbers.
        m_descrLabel->clear();
        m_codeLabel->clear();
        m_docQtyLabel->applyTranslationKey(QStringLiteral("labelQty"));
        m_scanQtyLabel->applyTranslationKey(QStringLiteral("labelScanQty"));
        m_diffQtyLabel->applyTranslationKey(QStringLiteral("labelDiffQty"));
        // A title may give up a little of its size for its column, never below a caption's.
        for (XLNLabel* l : {m_docQtyLabel, m_scanQtyLabel, m_diffQtyLabel}) {
            l->applyThemeFontName(QStringLiteral("fontBodyBold"));
            l->setAdjustsFontSizeToFitWidth(true);
            l->setMinimumScaleFactor(0.875);
        }
        setMinimumHeight(40);
        return;
    }
    if (row) {
        const bool open = m_cellType == ItemRow && isOpenReceipt();
        const auto object = m_object.lock();
        // The document quantity needs more than an open receipt: the line itself must allow the
        // edit. The scanned quantity of an item row is editable whenever the receipt is open.
        const bool docEditable = open && object && object->isDocQtyEditable;
        m_scanQtyLabel->applyThemeTextColorName(open ? QStringLiteral("salesCellQuantityLabelTextColor")
                                                     : QStringLiteral("labelTextColor"));
        m_docQtyLabel->applyThemeTextColorName(docEditable ? QStringLiteral("salesCellQuantityLabelTextColor")
                                                           : QStringLiteral("labelTextColor"));
        // A tappable quantity is underlined, as on the sale screen's lines.
        QFont scanFont = m_scanQtyLabel->font();
        // The underline is set either way and not just switched on, so a cell loaded again after
        // the receipt closes loses it.
        scanFont.setUnderline(open);
        m_scanQtyLabel->setFont(scanFont);
        QFont docFont = m_docQtyLabel->font();
        docFont.setUnderline(docEditable);
        m_docQtyLabel->setFont(docFont);
        return;
    }
    if (totals) {
        m_itemInfoView->setVisible(true);
        m_codeLabel->setVisible(false);
        m_descrLabel->setVisible(true);
        m_descrLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        // Lifts the two-line height limits that an item row puts on this label.
        m_descrLabel->setMaximumHeight(QWIDGETSIZE_MAX);
        m_descrLabel->setMinimumHeight(0);
        // An invalid value removes the property. Otherwise the resize filter could write an
        // earlier item's name over the total's title.
        m_descrLabel->setProperty(kFullTextProperty, QVariant());
        m_descrLabel->setProperty("elidesOnPurpose", QVariant());
        m_descrLabel->applyTranslationKey(m_cellType == CompletionSubtotal ? QStringLiteral("labelSubtotal")
                                                                           : QStringLiteral("labelTotals"));
        for (XLNLabel* l : {m_descrLabel, m_docQtyLabel, m_scanQtyLabel, m_diffQtyLabel})
            l->applyThemeFontName(QStringLiteral("fontBodyBold"));
    }
}

// Selection comes first and happens on a closed receipt too; only the number pad needs an open
// one. The locked pointer keeps the line alive through the signal, even if a receiver reloads the
// table.
void ReceiptTranDetailItemTableViewCell::didScanQtyButtonTapped()
{
    const auto object = m_object.lock();
    if (!object || !m_methods)
        return;
    m_methods->applySelectedTranDetailObject(object);
    emit rowSelectionRequested(this);
    if (m_cellType == ItemRow && isOpenReceipt())
        m_methods->presentNumPadForTranDetailObject(object, this, RECEIPT_SCAN_QTY);
}

// Works like the scanned quantity's tap, but the pad opens only if the line also allows its
// document quantity to be edited. Otherwise the tap just selects the line.
void ReceiptTranDetailItemTableViewCell::didDocQtyButtonTapped()
{
    const auto object = m_object.lock();
    if (!object || !m_methods)
        return;
    m_methods->applySelectedTranDetailObject(object);
    emit rowSelectionRequested(this);
    if (m_cellType == ItemRow && isOpenReceipt() && object->isDocQtyEditable)
        m_methods->presentNumPadForTranDetailObject(object, m_itemInfoView, RECEIPT_DOC_QTY);
}
