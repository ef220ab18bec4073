#pragma once

#include "retail/shell/register/CashRegisterViewControllerDelegate.h"
#include "ui/XLNViewController.h"
#include "ui/controls/ActivityItemsSource.h"
#include "ui/controls/FilePreviewViewController.h"

#include <QPointer>
#include <QVariantList>
#include <QVariantMap>

#include <memory>

class CashRegisterViewController;
class CashierResumeViewController;
class PosTranMaster;

// The popup in which the cashier opens, closes, re-closes, unlocks and deletes register openings. It shows
// one child at a time, the register screen or a cashier resume, carries out the unlock and the delete the
// resume asks for, keeps its bar buttons locked after a close until the closing is signed when the register
// requires a signature, and previews and shares the resume as a report.
class CashRegisterContainerViewController : public XLNViewController,
                                            public CashRegisterViewControllerDelegate,
                                            public ActivityItemsSource {
    Q_OBJECT
public:
    // The share sheet's mail activity: it gets a subject and a text besides the report file.
    static inline const QString MailActivityType = ActivityItemsSource::MailActivityType;
    static inline const QString MailSubject = QStringLiteral("Cashier Resume");
    static inline const QString ReportCellPrefix = QStringLiteral("CashierResumeFilePreview");

    explicit CashRegisterContainerViewController(QWidget* parent = nullptr);
    ~CashRegisterContainerViewController() override;

    XLNViewController* parentVC() const { return m_parentVC; }
    void setParentVC(XLNViewController* parentVC) { m_parentVC = parentVC; }
    // 0 open, 1 close; set before the container loads, never changed afterwards.
    int cashRegisterViewType() const { return m_cashRegisterViewType; }
    void setCashRegisterViewType(int type) { m_cashRegisterViewType = type; }
    // The opening whose resume was shown last.
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster; }
    QWidget* cashRegisterContainerControllerView() const { return m_containerView; }

    void viewDidLoad() override;

    // The child shown (the first one), typed; nullptr when the child is of the other kind.
    XLNViewController* shownChildViewController() const;
    CashRegisterViewController* cashRegisterViewController() const;
    CashierResumeViewController* cashierResumeViewController() const;

    void loadCashRegisterViewControllerWithCashRegisterViewType(int type);
    void loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
        const std::shared_ptr<PosTranMaster>& posTranMaster, int resumeType, bool unlockButtonEnabled);

    // From the register screen.
    void cashRegisterViewControllerLoadCashierResumeWithUnlockButton(CashRegisterViewController* vc,
                                                                     bool unlockButton) override;
    void cashRegisterViewControllerShouldLoadCashierResumeVC(CashRegisterViewController* vc, bool load) override;
    void cashRegisterViewControllerShouldDismissContainerViewController(CashRegisterViewController* vc,
                                                                        bool dismiss) override;

    // Asked by the cashier resume, after the user confirmed. A failure leaves the resume on screen, the
    // opening as stored, and says why in an "alertTitleError" alert.
    virtual void didCashierResumeUnlockCashierButtonTappedForPosTranMaster(
        const std::shared_ptr<PosTranMaster>& posTranMaster);
    virtual void didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(
        const std::shared_ptr<PosTranMaster>& posTranMaster);
    void enableNavigationBarButtonItems(bool enable);

    // After a save of the register screen: the signature lock, then the cashier start-up screen's refresh.
    void shouldRefreshUserStartupRTViewController(bool refresh);

    // Close: from a resume in a container opened to open a register, back to the opening screen.
    void didCloseButtonTapped(QObject* sender) override;
    // The preview button.
    void didImageButtonTapped(QObject* sender) override;
    void navigationsItemMethodsDidRightBarButtonTappedAtIndex(XLNNavigationItem* item, QObject* button, int index);

    // The report: its data dictionary, its file name (as shown; the written file's name is the host's
    // cleaned form of it) and its title.
    QVariantMap getDictionaryForFilePreview() const;
    QString getFileNameForFilePreview() const;
    QString getReportTitleForFilePreview() const;
    // The report file handed to a share sheet, written into the temporary folder when the preview has
    // not written it (or it went away); empty when it cannot be written.
    QString tempFileURL() const { return m_tempFileURL; }
    QString reportFileForSharing(Error* error = nullptr);
    // What a share sheet offers: the mail activity gets the subject (the sheet's "subject" property) and a
    // text, then the file; any other activity the file alone. No file, no file item.
    QVariantList activityViewControllerItemsForActivityType(QObject* activityViewController,
                                                            const QString& activityType) override;
    // The preview shown last, while it is up.
    FilePreviewViewController* filePreviewViewController() const { return m_filePreviewVC; }

private:
    void showChildViewController(XLNViewController* child);

    QPointer<XLNViewController> m_parentVC;
    int m_cashRegisterViewType = 0;
    QWidget* m_containerView = nullptr;
    std::shared_ptr<PosTranMaster> m_posTranMaster;
    QString m_tempFileURL;
    QPointer<FilePreviewViewController> m_filePreviewVC;
};
