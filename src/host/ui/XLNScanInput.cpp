/*
 * Tells the fast key bursts of a scanner from a person's typing and gets each code to the screen
 * that should have it. XLNScannerBurst judges by the gaps between keys and the length of the code.
 * XLNStrayKeysToField watches the whole application: stray characters go to its field, and bursts
 * typed while the field is covered go to m_coveredScan. XLNScanPassThrough watches one field and
 * takes a scan back out of it. Fields register in a shared list, which deliverScan searches from
 * the newest.
 */
#include "ui/XLNScanInput.h"

#include "ui/TopContainerViewController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* TakesScansProperty = "xlnTakesScans";

// In order of construction; an entry turns null when its object dies and is cleared at the next
// registration.
QList<QPointer<XLNStrayKeysToField>>& strayKeysScreens()
{
    static QList<QPointer<XLNStrayKeysToField>> screens;
    return screens;
}

// The mark counts for everything inside the marked widget, so a container can be marked instead of
// each child.
bool takesScansItself(const QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (w->property(TakesScansProperty).toBool())
            return true;
    }
    return false;
}

bool isEnter(const QKeyEvent* key)
{
    return key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
}

bool isTextInput(const QWidget* w)
{
    if (!w || !w->isVisible() || !w->isEnabled())
        return false;
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* rich = qobject_cast<const QTextEdit*>(w))
        return !rich->isReadOnly();
    return qobject_cast<const QAbstractSpinBox*>(w) != nullptr;
}

} // namespace

XLNStrayKeysToField::XLNStrayKeysToField(QLineEdit* field)
    : QObject(field)
    , m_field(field)
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
    auto& screens = strayKeysScreens();
    screens.removeAll(nullptr);
    screens.append(this);
    // The item search reads its own bursts: letters typed before a scan give way to the code.
    markTakesScans(field);
}

void XLNStrayKeysToField::markTakesScans(QWidget* widget)
{
    if (widget)
        widget->setProperty(TakesScansProperty, true);
}

void XLNStrayKeysToField::refusalSound()
{
    QApplication::beep();
}

bool XLNStrayKeysToField::offer(const QString& code)
{
    QLineEdit* field = m_field;
    if (!field)
        return false;
    if (field->isVisible() && field->isEnabled() && !field->isReadOnly() && isOnTop()) {
        field->setFocus(Qt::OtherFocusReason);
        field->setText(code);
        // A typed scan ends in Return, so one follows the text here too. Its text is not
        // printable, so this object's own filter lets it through.
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(field, &enter);
        return true;
    }
    return m_coveredScan && m_coveredScan(code);
}

bool XLNStrayKeysToField::deliverScan(const QString& code, QWidget* from)
{
    // A pad that closed may have left its window: then any screen of a shown window may take it.
    QWidget* window = from && from->window() && from->window()->isVisible() ? from->window() : nullptr;
    // A copy, because a handler run by offer() may open or close screens and so change the list.
    const auto screens = strayKeysScreens();
    for (auto it = screens.crbegin(); it != screens.crend(); ++it) {
        XLNStrayKeysToField* screen = *it;
        if (!screen || !screen->m_field || (window && screen->m_field->window() != window))
            continue;
        if (screen->offer(code))
            return true;
    }
    return false;
}

bool XLNStrayKeysToField::trackCoveredBurst(QWidget* target, QKeyEvent* key)
{
    // Only the key as it reaches the focus (or the bare window), not again as it travels to the parents.
    QWidget* focus = QApplication::focusWidget();
    if (target != (focus ? focus : target->window()) || takesScansItself(focus) || isTextInput(focus))
        return false;
    const QString text = key->text();
    if (isEnter(key)) {
        // The code is kept only when the burst was a scan, so it can be read right after. A scan
        // that is taken swallows the Enter; otherwise the key goes on to the focus.
        if (!m_coveredBurst.enter(key->timestamp()))
            return false;
        return m_coveredScan && m_coveredScan(m_coveredBurst.code());
    }
    if (text.size() == 1 && text.at(0).isPrint() && !text.at(0).isSpace())
        m_coveredBurst.character(text.at(0), key->timestamp());
    else
        m_coveredBurst.reset();
    return false;
}

// With a list sheet and then a receipt sheet shown, a field on the receipt is on top and a field
// on the list is not. Popovers that do not hold the field are passed over, and a field in no sheet
// counts as on top while only popovers are up.
bool XLNStrayKeysToField::isOnTop() const
{
    // From the last sheet shown down: the field's own sheet is reached first unless another covers it.
    // Sheets under the field's own (the list a receipt was opened from) cover nothing of it.
    const auto sheets = TopContainerViewController::visibleContainers();
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
        TopContainerViewController* sheet = *it;
        if (!sheet->isVisible() || sheet->window() != m_field->window())
            continue;
        if (sheet->isAncestorOf(m_field))
            return true;
        if (!sheet->isPopover())
            return false;
    }
    return true;
}

