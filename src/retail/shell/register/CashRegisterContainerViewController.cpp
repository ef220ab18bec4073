#include "retail/shell/register/CashRegisterContainerViewController.h"

#include "retail/shell/PosTranMaster.h"

CashRegisterContainerViewController::CashRegisterContainerViewController(QWidget* parent) : XLNViewController(parent)
{
}

CashRegisterContainerViewController::~CashRegisterContainerViewController() = default;

void CashRegisterContainerViewController::didCashierResumeUnlockCashierButtonTappedForPosTranMaster(
    const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    Q_UNUSED(posTranMaster);
}

void CashRegisterContainerViewController::didCashierResumeDeleteCashRegisterButtonTappedForPosTranMaster(
    const std::shared_ptr<PosTranMaster>& posTranMaster)
{
    Q_UNUSED(posTranMaster);
}

void CashRegisterContainerViewController::enableNavigationBarButtonItems(bool enable)
{
    Q_UNUSED(enable);
}
