#include "retail/shell/register/CashierSignatureViewController.h"

#include "retail/shell/PosTranMaster.h"
#include "retail/shell/PosTranMasterSignature.h"

CashierSignatureViewController::CashierSignatureViewController(QWidget* parent) : XLNViewController(parent) {}

CashierSignatureViewController::~CashierSignatureViewController() = default;
