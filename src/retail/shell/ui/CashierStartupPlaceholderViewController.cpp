/*
 * Shows one centred message under a title and a close button, so the user can read it and leave
 * again.
 */
#include "retail/shell/ui/CashierStartupPlaceholderViewController.h"

#include <QVBoxLayout>

CashierStartupPlaceholderViewController::CashierStartupPlaceholderViewController(QWidget* parent)
    : XLNViewController(parent)
{
}

void CashierStartupPlaceholderViewController::loadView()
{
    XLNViewController::loadView();
    // The layout is set on the view that the base's loadView provides, so the base has to run
    // first.
    auto* layout = new QVBoxLayout(view());
    layout->setContentsMargins(24, 24, 24, 24);
    m_messageLabel = new XLNLabel(QStringLiteral("labelCashierStartupNotAvailable"), view());
    m_messageLabel->setObjectName(QStringLiteral("messageLabel"));
    m_messageLabel->setWordWrap(true);
    m_messageLabel->setAlignment(Qt::AlignCenter);
    // The stretch gives the label all the height, which puts the centred text in the middle.
    layout->addWidget(m_messageLabel, 1);
}

void CashierStartupPlaceholderViewController::viewDidLoad()
{
    XLNViewController::viewDidLoad();
    applyNavigationTitle(QStringLiteral("labelCashierStartup"));
    xlnNavigationItem()->addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("close"));
}
