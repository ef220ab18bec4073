#include "support/Taps.h"

#include "support/GuiTestApplication.h"
#include "core/Language.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNScannerBurst.h"
#include "ui/XLNViewController.h"

#include <QAbstractButton>
#include <QCalendarWidget>
#include <QTableView>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QTest>
#include <QWindow>
#include <QtTest/qtestspontaneevent.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

namespace {

QString plain(QString text)
{
    return text.remove(QLatin1Char('&')).trimmed();
}

bool showsText(const QWidget* w, const QString& wanted, const QString& translated)
{
    if (auto* button = qobject_cast<const XLNButton*>(w); button && button->translationKey() == wanted)
        return true;
    if (auto* label = qobject_cast<const XLNLabel*>(w); label && label->translationKey() == wanted)
        return true;
    QString shown;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        shown = plain(button->text());
    else if (auto* label = qobject_cast<const QLabel*>(w))
        shown = plain(label->text());
    return !shown.isEmpty() && (shown == wanted || shown == translated);
}

// Where to look, the top-most first: the sheets on screen, then the given root or the visible windows.
QList<QWidget*> searchRoots(QWidget* root)
{
    QList<QWidget*> roots;
    const auto sheets = Taps::visibleSheets();
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it)
        roots << *it;
    if (root) {
        roots << root;
    } else {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                roots << top;
        }
    }
    return roots;
}

QWidget* keyboardWindow(QWidget* hint)
{
    if (QWidget* active = QApplication::activeWindow())
        return active;
    if (hint)
        return hint->window();
    if (QWidget* focus = QApplication::focusWidget())
        return focus->window();
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible())
            return top;
    }
    return nullptr;
}

// Milliseconds of a monotonic clock; never 0, which a key event reads as "no time".
quint64 typingClock()
{
    QElapsedTimer now;
    now.start();
    return quint64(std::max<qint64>(now.msecsSinceReference(), 1));
}

// One key pressed and released, stamped `typedAt`, delivered the way the window system delivers it: the
// focus may let a shortcut take the press, then the window picks the receiver (a grabber, a popup, its
// focus) and the key travels up from there unless taken.
// One key event as from the device (sendEvent would make it the program's own), to the window.
void sendKeyEvent(QWindow* window, QEvent::Type type, int key, Qt::KeyboardModifiers modifiers, const QString& text,
                  quint64 typedAt)
{
    if (!window)
        return;
    QKeyEvent event(type, key, modifiers, text);
    event.setTimestamp(typedAt);
    QSpontaneKeyEvent::setSpontaneous(&event);
    QCoreApplication::instance()->notify(window, &event);
}

void typeKey(QWidget* top, int key, const QString& text, quint64 typedAt,
             Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QPointer<QWindow> window = top->windowHandle();
    QWidget* focus = QWidget::keyboardGrabber();
    if (QWidget* popup = QApplication::activePopupWidget(); !focus && popup)
        focus = popup->focusWidget() ? popup->focusWidget() : popup;
    if (!focus && window)
        focus = qobject_cast<QWidget*>(window->focusObject());
    const bool pressTaken = focus && qt_sendShortcutOverrideEvent(focus, typedAt, key, modifiers, text);
    if (!pressTaken)
        sendKeyEvent(window, QEvent::KeyPress, key, modifiers, text, typedAt);
    sendKeyEvent(window, QEvent::KeyRelease, key, modifiers, text, typedAt);
    QCoreApplication::processEvents();
}

// A character as a keyboard or a scanner types it: a capital with Shift pressed before it and released
// after it, each a key of its own stamped one after the other. `typedAt` moves past the keys used.
void typeKey(QWidget* top, QChar ch, quint64& typedAt, quint64 step)
{
    const int key = QTest::asciiToKey(ch.toLatin1());
    if (!ch.isUpper()) {
        typeKey(top, key, QString(ch), typedAt);
        typedAt += step;
        return;
    }
    QPointer<QWindow> window = top->windowHandle();
    sendKeyEvent(window, QEvent::KeyPress, Qt::Key_Shift, Qt::ShiftModifier, QString(), typedAt);
    QCoreApplication::processEvents();
    typedAt += step;
    typeKey(top, key, QString(ch), typedAt, Qt::ShiftModifier);
    typedAt += step;
    sendKeyEvent(window, QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier, QString(), typedAt);
    QCoreApplication::processEvents();
    typedAt += step;
}

void typeKey(QWidget* top, QChar ch, quint64 typedAt)
{
    typeKey(top, ch, typedAt, 0);
}

