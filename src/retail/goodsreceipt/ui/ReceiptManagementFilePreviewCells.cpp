/*
 * Fills the goods-receipt report of the file preview: a block about the receipt, one row for an
 * item, and the headers and footers around the rows. Each view builds its labels once in its
 * constructor; loadWithFilePreviewObject() then unpacks the QVariant carried by the
 * FilePreviewObject and writes the texts. A payload of another type, or none, leaves the texts of
 * the view as they were. Headers and footers also take a role through one of the loadAs methods,
 * which picks the visible lines, the captions and the alignment. The registration function makes
 * the three classes available to the preview by name.
 */
#include "retail/goodsreceipt/ui/ReceiptManagementFilePreviewCells.h"

#include "ui/XLNTwoLineLabel.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalFormatters.h"
#include "records/Item.h"
#include "records/Iuser.h"
#include "retail/goodsreceipt/ReceiptTranMaster.h"
#include "ui/controls/FilePreviewCellRegistry.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// Rows, headers and footers all take their quantity labels from here, so the columns share one
// minimum width and alignment. A number too long for its column gets a smaller font.
XLNLabel* reportQtyLabel(QWidget* parent)
{
    auto* label = new XLNLabel(parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setMinimumWidth(70);
    return label;
}

// The formatter is given a double, which holds whole numbers exactly up to 2^53; a larger quantity
// could be rounded.
QString quantityText(qint64 value)
{
    return GlobalFormatters::numFormatter().stringFromNumber(double(value));
}

// The base cell's generic labels stay out of the way of the report's own.
void hideGenericLabels(FilePreviewCollectionViewCell* cell)
{
    // The zero maximum size backs up hide(): a label that is shown again still takes no room in
    // the row. The views repeat this after the base class has loaded an object, which undoes
    // whatever that load did to these labels.
    for (QWidget* w : {static_cast<QWidget*>(cell->titleLabel()), static_cast<QWidget*>(cell->descrLabel()),
                       static_cast<QWidget*>(cell->imageLabel())}) {
        w->hide();
        w->setMaximumSize(0, 0);
    }
}

} // namespace

// The strings are the keys the registry is given, and the compiler does not tie them to the class
// names. Renaming a class leaves its key unchanged, and a mistyped key only shows at run time.
void registerReceiptManagementFilePreviewCellClasses()
{
    FilePreviewCellRegistry::registerCellClass<ReceiptManagementFilePreviewReportCollectionViewCell>(
        QStringLiteral("ReceiptManagementFilePreviewReportCollectionViewCell"));
    FilePreviewCellRegistry::registerCellClass<ReceiptManagementFilePreviewCollectionViewCell>(
        QStringLiteral("ReceiptManagementFilePreviewCollectionViewCell"));
    FilePreviewCellRegistry::registerCellClass<ReceiptManagementFilePreviewCollectionViewHeaderFooterView>(
        QStringLiteral("ReceiptManagementFilePreviewCollectionViewHeaderFooterView"));
}

// ---- Receipt block

ReceiptManagementFilePreviewReportCollectionViewCell::ReceiptManagementFilePreviewReportCollectionViewCell(
    QWidget* parent)
    : FilePreviewCollectionViewCell(parent)
{
    hideGenericLabels(this);
    applyThemeBackgroundColorName(QStringLiteral("filePreviewReportCellBackroundColor"));
    auto* box = new QWidget(this);
    auto* grid = new QGridLayout(box);
    grid->setContentsMargins(8, 4, 8, 4);
    // The position in this list is the index into m_values: loadWithFilePreviewObject() fills 0 to
    // 4 by number, and numberLabel() and userLabel() read 0 and 1. A key added anywhere but at the
    // end shifts them all.
    const QStringList keys{QStringLiteral("labelId"), QStringLiteral("labelIuser"), QStringLiteral("labelUpduser"),
                           QStringLiteral("labelStart"), QStringLiteral("labelEnd")};
    for (int i = 0; i < keys.size(); ++i) {
        auto* title = new XLNLabel(keys.at(i), box);
        title->applyThemeFontName(QStringLiteral("fontBodyBold"));
        auto* value = new XLNLabel(box);
        grid->addWidget(title, i, 0);
        grid->addWidget(value, i, 1);
        m_titles << title;
        m_values << value;
    }
    grid->setColumnStretch(1, 1);
    rowLayout()->addWidget(box, 1);
}

