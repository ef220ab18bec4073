/*
 * Previews one print job and sends it to print or to a share target. The job is attached first,
 * viewDidLoad builds the bar and the switch from it, and the preview area follows after the first
 * appearance. The switch picks between a PDF view and a live table, and each change loads the
 * chosen one again. Printing runs through the job, which answers through the delegate methods;
 * those give the print item back and take the progress indicator down. The job and the presenting
 * screen are held by QPointer, so both are tested before use.
 */
#include "retail/print/ui/PrintFormViewController.h"

#include "core/DateFormatter.h"
#include "core/GlobalFormatters.h"
#include "retail/print/PrintForm.h"
#include "retail/print/PrintLayouts.h"
#include "retail/print/PrintTranFormObject.h"
#include "retail/print/ui/MyDataTraceRefreshing.h"
#include "retail/print/ui/PrintFormTablePreview.h"
#include "retail/print/ui/PrintersSelectionPicker.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNProgressHUD.h"
#include "ui/controls/ShareFileMethods.h"

#include <QBuffer>
#include <QDateTime>
#include <QHBoxLayout>
#include <QPdfDocument>
#include <QPdfView>
#include <QScrollArea>
#include <QStackedLayout>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Called for the initial state as well as from the toggled signal, since a new button that starts
// unchecked sends no signal.
void showPdfPreviewSwitchState(XLNButton* button, bool on)
{
    button->setText(on ? QStringLiteral("✓") : QString());
    button->applyThemeBackgroundColorName(on ? QStringLiteral("accentColor") : QStringLiteral("buttonSecondaryBackground"));
    button->applyThemeTextColorName(on ? QStringLiteral("buttonTextColor") : QStringLiteral("buttonSecondaryText"));
}

} // namespace

PrintFormViewController::PrintFormViewController(QWidget* parent) : XLNViewController(parent)
{
    setObjectName(QStringLiteral("printFormViewController"));
}

// The document is a child of this controller and the view sits in the widget tree, so the document
// may be deleted first. Detaching it keeps the view from using it during teardown.
PrintFormViewController::~PrintFormViewController()
{
    if (m_pdfView)
        m_pdfView->setDocument(nullptr);
}

// Must come before viewDidLoad, which reads the job to decide on the print item, its text and the
// share button. With a null job the screen still opens, without either of them.
void PrintFormViewController::loadWithPrintFormObjectFromVC(PrintTranFormObject* job, XLNViewController* parentVC)
{
    m_job = job;
    m_parentVC = parentVC;
    if (job)
        job->addDelegate(this);
}

bool PrintFormViewController::isPreviewEnabled() const
{
    return m_job && m_job->shouldCreatePdf();
}

QString PrintFormViewController::printItemTranslationKey() const
{
    return m_printItemKey;
}

void PrintFormViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelPreviewPrintForm"));
    addNavigationItemType(XLNNavigationItem::Close);
    if (m_job && m_job->shouldPrintData()) {
        // Chosen once and not updated after a print. The completion handler compares this key to
        // tell a first print from a reprint, so a job first printed here keeps "buttonPrint" and
        // its item stays disabled after success.
        m_printItemKey = m_job->isPrinted() && m_job->allowsReprint() ? QStringLiteral("buttonReprint")
                                                                       : QStringLiteral("buttonPrint");
        xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right, m_printItemKey);
    }

    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(12, 8, 12, 12);
    layout->setSpacing(8);
    m_topView = new QWidget(view());
    auto* top = new QHBoxLayout(m_topView);
    top->setContentsMargins(0, 0, 0, 0);
    // A framed switch that fills and shows a mark when on: a finger's target, not a desktop tick box.
    m_pdfPreviewSwitch = new XLNButton(m_topView);
    m_pdfPreviewSwitch->setObjectName(QStringLiteral("pdfPreviewSwith"));
    m_pdfPreviewSwitch->setCheckable(true);
    m_pdfPreviewSwitch->setFixedSize(56, 48);
    showPdfPreviewSwitchState(m_pdfPreviewSwitch, false);
    m_pdfPreviewLabel = new XLNLabel(QStringLiteral("labelPreviewPrintForm"), m_topView);
    m_pdfPreviewLabel->applyThemeTextColorName(QStringLiteral("secondaryTextColor"));
    top->addWidget(m_pdfPreviewSwitch);
    top->addWidget(m_pdfPreviewLabel, 1);
    // Sharing is for a receipt whose form makes PDF pages.
    if (m_job && m_job->formType() == 0 && m_job->shouldCreatePdf()) {
        m_shareButton = new XLNButton(QStringLiteral("buttonShare"), m_topView);
        m_shareButton->setObjectName(QStringLiteral("shareButton"));
        m_shareButton->applyButtonStyle(XLNButton::Secondary);
        m_shareButton->setMinimumHeight(48);
        connect(m_shareButton, &QPushButton::clicked, this, [this] { didShareButtonTapped(); });
        top->addWidget(m_shareButton);
    }
    layout->addWidget(m_topView);
    m_mainView = new QWidget(view());
    m_mainView->setObjectName(QStringLiteral("mainView"));
    layout->addWidget(m_mainView, 1);
    connect(m_pdfPreviewSwitch, &QPushButton::toggled, this, [this](bool on) {
        showPdfPreviewSwitchState(m_pdfPreviewSwitch, on);
        setPdfPreviewSelected(on);
    });
}

