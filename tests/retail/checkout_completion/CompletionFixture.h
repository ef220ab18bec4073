#pragma once

#include "../sale/SaleFixture.h"
#include "peers/LoopbackIppPrinter.h"
#include "support/GuiTestApplication.h"

#include "retail/checkout/ui/completion/SalesCompletionViewController.h"
#include "ui/transaction/TransactionsActionProtocol.h"

#include <QPointer>
#include <QWidget>

#include <memory>

// What the sale screen hears from Done.
class CompletionSaleScreenDouble : public TransactionsActionProtocol {
public:
    void transactionViewControllerDidButtonTappedWithUserInfo(XLNViewController*, QObject*,
                                                              const QVariantMap& info) override
    {
        userInfos << info;
    }
    QList<QVariantMap> userInfos;
};

// The till of the sale tests with the receipt form "RCP79" (PDF pages) set on the invoice "INV" (not
// e-invoiced) and the receipt "RCP" (e-invoiced by "SRV"), a window, and the item selection recorded.
class CompletionTest : public SaleTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The invoice's print mode (2 by itself, 1 ask, 0 not); NULL print form leaves it without a receipt.
    void setReceiptMode(const QString& doccode, std::optional<int> mode, bool withForm = true);
    // One printer for the receipt form, answering as the loopback printer does.
    void usePrinter(LoopbackIppPrinter& printer);
    std::shared_ptr<SalesTransactionObject> finishedSale(const QString& doccode = QStringLiteral("INV"),
                                                         const QString& customer = QString());
    SalesCompletionViewController* show(const std::shared_ptr<SalesTransactionObject>& sale,
                                        std::optional<double> change = 4.5);
    // The screen as the sale screen opens it when it is no page of a stack: a full-window sheet over it.
    SalesCompletionViewController* presentOverWindow(const std::shared_ptr<SalesTransactionObject>& sale);
    static QString topAlertTitle();
    static bool answerTopAlert(int action);

    std::unique_ptr<QWidget> window;
    CompletionSaleScreenDouble saleScreen;
    QPointer<SalesCompletionViewController> screen;
    // The shown document, kept as the sale screen keeps it (the completion screen holds it weakly).
    std::shared_ptr<SalesTransactionObject> shownSale;
    QList<PrintTranFormObject*> selectionsOpened;
};
