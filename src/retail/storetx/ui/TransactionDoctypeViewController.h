#pragma once

#include "retail/history/RetailTransactionsObject.h"
#include "retail/storetx/CashRegisterBalance.h"
#include "ui/controls/EditCustomListViewController.h"

#include <QPointer>

#include <memory>
#include <optional>

class Ct;
class PaywayDoctype;
class PosPerStore;

// A cash movement: money put into or taken out of a register, or moved from one register to another,
// stored as one or two `ct` rows under one key (a transfer's second row is the target register's). With a
// payment document type set the form enters a new movement; with a history row set it shows a stored one,
// read only. While a register is chosen, its live balance is asked from the back office off the GUI
// thread and shown in a band above the form.
class TransactionDoctypeViewController : public EditCustomListViewController {
    Q_OBJECT
public:
    static constexpr int RegisterBalanceViewHeight = 50;

    explicit TransactionDoctypeViewController(QWidget* parent = nullptr);
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("TransactionDoctypeViewController"); }

    void setPaywayDoctype(const std::shared_ptr<PaywayDoctype>& doctype) { m_paywayDoctype = doctype; }
    std::shared_ptr<PaywayDoctype> paywayDoctype() const { return m_paywayDoctype; }
    void setRetailTranObject(const RetailTransactionsObject& row) { m_retailTranObject = row; }
    std::optional<RetailTransactionsObject> retailTranObject() const { return m_retailTranObject; }
    bool isViewingMode() const { return !m_paywayDoctype; }

    std::shared_ptr<Ct> ctModel() const { return m_ctModel.lock(); }
    std::shared_ptr<Ct> ctTransfer() const { return m_ctTransfer.lock(); }
    XLNView* registerBalanceView() const { return m_registerBalanceView; }
    XLNLabel* registerBalanceLabel() const { return m_registerBalanceLabel; }
    // The one-line notice shown when the back office could not tell the balance.
    XLNLabel* registerNoticeLabel() const { return m_registerNoticeLabel; }
    // The room the band takes above the form: 0 or RegisterBalanceViewHeight.
    int mainContainerViewTopConstraint() const { return m_mainContainerViewTopConstraint; }
    // A balance call is under way.
    bool isWaitingForBalance() const { return m_pendingBalanceRequests > 0; }

    void viewDidLoad() override;
    void buildEditViewController() override;
    RecordList getModelsShouldBeUpdated() override;
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void didDoneButtonTapped(QObject* sender) override;

    // Saves the movement as Done does; false, with the user told why, when it was refused or failed (the
    // error is set for a failed write).
    bool saveCashMovement(Error* error = nullptr);

    // Asks the balance of a register (off the GUI thread); the answer shows only while that register is
    // still the one chosen.
    void callProcedureForCashRegister(const QString& cashRegister);
    void refreshUIForCashRegisterBalance(std::optional<double> balance, std::optional<double> initialValue);
    void createRegisterBalanceView();

signals:
    // A balance answer was handled (shown, dropped as stale, or told as unavailable).
    void balanceAnswerHandled();

public:
    // The band's text for a balance and initial value.
    static QString registerBalanceText(double balance, std::optional<double> initialValue);

private:
    // The movement's one or two rows and the document type they follow.
    struct MovementRows {
        std::shared_ptr<Ct> line1;
        std::shared_ptr<Ct> line2;
        std::shared_ptr<PaywayDoctype> doctype;
    };
    // A new movement's first row, or the stored rows of the one shown; titles the screen.
    MovementRows loadMovementRows();
    void addTransferTargetRow(MovementRows& rows);
    void addRegisterItem(const MovementRows& rows);
    // The payment way, date, amount and notes of the movement.
    void addMovementItems(const std::shared_ptr<Ct>& line, const std::shared_ptr<PaywayDoctype>& doctype);
    // The first required row of `model` without a value, or none.
    EditTableViewItem* firstMissingRequiredItemForModel(const std::shared_ptr<PersistentRecord>& model) const;
    std::shared_ptr<EditTableViewItem> registerItem(const std::shared_ptr<Ct>& line, const QString& titleKey,
                                                     const QList<std::shared_ptr<PosPerStore>>& registers);
    void didReceiveBalanceAnswer(quint64 request, const CashRegisterBalanceAnswer& answer);
    QString chosenRegisterForBalance() const;
    void showRegisterNotice(bool shown);

    std::shared_ptr<PaywayDoctype> m_paywayDoctype;
    std::optional<RetailTransactionsObject> m_retailTranObject;
    std::weak_ptr<Ct> m_ctModel;
    std::weak_ptr<Ct> m_ctTransfer;
    QPointer<XLNView> m_registerBalanceView;
    QPointer<XLNLabel> m_registerBalanceLabel;
    XLNLabel* m_registerNoticeLabel;
    int m_mainContainerViewTopConstraint = 0;
    quint64 m_lastBalanceRequest = 0;
    int m_pendingBalanceRequests = 0;
};
