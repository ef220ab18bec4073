#pragma once

#include "ui/XLNViewController.h"

#include <QList>
#include <QMargins>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QVariant>
#include <QWidget>

class TopContainerViewController;

// Listeners of a container hear once, when it is dismissed, which screen left and what it returned.
class TopContainerViewControllerDelegate {
public:
    virtual ~TopContainerViewControllerDelegate() = default;
    virtual void topContainerViewControllerDidDismissedForViewControllerWithReturnedObject(
        TopContainerViewController* container, XLNViewController* vc, const QVariant& returnedObject) = 0;
    // The container is about to show its screen (its panel has its size): grids lay their items out again.
    virtual void topContainerViewControllerWillAppear(TopContainerViewController* container) { Q_UNUSED(container); }
};

// Shows a screen over the window: an overlay that dims and blocks what is under it, with the screen in a
// panel centred, at the bottom, at custom insets or next to an anchor widget. The container owns the screen;
// both are deleted after the dismissal has been reported.
class TopContainerViewController : public QWidget {
    Q_OBJECT
public:
    // The host's fixed sizes: 0 small (PIN, short forms), 1 medium, 2 large (print preview), 4 almost the whole
    // window, 5 narrow and tall (edit forms, cash tender), 7 a full-width bottom sheet, 8 the whole window (a
    // page of the till: sale, payment, history, settings).
    enum SizeCode { Small = 0, Medium = 1, Large = 2, AlmostFull = 4, NarrowTall = 5, BottomSheet = 7, FullScreen = 8 };
    // An inset of this value leaves that side to the kit.
    static constexpr int FreeInset = -999;

    ~TopContainerViewController() override;

    static TopContainerViewController* presentVCWithSizeFromVC(XLNViewController* vc, int sizeCode,
                                                               QWidget* from);
    static TopContainerViewController* presentFromBottomVCWithSizeFromVC(XLNViewController* vc, int sizeCode,
                                                                         QWidget* from);
    // Size code with a progress indicator over the screen until it hides it (XLNProgressHUD::hideHUDForView).
    static TopContainerViewController* presentVCWithProgressHudWithSizeFromVC(XLNViewController* vc,
                                                                              bool progressHud, int sizeCode,
                                                                              QWidget* from);
    // Custom size and insets (FreeInset leaves a side free; with both sides of an axis free it centres).
    static TopContainerViewController* presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        XLNViewController* vc, bool progressHud, QWidget* from, bool usingNavBar, QSize customSize,
        QMargins customInsets);
    // A popover next to the anchor (below it, or above when there is no room); a tap outside dismisses it
    // with no returned object.
    static TopContainerViewController* presentPopoverVCFromViewWithSize(XLNViewController* vc, QWidget* anchor,
                                                                        QSize size);

    // The pixel size behind a code, for a window of the given size.
    static QSize sizeForSizeCode(int sizeCode, const QSize& windowSize);
    // Where a popover of the preferred size goes next to an anchor (in window coordinates) in a window of
    // `area`: always whole inside the window, clear of its edges, below the anchor or else above it.
    static QRect popoverRectForAnchor(const QRect& anchor, const QSize& preferred, const QSize& area);
    // The window used when a screen is presented from nowhere (set by the application).
    static void setMainWindow(QWidget* window);
    static QWidget* mainWindow();
    // Containers on screen now, the last shown last.
    static QList<TopContainerViewController*> visibleContainers();

    void addDelegate(TopContainerViewControllerDelegate* delegate);
    void removeDelegate(TopContainerViewControllerDelegate* delegate);

    // Closes the container and reports the returned object to every listener; a second call does nothing,
    // and neither does a call while the screen refuses (XLNViewController::canBeDismissed).
    void dismissWithReturnedObject(const QVariant& returnedObject = {});
    bool isDismissed() const { return m_dismissed; }

    // Leaves the screen now shown in the container as its ✕ or Back does (a navigation goes back one screen);
    // nothing happens while the screen keeps its way out closed (the item disabled or hidden, a lock).
    // Escape and, where nothing would be lost, a tap outside the panel come here.
    void leaveByWayOut();
    // The screen now shown: the container's own, or the top of the navigation it holds.
    XLNViewController* currentScreen() const;

    XLNViewController* containerXLNViewController() const { return m_vc; }
    QWidget* panel() const { return m_panel; }
    int sizeCode() const { return m_sizeCode; }
    bool isFromBottom() const { return m_fromBottom; }
    bool isPopover() const { return !m_anchor.isNull(); }

signals:
    void didDismiss(const QVariant& returnedObject);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    TopContainerViewController(XLNViewController* vc, QWidget* host);
    static TopContainerViewController* present(XLNViewController* vc, QWidget* from, int sizeCode, bool fromBottom,
                                               bool progressHud);
    static QWidget* hostWindowFor(QWidget* from);
    void placePanel();
    void showContainer(QWidget* from);

    struct Listener {
        TopContainerViewControllerDelegate* delegate;
        QPointer<QObject> guard; // set when the listener is a QObject: a deleted one is skipped
        bool isQObject;
    };

    QPointer<XLNViewController> m_vc;
    QMetaObject::Connection m_vcDestroyed;
    QPointer<XLNViewController> m_presenting;
    QPointer<QWidget> m_anchor;
    QWidget* m_panel = nullptr;
    QList<Listener> m_listeners;
    int m_sizeCode = 1;
    bool m_fromBottom = false;
    bool m_custom = false;
    QSize m_customSize;
    QMargins m_customInsets;
    bool m_dismissed = false;
};
