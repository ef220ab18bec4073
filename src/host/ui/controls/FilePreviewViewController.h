#pragma once

#include "core/Error.h"
#include "ui/XLNViewController.h"
#include "ui/controls/FilePreviewObject.h"

#include <QPointer>
#include <QVariantMap>

class ActivityItemsSource;
class QPdfDocument;
class QPdfView;

// Previews a report built from a data dictionary (see FilePreviewPdfWriter) as the PDF file it becomes,
// and shares it: a copy saved into a folder the user picks.
class FilePreviewViewController : public XLNViewController {
    Q_OBJECT
public:
    explicit FilePreviewViewController(QWidget* parent = nullptr);
    ~FilePreviewViewController() override;

    void viewDidLoad() override;

    // Writes the report file (A4, "portrait" or "landscape") in the temporary folder and shows it. False,
    // with the reason shown on the screen and in lastError(), when the file cannot be written.
    bool loadCollectionViewWithDataDictionaryAndXibNameAndOrientationAndFileNameWithReportTitle(
        const QVariantMap& dataDictionary, const QString& xibName, const QString& orientation,
        const QString& fileName, const QString& reportTitle);

    // The report file, once written.
    QString tempFileURL() const { return m_filePath; }
    QPdfDocument* pdfDocument() const { return m_document; }
    QPdfView* pdfView() const { return m_pdfView; }
    Error lastError() const { return m_error; }

    // Share (the right bar button): a touch sheet of destinations that does not block the till; the copy follows.
    void didDoneButtonTapped(QObject* sender) override;
    // Who says what mail gets (the screen that opened the preview); without one the sheet offers no E-mail.
    template <typename T>
    void setActivityItemsSource(T* source)
    {
        m_itemsSourceObject = source;
        m_itemsSource = source;
    }
    // Saves a copy of the report into the folder and answers its path. A file of that name already there is
    // kept: the copy gets " (2)", " (3)" ... before the extension.
    QString shareFileToFolder(const QString& folder, Error* error = nullptr);

signals:
    void didShareFile(const QString& path);

private:
    void showError(const Error& error);

    QPdfDocument* m_document;
    QPdfView* m_pdfView;
    XLNLabel* m_messageLabel;
    QString m_filePath;
    Error m_error;
    QPointer<QObject> m_itemsSourceObject;
    ActivityItemsSource* m_itemsSource = nullptr;
};
