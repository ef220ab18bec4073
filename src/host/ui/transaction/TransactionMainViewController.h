#pragma once

#include "transaction/TransactionsObjectDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelDataPickerObjectDelegate.h"

#include <QPointer>

#include <memory>

class DataPickerCollectionViewController;
class Dt;
class QHBoxLayout;
class TransactionMainTableViewController;
class TransactionsObject;

// The screen on which a document is entered. It owns the document object (`tranObject`), starts,
// loads, finalises, deletes and closes documents, and listens to the document it shows (only that one).
// Its parts: a top area and the main area for the module's views, a bottom bar with the left menu button
// and its panel. A module derives from it and fills the hooks.
class TransactionMainViewController : public XLNViewController,
                                      public TransactionsObjectDelegate,
                                      public ModelDataPickerObjectDelegate {
    Q_OBJECT
public:
    explicit TransactionMainViewController(QWidget* parent = nullptr);
    ~TransactionMainViewController() override;

    std::shared_ptr<TransactionsObject> tranObject() const { return m_tranObject; }

    // ---- Documents. Each failure is shown under "alertTitleError" and leaves the screen as it was.
    bool createTransactionWithDocCodeForCustomerCode(const QString& doccode, const QString& customerCode);
    bool createTransactionWithDocCode(const QString& doccode);
    // Shows a document already made (a parked one continued, a finished one read-only).
    void loadWithTransactionObject(const std::shared_ptr<TransactionsObject>& tranObject);
    // Continues a parked or loads a finished header in a new document object; false when it cannot be read.
    bool editTransaction(const std::shared_ptr<Dt>& dt);
    bool transformTransactionToDocCode(const std::shared_ptr<TransactionsObject>& source, const QString& doccode);
    // Validates and saves the document as finished; a refusal shows its reason. `didFinalizeTransaction`
    // follows a success.
    bool finalizeTransaction();
    bool deleteTransactionWithError(Error* error);
    // Blocking errors are shown under "alertTitleError"; warnings alone become the question
    // "alertTitleWarningSaveTransaction" (yes completes the document).
    void showTransactionErrors(const QList<Error>& errors);

    // ---- Hooks
    virtual std::shared_ptr<TransactionsObject> newTransactionObject();
    // The base makes a plain lines table for the main area; nullptr lets the module fill it itself.
    virtual TransactionMainTableViewController* newTranTableViewController();
    virtual void loadContainerViews();
    // After every document put into `tranObject`, before the user works on it.
    virtual void refreshViewsForTransaction();
    virtual void didFinalizeTransaction() {}
    virtual void reloadBottomMenuListArray() {}
    virtual void refreshBottomMenuView();
    virtual void loadLeftBottomMenuView();
    virtual void didLeftBottomMenuButtonTapped(QObject* sender);
    // Closes the screen (the close button); cancel closes the same way, after a discard.
    virtual void didCancelButtonTapped(QObject* sender) { didCloseButtonTapped(sender); }

    // ---- Parts
    QWidget* topContainerView() const { return m_topArea; }
    QWidget* transactionMainContainerView() const { return m_mainArea; }
    QWidget* bottomView() const { return m_bottomView; }
    QHBoxLayout* bottomLayout() const { return m_bottomLayout; }
    XLNButton* leftBottomMenuButton() const { return m_leftBottomMenuButton; }
    DataPickerCollectionViewController* leftBottomMenuViewController() const { return m_leftMenu; }
    QWidget* leftBottomMenuContainerView() const { return m_leftMenuPanel; }
    ModelDataPickerObjectList leftBottomMenuListArray() const { return m_leftMenuList; }
    void setLeftBottomMenuListArray(const ModelDataPickerObjectList& entries) { m_leftMenuList = entries; }
    TransactionMainTableViewController* tranTableViewController() const { return m_tableVC; }

    // ---- The left menu panel: above the bottom bar, over a dimming layer that closes it on a tap.
    bool isLeftBottomMenuOpen() const;
    void setLeftBottomMenuOpen(bool open);
    int leftBottomMenuHeight() const { return m_leftMenuHeight; }
    void setLeftBottomMenuHeight(int height);
    // The menu panel's width, which its tiles' rows follow.
    int leftBottomMenuWidth() const;

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void placePanels();
    // Closes every panel (an overlay tap); modules add their own panels.
    virtual void didDisabledViewTapped();

private:
    void setTranObject(const std::shared_ptr<TransactionsObject>& tranObject);
    void showError(const Error& error);

    std::shared_ptr<TransactionsObject> m_tranObject;
    QWidget* m_topArea = nullptr;
    QWidget* m_mainArea = nullptr;
    XLNView* m_bottomView = nullptr;
    QHBoxLayout* m_bottomLayout = nullptr;
    XLNButton* m_leftBottomMenuButton = nullptr;
    QWidget* m_leftMenuPanel = nullptr;
    QWidget* m_dimView = nullptr;
    DataPickerCollectionViewController* m_leftMenu = nullptr;
    ModelDataPickerObjectList m_leftMenuList;
    TransactionMainTableViewController* m_tableVC = nullptr;
    int m_leftMenuHeight = 240;
};
