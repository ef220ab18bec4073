#include "retail/shell/register/CashRegisterTranViewController.h"

#include "retail/shell/PosTranDetail.h"
#include "retail/shell/PosTranMaster.h"

CashRegisterTranViewController::CashRegisterTranViewController(QWidget* parent) : XLNViewController(parent) {}

CashRegisterTranViewController::~CashRegisterTranViewController() = default;
