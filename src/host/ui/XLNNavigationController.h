#pragma once

#include "ui/XLNViewController.h"

#include <QList>
#include <QPointer>

class QStackedLayout;

// A stack of screens in one area: the top one shows; back pops it. Popped screens are deleted.
class XLNNavigationController : public XLNViewController {
    Q_OBJECT
public:
    explicit XLNNavigationController(XLNViewController* rootViewController = nullptr, QWidget* parent = nullptr);

    void setRootViewController(XLNViewController* root);
    void pushViewController(XLNViewController* vc);
    // Pops the top screen unless it is the root; answers the popped screen (already scheduled for deletion).
    XLNViewController* popViewController();
    void popToRootViewController();

    XLNViewController* topViewController() const;
    XLNViewController* rootViewController() const;
    QList<XLNViewController*> viewControllers() const;
    int count() const { return static_cast<int>(viewControllers().size()); }

    // The bars of every screen of the stack stay hidden (now and for screens pushed later).
    void setNavigationBarAlwaysHidden(bool hidden);
    bool isNavigationBarAlwaysHidden() const { return m_barsHidden; }
    // Pushes are immediate on this platform; kept so callers that prepare an animation need no branch.
    void addAnimationLayerToPushViewController() {}

signals:
    void didShowViewController(XLNViewController* vc);

private:
    QStackedLayout* m_stackLayout = nullptr;
    QList<QPointer<XLNViewController>> m_stack;
    bool m_barsHidden = false;
};