void typeKey(QWidget* top, Qt::Key key, quint64 typedAt)
{
    const char ascii = QTest::keyToAscii(key);
    typeKey(top, key, ascii ? QString(QChar::fromLatin1(ascii)) : QString(), typedAt);
}

QString describeWidget(const QWidget* w)
{
    if (!w)
        return QStringLiteral("nothing");
    QString text;
    if (auto* button = qobject_cast<const QAbstractButton*>(w))
        text = button->text();
    else if (auto* label = qobject_cast<const QLabel*>(w))
        text = label->text();
    return QStringLiteral("%1 '%2' \"%3\"").arg(QString::fromLatin1(w->metaObject()->className()), w->objectName(), text);
}

} // namespace

namespace Taps {

QList<QWidget*> findAllByText(const QString& text, QWidget* root)
{
    const QString wanted = plain(text);
    const QString translated = plain(Language::translate(wanted));
    QList<QWidget*> found;
    for (QWidget* r : searchRoots(root)) {
        QList<QWidget*> candidates{r};
        candidates += r->findChildren<QWidget*>();
        // Buttons first: an alert's title may read as its verb.
        std::stable_partition(candidates.begin(), candidates.end(),
                              [](QWidget* w) { return qobject_cast<QAbstractButton*>(w) != nullptr; });
        for (QWidget* w : std::as_const(candidates)) {
            if (w->isVisible() && showsText(w, wanted, translated) && !found.contains(w))
                found << w;
        }
    }
    return found;
}

QWidget* findByText(const QString& text, QWidget* root)
{
    const auto found = findAllByText(text, root);
    return found.isEmpty() ? nullptr : found.first();
}

QWidget* findByName(const QString& objectName, QWidget* root)
{
    for (QWidget* r : searchRoots(root)) {
        if (r->objectName() == objectName && r->isVisible())
            return r;
        for (QWidget* w : r->findChildren<QWidget*>(objectName)) {
            if (w->isVisible())
                return w;
        }
    }
    return nullptr;
}

// The spot of `widget` a finger would touch, in its window; null when it cannot be touched there.
static std::optional<QPoint> touchableSpot(const char* what, QWidget* widget, QPoint at)
{
    if (!widget || !widget->isVisible()) {
        ADD_FAILURE() << what << " on " << describeWidget(widget).toStdString() << ": not on screen";
        return std::nullopt;
    }
    QWidget* top = widget->window();
    const QPoint local = at.x() < 0 ? widget->rect().center() : at;
    const QPoint spot = widget->mapTo(top, local);
    if (!top->rect().contains(spot)) {
        ADD_FAILURE() << what << " on " << describeWidget(widget).toStdString() << ": outside the window at ("
                      << spot.x() << "," << spot.y() << ")";
        return std::nullopt;
    }
    QWidget* hit = top->childAt(spot);
    if (!hit)
        hit = top;
    if (hit != widget && !widget->isAncestorOf(hit)) {
        ADD_FAILURE() << what << " on " << describeWidget(widget).toStdString() << ": covered by "
                      << describeWidget(hit).toStdString();
        return std::nullopt;
    }
    return spot;
}

bool tap(QWidget* widget, QPoint at)
{
    const auto spot = touchableSpot("tap", widget, at);
    if (!spot)
        return false;
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, *spot);
    settle();
    return true;
}

bool drag(QWidget* widget, QPoint by, QPoint at)
{
    const auto spot = touchableSpot("drag", widget, at);
    if (!spot)
        return false;
    QWindow* window = widget->window()->windowHandle();
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, *spot);
    constexpr int steps = 8;
    for (int i = 1; i <= steps; ++i)
        QTest::mouseMove(window, *spot + by * i / steps, 10);
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, *spot + by, 10);
    settle();
    return true;
}

bool tapText(const QString& text, QWidget* root)
{
    QWidget* w = findByText(text, root);
    if (!w) {
        ADD_FAILURE() << "nothing visible shows \"" << text.toStdString() << "\"";
        return false;
    }
    return tap(w);
}

bool tapName(const QString& objectName, QWidget* root)
{
    QWidget* w = findByName(objectName, root);
    if (!w) {
        ADD_FAILURE() << "nothing visible is named \"" << objectName.toStdString() << "\"";
        return false;
    }
    return tap(w);
}

bool tapOutside(TopContainerViewController* sheet)
{
    if (!sheet || !sheet->isVisible()) {
        ADD_FAILURE() << "no sheet on screen to tap outside of";
        return false;
    }
    const QRect panel = sheet->panel()->geometry();
    // The largest free band beside the panel.
    const QList<QPoint> spots{{panel.left() / 2, sheet->height() / 2},
                              {(panel.right() + sheet->width()) / 2, sheet->height() / 2},
                              {sheet->width() / 2, panel.top() / 2},
                              {sheet->width() / 2, (panel.bottom() + sheet->height()) / 2}};
    for (const QPoint& p : spots) {
        if (sheet->rect().contains(p) && !panel.adjusted(-2, -2, 2, 2).contains(p))
            return tap(sheet, p);
    }
    ADD_FAILURE() << "the sheet covers its whole window: there is no outside to tap";
    return false;
}

