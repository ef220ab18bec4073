#pragma once

#include "retail/print/PrintJobPresenter.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNViewController.h"

#include <QImage>
#include <QPointer>
#include <QSize>

#include <functional>

#include <memory>

class PrintTranFormMethods;
class SalesTransactionObject;
class TransactionHistoryDetailsViewController;

// The e-invoicing state of one finished document: for an authenticated one its mark, identifier and the QR
// code of its public page (which opens in the browser); for one that failed the error of its last attempt,
// its time and a button that sends the document once more through its receipt job. A document the platform
// already holds is not sent again: its mark, fetched from the provider, is typed here and authenticates it.
class MyDataAuthenticationInfoViewController : public XLNViewController,
                                               public PrintJobPresenter,
                                               public PrintTranFormObjectDelegate,
                                               public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    explicit MyDataAuthenticationInfoViewController(QWidget* parent = nullptr);
    static QString storyboardName() { return {}; }
    static QString storyboardIdentifier() { return QStringLiteral("MyDataAuthenticationInfoViewController"); }

    void loadWithTransactionObjectAndPrintTranFormMethodsFromVC(const std::shared_ptr<SalesTransactionObject>& tran,
                                                                PrintTranFormMethods* printTranForm,
                                                                TransactionHistoryDetailsViewController* parent);

    void loadView() override;
    void viewDidLoad() override;
    void applySkin() override;
    void applyLanguage() override;
    void updateUI();

    void didQRViewButtonTapped();
    void didSendButtonTapped();
    // Takes the typed mark of a document the platform holds; a text that is no mark is refused beside the field.
    // A mark is shown back for a Yes before it is stored: a digit typed wrong authenticates the wrong document.
    void didMarkSaveButtonTapped();
    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;

    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    XLNViewController* alertViewController() const override;

    XLNLabel* myDataStatusLabel() const { return m_statusLabel; }
    XLNLabel* markLabel() const { return m_markLabel; }
    XLNLabel* uidLabel() const { return m_uidLabel; }
    XLNLabel* lastUpdateDateLabel() const { return m_lastUpdateDateLabel; }
    XLNLabel* errorTextView() const { return m_errorTextView; }
    XLNImageView* qrImageView() const { return m_qrImageView; }
    XLNButton* qrViewButton() const { return m_qrViewButton; }
    XLNButton* sendButton() const { return m_sendButton; }
    XLNTextField* markTextField() const { return m_markTextField; }
    XLNButton* markSaveButton() const { return m_markSaveButton; }
    // What the cashier is told under the mark field: where the mark comes from, or why it was refused.
    XLNLabel* markMessageLabel() const { return m_markMessageLabel; }
    // Whether the send button takes taps (a cancelled document's is dimmed and inert).
    bool isSendButtonActive() const;
    QString qrUrlString() const;

private:
    // The state's grid with the QR code; the field for a mark typed by hand.
    XLNView* buildStatusView();
    XLNView* buildMarkEntryView();
    // The taps of the buttons, and what a faded one says.
    void connectButtons();
    void showMarkMessage(const QString& key, bool refusal);
    void storeMark(const QString& typed);

    std::shared_ptr<SalesTransactionObject> m_tranObject;
    PrintTranFormMethods* m_printTranForm = nullptr;
    QPointer<TransactionHistoryDetailsViewController> m_parentVC;
    XLNView* m_containerView = nullptr;
    XLNLabel* m_statusTitleLabel = nullptr;
    XLNLabel* m_statusLabel = nullptr;
    XLNLabel* m_markTitleLabel = nullptr;
    XLNLabel* m_markLabel = nullptr;
    XLNLabel* m_uidTitleLabel = nullptr;
    XLNLabel* m_uidLabel = nullptr;
    XLNLabel* m_errorTitleLabel = nullptr;
    XLNLabel* m_errorTextView = nullptr;
    XLNLabel* m_lastUpdateTitleLabel = nullptr;
    XLNLabel* m_lastUpdateDateLabel = nullptr;
    XLNImageView* m_qrImageView = nullptr;
    XLNButton* m_qrViewButton = nullptr;
    XLNButton* m_sendButton = nullptr;
    XLNView* m_markEntryView = nullptr;
    XLNTextField* m_markTextField = nullptr;
    XLNButton* m_markSaveButton = nullptr;
    XLNLabel* m_markMessageLabel = nullptr;
    bool m_sendActive = true;
};