void ReceiptManagementFilePreviewReportCollectionViewCell::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    FilePreviewCollectionViewCell::loadWithFilePreviewObject(object);
    hideGenericLabels(this);
    // The variant has to hold the pointer as std::shared_ptr<PersistentRecord>. QVariant matches
    // the stored type, so a pointer stored as its derived type would come out null here unless a
    // conversion were registered. The dynamic cast then turns down records of other kinds.
    const auto master = object ? std::dynamic_pointer_cast<ReceiptTranMaster>(
                                     object->object().value<std::shared_ptr<PersistentRecord>>())
                               : nullptr;
    if (!master)
        return;
    // A receipt that has no number yet shows a blank, not 0.
    m_values[0]->setText(master->map() ? QString::number(*master->map()) : QString());
    m_values[1]->setText(Iuser::getDescrForIuserCode(master->iuser()));
    m_values[2]->setText(Iuser::getDescrForIuserCode(master->upduser()));
    m_values[3]->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(master->startdate()));
    m_values[4]->setText(DateTimeMethods::getDisplayDateTimeStringFromDate(master->finishdate()));
}

// ---- Report row

ReceiptManagementFilePreviewCollectionViewCell::ReceiptManagementFilePreviewCollectionViewCell(QWidget* parent)
    : FilePreviewCollectionViewCell(parent)
{
    hideGenericLabels(this);
    auto* info = new QWidget(this);
    auto* column = new QVBoxLayout(info);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // Two lines, so that a long name is not cut on the page and names that differ at their end stay apart.
    m_descr = new XLNTwoLineLabel(info);
    m_code = new XLNLabel(info);
    m_code->applyThemeTextColorName(QStringLiteral("receiptTranDetailItemCodeTextColor"));
    m_code->applyThemeFontName(QStringLiteral("fontSmall"));
    column->addWidget(m_descr);
    column->addWidget(m_code);
    rowLayout()->addWidget(info, 3);
    m_doc = reportQtyLabel(this);
    m_scan = reportQtyLabel(this);
    m_diff = reportQtyLabel(this);
    for (XLNLabel* l : {m_doc, m_scan, m_diff})
        rowLayout()->addWidget(l, 1);
}

void ReceiptManagementFilePreviewCollectionViewCell::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    FilePreviewCollectionViewCell::loadWithFilePreviewObject(object);
    hideGenericLabels(this);
    if (!object || !object->object().canConvert<ReceiptTranDetailObjectPtr>())
        return;
    const auto row = object->object().value<ReceiptTranDetailObjectPtr>();
    if (!row)
        return;
    // The cast is unchecked and relies on the constructor having made m_descr an XLNTwoLineLabel,
    // although the member is declared as a plain XLNLabel. A row without an item model gets a
    // blank description but still shows its code and quantities.
    static_cast<XLNTwoLineLabel*>(m_descr)->setFullText(row->hasItemModel() ? row->itemModel()->descr() : QString());
    m_code->setText(row->item());
    m_doc->setText(quantityText(row->docQty()));
    m_scan->setText(quantityText(row->scanQty()));
    m_diff->setText(quantityText(row->diffQty()));
}

QStringList ReceiptManagementFilePreviewCollectionViewCell::quantityTexts() const
{
    return {m_doc->text(), m_scan->text(), m_diff->text()};
}

// ---- Headers and footers

