/*
 * Shows the source documents of a receipt as a table and, after a tap, the lines of one document
 * grouped by box with their total. The list keeps its own copy of the document list taken from
 * ReceiptTranDetailMethods; didSelectRow hands the chosen document to the second controller, which
 * fetches the lines, groups them and orders the sections. Both controllers can be given their data
 * before or after their view exists: the load methods store it and refresh the table only if there
 * is one, and viewDidLoad fills the widgets from what was stored.
 */
#include "retail/goodsreceipt/ui/ReceiptTranDetailDeliveryViewController.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "records/Item.h"
#include "retail/goodsreceipt/GoodsReceiptConstants.h"
#include "retail/goodsreceipt/ReceiptTranDetailMethods.h"
#include "retail/goodsreceipt/ui/ReceiptTranDetailCompletionViewController.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// A line of the expected items: code, description, quantity.
class DeliveryInfoRow : public XLNTableViewCell {
public:
    // The stretches 1, 3 and 1 give the quantity about a fifth of the width. The totals footer of
    // the items screen has the same side margins, 26 and 16, and the stretches 4 and 1, so its
    // number stands roughly under this column. Change the two together.
    explicit DeliveryInfoRow(const QString& code, const QString& descr, const QString& qty)
    {
        setMinimumHeight(XLNMinimumTouchSize);
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(26, 2, 16, 2);
        auto* codeLabel = new XLNLabel(this);
        codeLabel->setText(code);
        codeLabel->applyThemeTextColorName(QStringLiteral("receiptTranDetailItemCodeTextColor"));
        codeLabel->setElidesAtEnd(true);
        auto* descrLabel = new XLNLabel(this);
        descrLabel->setText(descr);
        descrLabel->setWordWrap(true);
        auto* qtyLabel = new XLNLabel(this);
        qtyLabel->setText(qty);
        qtyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        qtyLabel->setAdjustsFontSizeToFitWidth(true);
        row->addWidget(codeLabel, 1);
        row->addWidget(descrLabel, 3);
        row->addWidget(qtyLabel, 1);
    }
};

} // namespace

// ---- Document row

ReceiptTranDetailDeliveryTableViewCell::ReceiptTranDetailDeliveryTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_insDateLabel(new XLNLabel(this))
    , m_doccodeLabel(new XLNLabel(this))
    , m_seqNumberLabel(new XLNLabel(this))
    , m_tradecodeLabel(new XLNLabel(this))
    , m_notesLabel(new XLNLabel(this))
    , m_arrowLabel(new XLNLabel(this))
{
    setMinimumHeight(70);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(16, 4, 16, 4);
    grid->setHorizontalSpacing(12);
    m_insDateLabel->setAdjustsFontSizeToFitWidth(true);
    m_doccodeLabel->setWordWrap(true);
    m_seqNumberLabel->setAdjustsFontSizeToFitWidth(true);
    m_tradecodeLabel->setAdjustsFontSizeToFitWidth(true);
    m_notesLabel->setWordWrap(true);
    m_notesLabel->applyThemeFontName(QStringLiteral("fontSmall"));
    m_arrowLabel->setText(QStringLiteral("›"));
    grid->addWidget(m_insDateLabel, 0, 0);
    grid->addWidget(m_doccodeLabel, 0, 1);
    grid->addWidget(m_seqNumberLabel, 0, 2);
    grid->addWidget(m_tradecodeLabel, 0, 3);
    grid->addWidget(m_arrowLabel, 0, 4);
    // The notes take a second grid row across columns 1 to 3, so they start under the type and
    // leave the date and arrow columns free.
    grid->addWidget(m_notesLabel, 1, 1, 1, 3);
    // Columns 0 to 3 share the free width as 2:3:2:2, so 900 pixels become about 200, 300, 200 and
    // 200, while the arrow column has no stretch and stays narrow. The header is a cell of this
    // same class, which keeps the titles over their values.
    for (int c : {0, 2, 3})
        grid->setColumnStretch(c, 2);
    grid->setColumnStretch(1, 3);
}

