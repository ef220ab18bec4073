#include "retail/shell/register/CashRegisterViewController.h"

#include "retail/shell/PosTranMaster.h"

CashRegisterViewController::CashRegisterViewController(QWidget* parent) : XLNViewController(parent) {}

CashRegisterViewController::~CashRegisterViewController() = default;

std::shared_ptr<PosTranMaster> CashRegisterViewController::posTranMaster()
{
    return m_posTranMaster;
}