ReceiptManagementFilePreviewCollectionViewHeaderFooterView::ReceiptManagementFilePreviewCollectionViewHeaderFooterView(
    QWidget* parent)
    : FilePreviewCollectionViewHeaderFooterReusableView(parent)
{
    hideGenericLabels(this);
    auto* body = new QWidget(this);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    m_topLine = new QWidget(body);
    m_bottomLine = new QWidget(body);
    // Both lines are created here, and the loadAs methods decide which one is seen. A plain
    // QWidget paints its palette background only with autoFillBackground on.
    for (QWidget* line : {m_topLine, m_bottomLine}) {
        line->setFixedHeight(1);
        XLNTheme::applyThemeBackgroundColorName(line, QStringLiteral("editLineColor"));
        line->setAutoFillBackground(true);
    }
    auto* row = new QHBoxLayout;
    m_title = new XLNLabel(body);
    m_title->applyThemeFontName(QStringLiteral("fontBodyBold"));
    m_doc = reportQtyLabel(body);
    m_scan = reportQtyLabel(body);
    m_diff = reportQtyLabel(body);
    // The stretch of 3 to 1, 1, 1 is that of the report rows, which keeps the sums under the
    // columns they add up.
    row->addWidget(m_title, 3);
    for (XLNLabel* l : {m_doc, m_scan, m_diff}) {
        l->applyThemeFontName(QStringLiteral("fontBodyBold"));
        row->addWidget(l, 1);
    }
    column->addWidget(m_topLine);
    column->addLayout(row, 1);
    column->addWidget(m_bottomLine);
    rowLayout()->addWidget(body, 1);
}

void ReceiptManagementFilePreviewCollectionViewHeaderFooterView::loadWithFilePreviewObject(
    const std::shared_ptr<FilePreviewObject>& object)
{
    FilePreviewCollectionViewHeaderFooterReusableView::loadWithFilePreviewObject(object);
    hideGenericLabels(this);
    if (!object)
        return;
    // An empty code keeps the present title, so a caption set earlier by loadAsFooter() or
    // loadAsCollectionFooter() is not wiped out.
    if (!object->code().isEmpty())
        m_title->setText(object->code());
    if (object->object().canConvert<ReceiptTranDetailObjects>()) {
        const auto rows = object->object().value<ReceiptTranDetailObjects>();
        if (rows.isEmpty())
            return; // an empty list gives no numbers
        // Document quantities of 10 and 5 show as 15. The difference is added up from each row's
        // own diffQty(), not worked out from the other two sums. The list must hold no null rows,
        // as they are used untested.
        qint64 doc = 0, scan = 0, diff = 0;
        for (const auto& r : rows) {
            doc += r->docQty();
            scan += r->scanQty();
            diff += r->diffQty();
        }
        m_doc->setText(quantityText(doc));
        m_scan->setText(quantityText(scan));
        m_diff->setText(quantityText(diff));
    }
}

// The captions go into the same labels that hold the sums in a footer, so loading an object with a
// filled list after this call would replace them with numbers.
void ReceiptManagementFilePreviewCollectionViewHeaderFooterView::loadAsCollectionHeader()
{
    m_topLine->hide();
    m_bottomLine->show();
    m_doc->applyTranslationKey(QStringLiteral("labelQty"));
    m_scan->applyTranslationKey(QStringLiteral("labelScanQty"));
    m_diff->applyTranslationKey(QStringLiteral("labelDiffQty"));
}

// Leaves only the title. The other loadAs methods do not show the quantity labels again, so a view
// that takes this role keeps it.
void ReceiptManagementFilePreviewCollectionViewHeaderFooterView::loadAsHeader()
{
    for (QWidget* w : {static_cast<QWidget*>(m_doc), static_cast<QWidget*>(m_scan), static_cast<QWidget*>(m_diff),
                       m_topLine, m_bottomLine})
        w->hide();
    m_title->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

void ReceiptManagementFilePreviewCollectionViewHeaderFooterView::loadAsFooter()
{
    m_topLine->show();
    m_bottomLine->hide();
    m_title->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_title->applyTranslationKey(QStringLiteral("labelSubtotal"));
}

void ReceiptManagementFilePreviewCollectionViewHeaderFooterView::loadAsCollectionFooter()
{
    // Has to come first: it sets the subtotal caption, which the next line replaces.
    loadAsFooter();
    m_title->applyTranslationKey(QStringLiteral("labelTotals"));
}

// Gives the shown texts in the order document, scanned, difference; after loadAsCollectionHeader()
// these are the captions, not numbers.
QStringList ReceiptManagementFilePreviewCollectionViewHeaderFooterView::totalTexts() const
{
    return {m_doc->text(), m_scan->text(), m_diff->text()};
}