bool XLNStrayKeysToField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_field || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    {
        auto* target = static_cast<QWidget*>(watched);
        QLineEdit* field = m_field;
        // Covered by a sheet or hidden under a pushed screen of the same window: a burst there is the
        // screen's to take or refuse.
        if (m_coveredScan && target->window() == field->window() && (!field->isVisible() || !isOnTop())
            && trackCoveredBurst(target, key))
            return true;
    }
    // Only a single printable character without Ctrl, Alt or the like is moved, so shortcuts,
    // space and Enter stay with the focus.
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).isSpace()
        || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier)))
        return false;
    auto* target = static_cast<QWidget*>(watched);
    QLineEdit* field = m_field;
    if (target->window() != field->window() || !field->isVisible() || !field->isEnabled() || field->isReadOnly())
        return false;
    QWidget* focus = field->window()->focusWidget();
    if (focus == field || isTextInput(focus) || !isOnTop())
        return false;
    // The focus moves first, so that the copy, which passes through this filter as well, finds the
    // field focused and is let through.
    field->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    // The field's own burst reader times the key by when it was typed.
    copy.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(field, &copy);
    return true;
}

// Milliseconds since the previous key, or -1 when there is none. The keys' own timestamps are
// preferred, since a busy event loop delivers keys later than they were typed: stamps 1000 and
// 1040 give 40 however late the second is read. Missing or backward stamps fall back to the time
// since the last key was read.
qint64 XLNScannerBurst::sinceLast(quint64 typedAt) const
{
    if (!m_lastRead.isValid())
        return -1;
    if (typedAt != 0 && m_lastTyped != 0 && typedAt >= m_lastTyped)
        return qint64(typedAt - m_lastTyped);
    return m_lastRead.elapsed();
}

void XLNScannerBurst::keyAt(quint64 typedAt)
{
    m_lastRead.start();
    m_lastTyped = typedAt;
}

// Answers true when the character starts a new burst; a gap of exactly MaxGapMs still continues
// the old one.
bool XLNScannerBurst::character(QChar ch, quint64 typedAt)
{
    const qint64 gap = sinceLast(typedAt);
    const bool starts = gap < 0 || gap > MaxGapMs;
    if (starts)
        m_code.clear();
    m_code.append(ch);
    keyAt(typedAt);
    return starts;
}

bool XLNScannerBurst::enter(quint64 typedAt)
{
    const qint64 gap = sinceLast(typedAt);
    const bool scan = gap >= 0 && gap <= MaxEnterGapMs && m_code.size() >= MinLength;
    if (!scan)
        m_code.clear();
    // The clock stops either way, so the next character starts afresh, while an accepted code
    // stays in m_code for the caller.
    m_lastRead.invalidate();
    m_lastTyped = 0;
    return scan;
}

void XLNScannerBurst::reset()
{
    m_code.clear();
    m_lastRead.invalidate();
    m_lastTyped = 0;
}

XLNScanPassThrough::XLNScanPassThrough(QWidget* field, ScanHandler handler)
    : QObject(field)
    , m_field(field)
    , m_handler(std::move(handler))
{
    field->installEventFilter(this);
}

QString XLNScanPassThrough::text() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_field.data()))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_field.data()))
        return plain->toPlainText();
    return {};
}

int XLNScanPassThrough::cursor() const
{
    if (auto* line = qobject_cast<QLineEdit*>(m_field.data()))
        return line->cursorPosition();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(m_field.data()))
        return plain->textCursor().position();
    return 0;
}

void XLNScanPassThrough::putBack(const QString& text, int cursor)
{
    if (auto* line = qobject_cast<QLineEdit*>(m_field.data())) {
        line->setText(text);
        line->setCursorPosition(cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(m_field.data())) {
        plain->setPlainText(text);
        QTextCursor c = plain->textCursor();
        c.setPosition(std::clamp(cursor, 0, int(text.size())));
        plain->setTextCursor(c);
    }
}

bool XLNScanPassThrough::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_field || event->type() != QEvent::KeyPress || !m_handler)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    const QString typed = key->text();
    if (isEnter(key)) {
        if (!m_burst.enter(key->timestamp()))
            return false;
        // Both states are read before anything changes. With ab in the field and 12345678 scanned
        // behind it, the field shows ab12345678; it returns to ab for the handler, and to
        // ab12345678 if the handler refuses, so that Enter then acts on what was typed.
        const QString code = m_burst.code();
        const QString withBurst = text();
        const int cursorWithBurst = cursor();
        // The field as before the burst, then the scan: a filter narrows nothing by a code it never meant.
        putBack(m_textBefore, m_cursorBefore);
        if (m_handler(code))
            return true;
        putBack(withBurst, cursorWithBurst);
        return false;
    }
    if (typed.size() == 1 && typed.at(0).isPrint() && !typed.at(0).isSpace()
        && !(key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        // Read before the character arrives, since the filter runs ahead of the field; kept only
        // when this character starts a burst.
        const QString before = text();
        const int cursorBefore = cursor();
        if (m_burst.character(typed.at(0), key->timestamp())) {
            m_textBefore = before;
            m_cursorBefore = cursorBefore;
        }
        return false;
    }
    // Any other key, such as a space, an arrow or a shortcut, breaks the burst.
    m_burst.reset();
    return false;
}