void ReceiptTranDetailDeliveryTableViewCell::setModelObject(const std::shared_ptr<ReceiptTranDoc>& doc)
{
    m_doc = doc;
    updateUI();
}

// Without a document it returns before touching a label. The header cell has none, so its titles
// survive an update, and a new cell for a missing document stays blank.
void ReceiptTranDetailDeliveryTableViewCell::updateUI()
{
    if (!m_doc)
        return;
    const QDateTime date = m_doc->doc_insdate();
    m_insDateLabel->setText(date.isValid() ? GlobalFormatters::displayDateFormatter().stringFromDate(date) : QString());
    // The document code is only the fallback for an empty type.
    m_doccodeLabel->setText(m_doc->doctype().isEmpty() ? m_doc->doccode() : m_doc->doctype());
    // The test is for a number being present, not for its being non-zero: a stored 0 shows as "0",
    // and only a missing number leaves the column blank.
    m_seqNumberLabel->setText(m_doc->doc_seq_nr() ? QString::number(*m_doc->doc_seq_nr()) : QString());
    m_tradecodeLabel->setText(m_doc->doc_tradecode());
    m_notesLabel->setText(m_doc->doc_notes());
    m_notesLabel->setVisible(!m_doc->doc_notes().isEmpty());
}

// Meant for a cell that gets no document, since a later setModelObject with one would write values
// over these titles.
void ReceiptTranDetailDeliveryTableViewCell::loadAsHeader()
{
    applyThemeBackgroundColorName(QStringLiteral("receiptDocSelectionHeaderBackgroundColor"));
    setMinimumHeight(40);
    m_insDateLabel->applyTranslationKey(QStringLiteral("labelDate"));
    m_doccodeLabel->applyTranslationKey(QStringLiteral("labelType"));
    m_seqNumberLabel->applyTranslationKey(QStringLiteral("labelNumber"));
    m_tradecodeLabel->applyTranslationKey(QStringLiteral("labelDocument"));
    for (XLNLabel* label : {m_insDateLabel, m_doccodeLabel, m_seqNumberLabel, m_tradecodeLabel})
        label->applyThemeFontName(QStringLiteral("fontSmall"));
    m_notesLabel->hide();
    m_arrowLabel->setText(QString());
    setSelectedBackgroundColorName(QString());
}

// ---- Document list

ReceiptTranDetailDeliveryViewController::ReceiptTranDetailDeliveryViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// The list is taken once, so a document added to the receipt later appears only after another
// call. Null methods give an empty table. Before loadView there is no table to refresh, and
// viewDidLoad does the first reload.
void ReceiptTranDetailDeliveryViewController::loadWithTranDetailMethods(ReceiptTranDetailMethods* methods)
{
    m_methods = methods;
    m_docs = methods ? methods->receiptTranDocsArray() : QList<std::shared_ptr<ReceiptTranDoc>>{};
    if (m_table)
        m_table->reloadData();
}

void ReceiptTranDetailDeliveryViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The header stands in the column above the table and not inside it, so it stays in place
    // while the rows scroll.
    auto* header = newFromXib<ReceiptTranDetailDeliveryTableViewCell>(view());
    header->loadAsHeader();
    column->addWidget(header);
    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("deliveryDocsTableView"));
    m_table->setDataSource(this);
    column->addWidget(m_table, 1);
}

void ReceiptTranDetailDeliveryViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelDeliveryReceipt"));
    addNavigationItemType(XLNNavigationItem::Close);
    m_table->reloadData();
}

int ReceiptTranDetailDeliveryViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_docs.size());
}

XLNTableViewCell* ReceiptTranDetailDeliveryViewController::tableViewCellForRowAtIndexPath(XLNTableView* tableView,
                                                                                         const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<ReceiptTranDetailDeliveryTableViewCell>();
    cell->setModelObject(m_docs.value(indexPath.row));
    return cell;
}

