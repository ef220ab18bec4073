#include "retail/shell/register/CashRegisterContainerViewController.h"

#include "core/DateTimeMethods.h"
#include "core/GlobalMethods.h"
#include "retail/shared/GlobalsRetail.h"
#include "retail/shared/PosPerStore.h"
#include "retail/shared/PosTranDetail.h"
#include "retail/shared/PosTranMaster.h"
#include "retail/shared/PosTranMasterSignature.h"
#include "retail/shell/register/CashRegisterViewController.h"
#include "retail/shell/register/CashierResumeViewController.h"
#include "retail/shell/startup/UserStartupRTViewController.h"
#include "ui/XLNFadedReason.h"
#include "ui/AlertControllerMethods.h"
#include "ui/controls/FilePreviewViewController.h"

#include <QVBoxLayout>

CashRegisterContainerViewController::CashRegisterContainerViewController(QWidget* parent)
    : XLNViewController(parent)
    , m_containerView(new QWidget(view()))
{
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_containerView, 1);
}

CashRegisterContainerViewController::~CashRegisterContainerViewController() = default;

void CashRegisterContainerViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    addNavigationItemType(XLNNavigationItem::Close);
    xlnNavigationItem()->addNavigationItemTypeWithImageNameFromImageBundlePath(XLNNavigationItem::ImageButton,
                                                                              QStringLiteral("previewButton"), 1);
    rightBarButtonVisible(false);
    applyNavigationTitle(QStringLiteral("labelCashRegister"));
    // The ✕ is faded while a closing waits for its signature: a tap on it says so.
    XLNFadedReason::attach(leftBarButton(), [this] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageCloseNeedsSignature"), this);
    });
    // So is the report: a closing's report is made once it is signed.
    XLNFadedReason::attach(rightBarButton(), [this] {
        AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, QStringLiteral("alertTitleNotAvailableNow"),
                                          QStringLiteral("alertMessageReportNeedsSignature"), this);
    });
    // A closing left unsigned (the application stopped while it waited for the signature) is still
    // waiting: its resume comes back with the Signature button and the lock, before any new opening.
    if (m_cashRegisterViewType == CashRegisterViewController::OpenViewType) {
        // Unread, the opening screen shows: its own read of the closings refuses the opening with words.
        if (const auto closing = PosTranMaster::fetchClosingAwaitingSignature().valueOrEmpty()) {
            loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
                closing, CashierResumeViewController::JustClosedResumeType, true);
            enableNavigationBarButtonItems(false);
            return;
        }
    }
    loadCashRegisterViewControllerWithCashRegisterViewType(m_cashRegisterViewType);
}

// ---- children

XLNViewController* CashRegisterContainerViewController::shownChildViewController() const
{
    for (XLNViewController* child : childViewControllers()) {
        if (child->parentWidget() == m_containerView)
            return child;
    }
    return nullptr;
}

CashRegisterViewController* CashRegisterContainerViewController::cashRegisterViewController() const
{
    return qobject_cast<CashRegisterViewController*>(shownChildViewController());
}

CashierResumeViewController* CashRegisterContainerViewController::cashierResumeViewController() const
{
    return qobject_cast<CashierResumeViewController*>(shownChildViewController());
}

void CashRegisterContainerViewController::showChildViewController(XLNViewController* child)
{
    removeChildViewControllersFromView(m_containerView);
    setChildViewControllerToView(child, m_containerView);
}

void CashRegisterContainerViewController::loadCashRegisterViewControllerWithCashRegisterViewType(int type)
{
    auto* registerVC = newFromXib<CashRegisterViewController>();
    registerVC->setCashRegisterViewType(type);
    registerVC->setCashRegisterDelegate(this);
    showChildViewController(registerVC);
}

void CashRegisterContainerViewController::
    loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
        const std::shared_ptr<PosTranMaster>& posTranMaster, int resumeType, bool unlockButtonEnabled)
{
    auto* resume = newFromXib<CashierResumeViewController>();
    resume->setUnlockCashierButtonEnabled(unlockButtonEnabled);
    resume->setCashRegisterContainerVC(this);
    resume->setCashRegisterViewType(resumeType);
    resume->loadWithPosTranMaster(posTranMaster);
    showChildViewController(resume);
    m_posTranMaster = posTranMaster;
    rightBarButtonVisible(true);
}

// ---- the register screen

void CashRegisterContainerViewController::cashRegisterViewControllerLoadCashierResumeWithUnlockButton(
    CashRegisterViewController* vc, bool unlockButton)
{
    if (!vc)
        return;
    loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
        vc->posTranMaster(), CashierResumeViewController::PastClosingResumeType, unlockButton);
}

void CashRegisterContainerViewController::cashRegisterViewControllerShouldLoadCashierResumeVC(
    CashRegisterViewController* vc, bool load)
{
    if (load && vc) {
        if (const std::shared_ptr<PosTranMaster> opening = vc->posTranMaster()) {
            loadCashierResumeViewControllerWithPosTranMasterAndCashRegisterViewTypeAndUnlockCashierButtonEnabled(
                opening, CashierResumeViewController::JustClosedResumeType, true);
        }
    }
    shouldRefreshUserStartupRTViewController(true);
}

