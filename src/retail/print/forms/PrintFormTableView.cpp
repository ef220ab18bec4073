/*
 * Turns a print form and its items into one flat list of printable rows. The form's layout name
 * picks three factories from a registry guarded by a mutex; loading makes the header and footer
 * views from them, and applyItems then has reloadData append header, item and footer rows section
 * by section. Measuring and drawing afterwards work from that list alone. Loading has to come
 * before applyItems, which does nothing while the form type is NoFormType.
 */
#include "retail/print/forms/PrintFormTableView.h"

#include "retail/print/PrintForm.h"
#include "retail/print/forms/PrintCardLayouts.h"
#include "retail/print/forms/PrintFormTableViewCell.h"
#include "retail/print/forms/PrintFormFormatters.h"
#include "retail/print/forms/PrintFormTableViewHeaderView.h"
#include "retail/print/forms/PrintInvoiceLayout.h"
#include "retail/print/forms/PrintReceiptLayout.h"

#include <QHash>
#include <QMutex>

namespace {

// Filled on first use. The reference leads to shared state, so a caller holds printFormLayoutMutex
// for as long as it uses it. Each entry gives header, cell and footer in that order; an empty one
// is replaced by a default when a table loads.
QHash<QString, PrintFormTableView::LayoutClasses>& printFormLayoutRegistry()
{
    static QHash<QString, PrintFormTableView::LayoutClasses> layouts{
        {QStringLiteral("PrintReceipt"),
         {[] { return std::make_unique<PrintReceiptTableViewHeaderView>(); },
          [] { return std::make_unique<PrintReceiptTableViewCell>(); },
          [] { return std::make_unique<PrintReceiptTableViewFooterView>(); }}},
        {QStringLiteral("PrintInvoice"),
         {[] { return std::make_unique<PrintInvoiceTableViewHeaderView>(); },
          [] { return std::make_unique<PrintInvoiceTableViewCell>(); },
          [] { return std::make_unique<PrintInvoiceTableViewFooterView>(); }}},
        // Voucher, gift-card and change-card pages take the default header block.
        {QStringLiteral("PrintVoucher"),
         {{}, [] { return std::make_unique<PrintVoucherTableViewCell>(); },
          [] { return std::make_unique<PrintVoucherTableViewFooterView>(); }}},
        {QStringLiteral("PrintGiftcard"),
         {{}, [] { return std::make_unique<PrintGiftcardTableViewCell>(); },
          [] { return std::make_unique<PrintGiftcardTableViewFooterView>(); }}},
        {QStringLiteral("PrintReturnCard"), {{}, [] { return std::make_unique<PrintReturnCardTableViewCell>(); }, {}}}};
    return layouts;
}

QMutex& printFormLayoutMutex()
{
    static QMutex mutex;
    return mutex;
}

} // namespace

// An entry of the same name is replaced. Tables that are already loaded keep the factories they
// copied.
void PrintFormTableView::registerLayoutClasses(const QString& xibName, LayoutClasses classes)
{
    QMutexLocker lock(&printFormLayoutMutex());
    printFormLayoutRegistry().insert(xibName, std::move(classes));
}

bool PrintFormTableView::hasLayoutClasses(const QString& xibName)
{
    QMutexLocker lock(&printFormLayoutMutex());
    return printFormLayoutRegistry().contains(xibName);
}

// Both are defined here, where the view classes are complete: the unique_ptr members need the full
// types to destroy them, and the header only declares them.
PrintFormTableView::PrintFormTableView() = default;
PrintFormTableView::~PrintFormTableView() = default;

void PrintFormTableView::loadWithTransactionObjectAndPrintFormForType(SalesTransactionObject* tranObject,
                                                                      const std::shared_ptr<PrintForm>& printForm,
                                                                      quint64 formType)
{
    m_tranObject = tranObject;
    m_printForm = printForm;
    // Returning before the form type is stored leaves a new table at NoFormType. applyItems then
    // stops early and never reaches the header and footer views, which are still null.
    if (!printForm || printForm->xib_name().isEmpty())
        return;
    m_formType = formType;
    {
        // The lock covers only the copying, so the factories run without it. An unknown name
        // yields three empty functions, which the defaults below replace.
        QMutexLocker lock(&printFormLayoutMutex());
        m_classes = printFormLayoutRegistry().value(printForm->xib_name());
    }
    if (!m_classes.header)
        m_classes.header = [] { return std::make_unique<PrintFormTableViewHeaderView>(); };
    if (!m_classes.cell)
        m_classes.cell = [] { return std::make_unique<PrintFormPlainTableViewCell>(); };
    if (!m_classes.footer)
        m_classes.footer = [] { return std::make_unique<PrintFormTableViewFooterView>(); };
    m_header = m_classes.header();
    m_footer = m_classes.footer();
}