void ReceiptTranDetailDeliveryViewController::tableViewDidSelectRowAtIndexPath(XLNTableView* tableView,
                                                                              const XLNIndexPath& indexPath)
{
    tableView->deselectRowAtIndexPath(indexPath);
    didSelectRow(indexPath.row);
}

// Returns the opened controller, or null with nothing opened when the row lies outside the list,
// because value() then yields a null pointer. The new controller is loaded before it is shown, so
// its title, sections and total are ready when its viewDidLoad runs.
XLNViewController* ReceiptTranDetailDeliveryViewController::didSelectRow(int row)
{
    const auto doc = m_docs.value(row);
    if (!doc)
        return nullptr;
    auto* info = newFromXib<ReceiptTranDetailDeliveryInfoViewController>();
    info->loadWithReceiptTranDocAndReceiptTranDetailMethods(doc, m_methods);
    if (XLNNavigationController* navigation = xlnNavigationController())
        navigation->pushViewController(info);
    else
        TopContainerViewController::presentFromBottomVCWithSizeFromVC(info, TopContainerViewController::BottomSheet,
                                                                      this);
    return info;
}

// ---- Expected items of one document

ReceiptTranDetailDeliveryInfoViewController::ReceiptTranDetailDeliveryInfoViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

// Groups the fetched lines by box number and, as a side effect, stores their total in m_sumQty.
// Lines of 2 and 3 in box A and one without box or quantity give A with two lines,
// RECEIPT_TRAN_BOX_NO_NUM with one, and a total of 5. Calling it for another document therefore
// changes the footer's number too.
QMap<QString, QList<std::shared_ptr<ReceiptTranDetail>>>
ReceiptTranDetailDeliveryInfoViewController::getReceiptTranDetailDictionaryForReceiptTranDoc(
    const std::shared_ptr<ReceiptTranDoc>& doc)
{
    QMap<QString, QList<std::shared_ptr<ReceiptTranDetail>>> out;
    const auto lines = ReceiptTranDetail::fetchReceiptTranDetailForReceiptTranDoc(doc);
    qint64 sum = 0;
    for (const auto& line : lines) {
        sum += line->qty().value_or(0);
        const QString box = line->box_number().isEmpty() ? RECEIPT_TRAN_BOX_NO_NUM : line->box_number();
        auto& list = out[box];
        // The comparison is between pointers, so two separate line objects with equal contents
        // both stay in the list.
        if (!list.contains(line))
            list << line;
    }
    // Set even when no line was found, so after a load the total is 0 and no longer unset.
    m_sumQty = sum;
    return out;
}

// The key for lines without a box is taken out before sorting and put back at the end, so it can't
// land among the real boxes. With boxes A and B and some unboxed lines, that group is section 2;
// without unboxed lines the section doesn't exist. The position in m_boxNumbers is the table's
// section index.
void ReceiptTranDetailDeliveryInfoViewController::loadWithReceiptTranDocAndReceiptTranDetailMethods(
    const std::shared_ptr<ReceiptTranDoc>& doc, ReceiptTranDetailMethods* methods)
{
    Q_UNUSED(methods);
    m_lines = getReceiptTranDetailDictionaryForReceiptTranDoc(doc);
    QStringList boxes = m_lines.keys();
    boxes.removeAll(RECEIPT_TRAN_BOX_NO_NUM);
    m_boxNumbers = ReceiptTranDetailCompletionViewController::sortedBoxNumbers(boxes);
    if (m_lines.contains(RECEIPT_TRAN_BOX_NO_NUM))
        m_boxNumbers << RECEIPT_TRAN_BOX_NO_NUM;
    m_items = ReceiptTranDetailMethods::fetchItemModelsForReceiptTranDoc(doc);
    // The trade code names the screen; a document without one is named by its insertion date, and
    // no document gives an empty title.
    m_title = doc && !doc->doc_tradecode().isEmpty()
                  ? doc->doc_tradecode()
                  : (doc ? DateTimeMethods::getDisplayDateTimeStringFromDate(doc->doc_insdate()) : QString());
    xlnNavigationItem()->applyNavigationTitleText(m_title);
    // The footer label is made in the same loadView as the table, so this one test covers both.
    if (m_table) {
        m_table->reloadData();
        m_footerQtyLabel->setText(footerQtyText());
    }
}

