/*
 * Runs a batch of document transformations behind a progress alert and shows each row's outcome as
 * it comes in. Appearing raises the alert, the alert's presented callback starts the batch, and
 * each document made without error gets its own receipt job. Job reports come back through a
 * keeper object, which also finishes the work alone when the screen has been closed. The table is
 * filled from the batch, while live reports change only cells that can be found at that moment.
 * The documents have to be loaded before the screen appears, because appearing is what sets the
 * run going.
 */
#include "retail/transform/ui/DocumentTransformCompletionViewController.h"

#include "core/NotificationCenter.h"
#include "records/Dt.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/sale/SalesTransactionObject.h"
#include "retail/transform/ui/DocumentTransformCompletionTableViewCell.h"

#include <QProgressBar>
#include <QVBoxLayout>

#include <utility>

namespace {

// Held in a function so that the name is built on first use. There is one value for the whole
// process, so the setter below changes it for every batch screen.
QString& storeNotificationName()
{
    static QString name = kDocumentTransformStoreNotification;
    return name;
}

// Keeps a receipt job alive until it has reported its end, then lets it go: the batch screen holds no job
// and may close before the job ends.
class TransformPrintJobKeeper : public QObject, public PrintTranFormObjectDelegate {
public:
    TransformPrintJobKeeper(PrintTranFormObject* job, DocumentTransformCompletionViewController* screen)
        : m_job(job)
        , m_screen(screen)
    {
        // The job becomes a child of the keeper, so deleting the keeper is what deletes the job.
        job->setParent(this);
    }
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override
    {
        // Worked out before the report is passed on, because the screen may start printing from
        // inside that call. When true, a second report is still to come and the keeper has to stay
        // for it.
        const bool printsNext = success && !error && job->shouldPrintData();
        // With the screen gone, the keeper starts the printing that the screen's own handler would
        // have started.
        if (m_screen)
            m_screen->printTranFormObjectDidMyDataAuthenticationCompleted(job, success, error);
        else if (printsNext)
            job->printFromVC(nullptr);
        // This was the last report. The deletion is deferred because the job, a child of this
        // object, is still in the middle of calling it.
        if (!printsNext)
            deleteLater();
    }
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override
    {
        if (m_screen)
            m_screen->printTranFormObjectDidPrintingCompleted(job, success, error);
        deleteLater();
    }

private:
    PrintTranFormObject* m_job;
    // Becomes null when the screen is destroyed, which is how both handlers know whether there is
    // still somebody to tell.
    QPointer<DocumentTransformCompletionViewController> m_screen;
};

} // namespace

DocumentTransformCompletionViewController::DocumentTransformCompletionViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_batch(new DocumentTransformBatch(this))
{
    connect(m_batch, &DocumentTransformBatch::willTransformRow, this, [this](int row) {
        const XLNIndexPath path{0, row};
        // A row the table does not count yet is left alone, so scrolling and selecting stay in
        // range.
        if (row < m_tableView->numberOfRowsInSection(0)) {
            m_tableView->scrollToRowAtIndexPath(path);
            m_tableView->deselectAll();
            m_tableView->selectRowAtIndexPath(path);
        }
    });
    connect(m_batch, &DocumentTransformBatch::didTransformRow, this,
            &DocumentTransformCompletionViewController::didTransformRow);
    connect(m_batch, &DocumentTransformBatch::progressChanged, this,
            &DocumentTransformCompletionViewController::progressChanged);
    connect(m_batch, &DocumentTransformBatch::transformationsFinished, this, [this](bool cancelled) {
        // The progress alert goes first, so that the error alert below does not have to share the
        // screen with it.
        if (m_progressAlert && m_progressAlert->isVisible())
            m_progressAlert->dismissWithoutAnswer();
        m_progressAlert.clear();
        // The exchange empties the stored fault while handing it over, so a later run that ends
        // well does not show it again.
        if (!m_runFailure.isNull())
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(
                std::exchange(m_runFailure, Error()), QStringLiteral("alertTitleError"), this);
        emit transformationsFinished(cancelled);
    });
    // Told after the progress has gone: the rows worked on keep their outcomes, the rest may be run again.
    connect(m_batch, &DocumentTransformBatch::transformationsFailed, this, [this](const Error& error) { m_runFailure = error; });
}

void DocumentTransformCompletionViewController::setStoreTransactionsNotificationName(const QString& name)
{
    storeNotificationName() = name;
}

