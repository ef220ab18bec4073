#pragma once

#include "print/PrintableContent.h"
#include "retail/print/forms/PrintFormRow.h"

#include <QList>
#include <QString>

#include <functional>
#include <limits>
#include <memory>

class PersistentRecord;
class PrintForm;
class PrintFormTableViewCell;
class PrintFormTableViewHeaderFooterView;
class SalesTransactionObject;

// The table a print form with a layout (`xib_name`) is drawn from: per section a header, the rows of the
// printable items and a footer, all made by the layout classes registered under the form's `xib_name`
// ("PrintReceipt" ...). A receipt is one section; change cards and vouchers get a section each, every one
// a complete block with the same header and footer (built once for the table). It is PDF content: pages
// break between printed rows, and a roll page is as tall as the content.
class PrintFormTableView : public PrintableContent {
public:
    static constexpr quint64 NoFormType = std::numeric_limits<qint64>::max();

    struct LayoutClasses {
        std::function<std::unique_ptr<PrintFormTableViewHeaderFooterView>()> header;
        std::function<std::unique_ptr<PrintFormTableViewCell>()> cell;
        std::function<std::unique_ptr<PrintFormTableViewHeaderFooterView>()> footer;
    };
    // The classes of a layout name; a missing class (all three for a name without classes) takes the default
    // header block, the plain row or the plain footer.
    static void registerLayoutClasses(const QString& xibName, LayoutClasses classes);
    static bool hasLayoutClasses(const QString& xibName);

    PrintFormTableView();
    ~PrintFormTableView() override;

    void loadWithTransactionObjectAndPrintFormForType(SalesTransactionObject* tranObject,
                                                      const std::shared_ptr<PrintForm>& printForm, quint64 formType);
    void applyItems(const QList<std::shared_ptr<PersistentRecord>>& items);

    quint64 formType() const { return m_formType; }
    bool printingModelsSeparated() const { return m_formType != 0; }
    int numberOfSections() const;
    QList<std::shared_ptr<PersistentRecord>> getPrintObjectsForSection(int section) const;

    // The printed rows, flattened: for reading a layout back and for drawing it on screen.
    const QList<PrintFormRow>& printRows() const { return m_printRows; }
    const PrintFormTableViewHeaderFooterView* headerView() const { return m_header.get(); }
    const PrintFormTableViewHeaderFooterView* footerView() const { return m_footer.get(); }
    // The sum of the heights of the rows of a block ("vatAnalysis" ...) at a width.
    qreal heightOfBlock(const QString& block, qreal width) const;
    // The whole content's height at a width.
    qreal contentHeight(qreal width) const;

    int rowCount() const override { return int(m_printRows.size()); }
    qreal rowHeight(int row, qreal width) const override;
    void drawRow(QPainter& painter, int row, const QRectF& rect) const override;

private:
    void reloadData();

    SalesTransactionObject* m_tranObject = nullptr;
    std::shared_ptr<PrintForm> m_printForm;
    quint64 m_formType = NoFormType;
    QList<std::shared_ptr<PersistentRecord>> m_modelsArray;
    LayoutClasses m_classes;
    std::unique_ptr<PrintFormTableViewHeaderFooterView> m_header;
    std::unique_ptr<PrintFormTableViewHeaderFooterView> m_footer;
    QList<PrintFormRow> m_printRows;
};

// Makes the PDF content of a print form's layout for a job (the print job's layout registry entry).
std::unique_ptr<PrintableContent> makePrintFormTableView(const QString& xibName, SalesTransactionObject* tran,
                                                         quint64 formType,
                                                         const QList<std::shared_ptr<PersistentRecord>>& items,
                                                         const std::shared_ptr<PrintForm>& printForm);