void PrintFormViewController::applyLanguage()
{
    XLNViewController::applyLanguage();
    // The label is null until viewDidLoad has built it.
    if (m_pdfPreviewLabel)
        m_pdfPreviewLabel->applyTranslationKey(QStringLiteral("labelPreviewPrintForm"));
}

void PrintFormViewController::viewDidAppearForFirstTime()
{
    XLNViewController::viewDidAppearForFirstTime();
    XLNProgressHUD::showWithStatusAddedToView(QStringLiteral("progressLoading"), view());
    // A later turn of the event loop, so that the indicator is drawn before the layout is built.
    QPointer<PrintFormViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self)
            return;
        self->loadMainView();
        XLNProgressHUD::dismissForView(self->view());
    });
}

void PrintFormViewController::loadMainView()
{
    if (m_mainViewLoaded || !m_mainView)
        return;
    // Set before the switch is touched below, because its signal comes back through
    // setPdfPreviewSelected, which reads this flag.
    m_mainViewLoaded = true;
    m_stack = new QStackedLayout(m_mainView);
    if (!isPreviewEnabled()) {
        // A print-server form makes no pages to show.
        m_topView->hide();
        m_noPreviewLabel = new XLNLabel(QStringLiteral("labelNoPreviewAvailable"), m_mainView);
        m_noPreviewLabel->setAlignment(Qt::AlignCenter);
        m_noPreviewLabel->setWordWrap(true);
        m_stack->addWidget(m_noPreviewLabel);
        return;
    }
    // With a default of on, this fires the toggled signal while m_pdfView is still null;
    // pdfPreviewStatusChanged then returns early, and the data is loaded once, at the end of this
    // method.
    m_pdfPreviewSwitch->setChecked(m_pdfPreviewDefault);
    m_pdfDocument = new QPdfDocument(this);
    m_pdfView = new QPdfView(m_mainView);
    m_pdfView->setObjectName(QStringLiteral("pdfView"));
    m_pdfView->setDocument(m_pdfDocument);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    XLNTouch::enableTouchScrolling(m_pdfView);
    m_stack->addWidget(m_pdfView);

    m_tableScroll = new QScrollArea(m_mainView);
    m_tableScroll->setObjectName(QStringLiteral("tableViewContainerView"));
    m_tableScroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // The preview fixes its own size from its content, and the scroll area must keep that size
    // instead of stretching the widget to the viewport.
    m_tableScroll->setWidgetResizable(false);
    XLNTouch::enableTouchScrolling(m_tableScroll);
    // Made without a parent: setWidget hands its ownership to the scroll area.
    m_tablePreview = new PrintFormTablePreview;
    m_tableScroll->setWidget(m_tablePreview);
    m_stack->addWidget(m_tableScroll);
    m_pdfPreviewSelected = m_pdfPreviewDefault;
    pdfPreviewStatusChanged();
}

// Keeps the switch and the selection in step from either side. Turning it on by code checks the
// switch, whose signal enters here again with the same value; that inner call stores the selection
// and loads the preview, and the outer call then finds nothing changed and returns. Before the
// main view is built only the value is stored.
void PrintFormViewController::setPdfPreviewSelected(bool on)
{
    if (m_pdfPreviewSwitch && m_pdfPreviewSwitch->isChecked() != on)
        m_pdfPreviewSwitch->setChecked(on); // comes back here through the signal
    if (m_pdfPreviewSelected == on && m_mainViewLoaded)
        return;
    m_pdfPreviewSelected = on;
    if (m_mainViewLoaded)
        pdfPreviewStatusChanged();
}

