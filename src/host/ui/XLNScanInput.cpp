#include "ui/XLNScanInput.h"

#include "ui/TopContainerViewController.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

namespace {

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
}

bool XLNStrayKeysToField::isOnTop() const
{
    for (TopContainerViewController* sheet : TopContainerViewController::visibleContainers()) {
        if (sheet->isVisible() && !sheet->isPopover() && sheet->window() == m_field->window()
            && !sheet->isAncestorOf(m_field))
            return false;
    }
    return true;
}

bool XLNStrayKeysToField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_field || !watched->isWidgetType())
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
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
    field->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    QCoreApplication::sendEvent(field, &copy);
    return true;
}

bool XLNScannerBurst::fast() const
{
    return m_last.isValid() && m_last.elapsed() <= MaxGapMs;
}

bool XLNScannerBurst::character(QChar ch)
{
    const bool starts = !fast();
    if (starts)
        m_code.clear();
    m_code.append(ch);
    m_last.start();
    return starts;
}

bool XLNScannerBurst::enter()
{
    const bool scan = fast() && m_code.size() >= MinLength;
    if (!scan)
        reset();
    m_last.invalidate();
    return scan;
}

void XLNScannerBurst::reset()
{
    m_code.clear();
    m_last.invalidate();
}
