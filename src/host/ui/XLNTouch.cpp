/*
 * Helpers for using the widgets with a finger: drag scrolling with thin scroll bars, the look of
 * note boxes, and fitting text into a small space by breaking or shrinking it. The tap guard at
 * the end keeps the second half of a double tap from acting on a control that has just appeared.
 * It compares a press with the time of the last mouse release, which an application-wide event
 * filter records.
 */
#include "ui/XLNTouch.h"

#include "core/Theme.h"
#include "ui/XLNViewController.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QScroller>
#include <QScrollerProperties>
#include <QStyleHints>

namespace {

// Remembers when the last tap ended, application-wide: a control shown after it knows whether a press that
// follows at once is the second half of that tap.
class ReleaseWatcher : public QObject {
public:
    quint64 lastRelease = 0;

    // Created on the first call and shared from then on. Releases before that call go unrecorded,
    // so the time reads 0 until the next one.
    static ReleaseWatcher* instance()
    {
        static ReleaseWatcher* watcher = [] {
            auto* w = new ReleaseWatcher;
            if (QCoreApplication::instance()) {
                w->setParent(QCoreApplication::instance());
                QCoreApplication::instance()->installEventFilter(w);
            }
            return w;
        }();
        return watcher;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        Q_UNUSED(watched);
        // An application filter can meet one release several times as it passes from a widget to
        // its parents; taking the maximum makes the repeats harmless. Returning false below lets
        // the event go on to its receiver.
        if (event->type() == QEvent::MouseButtonRelease)
            lastRelease = qMax(lastRelease, static_cast<QMouseEvent*>(event)->timestamp());
        return false;
    }
};

} // namespace

