/*
 * Sizes and presents a login form, then turns its success into a question about the clock instead
 * of a new attendance. The screen it was opened over is remembered in m_over, because the question
 * has to appear there once the form is gone.
 */
#include "retail/shell/ui/ClockManagerLoginViewController.h"

#include "core/GeneralAppSettingsPlist.h"
#include "retail/shell/ui/ClockBehindQuestion.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNProgressHUD.h"

#include <QLayout>

#include <algorithm>

ClockManagerLoginViewController::ClockManagerLoginViewController(QWidget* parent)
    : UserLoginRTViewController(parent)
{
}

ClockManagerLoginViewController* ClockManagerLoginViewController::presentOver(XLNViewController* over)
{
    auto* login = newFromXib<ClockManagerLoginViewController>();
    login->m_over = over;
    login->loadViewIfNeeded();
    // Activating the layout now makes the minimum height read below fit the loaded form.
    if (QLayout* own = login->layout())
        own->activate();
    // As the badge's login: as wide as the screen allows, as tall as the form needs, the lower part free for
    // an on-screen keyboard.
    const int barHeight = GeneralAppSettingsPlist::navigationBarHeight();
    const QWidget* window = over && over->view() ? over->view()->window() : TopContainerViewController::mainWindow();
    const QSize area = window ? window->size() : QSize(1024, 768);
    // Width follows the window between two limits: 1024 gives 500, 1280 gives 625, and 1920 would
    // give 937 but is held at 760.
    const int width = std::clamp(area.width() * 500 / 1024, 500, 760);
    // With a bar height of 0, 50 is taken, so the form gets at least 400; in a window 768 high it
    // is cut at 528.
    const int height = std::max((barHeight == 0 ? 50 : barHeight) + 350, login->minimumSizeHint().height());
    const int free = TopContainerViewController::FreeInset;
    TopContainerViewController::presentVCWithProgressHudFromVCUsingNavBarAndCustomSizeWithCustomInsets(
        login, false, over, true, QSize(width, std::min(height, area.height() - 240)), QMargins(free, free, free, 240));
    return login;
}

// Replaces the step that would start an attendance. An empty user code leaves the form open.
void ClockManagerLoginViewController::startNewAttendanceForIuserCodeAndStoreCode(const QString& iuserCode,
                                                                                 const QString& storeCode)
{
    Q_UNUSED(storeCode);
    XLNProgressHUD::dismiss();
    if (iuserCode.isEmpty())
        return;
    // Copied before the dismissal, which may take this object and its member along.
    const QPointer<XLNViewController> over = m_over;
    if (TopContainerViewController* container = topContainerViewController())
        container->dismissWithReturnedObject(iuserCode);
    ClockBehindQuestion::askAfterLoginOf(iuserCode, over.data());
}