void scan(const QString& code, QWidget* window)
{
    QWidget* top = keyboardWindow(window);
    ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
    quint64 typedAt = typingClock();
    for (const QChar ch : code)
        typeKey(top, ch, typedAt, 1);
    typeKey(top, Qt::Key_Return, typedAt);
    settle();
}

void scanEnterLate(const QString& code, int lateMs, QWidget* window)
{
    QWidget* top = keyboardWindow(window);
    ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
    quint64 typedAt = typingClock();
    for (const QChar ch : code)
        typeKey(top, ch, typedAt, 1);
    QTest::qWait(lateMs);
    QWidget* now = keyboardWindow(window);
    ASSERT_TRUE(now && now->windowHandle()) << "no window takes the keyboard";
    typeKey(now, Qt::Key_Return, typingClock());
    settle();
}

void scanWithLateKey(const QString& code, int lateAfter, int lateMs, const QString& typed, int handMs, QWidget* window)
{
    QWidget* top = keyboardWindow(window);
    ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
    // A pause after whatever was typed just before (longer than any gap within a run of keys), so that
    // the hand's keys here start a run of their own; never before a key typed earlier.
    quint64 typedAt = typingClock() + 2 * quint64(XLNScannerBurst::MaxGapMs);
    for (const QChar ch : typed) {
        typeKey(top, ch, typedAt, 0);
        typedAt += quint64(handMs);
    }
    for (qsizetype i = 0; i < code.size(); ++i) {
        typeKey(top, code.at(i), typedAt, 1);
        // The next key `lateMs` after this one, not 1 ms.
        if (i + 1 == lateAfter)
            typedAt += quint64(std::max(lateMs - 1, 0));
    }
    typeKey(top, Qt::Key_Return, typedAt);
    settle();
}

void pressKey(int key, QWidget* window)
{
    QWidget* top = keyboardWindow(window);
    ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
    typeKey(top, Qt::Key(key), typingClock());
    settle();
}

void typeByHand(const QString& text, int msPerKey, QWidget* window)
{
    for (const QChar ch : text) {
        QTest::qWait(msPerKey);
        QWidget* top = keyboardWindow(window);
        ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
        typeKey(top, ch, typingClock());
    }
    settle();
}

void typedWhileBusy(const QString& text, int msPerKey, QWidget* window)
{
    QWidget* top = keyboardWindow(window);
    ASSERT_TRUE(top && top->windowHandle()) << "no window takes the keyboard";
    // The last key was typed just now, the others before it.
    quint64 typedAt = typingClock() - quint64(std::max<qsizetype>(text.size() - 1, 0)) * quint64(msPerKey);
    for (const QChar ch : text) {
        typeKey(top, ch, typedAt);
        typedAt += quint64(msPerKey);
    }
    settle();
}

QList<TopContainerViewController*> visibleSheets()
{
    QList<TopContainerViewController*> out;
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers()) {
        if (c->isVisible())
            out << c;
    }
    return out;
}

TopContainerViewController* topSheet()
{
    const auto sheets = visibleSheets();
    return sheets.isEmpty() ? nullptr : sheets.last();
}

void settle()
{
    GuiTestApplication::processEvents();
    GuiTestApplication::processEvents();
}

} // namespace Taps

bool Taps::tapCalendarDay(QCalendarWidget* calendar, int day)
{
    auto* days = calendar ? calendar->findChild<QTableView*>() : nullptr;
    if (!days) {
        ADD_FAILURE() << "no calendar";
        return false;
    }
    QAbstractItemModel* model = days->model();
    const QDate wanted(calendar->yearShown(), calendar->monthShown(), day);
    // Days of the neighbouring months share the first and last rows: in the first week a number past 7 is
    // the month before's, in the fifth and sixth one under 15 the month after's.
    for (int row = 1; row < model->rowCount(); ++row)
        for (int column = 0; column < model->columnCount(); ++column) {
            const QModelIndex index = model->index(row, column);
            if (model->data(index, Qt::DisplayRole).toInt() != day || (row == 1 && day > 7) || (row >= 5 && day < 15))
                continue;
            return wanted.isValid() && tap(days->viewport(), days->visualRect(index).center());
        }
    ADD_FAILURE() << "day " << day << " is not shown";
    return false;
}
