#pragma once

#include "retail/print/PrintJobPresenter.h"
#include "retail/transform/DocumentTransformBatch.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"

#include <QPointer>

class DocumentTransformCompletionTableViewCell;
class PrintTranFormObject;

// The name posted on close after some document was transformed; the store-transactions list reloads on it.
inline const QString kDocumentTransformStoreNotification = QStringLiteral("transactionStoreNotification");

// The batch screen: every time it is shown it transforms the listed source documents into new documents of
// one code behind a progress alert with Cancel (DocumentTransformBatch), lists each source document with
// the new document's trade code and its transformation, print and e-invoicing marks, and has each new
// document e-invoiced or printed by its receipt job.
class DocumentTransformCompletionViewController : public XLNViewController,
                                                  public XLNTableViewDataSource,
                                                  public AlertControllerMethodsDelegate,
                                                  public PrintTranFormObjectDelegate {
    Q_OBJECT
public:
    explicit DocumentTransformCompletionViewController(QWidget* parent = nullptr);

    void loadToBeTransfromedDtModels(const QList<std::shared_ptr<Dt>>& dts, const QString& toDoccode);
    QList<std::shared_ptr<Dt>> dtModelsArray() const { return m_batch->dtModelsArray(); }
    QString toDoccode() const { return m_batch->toDoccode(); }
    DocumentTransformBatch* batch() const { return m_batch; }
    bool shouldRefreshStoreTransactions() const { return m_batch->shouldRefreshStoreTransactions(); }
    AlertControllerMethods* progressAlertMethods() const { return m_progressAlert; }
    XLNTableView* completionTableView() const { return m_tableView; }
    DocumentTransformCompletionTableViewCell* headerCell() const { return m_header; }
    DocumentTransformCompletionTableViewCell* cellForRow(int row) const;
    // The notification posted on close (the store-transactions list's refresh name).
    static void setStoreTransactionsNotificationName(const QString& name);

    void completeTransformations();

    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear() override;
    void didCloseButtonTapped(QObject* sender) override;

    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    void alertControllerMethodsDidPresentVC(AlertControllerMethods* alert) override;

    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;

signals:
    // The batch of this showing ended (all done, or cancelled).
    void transformationsFinished(bool cancelled);
    // A new document's e-invoicing or printing reported.
    void printJobReported(int row);

private:
    void didTransformRow(int row, const std::shared_ptr<SalesTransactionObject>& tran, const Error& error);
    void startPrintJob(const std::shared_ptr<SalesTransactionObject>& tran);
    void progressChanged(int done, int total);
    // The row of the source document a job's document was made from, -1 for none.
    int rowForJob(PrintTranFormObject* job) const;

    DocumentTransformBatch* m_batch;
    XLNTableView* m_tableView = nullptr;
    QWidget* m_headerContainerView = nullptr;
    DocumentTransformCompletionTableViewCell* m_header = nullptr;
    QPointer<AlertControllerMethods> m_progressAlert;
    // The fault that ended the last run, shown once its progress has gone.
    Error m_runFailure;
};