void PrintFormViewController::pdfPreviewStatusChanged()
{
    // Without pages to show there is a stack but no PDF view, and the same holds while
    // loadMainView is still building.
    if (!m_stack || !m_pdfView)
        return;
    m_stack->setCurrentWidget(m_pdfPreviewSelected ? static_cast<QWidget*>(m_pdfView) : m_tableScroll);
    loadPrintPreviewData();
}

void PrintFormViewController::loadPrintPreviewData()
{
    if (!m_job || !m_pdfView)
        return;
    if (m_pdfPreviewSelected) {
        // Made afresh each time the switch is turned on.
        Error error;
        // An empty result leaves the document closed, so pages from an earlier load do not stay on
        // screen as if they were current.
        const QByteArray pdf = m_job->getPDFDataWithError(&error);
        m_pdfDocument->close();
        if (!pdf.isEmpty()) {
            // A child of the document, so that the device outlives this method while the document
            // may still read from it. The data is set before opening because QBuffer ignores
            // setData on an open buffer.
            auto* buffer = new QBuffer(m_pdfDocument);
            buffer->setData(pdf);
            buffer->open(QIODevice::ReadOnly);
            m_pdfDocument->load(buffer);
        }
        return;
    }
    // The job's live layout, laid out again from its selection.
    const QSizeF page = m_job->getPageSize();
    // A page without a width takes that of the preview area, so the rows still have room to be
    // laid out.
    m_tablePreview->setContent(PrintLayouts::layoutForPrintForm(m_job->printForm(), m_job->formType(),
                                                               m_job->tranObject().get(),
                                                               m_job->selectedItemsMutableArray()),
                               page.width() > 0 ? page.width() : m_mainView->width(), page.height());
    // Only the first load goes to the top; later ones leave the scroll position alone.
    if (!m_tableViewDataLoadedOnce) {
        m_tableViewDataLoadedOnce = true;
        m_tableScroll->ensureVisible(0, 0);
    }
}

void PrintFormViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    // The enabled state of the item is the lock against a second print, so it is tested here too
    // and not left to the button alone.
    if (!m_job || !m_job->shouldPrintData() || !xlnNavigationItem()->isRightBarButtonEnabled())
        return;
    // No second print while one is out: the item comes back when the job reports.
    rightBarButtonEnable(false);
    // This path stops here and goes on in printTranFormObjectDidMyDataAuthenticationCompleted,
    // which starts the print or gives the item back.
    if (m_job->formType() == 0 && m_job->shouldAuthenticateMyDataService()) {
        m_job->myDataReceiptAuthenticationFromVC(this);
        return;
    }
    printFormFromViewController();
}

// The job starts on the next turn of the event loop, so that the indicator can be drawn first. If
// the job is gone by then, no report will come, and the indicator is taken down here.
void PrintFormViewController::printFormFromViewController()
{
    willPrint();
    QPointer<PrintFormViewController> self(this);
    QTimer::singleShot(0, this, [self] {
        if (self && self->m_job)
            self->m_job->printFromVC(self);
        else if (self)
            XLNProgressHUD::dismissForView(self->view());
    });
}

void PrintFormViewController::willPrint()
{
    // Marks the next completion report as an answer to this screen, which decides whether its
    // error is shown here.
    m_printRequested = true;
    XLNProgressHUD::showWithStatusAddedToView(QStringLiteral("labelPrinting"), view());
    rightBarButtonEnable(false);
}

void PrintFormViewController::printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success,
                                                                      const Error& error)
{
    if (job != m_job)
        return;
    // The error is shown at once by the screen that asked for the print (the screen behind may print the
    // same job); with several printers for the form it is the choice among them.
    const bool askedHere = m_printRequested;
    // Cleared before the error is shown: that may offer the choice of printers, and choosing one
    // calls willPrint, which sets the flag again for the new print. Clearing it afterwards could
    // lose that.
    m_printRequested = false;
    if (askedHere && !error.isNull())
        job->showPrintingError(error, this);
    QPointer<PrintFormViewController> self(this);
    // The job may report from inside its own call: the screen is touched on the next turn.
    QTimer::singleShot(0, this, [self, success] {
        // Gone, or already printing again on the printer just chosen.
        if (!self || (self->m_job && self->m_job->printingStatus() == PrintTranFormObject::Printing))
            return;
        // A first print is done once; a reprint may be asked again.
        const bool printedOnce = success && self->m_printItemKey == QStringLiteral("buttonPrint");
        // Success with "buttonPrint" leaves the item disabled; a failure, or any result with
        // "buttonReprint", enables it again.
        self->rightBarButtonEnable(!printedOnce);
        XLNProgressHUD::dismissForView(self->view());
        emit self->didPrint(success);
    });
}

