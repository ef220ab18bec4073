/*
 * Covers a view with a child widget that shows a busy bar and a status text and takes the input
 * meant for what lies beneath. The view's child list is the only record of a HUD: showing looks
 * there first and reuses what it finds, hiding takes the HUD out of it. An event filter on the
 * view keeps the cover at the view's size.
 */
#include "ui/XLNProgressHUD.h"

#include "core/Language.h"
#include "core/Theme.h"
#include "ui/TopContainerViewController.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QVBoxLayout>

XLNProgressHUD::XLNProgressHUD(QWidget* view)
    : QWidget(view)
    , m_label(new QLabel(this))
    , m_view(view)
{
    setObjectName(QStringLiteral("xlnProgressHUD"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto* busy = new QProgressBar(this);
    busy->setRange(0, 0); // an endless bar: the work has no known length
    busy->setTextVisible(false);
    busy->setFixedWidth(220);
    layout->addWidget(busy, 0, Qt::AlignHCenter);
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    m_label->setFont(Theme::font(QStringLiteral("fontTitle")));
    QPalette p = m_label->palette();
    p.setColor(QPalette::WindowText, Theme::color(QStringLiteral("hudTextColor")));
    m_label->setPalette(p);
    // The full width: a centred, wrapping label would be squeezed to its narrowest and cut.
    layout->addWidget(m_label);
    layout->addStretch(1);
    setGeometry(view->rect());
    view->installEventFilter(this);
    // Takes the taps and keys meant for what it covers.
    setAttribute(Qt::WA_NoMousePropagation);
    setFocusPolicy(Qt::StrongFocus);
}

XLNProgressHUD* XLNProgressHUD::HUDForView(QWidget* view)
{
    if (!view)
        return nullptr;
    // Direct children only, so that a HUD over a nested view is not taken for this view's own.
    return view->findChild<XLNProgressHUD*>(QString(), Qt::FindDirectChildrenOnly);
}

XLNProgressHUD* XLNProgressHUD::showHUDAddedTo(QWidget* view, const QString& statusKey)
{
    if (!view)
        return nullptr;
    XLNProgressHUD* hud = HUDForView(view);
    if (!hud)
        hud = new XLNProgressHUD(view);
    hud->setStatus(statusKey);
    // A reused HUD may lie beneath siblings added since, so it is sized, raised and given the
    // focus again on each call.
    hud->setGeometry(view->rect());
    hud->show();
    hud->raise();
    hud->setFocus(Qt::OtherFocusReason);
    return hud;
}

bool XLNProgressHUD::hideHUDForView(QWidget* view)
{
    XLNProgressHUD* hud = HUDForView(view);
    if (!hud)
        return false;
    hud->hide();
    // Detached at once, because deleteLater() leaves the object alive until the event loop runs: a
    // show right after this would otherwise find and reuse a HUD about to be deleted.
    hud->setParent(nullptr);
    hud->deleteLater();
    return true;
}

XLNProgressHUD* XLNProgressHUD::showWithStatus(const QString& statusKey)
{
    return showHUDAddedTo(TopContainerViewController::mainWindow(), statusKey);
}

void XLNProgressHUD::dismiss()
{
    hideHUDForView(TopContainerViewController::mainWindow());
}

void XLNProgressHUD::setStatus(const QString& statusKey)
{
    m_statusKey = statusKey;
    m_label->setText(statusKey.isEmpty() ? QString() : Language::translate(statusKey));
}

bool XLNProgressHUD::eventFilter(QObject* watched, QEvent* event)
{
    // No layout of the view manages this child, so it has to follow the size itself.
    if (watched == m_view && event->type() == QEvent::Resize)
        setGeometry(m_view->rect());
    return QWidget::eventFilter(watched, event);
}

void XLNProgressHUD::paintEvent(QPaintEvent* event)
{
    Q_UNUSED(event);
    QPainter p(this);
    p.fillRect(rect(), Theme::color(QStringLiteral("hudBackgroundColor")));
}
