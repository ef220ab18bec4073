#pragma once

#include "retail/print/PrintJobPresenter.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ActivityItemsSource.h"

#include <QPointer>

class PrintFormTablePreview;
#include "retail/print/PrintTranFormObject.h"
class QPdfDocument;
class QPdfView;
class QScrollArea;
class QStackedLayout;

// One print job before it goes to paper: the PDF that printing makes, or the job's live layout table,
// switched by "labelPreviewPrintForm". Print (or Reprint) sends it, after the e-invoicing authentication when
// a receipt still needs one; while a print is out the print item stays disabled. A receipt's PDF can be
// shared into a folder or by mail; the shared file is made once and kept.
class PrintFormViewController : public XLNViewController,
                                public PrintJobPresenter,
                                public PrintTranFormObjectDelegate,
                                public ActivityItemsSource {
    Q_OBJECT
public:
    explicit PrintFormViewController(QWidget* parent = nullptr);
    ~PrintFormViewController() override;

    // Before the screen is shown. The presenting screen, when it shows e-invoicing state, is told to refresh it
    // after an authentication made here.
    void loadWithPrintFormObjectFromVC(PrintTranFormObject* job, XLNViewController* parentVC);
    void loadWithPrintFormObject(PrintTranFormObject* job) { loadWithPrintFormObjectFromVC(job, nullptr); }

    // The switch's state before the screen loads (off: the table).
    void setPdfPreviewDefault(bool on) { m_pdfPreviewDefault = on; }
    bool pdfPreviewSelected() const { return m_pdfPreviewSelected; }
    void setPdfPreviewSelected(bool on);

    void viewDidLoad() override;
    void viewDidAppearForFirstTime() override;
    void applyLanguage() override;
    void didDoneButtonTapped(QObject* sender) override;
    void didShareButtonTapped();

    // What the screen shows, for the presenting screens and tests.
    bool isPreviewEnabled() const;
    QString printItemTranslationKey() const;
    bool hasShareItem() const { return m_shareButton != nullptr; }
    QString tempFileURL() const { return m_tempFileURL; }
    // Mail gets the subject "Your files", the text "The files you requested" and the file; any other
    // destination the file alone; nothing before the file is made.
    QVariantList activityViewControllerItemsForActivityType(QObject* activityViewController,
                                                            const QString& activityType) override;
    QPdfDocument* pdfDocument() const { return m_pdfDocument; }
    PrintFormTablePreview* tablePreview() const { return m_tablePreview; }
    QWidget* noPreviewLabel() const { return m_noPreviewLabel; }
    // Builds the preview area now (done on the first appearance).
    void loadMainView();
    void loadPrintPreviewData();

    // The job's reports.
    void printTranFormObjectDidPrintingCompleted(PrintTranFormObject* job, bool success, const Error& error) override;
    void printTranFormObjectDidMyDataAuthenticationCompleted(PrintTranFormObject* job, bool success,
                                                             const Error& error) override;
    // What the job shows through this screen.
    void presentPrintersSelection(PrintTranFormObject* job, const QVariantList& printers) override;
    void showPrintAlert(const QString& titleKey, const QString& message) override;
    XLNViewController* alertViewController() const override;

signals:
    void didPrint(bool success);

private:
    void printFormFromViewController();
    // The print indicator up and the print item off, until the job reports.
    void willPrint();
    void pdfPreviewStatusChanged();
    QString shareFileName() const;

    QPointer<PrintTranFormObject> m_job;
    QPointer<XLNViewController> m_parentVC;
    QWidget* m_topView = nullptr;
    XLNLabel* m_pdfPreviewLabel = nullptr;
    XLNButton* m_pdfPreviewSwitch = nullptr;
    XLNButton* m_shareButton = nullptr;
    QWidget* m_mainView = nullptr;
    QStackedLayout* m_stack = nullptr;
    QPdfDocument* m_pdfDocument = nullptr;
    QPdfView* m_pdfView = nullptr;
    QScrollArea* m_tableScroll = nullptr;
    PrintFormTablePreview* m_tablePreview = nullptr;
    XLNLabel* m_noPreviewLabel = nullptr;
    bool m_mainViewLoaded = false;
    bool m_pdfPreviewDefault = false;
    bool m_pdfPreviewSelected = false;
    bool m_tableViewDataLoadedOnce = false;
    bool m_printRequested = false;
    QString m_printItemKey;
    QString m_tempFileURL;
};
