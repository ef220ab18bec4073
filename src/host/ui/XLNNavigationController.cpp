/*
 * Keeps a stack of screens in a QStackedLayout and shows the last one. m_stack holds the order and
 * the layout holds the same widgets, so push and pop change both before didShowViewController goes
 * out. Entries are guarded pointers because a screen may be deleted elsewhere, so the readers skip
 * null ones.
 */
#include "ui/XLNNavigationController.h"

#include <QStackedLayout>

XLNNavigationController::XLNNavigationController(XLNViewController* rootViewController, QWidget* parent)
    : XLNViewController(parent)
    , m_stackLayout(new QStackedLayout(view()))
{
    m_stackLayout->setContentsMargins(0, 0, 0, 0);
    if (rootViewController)
        setRootViewController(rootViewController);
}

void XLNNavigationController::setRootViewController(XLNViewController* root)
{
    // Clears from the top without emitting didShowViewController for each screen; only the push of
    // the new root emits it. With a null root the stack stays empty.
    while (!m_stack.isEmpty()) {
        QPointer<XLNViewController> vc = m_stack.takeLast();
        if (vc) {
            m_stackLayout->removeWidget(vc);
            vc->deleteLater();
        }
    }
    if (root)
        pushViewController(root);
}

void XLNNavigationController::pushViewController(XLNViewController* vc)
{
    // A screen already in the stack is ignored, so one widget never takes two places in it.
    if (!vc || m_stack.contains(vc))
        return;
    vc->xlnDidConstruct();
    vc->setXlnNavigationController(this);
    // A pushed screen with no left item gets a back item, as a stack implies.
    if (!m_stack.isEmpty() && vc->xlnNavigationItem()->leftNavigationItemType() == XLNNavigationItem::NoItem)
        vc->xlnNavigationItem()->addNavigationItemType(XLNNavigationItem::Back);
    if (m_barsHidden)
        vc->setNavigationBarHidden(true);
    m_stack.append(vc);
    m_stackLayout->addWidget(vc);
    m_stackLayout->setCurrentWidget(vc);
    emit didShowViewController(vc);
}

XLNViewController* XLNNavigationController::popViewController()
{
    // Dead entries go first, so that size() counts live screens and last() is a live one: with A,
    // B, C, C leaves and B shows; with A alone nothing happens and null is answered.
    m_stack.removeAll(nullptr);
    if (m_stack.size() <= 1)
        return nullptr;
    QPointer<XLNViewController> top = m_stack.takeLast();
    XLNViewController* below = m_stack.last();
    m_stackLayout->setCurrentWidget(below);
    if (top) {
        m_stackLayout->removeWidget(top);
        top->hide();
        top->setParent(nullptr);
        top->deleteLater();
    }
    emit didShowViewController(below);
    return top;
}

void XLNNavigationController::popToRootViewController()
{
    while (count() > 1)
        popViewController();
}

XLNViewController* XLNNavigationController::topViewController() const
{
    for (auto it = m_stack.crbegin(); it != m_stack.crend(); ++it) {
        if (*it)
            return *it;
    }
    return nullptr;
}

XLNViewController* XLNNavigationController::rootViewController() const
{
    for (const auto& vc : m_stack) {
        if (vc)
            return vc;
    }
    return nullptr;
}

QList<XLNViewController*> XLNNavigationController::viewControllers() const
{
    QList<XLNViewController*> out;
    for (const auto& vc : m_stack) {
        if (vc)
            out.append(vc);
    }
    return out;
}

void XLNNavigationController::setNavigationBarAlwaysHidden(bool hidden)
{
    m_barsHidden = hidden;
    for (XLNViewController* vc : viewControllers())
        vc->setNavigationBarHidden(hidden);
}