namespace XLNTouch {

QString thinScrollBarStyleSheet()
{
    const QString handle = Theme::cssColor(QStringLiteral("secondaryTextColor||60"));
    return QStringLiteral("QScrollBar:vertical { width: 4px; background: transparent; margin: 0; border: none; }"
                          "QScrollBar:horizontal { height: 4px; background: transparent; margin: 0; border: none; }"
                          "QScrollBar::handle { background: %1; border-radius: 2px; min-height: 24px; min-width: 24px; }"
                          "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; }"
                          "QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }")
        .arg(handle);
}

void enableTouchScrolling(QAbstractScrollArea* area)
{
    if (!area)
        return;
    // The gesture is grabbed on the viewport because that is the widget which receives the area's
    // mouse events.
    QScroller::grabGesture(area->viewport(), QScroller::LeftMouseButtonGesture);
    QScroller* scroller = QScroller::scroller(area->viewport());
    QScrollerProperties props = scroller->scrollerProperties();
    // A tap reaches the cell at once; only a drag scrolls. No rubber band past the ends of a short list.
    props.setScrollMetric(QScrollerProperties::MousePressEventDelay, 0);
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    // The properties edited above are a copy and take effect only once handed back.
    scroller->setScrollerProperties(props);
    const QString sheet = thinScrollBarStyleSheet();
    area->verticalScrollBar()->setStyleSheet(sheet);
    area->horizontalScrollBar()->setStyleSheet(sheet);
}

void applyNoteBoxLook(QPlainTextEdit* box, bool scrolls)
{
    if (!box)
        return;
    if (scrolls)
        enableTouchScrolling(box);
    box->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    box->setFont(Theme::font(QStringLiteral("fontBody")));
    // A larger minimum already set by the caller is kept.
    box->setMinimumHeight(qMax(box->minimumHeight(), XLNMinimumTouchSize));
    // The scroll bar rules are appended so that the bars are thin even when `scrolls` is false and
    // enableTouchScrolling() was not called.
    box->setStyleSheet(QStringLiteral("QPlainTextEdit { background-color: %1; color: %2; border: 1px solid %3;"
                                      " border-radius: 6px; }"
                                      "QPlainTextEdit:focus { border: 2px solid %4; }")
                           .arg(Theme::cssColor(QStringLiteral("textFieldBackgroundColor")),
                                Theme::cssColor(QStringLiteral("textFieldTextColor")),
                                Theme::cssColor(QStringLiteral("textFieldBorderColor")),
                                Theme::cssColor(QStringLiteral("accentColor")))
                       + thinScrollBarStyleSheet());
}

// Tries every gap between words and keeps the break whose wider line is narrowest. With words 30,
// 50 and 40 wide and spaces of 5, the whole is 130, a break after the first word gives 95 and
// after the second 85, so the second wins. At most one break is made, whatever `lines` above 1
// says; breaks already in the text become spaces.
QString inLines(const QString& text, const QFont& font, int lines)
{
    const QFontMetrics fm(font);
    const QStringList words = text.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QString best = words.join(QLatin1Char(' '));
    int narrowest = fm.horizontalAdvance(best);
    for (int i = 1; lines > 1 && i < words.size(); ++i) {
        const QString head = words.mid(0, i).join(QLatin1Char(' '));
        const QString tail = words.mid(i).join(QLatin1Char(' '));
        const int widest = qMax(fm.horizontalAdvance(head), fm.horizontalAdvance(tail));
        if (widest < narrowest) {
            narrowest = widest;
            best = head + QLatin1Char('\n') + tail;
        }
    }
    return best;
}

// Steps the size down by 0.5 until every line fits, and settles for the smallest allowed size even
// if the text is still too wide there. For a 16 pixel font and a scale of 0.7 the floor is 11.2:
// the steps run from 15.5 to 11.5, each rounded to whole pixels, and the last resort is 11.
QFont fittedFont(const QFont& base, const QString& text, const QSize& available, qreal minimumScale,
                 bool checkHeight)
{
    if (text.isEmpty() || available.width() <= 0)
        return base;
    const QStringList lines = text.split(QLatin1Char('\n'));
    auto fits = [&](const QFont& f) {
        const QFontMetricsF fm(f);
        qreal widest = 0;
        for (const QString& line : lines)
            widest = qMax(widest, fm.horizontalAdvance(line));
        const qreal height = fm.height() * lines.size();
        return widest <= available.width() && (!checkHeight || height <= available.height() + 0.5);
    };
    if (fits(base))
        return base;
    // A QFont is sized in pixels or in points and reports -1 for the other, so the unit in use has
    // to be kept throughout.
    const bool pixel = base.pixelSize() > 0;
    const qreal size = pixel ? base.pixelSize() : base.pointSizeF();
    const qreal floor = qMax<qreal>(6.0, size * qBound<qreal>(0.1, minimumScale, 1.0));
    QFont f = base;
    for (qreal s = size - 0.5; s >= floor; s -= 0.5) {
        if (pixel)
            f.setPixelSize(qRound(s));
        else
            f.setPointSizeF(s);
        if (fits(f))
            return f;
    }
    if (pixel)
        f.setPixelSize(qRound(floor));
    else
        f.setPointSizeF(floor);
    return f;
}

} // namespace XLNTouch

// To be called when the control appears, before any press reaches it. A time of 0 means no release
// has been seen, and the guard stays unarmed.
void XLNTapGuard::shown()
{
    m_releaseBeforeShow = lastReleaseTimestamp();
    m_armed = m_releaseBeforeShow != 0;
}

// Only the first press after shown() is judged, as the guard disarms at once. With a release at
// 1000 and an interval of 400, a press at 1250 is swallowed and one at 1400 goes through.
bool XLNTapGuard::ignorePress(const QMouseEvent* event)
{
    const bool armed = m_armed;
    m_armed = false;
    m_swallowing = false;
    if (!armed || !event)
        return false;
    const quint64 interval = static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    const quint64 at = event->timestamp();
    // The order test comes first because the times are unsigned: an earlier press would wrap round
    // to a huge difference.
    m_swallowing = at >= m_releaseBeforeShow && at - m_releaseBeforeShow < interval;
    return m_swallowing;
}

// Answers true once for the release that belongs to a swallowed press, so that the control does
// not see half a click.
bool XLNTapGuard::ignoreRelease()
{
    const bool swallow = m_swallowing;
    m_swallowing = false;
    return swallow;
}

quint64 XLNTapGuard::lastReleaseTimestamp()
{
    return ReleaseWatcher::instance()->lastRelease;
}
