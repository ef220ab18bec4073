#include "retail/shell/register/CashRegisterDetailTableViewCell.h"

CashRegisterDetailTableViewCell::CashRegisterDetailTableViewCell(QWidget* parent) : XLNTableViewCell(parent) {}

void CashRegisterDetailTableViewCell::setPaywayDict(const QVariantMap& paywayDict)
{
    m_paywayDict = paywayDict;
    updateUI();
}

void CashRegisterDetailTableViewCell::setLoadForResume(bool loadForResume)
{
    m_loadForResume = loadForResume;
}

void CashRegisterDetailTableViewCell::loadAsFooterView() {}
