#pragma once

#include "../sale/SaleFixture.h"

#include "print/PrintableContent.h"

#include <QByteArray>
#include <QSizeF>

#include <memory>

class PrintForm;
class PrintFormTableView;

// The till of the sale tests (store "S1", receipt code "RCP") with what a printed page needs: the company
// "CO1" with its tax office, items "R1" 12.40 at 24 % and "R2" 1.30 at 13 %, the receipt form "RCP79"
// (layout "PrintReceipt", header "HDR", footer "FTR", the store logo) and the worked sale: 1 x R1, 2 x R2,
// paid 15.00 in cash, finished.
class PrintFormsTest : public SaleTest {
protected:
    void SetUp() override;

    std::shared_ptr<SalesTransactionObject> workedSale();
    std::shared_ptr<PrintForm> form(const QString& code);
    // The layout table of a form for a document's lines (or other items).
    std::unique_ptr<PrintFormTableView> table(const std::shared_ptr<PrintForm>& form, SalesTransactionObject& sale,
                                              quint64 formType = 0);
    static QByteArray pdfOf(const PrintableContent& content, const QSizeF& pageSize);
    // The receipt templates the demo device ships with, in place of the fixture's.
    void useDemoTemplates();
    // A 79 mm roll: its width in layout units (96 an inch), no height.
    static QSizeF rollPage();
};