// The success flag is left unnamed because the outcome does not depend on it: only an unanswered
// question holds the print back.
void PrintFormViewController::printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool,
                                                                                  const Error& error)
{
    if (job != m_job)
        return;
    // The receipt prints whatever the provider answered, unless the question on it went unanswered: then
    // Print is offered again. The screen behind shows the new state.
    if (PrintTranFormObject::isUnansweredAuthentication(error))
        rightBarButtonEnable(true);
    else
        printFormFromViewController();
    // The cast gives null both for a parent that is gone and for one that shows no e-invoicing
    // state, and then nobody is told.
    if (auto* refreshing = dynamic_cast<MyDataTraceRefreshing*>(m_parentVC.data()))
        refreshing->refreshViewForMyDataDocumentTrace();
}

void PrintFormViewController::presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers)
{
    // The printer chosen prints at once: Print stays off until the job reports again.
    QPointer<PrintFormViewController> self(this);
    // The list is anchored to the print item. The callback puts this screen back into its printing
    // state, so the next report is again treated as asked for here.
    PrintersSelectionPicker::presentForJobFromView(job, printers, rightBarButton(), [self] {
        if (self)
            self->willPrint();
    });
}

void PrintFormViewController::showPrintAlert(const QString& titleKey, const QString& message)
{
    AlertControllerMethods::showAlertWithTitleAndMessageForViewController(titleKey, message, this);
}

XLNViewController* PrintFormViewController::alertViewController() const
{
    // The interface asks from a const method, while an alert needs a screen it can change.
    return const_cast<PrintFormViewController*>(this);
}

QString PrintFormViewController::shareFileName() const
{
    const QString descr = m_job && m_job->printForm() ? m_job->printForm()->descr() : QString();
    // Both values go in by a single arg call, so a "%2" inside the form's description stays as
    // text and is not replaced by the date.
    QString name = QStringLiteral("%1.%2").arg(
        descr, GlobalFormatters::dbDateTimeFormatter().stringFromDate(QDateTime::currentDateTime()));
    // Applies to the description as well as the date: "A-4 form" becomes "A4_form".
    name.remove(u':').replace(u' ', u'_').remove(u'-');
    // Whatever the form's name holds, the file stays in the temporary folder.
    return name;
}

void PrintFormViewController::didShareButtonTapped()
{
    if (!m_job)
        return;
    // The path is stored only once a file exists, so a failed attempt leaves it empty and the next
    // tap tries again. After a success, later taps share the same file without asking the job for
    // a new PDF.
    if (m_tempFileURL.isEmpty()) {
        Error error;
        const QByteArray pdf = m_job->getPDFDataWithError(&error);
        // Refused as a print is, in the same words: a file without its payments or mark is not shared.
        if (pdf.isEmpty()) {
            m_job->showPrintingError(error, this);
            return;
        }
        m_tempFileURL = ShareFileMethods::getTemporaryPdfFileUrlWithPdfDataAndFileName(pdf, shareFileName(), &error);
        if (m_tempFileURL.isEmpty()) {
            AlertControllerMethods::showAlertForErrorWithTitleForViewController(error, QStringLiteral("alertTitleError"),
                                                                                this);
            return;
        }
    }
    // This controller is also passed as the source of the items, and is asked for them through
    // activityViewControllerItemsForActivityType.
    ShareFileMethods::presentActivityControllerToViewControllerWithFile(this, m_tempFileURL, {}, this);
}

// For mail the subject travels as a dynamic property on the activity object, and the text comes
// before the file in the list.
QVariantList PrintFormViewController::activityViewControllerItemsForActivityType(QObject* activityViewController,
                                                                                 const QString& activityType)
{
    if (m_tempFileURL.isEmpty())
        return {};
    QVariantList items;
    if (activityType == MailActivityType) {
        if (activityViewController)
            activityViewController->setProperty("subject", QStringLiteral("Your files"));
        items.append(QStringLiteral("The files you requested"));
    }
    // Despite its name, m_tempFileURL holds a local path, which becomes a URL only here.
    items.append(QUrl::fromLocalFile(m_tempFileURL));
    return items;
}
