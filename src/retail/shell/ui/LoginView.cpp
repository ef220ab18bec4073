/*
 * Stacks two equally tall fields and a taller button in one column, with no outer margins, so the
 * surrounding card decides the padding.
 */
#include "retail/shell/ui/LoginView.h"

#include <QVBoxLayout>

LoginView::LoginView(QWidget* parent)
    : XLNView(parent)
    , m_firstTextField(new XLNTextField(this))
    , m_secondTextField(new XLNTextField(this))
    , m_actionButton(new XLNButton(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    m_firstTextField->setObjectName(QStringLiteral("firstTextField"));
    m_secondTextField->setObjectName(QStringLiteral("secondTextField"));
    m_actionButton->setObjectName(QStringLiteral("actionButton"));
    m_firstTextField->setMinimumHeight(56);
    m_secondTextField->setMinimumHeight(56);
    m_actionButton->setMinimumHeight(64);
    layout->addWidget(m_firstTextField);
    layout->addWidget(m_secondTextField);
    // Comes on top of the layout's spacing of 14, setting the button 20 below the second field.
    layout->addSpacing(6);
    layout->addWidget(m_actionButton);
}
