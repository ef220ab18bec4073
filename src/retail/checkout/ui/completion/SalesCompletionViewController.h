#pragma once

#include "mail/SendEmailToCustomer.h"
#include "retail/checkout/ui/completion/SalesCompletionTableViewCell.h"
#include "retail/print/PrintJobPresenter.h"
#include "retail/sale/ui/SalesCheckoutScreens.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/XLNTextMethods.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QHash>
#include <QPointer>

#include <functional>
#include <memory>
#include <optional>

class PrintTranFormMethods;
class PrintTranFormObject;
class SalesTransactionObject;
class TransactionsActionProtocol;

// The last screen of a sale: "sale complete" and the change to give back, the e-invoice authentication
// when the receipt needs it, the receipt printed as its setup says (2 by itself, 1 after a question, 0 not),
// then the vouchers, a Print button for the receipt, option rows for change cards and vouchers, the receipt
// by e-mail, and Done, which starts the next sale (or a follow-up document for the customer) or closes.
// It asks the document's three print jobs to work and reacts to their ends; it draws nothing itself.
class SalesCompletionViewController : public XLNViewController,
                                      public SalesCompletionScreen,
                                      public XLNTableViewDataSource,
                                      public XLNTextMethodsDelegate,
                                      public SalesCompletionCellProtocol,
                                      public AlertControllerMethodsDelegate,
                                      public PrintJobPresenter,
                                      public PrintTranFormObjectDelegate,
                                      public ModelDataPickerViewControllerDelegate,
                                      public SendEmailToCustomerDelegate {
    Q_OBJECT
public:
    enum OptionCode { ChangeCardsOption = 1, VouchersOption = 2 };

    explicit SalesCompletionViewController(QWidget* parent = nullptr);
    ~SalesCompletionViewController() override;

    static QString storyboardName() { return SalesCheckoutScreens::StoryboardName; }
    static QString storyboardIdentifier() { return SalesCheckoutScreens::CompletionIdentifier; }

    // Opens the item selection of a job (change cards, vouchers) over `from`; installed by the module.
    using ItemSelectionPresenter = std::function<void(PrintTranFormObject* job, SalesCompletionViewController* from)>;
    static void setPrintFormItemsSelectionPresenter(ItemSelectionPresenter presenter);

    // SalesCompletionScreen
    void loadWithTransactionObjectAndChanges(const std::shared_ptr<SalesTransactionObject>& object,
                                             std::optional<double> changes) override;
    void setTransactionDelegate(TransactionsActionProtocol* delegate) override { m_transactionDelegate = delegate; }

    // Hooks
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void viewWillAppearForFirstTime() override;

    // Steps
    void loadMainViewInfo();
    void checkAndPrintReceiptTranForm();
    void printReceipt();
    void printReceiptFromButton(bool fromButton);
    void checkAndPrintVouchers();
    void presentPrintFormItemsSelectionVCWithPrintFormObject(PrintTranFormObject* job);
    void updateUIForEmptyOptionsArray();
    bool shouldAllowNextTransaction() const;
    // Money paid out of the till against expense lines: no sale, no change given, no customer.
    // The document is the store's invoice (its print question names an invoice, not a receipt).
    bool isInvoice() const;
    bool isTillExpense() const;
    // The title of the finished document: a sale, a gift card issued, an expense recorded, another document.
    QString completedTitleKey() const;
    void continueToNextTransaction();
    void nextDoccodeForCustomer(const QString& doccode, const QString& customer);

    // Actions
    void didPrintReceiptButtonTapped(QObject* sender);
    void didDoneButtonTapped(QObject* sender) override;
    // The finished sale's printing and e-mail are left only by the screen's own buttons.
    bool dismissesOnOutsideTap() const override { return false; }
    void didSendEmailButtonTapped(QObject* sender);

    // Option rows
    static std::shared_ptr<ModelDataPickerObject> setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails(
        int codeId, const QString& translationKey, const QString& imageName, int imageBundle, int numberOfItems,
        const QStringList& buttonDetails);
    ModelDataPickerObjectList optionsArray() const { return m_optionsArray; }
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    static int tableViewHeightForRow() { return 54; }
    void salesCompletionTableViewCellDidButtonTappedForType(SalesCompletionTableViewCell* cell, QObject* button,
                                                            int type) override;

    // The jobs' ends and the alerts' answers
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

    // PrintJobPresenter
    bool isPresentingAnotherScreen() const override;
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    XLNViewController* alertViewController() const override;

    // E-mail
    void editTextViewDidTextChangedToWithPreviousText(QLineEdit* field, const QString& text,
                                                     const QString& previousText) override;
    void editTextViewDidClearButtonTapped(QLineEdit* field) override;
    bool textFieldShouldReturn(QLineEdit* field);
    void sendEmailToCustomerDidSendMessageWithOperationAndError(SendEmailToCustomer* sender,
                                                                const SendEmailOperation& operation,
                                                                const Error& error) override;
    // Whether the receipt job can make a PDF (a PDF form and items), asked without drawing it.
    bool receiptCanMakePdf() const;

    // State and widgets, for tests and the sale screen.
    PrintTranFormMethods* printTranForm() const { return m_printTranForm.get(); }
    std::optional<double> changesValue() const { return m_changesValue; }
    bool isPrintedAuto(PrintTranFormObject* job) const { return m_printedAuto.value(job, false); }
    XLNButton* doneButton() const { return m_doneButton; }
    XLNButton* printReceiptButton() const { return m_printReceiptButton; }
    XLNButton* sendEmailButton() const { return m_sendEmailButton; }
    XLNTextField* emailTextField() const { return m_emailTextField; }
    XLNLabel* saleCompletedLabel() const { return m_saleCompletedLabel; }
    XLNLabel* changeDataLabel() const { return m_changeDataLabel; }
    XLNView* changesView() const { return m_changesBottomView; }
    XLNLabel* printReceiptDataLabel() const { return m_printReceiptDataLabel; }
    XLNLabel* warningMessageLabel() const { return m_warningMessageLabel; }
    XLNView* warningView() const { return m_warningView; }
    XLNView* sendEmailView() const { return m_sendEmailView; }
    XLNView* printReceiptView() const { return m_printReceiptView; }
    XLNView* defaultOptionsView() const { return m_defaultOptionsView; }
    XLNTableView* printOptionsTableView() const { return m_printOptionsTableView; }
    XLNImageView* saleCompletedImageView() const { return m_saleCompletedImageView; }
    // The follow-up choice while it is up.
    ModelDataPickerTableViewController* nextDocumentPicker() const { return m_nextDocumentPicker; }

private:
    // The page's parts laid out by the constructor; their widgets are made before.
    void layOutEmailAndReceiptParts();
    void layOutChangeAndDone();
    void connectControls();
    PrintTranFormObject* receiptJob() const;
    PrintTranFormObject* changeCardJob() const;
    PrintTranFormObject* voucherJob() const;
    void buildOptionsArray();
    void enableDone();
    void printJob(PrintTranFormObject* job);
    static bool hasVoucherWithoutCode(PrintTranFormObject* vouchers);
    void refreshSendEmailButton(const QString& text);
    // A tap on the faded Send: what it waits for (an address, a valid one, a receipt that makes a PDF).
    void sayWhySendIsFaded();

    std::weak_ptr<SalesTransactionObject> m_tranObject;
    std::optional<double> m_changesValue;
    std::unique_ptr<PrintTranFormMethods> m_printTranForm;
    ModelDataPickerObjectList m_optionsArray;
    TransactionsActionProtocol* m_transactionDelegate = nullptr;
    QHash<PrintTranFormObject*, bool> m_printedAuto;
    // The job whose print error is being shown: the alert carries it as user info.
    PrintTranFormObject* m_alertJob = nullptr;
    QPointer<ModelDataPickerTableViewController> m_nextDocumentPicker;
    QPointer<SendEmailToCustomer> m_sender;
    // The item selection while it is up over this screen.
    QPointer<XLNViewController> m_itemSelection;
    bool m_emailRemoved = false;

    XLNImageView* m_saleCompletedImageView;
    XLNLabel* m_saleCompletedLabel;
    XLNView* m_defaultOptionsView;
    XLNView* m_sendEmailView;
    XLNTextField* m_emailTextField;
    XLNButton* m_sendEmailButton;
    XLNView* m_warningView;
    XLNImageView* m_warningImageVIew;
    XLNLabel* m_warningMessageLabel;
    XLNView* m_printReceiptView;
    XLNLabel* m_printReceiptDataLabel;
    XLNButton* m_printReceiptButton;
    XLNView* m_salesCompletionOptionsView;
    XLNTableView* m_printOptionsTableView;
    XLNView* m_bottomView;
    XLNView* m_changesBottomView;
    XLNLabel* m_changeTitleLabel;
    XLNLabel* m_changeDataLabel;
    XLNButton* m_doneButton;
};