void DocumentTransformCompletionViewController::loadToBeTransfromedDtModels(const QList<std::shared_ptr<Dt>>& dts,
                                                                           const QString& toDoccode)
{
    m_batch->loadToBeTransfromedDtModels(dts, toDoccode);
    // Before loadView there is no table to reload; viewDidLoad fills it from the batch then.
    if (isViewLoaded())
        m_tableView->reloadData();
}

void DocumentTransformCompletionViewController::loadView()
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_headerContainerView = new QWidget(view());
    auto* headerLayout = new QVBoxLayout(m_headerContainerView);
    headerLayout->setContentsMargins(0, 0, 0, 0);
    // The header is a cell of the rows' own class, but it stands outside the table and so stays in
    // place while the rows scroll.
    m_header = newFromXib<DocumentTransformCompletionTableViewCell>(m_headerContainerView);
    m_header->loadAsHeader();
    headerLayout->addWidget(m_header);
    layout->addWidget(m_headerContainerView);
    m_tableView = new XLNTableView(view());
    m_tableView->setDataSource(this);
    layout->addWidget(m_tableView, 1);
}

void DocumentTransformCompletionViewController::viewDidLoad()
{
    addNavigationItemType(XLNNavigationItem::Close);
    applyNavigationTitle(QStringLiteral("labelTransformation"));
    XLNTheme::applyThemeBackgroundColor(view(), 6);
    m_tableView->reloadData();
}

void DocumentTransformCompletionViewController::viewDidAppear()
{
    XLNViewController::viewDidAppear();
    // Appearing again during a run must not raise a second alert, as its presented callback would
    // ask the batch to start once more.
    if (m_batch->isRunning())
        return;
    m_progressAlert = AlertControllerMethods::showAlert(
        AlertControllerMethods::KindWithCancel, QStringLiteral("labelTransformation"),
        DocumentTransformBatch::progressMessage(0, int(m_batch->dtModelsArray().size())), this);
    // The delegate gets both the presented call that starts the run and the Cancel that stops it.
    if (m_progressAlert)
        m_progressAlert->setDelegate(this);
}

void DocumentTransformCompletionViewController::alertControllerMethodsDidPresentVC(AlertControllerMethods* alert)
{
    // Only the alert with Cancel may start a run; an alert of another kind on this screen, such as
    // an error, must not.
    if (!alert || alert->alertType() != AlertControllerMethods::KindWithCancel)
        return;
    m_progressAlert = alert;
    completeTransformations();
}

void DocumentTransformCompletionViewController::completeTransformations()
{
    m_batch->completeTransformations();
}

void DocumentTransformCompletionViewController::alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
    AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info)
{
    Q_UNUSED(alert);
    Q_UNUSED(info);
    // Cancel counts only together with the key the progress alert was given, so a Cancel under
    // another key leaves the batch running.
    if (actionType == AlertControllerMethods::ActionCancel && titleKey == QStringLiteral("labelTransformation"))
        m_batch->cancelTransformation();
}

void DocumentTransformCompletionViewController::progressChanged(int done, int total)
{
    if (!m_progressAlert)
        return;
    // The bar takes a percentage, while the message takes the two counts themselves.
    if (QProgressBar* bar = m_progressAlert->progressView())
        bar->setValue(DocumentTransformBatch::progressPercent(done, total));
    if (m_progressAlert->isVisible())
        m_progressAlert->setAlertMessage(DocumentTransformBatch::progressMessage(done, total));
}

DocumentTransformCompletionTableViewCell* DocumentTransformCompletionViewController::cellForRow(int row) const
{
    if (!m_tableView)
        return nullptr;
    // The cast gives null for a missing cell as well as for one of another class, so callers test
    // the result before marking it.
    return qobject_cast<DocumentTransformCompletionTableViewCell*>(m_tableView->cellForRowAtIndexPath({0, row}));
}

int DocumentTransformCompletionViewController::tableViewNumberOfRowsInSection(XLNTableView* tableView, int section)
{
    Q_UNUSED(tableView);
    Q_UNUSED(section);
    return int(m_batch->dtModelsArray().size());
}

