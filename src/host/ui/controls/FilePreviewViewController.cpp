/*
 * Shows a report as a scrollable PDF and lets the user share the file. The load method has
 * FilePreviewPdfWriter write the report to the temporary folder and opens the result in the
 * document behind the view. m_filePath is the shared state: it is non-empty only after a
 * successful write and load, and the share button follows it. On failure a message takes the place
 * of the PDF view.
 */
#include "ui/controls/FilePreviewViewController.h"

#include "core/Language.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/FilePreviewPdfWriter.h"
#include "ui/controls/ShareFileMethods.h"
#include "ui/controls/ShareSheetViewController.h"

#include <QDir>
#include <QFile>
#include <QPointer>
#include <QFileInfo>
#include <QPdfDocument>
#include <QPdfView>
#include <QStandardPaths>
#include <QVBoxLayout>

FilePreviewViewController::FilePreviewViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_document(new QPdfDocument(this))
    , m_pdfView(new QPdfView(view()))
    , m_messageLabel(new XLNLabel(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    m_messageLabel->hide();
    m_pdfView->setDocument(m_document);
    m_pdfView->setPageMode(QPdfView::PageMode::MultiPage);
    // Dragged like every list of the till, with a thin indicator instead of arrow bars.
    XLNTouch::enableTouchScrolling(m_pdfView);
    m_pdfView->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    layout->addWidget(m_messageLabel);
    layout->addWidget(m_pdfView, 1);
}

FilePreviewViewController::~FilePreviewViewController()
{
    // Detached first, so the view holds no pointer to the document while the child objects are
    // deleted one after the other.
    m_pdfView->setDocument(nullptr);
}

void FilePreviewViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithTranslationKey(XLNNavigationItem::Right,
                                                                 QStringLiteral("buttonShare"));
    rightBarButtonEnable(!m_filePath.isEmpty());
}

bool FilePreviewViewController::loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
    const QVariantMap& dataDictionary, const QString& xibName, const QString& orientation, const QString& fileName,
    const QString& reportTitle)
{
    loadViewIfNeeded();
    xlnNavigationItem()->applyNavigationTitleText(reportTitle);
    // Closed before writing, because a new report with the same cleaned name replaces the very
    // file that is open here.
    m_document->close();
    m_error = {};
    m_filePath = FilePreviewPdfWriter::writePdf(dataDictionary, xibName, orientation, fileName, reportTitle, {},
                                                &m_error);
    if (m_filePath.isEmpty()) {
        showError(m_error);
        return false;
    }
    if (m_document->load(m_filePath) != QPdfDocument::Error::None) {
        // The file exists but cannot be shown, so its path is dropped and a share tap finds
        // nothing to send.
        m_filePath.clear();
        m_error = Error::errorWithTranslationKey(QStringLiteral("alertMessageFilePreviewNotWritten"));
        showError(m_error);
        return false;
    }
    m_messageLabel->hide();
    m_pdfView->show();
    rightBarButtonEnable(true);
    return true;
}

// The detail, such as a path or a system message, goes only to the log; the user reads the error's
// message.
void FilePreviewViewController::showError(const Error& error)
{
    if (!error.detail().isEmpty())
        qWarning("file preview: %s", qPrintable(error.detail()));
    m_messageLabel->setText(error.errorMessage());
    m_messageLabel->show();
    m_pdfView->hide();
    rightBarButtonEnable(false);
}

void FilePreviewViewController::didDoneButtonTapped(QObject* sender)
{
    XLNViewController::didDoneButtonTapped(sender);
    if (m_filePath.isEmpty())
        return;
    // A touch sheet of the places a copy can go (never the desktop folder dialog), and mail when the opener
    // says what it gets.
    QPointer<FilePreviewViewController> self(this);
    // The callback may run after this controller is gone, hence the guarded pointer. An empty path
    // reports no share, and m_itemsSource is passed on only while m_itemsSourceObject is set.
    ShareFileMethods::presentActivityControllerToViewControllerWithFile(
        this, m_filePath,
        [self](const QString& copy) {
            if (self && !copy.isEmpty())
                emit self->didShareFile(copy);
        },
        m_itemsSourceObject ? m_itemsSource : nullptr);
}

QString FilePreviewViewController::shareFileToFolder(const QString& folder, Error* error)
{
    // An empty result means no copy was made: the caller gets an empty path and no signal is sent.
    // On success the signal carries the copy's path, not that of the preview.
    const QString target = ShareFileMethods::copyFileToFolder(m_filePath, folder, error);
    if (target.isEmpty())
        return {};
    emit didShareFile(target);
    return target;
}
