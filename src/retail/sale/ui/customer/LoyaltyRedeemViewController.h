#pragma once

#include "retail/sale/customer/LoyaltyRedeemObject.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNViewController.h"

#include <QMargins>
#include <QRect>

#include <memory>

class QScrollArea;
class QVBoxLayout;
class TransactionsObject;
class TransactionExchangeViewController;

// The loyalty sheet of a sale: the customer's points held and exchanged (this system has no source for
// them: both read 0) and the three ways to redeem points. Products opens the exchange screen of the
// document; discount and voucher are listed and open nothing.
class LoyaltyRedeemViewController : public XLNViewController, public TopContainerViewControllerDelegate {
    Q_OBJECT
public:
    static constexpr int RowHeight = 100;

    explicit LoyaltyRedeemViewController(QWidget* parent = nullptr);

    static QString storyboardName() { return QStringLiteral("SalesStoryboard"); }
    static QString storyboardIdentifier() { return QStringLiteral("LoyaltyRedeemViewControllerStoryboardIdentifier"); }

    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tran);
    void refreshView();
    QList<LoyaltyRedeemObject> loyaltyRedeemMethodsArray() const { return m_methods; }
    // A row tap: the exchange screen is made for every row; only products presents it. Answers it.
    XLNViewController* tableViewDidSelectRowAtIndexPath(int row);

    // The top and bottom inset that centres content of a height in a frame of a height (0 when taller).
    static int centredInset(int frameHeight, int contentHeight);
    void refreshTableViewInsetsWithCheck(bool check);
    QMargins contentInset() const { return m_inset; }

    // ---- Parts (tests read them)
    XLNLabel* loyalDataLabel() const { return m_loyalData; }
    XLNLabel* redeemDataLabel() const { return m_redeemData; }
    QList<QWidget*> rowWidgets() const { return m_rowWidgets; }

    void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) override;

    void postInit() override;
    void loadView() override;
    void viewDidLoad() override;
    void applyLanguage() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* makeRow(const LoyaltyRedeemObject& object, int index);

    std::weak_ptr<TransactionsObject> m_tran;
    QList<LoyaltyRedeemObject> m_methods;
    QRect m_lastTableViewRect;
    QMargins m_inset;
    XLNLabel* m_loyalTitle = nullptr;
    XLNLabel* m_loyalData = nullptr;
    XLNLabel* m_redeemTitle = nullptr;
    XLNLabel* m_redeemData = nullptr;
    QScrollArea* m_table = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
};
