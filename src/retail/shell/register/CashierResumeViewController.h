#pragma once

#include "retail/shell/register/CashierSignatureViewControllerDelegate.h"
#include "ui/AlertControllerMethods.h"
#include "ui/XLNTableView.h"
#include "ui/XLNViewController.h"
#include "ui/controls/PasswordVerifyViewController.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QVariantMap>

#include <memory>

class CashRegisterContainerViewController;
class PosTranMaster;
class QHBoxLayout;

// The amounts of a register opening grouped by payment-way type (1 cash, 2 cards, 3 gift cards, any other
// value other). Each row has "code", "paywayDescr" (a translation key or a payment way's description),
// "sumValue" and, for some rows, "paywayType".
using PaywayGroups = QMap<qint64, QList<QVariantMap>>;

// One closed register opening: its cashier, dates, amounts by group, closing status and signature. From it
// the cashier signs the closing, unlocks the register to close it again, or deletes an opening without
// sales; the owning container carries out the unlock and the delete.
class CashierResumeViewController : public XLNViewController,
                                    public XLNTableViewDataSource,
                                    public CashierSignatureViewControllerDelegate,
                                    public PasswordVerifyViewControllerDelegate,
                                    public AlertControllerMethodsDelegate {
    Q_OBJECT
public:
    // Resume types: a past closing looked at from the opening screen, or a closing just saved.
    enum ResumeType { PastClosingResumeType = 0, JustClosedResumeType = 1 };

    static inline const QString UnlockCashierAlertTitle = QStringLiteral("alertTitleUnlockCashier");
    static inline const QString DeleteCashRegisterAlertTitle = QStringLiteral("alertTitleDeleteCashRegister");

    explicit CashierResumeViewController(QWidget* parent = nullptr);
    ~CashierResumeViewController() override;

    // Set by the container before the screen loads.
    bool unlockCashierButtonEnabled() const { return m_unlockCashierButtonEnabled; }
    void setUnlockCashierButtonEnabled(bool enabled) { m_unlockCashierButtonEnabled = enabled; }
    int cashRegisterViewType() const { return m_cashRegisterViewType; }
    void setCashRegisterViewType(int type) { m_cashRegisterViewType = type; }
    CashRegisterContainerViewController* cashRegisterContainerVC() const { return m_cashRegisterContainerVC; }
    void setCashRegisterContainerVC(CashRegisterContainerViewController* container);
    // Keeps the opening; a null one is ignored.
    void loadWithPosTranMaster(const std::shared_ptr<PosTranMaster>& posTranMaster);
    std::shared_ptr<PosTranMaster> posTranMaster() const { return m_posTranMaster; }

    // The groups, built once before the screen is first shown; the report reads them.
    const PaywayGroups& posTranTableResumeDict() const { return m_posTranTableResumeDict; }
    QList<qint64> posTranResumeKeysArray() const { return m_posTranResumeKeysArray; }
    void getPosTranTableDictForResume();
    void updateCashierRegisterViewForPosTranDetail();

    void viewDidLoad() override;
    void viewWillAppearForFirstTime() override;
    void applyLanguage() override;
    void applySkin() override;

    // Each section lists its rows, then its total as a last row.
    int numberOfSectionsInTableView(XLNTableView* tableView) override;
    int tableViewNumberOfRowsInSection(XLNTableView* tableView, int section) override;
    XLNTableViewCell* tableViewCellForRowAtIndexPath(XLNTableView* tableView, const XLNIndexPath& indexPath) override;
    QWidget* tableViewViewForHeaderInSection(XLNTableView* tableView, int section) override;

    void didSignatureButtonTapped();
    void didUnlockCashierButtonTapped();
    void didDeleteCashRegisterButtonTapped();
    void unlockCashierForEdit();

    void alertControllerMethodsDidSelectAlertActionTypeWithActionTranslationKeyAndInfoObject(
        AlertControllerMethods* alert, int actionType, const QString& titleKey, const QVariant& info) override;
    bool passwordVerifyViewControllerVerifyPassword(PasswordVerifyViewController* vc, const QString& text) override;
    void passwordVerifyViewControllerDidVerifyPassword(PasswordVerifyViewController* vc) override;
    void cashierSignatureViewControllerDidUpdatedPosTranMasterWithPosTranMasterSignature(
        CashierSignatureViewController* vc, const std::shared_ptr<PosTranMasterSignature>& signature) override;

    // The views, for the container and for tests. The delete button is gone once the opening has sales.
    XLNTableView* posTranResumeTableView() const { return m_tableView; }
    XLNLabel* cashierNameLabel() const { return m_cashierNameLabel; }
    XLNLabel* cashRegisterDateLabel() const { return m_dateLabel; }
    XLNLabel* cashRegisterTimeLabel() const { return m_timeLabel; }
    XLNLabel* statusLabel() const { return m_statusLabel; }
    XLNLabel* hasSignLabel() const { return m_hasSignLabel; }
    XLNImageView* statusImageView() const { return m_statusImageView; }
    XLNImageView* hasSignImageView() const { return m_hasSignImageView; }
    XLNView* statusView() const { return m_statusView; }
    XLNButton* signatureButton() const { return m_signatureButton; }
    XLNButton* unlockCashierButton() const { return m_unlockCashierButton; }
    XLNButton* deleteCashRegisterButton() const { return m_deleteCashRegisterButton; }
    // The pass-key prompt while it is up.
    PasswordVerifyViewController* passwordVerifyViewController() const { return m_passwordVerifyVC; }
    CashierSignatureViewController* cashierSignatureViewController() const;

private:
    void buildViews();
    // The header's two lines: who and when; the status and signature marks with the buttons.
    QHBoxLayout* buildInfoRow(XLNView* header);
    QHBoxLayout* buildActionsRow(XLNView* header);
    XLNView* buildStatusMarksView(XLNView* header);
    void applyStatusMarkState(XLNImageView* view, int state, bool isSignature);

    bool m_unlockCashierButtonEnabled = false;
    int m_cashRegisterViewType = PastClosingResumeType;
    QPointer<CashRegisterContainerViewController> m_cashRegisterContainerVC;
    PaywayGroups m_posTranTableResumeDict;
    QList<qint64> m_posTranResumeKeysArray;
    std::shared_ptr<PosTranMaster> m_posTranMaster;

    XLNTableView* m_tableView = nullptr;
    XLNButton* m_signatureButton = nullptr;
    XLNLabel* m_cashierNameLabel = nullptr;
    XLNLabel* m_dateLabel = nullptr;
    XLNLabel* m_timeLabel = nullptr;
    XLNImageView* m_timeImageView = nullptr;
    XLNImageView* m_dateImageView = nullptr;
    XLNImageView* m_statusImageView = nullptr;
    XLNLabel* m_statusLabel = nullptr;
    XLNImageView* m_hasSignImageView = nullptr;
    XLNLabel* m_hasSignLabel = nullptr;
    XLNButton* m_unlockCashierButton = nullptr;
    XLNView* m_statusView = nullptr;
    QPointer<XLNButton> m_deleteCashRegisterButton;
    QPointer<PasswordVerifyViewController> m_passwordVerifyVC;
    QPointer<CashierSignatureViewController> m_signatureVC;
};
