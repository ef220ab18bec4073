#include "app/DatabaseUpdateWindow.h"

#include "app/StartNotice.h"
#include "core/Language.h"
#include "ui/XLNViewController.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QProgressBar>

#include <algorithm>

DatabaseUpdateWindow::DatabaseUpdateWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("databaseUpdateWindow"));
    m_title = new XLNLabel(QStringLiteral("labelDatabaseUpdating"), this);
    m_title->setObjectName(QStringLiteral("databaseUpdateTitle"));
    m_progress = new XLNLabel(this);
    m_progress->setObjectName(QStringLiteral("databaseUpdateProgress"));
    m_progress->applyThemeFontName(QStringLiteral("fontBody"));
    m_progress->setWordWrap(true);
    m_progress->setAlignment(Qt::AlignCenter);
    m_progress->setTextFormat(Qt::PlainText);
    m_bar = StartNotice::layOut(this, m_title, m_progress);
    m_bar->setObjectName(QStringLiteral("databaseUpdateBar"));
}

void DatabaseUpdateWindow::showProgress(Schema::UpgradeStage stage, qint64 done, qint64 total)
{
    m_title->applyLanguage();
    if (stage == Schema::UpgradeStage::Copying) {
        const int percent = total > 0 ? int(std::clamp<qint64>(done * 100 / total, 0, 100)) : 0;
        m_bar->setRange(0, 100);
        m_bar->setValue(percent);
        m_progress->setText(Language::translate(QStringLiteral("labelDatabaseUpdateCopying")).arg(percent));
    } else {
        // The steps' statements done of those there are.
        const int steps = int(std::clamp<qint64>(total, 1, 1000000));
        m_bar->setRange(0, steps);
        m_bar->setValue(int(std::clamp<qint64>(done, 0, steps)));
        m_progress->setText(Language::translate(QStringLiteral("labelDatabaseUpdateSteps")));
    }
}

void DatabaseUpdateWindow::showStep(const QString& titleKey)
{
    m_title->applyTranslationKey(titleKey);
    m_bar->setRange(0, 0);
    m_progress->clear();
}

QString DatabaseUpdateWindow::progressText() const
{
    return m_progress->text();
}

DatabaseUpdateWindow::Watch::Watch()
{
    // Only an application with widgets has a screen to show it on.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    Schema::setUpgradeProgress([this](Schema::UpgradeStage stage, qint64 done, qint64 total) {
        static QElapsedTimer drawn;
        const bool first = !m_window;
        if (first) {
            m_window = new DatabaseUpdateWindow;
            m_window->setAttribute(Qt::WA_DeleteOnClose, false);
            StartNotice::showAsTheStartsWindow(m_window);
        }
        m_window->showProgress(stage, done, total);
        // The copy steps come every few megabytes; the screen is drawn a few times a second at most.
        if (first || !drawn.isValid() || drawn.elapsed() >= 100 || done >= total) {
            m_window->repaint();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            drawn.start();
        }
    });
}

namespace {

// Keeps the update's window on the screen after the upgrade until the start shows its next window (the
// login, an alert), so that no black screen comes between the two. It goes as that window shows: hidden
// at once, so that the start's window is the only one and closing it ends the application. A deleteLater()
// here, inside the show's event, could wait until the event loop ended (the window still on the screen),
// so the window and this object go by a queued call, which the running loop delivers.
class UpdateWindowHandOver : public QObject {
public:
    explicit UpdateWindowHandOver(QWidget* window)
        : m_window(window)
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && watched != m_window) {
            auto* shown = qobject_cast<QWidget*>(watched);
            if (shown && shown->isWindow() && !shown->isHidden()) {
                qApp->removeEventFilter(this);
                if (m_window)
                    m_window->hide();
                QMetaObject::invokeMethod(
                    qApp, [window = m_window, self = this] {
                        delete window.data();
                        delete self;
                    },
                    Qt::QueuedConnection);
            }
        }
        return false;
    }

private:
    QPointer<QWidget> m_window;
};

} // namespace

DatabaseUpdateWindow::Watch::~Watch()
{
    Schema::setUpgradeProgress({});
    if (m_window && m_window->isVisible())
        new UpdateWindowHandOver(m_window);
    else
        delete m_window;
}

DatabaseUpdateWindow::LongStep::LongStep(const QString& titleKey)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    m_window = new DatabaseUpdateWindow;
    m_window->setAttribute(Qt::WA_DeleteOnClose, false);
    m_window->showStep(titleKey);
    StartNotice::showAsTheStartsWindow(m_window);
    // Drawn before the step takes the event loop.
    m_window->repaint();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

DatabaseUpdateWindow::LongStep::~LongStep()
{
    // As after an upgrade: no black screen between this window and the start's next one.
    if (m_window && m_window->isVisible())
        new UpdateWindowHandOver(m_window);
    else
        delete m_window;
}