// Blank means that nothing was loaded yet; a loaded document with a total of zero still shows a
// formatted 0.
QString ReceiptTranDetailDeliveryInfoViewController::footerQtyText() const
{
    return m_sumQty ? GlobalFormatters::numFormatter().stringFromNumber(double(*m_sumQty)) : QString();
}

void ReceiptTranDetailDeliveryInfoViewController::loadView()
{
    XLNViewController::loadView();
    auto* column = new QVBoxLayout(view());
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_table = new XLNTableView(view());
    m_table->setObjectName(QStringLiteral("deliveryInfoTableView"));
    m_table->setDataSource(this);
    m_table->setAllowsSelection(false);
    column->addWidget(m_table, 1);
    auto* footer = new XLNView(view());
    footer->applyThemeBackgroundColorName(QStringLiteral("receiptTranDetailMainInfoBackgroundColor"));
    footer->setMinimumHeight(XLNMinimumTouchSize);
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(26, 2, 16, 2);
    m_footerLabel = new XLNLabel(QStringLiteral("labelTotals"), footer);
    m_footerLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_footerLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footerQtyLabel = new XLNLabel(footer);
    m_footerQtyLabel->setObjectName(QStringLiteral("footerQtyLabel"));
    m_footerQtyLabel->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_footerQtyLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_footerQtyLabel->setAdjustsFontSizeToFitWidth(true);
    row->addWidget(m_footerLabel, 4);
    row->addWidget(m_footerQtyLabel, 1);
    column->addWidget(footer);
}

void ReceiptTranDetailDeliveryInfoViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    // Follows the two ways didSelectRow opens this screen: Back when it was pushed on a navigation
    // controller, Close when it was presented as a sheet.
    addNavigationItemType(xlnNavigationController() ? XLNNavigationItem::Back : XLNNavigationItem::Close);
    xlnNavigationItem()->applyNavigationTitleText(m_title);
    m_table->reloadData();
    m_footerQtyLabel->setText(footerQtyText());
}

int ReceiptTranDetailDeliveryInfoViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    return int(m_lines.value(m_boxNumbers.value(section)).size());
}

// A line whose item has no record in m_items still shows the item code stored on the line, with an
// empty description. A missing quantity is left blank here although the total counts it as 0.
XLNTableViewCell* ReceiptTranDetailDeliveryInfoViewController::tableViewCellForRowAtIndexPath(
    XLNTableView* tableView, const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    const auto line = m_lines.value(m_boxNumbers.value(indexPath.section)).value(indexPath.row);
    const auto item = line ? m_items.value(line->item()) : nullptr;
    const QString code = item ? item->code() : (line ? line->item() : QString());
    const QString qty = line && line->qty() ? GlobalFormatters::numFormatter().stringFromNumber(double(*line->qty()))
                                            : QString();
    auto* cell = new DeliveryInfoRow(code, item ? item->descr() : QString(), qty);
    cell->xlnDidConstruct();
    return cell;
}

QWidget* ReceiptTranDetailDeliveryInfoViewController::tableViewViewForHeaderInSection(XLNTableView* tableView,
                                                                                     int section)
{
    Q_UNUSED(tableView);
    auto* header = new XLNView;
    header->setMinimumHeight(XLNMinimumTouchSize);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(16, 4, 16, 4);
    auto* title = new XLNLabel(header);
    title->setObjectName(QStringLiteral("sectionTitleLabel"));
    title->applyThemeFontName(QStringLiteral("fontSectionHeader"));
    const QString box = m_boxNumbers.value(section);
    // Only the group without a box gets a translated title; a real box number is shown as it is
    // stored.
    if (box == RECEIPT_TRAN_BOX_NO_NUM)
        title->applyTranslationKey(QStringLiteral("labelWithoutBoxNumber"));
    else
        title->setText(box);
    row->addWidget(title, 1);
    return header;
}