XLNTableViewCell* DocumentTransformCompletionViewController::tableViewCellForRowAtIndexPath(
    XLNTableView* tableView, const XLNIndexPath& indexPath)
{
    Q_UNUSED(tableView);
    auto* cell = newFromXib<DocumentTransformCompletionTableViewCell>();
    cell->setReuseIdentifier(QStringLiteral("documentTransformCompletionTableViewCellIdentifier"));
    const auto dts = m_batch->dtModelsArray();
    // A row past the end of the list gives a null source instead of reading out of range.
    const auto source = indexPath.row < dts.size() ? dts.at(indexPath.row) : nullptr;
    cell->loadWithDt(source);
    // The outcome is looked up by source document and not remembered by the cell, so a reload
    // during or after a run shows the rows already worked on.
    const auto result = m_batch->resultForDt(source);
    const auto tran = result ? result->transaction : nullptr;
    cell->applyTransformedDt(tran ? tran->dt() : nullptr, result ? result->error : Error());
    if (result && result->printError)
        cell->applyPrintedError(result->printError);
    return cell;
}

void DocumentTransformCompletionViewController::didTransformRow(int row,
                                                               const std::shared_ptr<SalesTransactionObject>& tran,
                                                               const Error& error)
{
    if (auto* cell = cellForRow(row))
        cell->applyTransformedDt(tran ? tran->dt() : nullptr, error);
    // A receipt job is started only for a document that was really made; a failed row ends with
    // its error mark.
    if (!error && tran)
        startPrintJob(tran);
}

void DocumentTransformCompletionViewController::startPrintJob(const std::shared_ptr<SalesTransactionObject>& tran)
{
    auto* job = new PrintTranFormObject(tran, 0, true);
    auto* keeper = new TransformPrintJobKeeper(job, this);
    // Added before the job is started, so that a report made from inside the start call is not
    // missed.
    job->addDelegate(keeper);
    // E-invoicing comes before printing. When it is needed, only that is started here, and
    // printing waits for its report; otherwise the job prints at once.
    if (job->shouldAuthenticateMyDataService()) {
        job->myDataReceiptAuthenticationFromVC(nullptr, false);
    } else if (job->shouldPrintData()) {
        job->printFromVC(nullptr);
    } else {
        // Nothing to send or print: the row keeps its print mark (not printed).
        keeper->deleteLater();
    }
}

int DocumentTransformCompletionViewController::rowForJob(PrintTranFormObject* job) const
{
    const auto tran = job ? job->tranObject() : nullptr;
    if (!tran)
        return -1;
    // Goes back from the new document to its sources. If several were joined into one, the first
    // of them stands for the job, so its row alone gets the marks.
    const auto sources = tran->getTransformedDtModelsArray();
    return sources.isEmpty() ? -1 : m_batch->rowForDt(sources.first());
}

void DocumentTransformCompletionViewController::printTranFormObjectDidMyDataAuthenticationCompleted(
    PrintTranFormObject* job, bool success, const Error& error)
{
    // The row may be -1. The marks are skipped then, but printing still goes on and the signal
    // carries the -1.
    const int row = rowForJob(job);
    DocumentTransformCompletionTableViewCell* cell = nullptr;
    if (row >= 0) {
        if (error)
            m_batch->applyMyDataError(m_batch->dtModelsArray().at(row), error);
        cell = cellForRow(row);
    }
    // A report of success that also brings an error counts as failed.
    if (success && !error) {
        if (cell)
            cell->applyMyDataState(DocumentTransformCompletionTableViewCell::StateDone);
        // This has to be the same condition as the keeper's: if they differed, the keeper could
        // delete the job while it prints, or wait for a report that does not come.
        if (job->shouldPrintData())
            job->printFromVC(nullptr);
    } else if (cell) {
        cell->applyMyDataState(DocumentTransformCompletionTableViewCell::StateFailed);
        cell->applyPrintedError(Error());
    }
    emit printJobReported(row);
}

void DocumentTransformCompletionViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job,
                                                                                       bool success,
                                                                                       const Error& error)
{
    // The outcome is judged by the error alone.
    Q_UNUSED(success);
    const int row = rowForJob(job);
    // Unlike the e-invoicing report, a print report without a row ends here and emits no signal.
    if (row < 0)
        return;
    if (error)
        m_batch->applyPrintError(m_batch->dtModelsArray().at(row), error);
    if (auto* cell = cellForRow(row))
        cell->applyPrintedError(error);
    emit printJobReported(row);
}

void DocumentTransformCompletionViewController::didCloseButtonTapped(QObject* sender)
{
    if (m_batch->shouldRefreshStoreTransactions())
        postNotificationNamed(storeNotificationName());
    XLNViewController::didCloseButtonTapped(sender);
}