void CashRegisterContainerViewController::cashRegisterViewControllerShouldDismissContainerViewController(
    CashRegisterViewController* vc, bool dismiss)
{
    Q_UNUSED(vc);
    if (dismiss)
        didCloseButtonTapped(nullptr);
}

void CashRegisterContainerViewController::shouldRefreshUserStartupRTViewController(bool refresh)
{
    if (!refresh)
        return;
    // The lock is lifted only by a signature saved from the resume, so it applies only while one is shown:
    // a container without a resume would otherwise be left with no way to close.
    const std::shared_ptr<PosPerStore> settings = PosPerStore::globalPosPerStore();
    if (settings && settings->close_cr_req_sign() == 1 && cashierResumeViewController())
        enableNavigationBarButtonItems(false);
    if (auto* startup = qobject_cast<UserStartupRTViewController*>(m_parentVC.data()))
        startup->refreshCashierView();
}

// ---- the resume's requests

void CashRegisterContainerViewController::didCashierResumeUnlockCashierButtonTappedForPosTranMaster(
    const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    if (!posTranMaster)
        return;
    const QDateTime finish = posTranMaster->finish();
    const int days = DateTimeMethods::getDayDiffFromToDate(finish, GlobalMethods::now());

    posTranMaster->prepareUpdate();
    posTranMaster->setColumnValue(QStringLiteral("finish"), QVariant());
    posTranMaster->setClosed(0);
    posTranMaster->setHas_sign(0);
    Error error;
    if (!updateModelsArray({posTranMaster}, &error)) {
        // The opening stays closed, in the database and on screen.
        posTranMaster->resetToOriginalRecord();
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            Error::errorWithTranslationKey(QStringLiteral("alertMessageUnlockCashierFailed"))
                .withArguments({error.errorMessage()}),
            QStringLiteral("alertTitleError"), this);
        return;
    }

    // Sales after an unlock on a later day belong to the day the register was closed.
    if (days > 0)
        GlobalsRetail::applyLastActiveDate(finish);
    GlobalsRetail::applyPosTranMaster(posTranMaster);
    loadCashRegisterViewControllerWithCashRegisterViewType(CashRegisterViewController::CloseAgainViewType);
    applyNavigationTitle(QStringLiteral("labelCloseCashRegister"));
    rightBarButtonVisible(false);
    // The closing that waited for a signature is undone; closing again brings the lock back.
    enableNavigationBarButtonItems(true);
    postNotificationNamed(GlobalsRetail::RefreshCashRegisterNotif,
                          QVariant::fromValue(std::static_pointer_cast<PersistentRecord>(posTranMaster)));
}

void CashRegisterContainerViewController::didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(
    const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    if (!posTranMaster)
        return;
    RecordList toDelete;
    Error error;
    // Unread, its lines or signature would stay behind without their opening: nothing is deleted.
    const auto details = PosTranDetail::fetchPosTranDetailForMapAndPda(posTranMaster->map(), posTranMaster->pda());
    const auto signature = PosTranMasterSignature::initWithMapAndPda(posTranMaster->map(), posTranMaster->pda());
    bool deleted = details.succeeded(&error) && signature.succeeded(&error);
    if (deleted) {
        for (const auto& detail : details.value())
            toDelete.append(detail);
        if (signature.value())
            toDelete.append(signature.value());
        toDelete.append(posTranMaster);
        deleted = deleteModelsArray(toDelete, &error);
    }
    if (!deleted) {
        AlertControllerMethods::showAlertForErrorWithTitleForViewController(
            Error::errorWithTranslationKey(QStringLiteral("alertMessageDeleteCashRegisterFailed"))
                .withArguments({error.errorMessage()}),
            QStringLiteral("alertTitleError"), this);
        return;
    }
    loadCashRegisterViewControllerWithCashRegisterViewType(CashRegisterViewController::OpenViewType);
    rightBarButtonVisible(false);
    // No closing is left to sign: a lock now would leave the opening screen with no way out.
    enableNavigationBarButtonItems(true);
}

void CashRegisterContainerViewController::enableNavigationBarButtonItems(bool enable)
{
    xlnNavigationItem()->rightBarButtonEnable(enable);
    xlnNavigationItem()->leftBarButtonEnable(enable);
}

// ---- bar buttons

void CashRegisterContainerViewController::didCloseButtonTapped(QObject* sender)
{
    rightBarButtonVisible(false);
    if (cashierResumeViewController() && m_cashRegisterViewType == CashRegisterViewController::OpenViewType) {
        loadCashRegisterViewControllerWithCashRegisterViewType(CashRegisterViewController::OpenViewType);
        // Back on the opening screen after a re-closing: the title of an unlock no longer applies.
        applyNavigationTitle(QStringLiteral("labelCashRegister"));
        return;
    }
    XLNViewController::didCloseButtonTapped(sender);
}

void CashRegisterContainerViewController::didImageButtonTapped(QObject* sender)
{
    XLNViewController::didImageButtonTapped(sender);
    navigationsItemMethodsDidRightBarButtonTappedAtIndex(xlnNavigationItem(), sender, 0);
}
