#pragma once

#include "../einvoicing/EInvoicingFixture.h"
#include "support/GuiTestApplication.h"

#include "retail/history/ui/details/TransactionHistoryDetailsViewController.h"
#include "retail/history/RetailTransactionsObject.h"

#include <QWidget>

#include <memory>

// The e-invoicing till with a window, register opening 500 active, receipts ALP printed as PDF pages
// (form RCP79, print way as the test sets), cancelled into PEP ("11.4", payment type SR of sign -1) by the
// store's scenario "DEMO", and the handwritten code HND that has no opposite document.
class DetailsTest : public EInvoicingTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A finished cash sale of `value` (lines of item X) on the active opening.
    std::shared_ptr<SalesTransactionObject> cashSale(qint64 map, double value = 12.40,
                                                     const QString& doccode = QStringLiteral("ALP"),
                                                     const QString& customer = QString());
    // The history row of a stored document, as the lists give it (no header attached).
    RetailTransactionsObject rowFor(const SalesTransactionObject& sale) const;
    // A details screen on the row, shown over the window and loaded.
    TransactionHistoryDetailsViewController* showDetails(const RetailTransactionsObject& row,
                                                         TransactionHistoryDetailsViewController* screen = nullptr);
    static QList<int> codeids(const ModelDataPickerObjectList& entries);
    static QString topAlertTitle();
    void setPrintWay(int way, int allowsReprint = 1);

    std::unique_ptr<QWidget> window;
};