void PrintFormTableView::applyItems(const QList<std::shared_ptr<PersistentRecord>>& items)
{
    if (m_formType == NoFormType)
        return;
    m_modelsArray = items;
    reloadData();
}

int PrintFormTableView::numberOfSections() const
{
    // Without items there is no section, so not even a header or footer prints. Three items make
    // one section with three cells for form type 0, and three sections with one cell each for the
    // other types.
    if (m_formType == NoFormType || m_modelsArray.isEmpty())
        return 0;
    return printingModelsSeparated() ? int(m_modelsArray.size()) : 1;
}

QList<std::shared_ptr<PersistentRecord>> PrintFormTableView::getPrintObjectsForSection(int section) const
{
    // A table that is not separated has a single section holding all the items, so the index is
    // not looked at.
    if (!printingModelsSeparated())
        return m_modelsArray;
    if (section < 0 || section >= m_modelsArray.size())
        return {};
    return {m_modelsArray.at(section)};
}

void PrintFormTableView::reloadData()
{
    // Lives until the function returns, so it spans every header, cell and footer load below.
    const PrintFormFormatters::Scope formatters;
    m_printRows.clear();
    for (int section = 0; section < numberOfSections(); ++section) {
        // The same header and footer views serve every section: they are built again only when given
        // another print form or document.
        m_header->loadPrintFormWithTransactionObject(m_printForm, m_tranObject);
        m_printRows << m_header->rows();
        for (const auto& object : getPrintObjectsForSection(section)) {
            // A new cell for each object, so nothing carries over from the item before. Its rows
            // are copied into the list before it is destroyed; a rich text's document lives on
            // through its shared pointer.
            const auto cell = m_classes.cell();
            cell->loadWithPrintObjectForTranObject(object, m_tranObject);
            m_printRows << cell->rows();
        }
        m_footer->loadPrintFormWithTransactionObject(m_printForm, m_tranObject);
        m_printRows << m_footer->rows();
    }
}

// The sum runs over all sections: a "logo" row 60 high in each of three headers gives 180.
qreal PrintFormTableView::heightOfBlock(const QString& block, qreal width) const
{
    qreal height = 0;
    for (const auto& row : m_printRows)
        if (row.block == block)
            height += row.heightForWidth(width);
    return height;
}

qreal PrintFormTableView::contentHeight(qreal width) const
{
    qreal height = 0;
    for (const auto& row : m_printRows)
        height += row.heightForWidth(width);
    return height;
}

// An index outside the list gives height 0, and drawRow ignores it likewise. Rows are measured
// anew on each call, so the width has to be the one they are drawn at.
qreal PrintFormTableView::rowHeight(int row, qreal width) const
{
    return row >= 0 && row < m_printRows.size() ? m_printRows.at(row).heightForWidth(width) : 0;
}

void PrintFormTableView::drawRow(QPainter& painter, int row, const QRectF& rect) const
{
    if (row >= 0 && row < m_printRows.size())
        m_printRows.at(row).draw(painter, rect);
}

// A form that is passed in brings its own layout name, and xibName is then not used. The table
// keeps tran as a plain pointer without owning it, so the caller has to keep it alive while the
// rows are built.
std::unique_ptr<PrintableContent> makePrintFormTableView(const QString& xibName, SalesTransactionObject* tran,
                                                         quint64 formType,
                                                         const QList<std::shared_ptr<PersistentRecord>>& items,
                                                         const std::shared_ptr<PrintForm>& printForm)
{
    auto table = std::make_unique<PrintFormTableView>();
    std::shared_ptr<PrintForm> form = printForm;
    if (!form) {
        // A layout asked for by name alone: a form record carrying just that name.
        form = std::make_shared<PrintForm>();
        form->setXib_name(xibName);
    }
    table->loadWithTransactionObjectAndPrintFormForType(tran, form, formType);
    table->applyItems(items);
    return table;
}
