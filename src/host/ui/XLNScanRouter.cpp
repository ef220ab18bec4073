#include "ui/XLNScanRouter.h"

#include "ui/AlertControllerMethods.h"
#include "ui/TopContainerViewController.h"
#include "ui/XLNNavigationController.h"

#include <QAbstractSpinBox>
#include <QDateTimeEdit>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include <algorithm>

namespace {

constexpr const char* TakesCodesProperty = "xlnTakesCodes";
const QString kScanRefusedTitle = QStringLiteral("alertTitleScanRefused");
const QString kScanCoveredMessage = QStringLiteral("alertMessageScanCovered");

struct ScanScreen {
    QPointer<QWidget> screen;
    QPointer<QLineEdit> codes;
    XLNScanRouter::ScanHandler inSight;
    XLNScanRouter::CoveredWords coveredWords;
};

QList<ScanScreen>& scanScreens()
{
    static QList<ScanScreen> screens;
    return screens;
}

// Hands every key to the router of the window it was typed in, once: as it reaches the focus (or the bare
// window), not again as it travels to the parents.
class ScanRouterKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* target = static_cast<QWidget*>(watched);
        QWidget* window = target->window();
        QWidget* focus = QApplication::focusWidget();
        if (!window || target != (focus ? focus : window))
            return false;
        return XLNScanRouter::of(window)->keyPress(static_cast<QKeyEvent*>(event));
    }
};

bool takesCodesItself(const QWidget* w)
{
    // A password is where a badge is scanned.
    if (auto* line = qobject_cast<const QLineEdit*>(w); line && line->echoMode() != QLineEdit::Normal)
        return true;
    for (; w; w = w->parentWidget()) {
        if (w->property(TakesCodesProperty).toBool())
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

bool isDateField(const QWidget* w)
{
    return qobject_cast<const QDateTimeEdit*>(w) != nullptr;
}

// A field whose burst can be taken back out of it.
bool canTakeOut(const QWidget* w)
{
    return qobject_cast<const QLineEdit*>(w) || qobject_cast<const QPlainTextEdit*>(w) || isDateField(w);
}

QString textOf(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->text();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->toPlainText();
    return {};
}

int cursorOf(const QWidget* w)
{
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return line->cursorPosition();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return plain->textCursor().position();
    return 0;
}

QDateTime dateOf(const QWidget* w)
{
    auto* date = qobject_cast<const QDateTimeEdit*>(w);
    return date ? date->dateTime() : QDateTime();
}

void putBack(QWidget* w, const QString& text, int cursor, const QDateTime& date = {})
{
    if (auto* edit = qobject_cast<QDateTimeEdit*>(w)) {
        if (date.isValid())
            edit->setDateTime(date);
    } else if (auto* line = qobject_cast<QLineEdit*>(w)) {
        line->setText(text);
        line->setCursorPosition(cursor);
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(w)) {
        plain->setPlainText(text);
        QTextCursor c = plain->textCursor();
        c.setPosition(std::clamp(cursor, 0, int(text.size())));
        plain->setTextCursor(c);
    }
}

// The sheets of `window` on screen, the last shown last.
QList<TopContainerViewController*> sheetsOf(const QWidget* window)
{
    QList<TopContainerViewController*> out;
    for (TopContainerViewController* sheet : TopContainerViewController::visibleContainers()) {
        if (sheet->isVisible() && sheet->window() == window)
            out << sheet;
    }
    return out;
}

// The sheet `w` lies on (the last shown of those holding it), nullptr for the window's page.
TopContainerViewController* sheetOf(const QWidget* w, const QList<TopContainerViewController*>& sheets)
{
    for (auto it = sheets.crbegin(); it != sheets.crend(); ++it) {
        if ((*it)->isAncestorOf(w))
            return *it;
    }
    return nullptr;
}

// Whether a sheet (not a popover) shown after `layer` covers it.
bool isCovered(const TopContainerViewController* layer, const QList<TopContainerViewController*>& sheets)
{
    const qsizetype from = layer ? sheets.indexOf(layer) + 1 : 0;
    for (qsizetype i = from; i < sheets.size(); ++i) {
        if (!sheets.at(i)->isPopover())
            return true;
    }
    return false;
}

struct CoveringPanel {
    QPointer<QWidget> panel;
    std::function<void()> close;
};

QList<CoveringPanel>& coveringPanels()
{
    static QList<CoveringPanel> panels;
    return panels;
}

// The shown panels covering `w`'s layer that do not hold it.
QList<CoveringPanel> panelsOver(const QWidget* w, const QList<TopContainerViewController*>& sheets)
{
    auto& panels = coveringPanels();
    panels.removeIf([](const CoveringPanel& p) { return !p.panel; });
    TopContainerViewController* layer = sheetOf(w, sheets);
    QList<CoveringPanel> out;
    for (const CoveringPanel& p : std::as_const(panels)) {
        if (p.panel->isVisible() && p.panel->window() == w->window() && p.panel != w && !p.panel->isAncestorOf(w)
            && sheetOf(p.panel, sheets) == layer)
            out << p;
    }
    return out;
}

// Whether a sheet or a popover was shown after `w`'s layer.
bool sheetOver(const QWidget* w, const QList<TopContainerViewController*>& sheets)
{
    TopContainerViewController* layer = sheetOf(w, sheets);
    return (layer ? sheets.indexOf(layer) + 1 : 0) < sheets.size();
}

// Whether anything lies over `w` that a code could change it under: a sheet or a popover shown after its
// layer, a panel covering its layer that does not hold it, or a screen over it in a stack (it is then hidden).
bool coveredForCodes(const QWidget* w, const QList<TopContainerViewController*>& sheets)
{
    if (!w || !w->isVisible())
        return true;
    return sheetOver(w, sheets) || !panelsOver(w, sheets).isEmpty();
}

// Closes the panels over `w` as Escape would (a menu, the totals: nothing typed is lost with them), when no
// sheet or popover lies over it (those may hold what was typed, a list's search: they stay). Answers whether
// `w` is then in sight.
bool uncover(QWidget* w)
{
    const auto sheets = sheetsOf(w->window());
    if (!w->isVisible() || sheetOver(w, sheets))
        return false;
    for (const CoveringPanel& p : panelsOver(w, sheets)) {
        if (p.close)
            p.close();
    }
    return !coveredForCodes(w, sheetsOf(w->window()));
}

// The screen the cashier looks at: that of the last sheet shown, else `fallback`.
QWidget* screenInSight(const QList<TopContainerViewController*>& sheets, QWidget* fallback)
{
    if (!sheets.isEmpty()) {
        if (XLNViewController* shown = sheets.last()->currentScreen())
            return shown;
    }
    return fallback;
}

// Whether `screen` is hidden only by screens pushed over it (or over a screen holding it) in navigation
// stacks: it is then covered, not gone.
bool isStackedUnder(const QWidget* screen)
{
    bool stacked = false;
    for (const QWidget* w = screen; w && !w->isWindow(); w = w->parentWidget()) {
        if (!w->isHidden())
            continue;
        const XLNNavigationController* stack = nullptr;
        for (QWidget* up = w->parentWidget(); up && !stack; up = up->parentWidget())
            stack = qobject_cast<const XLNNavigationController*>(up);
        const auto* page = qobject_cast<const XLNViewController*>(w);
        if (!stack || !page || !stack->viewControllers().contains(const_cast<XLNViewController*>(page)))
            return false;
        stacked = true;
    }
    return stacked;
}

// The registered screens of `window`, top first: those of the last shown sheet (the last registered
// first), then the sheets under it, then the page; within one layer a shown screen before one a stack
// hides. A screen on the page is counted while shown or hidden under the top of its stack; one on a sheet
// also while anything hides it (it then refuses or takes codes covered).
QList<ScanScreen> screensTopFirst(const QWidget* window, const QList<TopContainerViewController*>& sheets)
{
    struct Found {
        qsizetype layer;
        bool shown;
        ScanScreen screen;
    };
    QList<Found> found;
    auto& all = scanScreens();
    all.removeIf([](const ScanScreen& s) { return !s.screen; });
    for (qsizetype n = all.size() - 1; n >= 0; --n) {
        const ScanScreen& s = all.at(n);
        if (s.screen->window() != window)
            continue;
        TopContainerViewController* sheet = sheetOf(s.screen, sheets);
        const bool shown = s.screen->isVisible();
        if (!sheet && !shown && !isStackedUnder(s.screen))
            continue;
        found.append({sheet ? sheets.indexOf(sheet) : -1, shown, s});
    }
    std::stable_sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.layer != b.layer ? a.layer > b.layer : (a.shown && !b.shown);
    });
    QList<ScanScreen> out;
    for (const Found& f : found)
        out << f.screen;
    return out;
}

XLNViewController* screenHolding(QWidget* w)
{
    for (; w; w = w->parentWidget()) {
        if (auto* vc = qobject_cast<XLNViewController*>(w))
            return vc;
    }
    return nullptr;
}

bool usable(const QLineEdit* field)
{
    return field && field->isVisible() && field->isEnabled() && !field->isReadOnly();
}

} // namespace

XLNScanRouter::XLNScanRouter(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

void XLNScanRouter::install()
{
    static ScanRouterKeys* keys = nullptr;
    if (!QCoreApplication::instance())
        return;
    if (!keys)
        keys = new ScanRouterKeys(QCoreApplication::instance());
    // Installed again, a filter moves to the front of the line.
    QCoreApplication::instance()->installEventFilter(keys);
}

XLNScanRouter* XLNScanRouter::of(QWidget* window)
{
    auto* router = window->findChild<XLNScanRouter*>(QString(), Qt::FindDirectChildrenOnly);
    return router ? router : new XLNScanRouter(window);
}

void XLNScanRouter::addScreen(QWidget* screen, QLineEdit* codes, ScanHandler inSight, CoveredWords coveredWords)
{
    install();
    markTakesCodes(codes);
    scanScreens().append({screen, codes, std::move(inSight), std::move(coveredWords)});
}

void XLNScanRouter::markCover(QWidget* panel, std::function<void()> close)
{
    if (panel)
        coveringPanels().append({panel, std::move(close)});
}

void XLNScanRouter::markTakesCodes(QWidget* widget)
{
    if (widget)
        widget->setProperty(TakesCodesProperty, true);
}

void XLNScanRouter::refusalSound()
{
    QApplication::beep();
}

void XLNScanRouter::refuse(const QString& message, QWidget* over)
{
    refusalSound();
    const auto alerts = AlertControllerMethods::visibleAlerts();
    if (std::any_of(alerts.cbegin(), alerts.cend(), [](const auto& alert) { return alert.titleKey == kScanRefusedTitle; }))
        return;
    AlertControllerMethods::showAlert(AlertControllerMethods::KindOK, kScanRefusedTitle, message, screenHolding(over));
}

bool XLNScanRouter::isOnTop(const QWidget* screen)
{
    if (!screen || !screen->isVisible())
        return false;
    return !coveredForCodes(screen, sheetsOf(screen->window()));
}

bool XLNScanRouter::deliver(const QString& code, QWidget* from)
{
    // A pad that closed may have left its window: then any shown window may take it.
    QWidget* window = from && from->window() && from->window()->isVisible() ? from->window() : nullptr;
    if (window)
        return of(window)->route(code);
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && top->isWindow() && of(top)->route(code))
            return true;
    }
    return false;
}

bool XLNScanRouter::route(const QString& code)
{
    if (!m_window)
        return false;
    auto sheets = sheetsOf(m_window);
    for (const ScanScreen& s : screensTopFirst(m_window, sheets)) {
        if (!s.screen)
            continue;
        // Under a cover nothing changes: what the cashier cannot see, nor what was typed on it.
        if (coveredForCodes(s.screen, sheets)) {
            const bool uncovered = uncover(s.screen);
            sheets = sheetsOf(m_window);
            if (!s.screen)
                return true;
            if (!uncovered) {
                const QString words = s.coveredWords ? s.coveredWords() : QString();
                refuse(words.isEmpty() ? kScanCoveredMessage : words, screenInSight(sheets, s.screen));
                return true;
            }
        }
        QPointer<QLineEdit> field = s.codes.data();
        if (usable(field) && !coveredForCodes(field, sheets)) {
            // Words the hand typed into the field stay its own: back once the screen has taken the code out.
            const QString words = field->text();
            const int cursor = field->cursorPosition();
            field->setFocus(Qt::OtherFocusReason);
            field->setText(code);
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
            QCoreApplication::sendEvent(field, &enter);
            if (field && field->text().isEmpty() && !words.isEmpty()) {
                field->setText(words);
                field->setCursorPosition(cursor);
            }
            return true;
        }
        if (s.inSight && s.inSight(code))
            return true;
    }
    return false;
}

bool XLNScanRouter::strayKey(QKeyEvent* key)
{
    // Only the screen on top, by its code field: a covered screen takes a whole burst or nothing.
    const auto sheets = sheetsOf(m_window);
    const auto screens = screensTopFirst(m_window, sheets);
    if (screens.isEmpty())
        return false;
    QLineEdit* field = screens.first().codes;
    if (!usable(field) || coveredForCodes(field, sheets))
        return false;
    field->setFocus(Qt::OtherFocusReason);
    QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
    // The field's own burst reader times the key by when it was typed.
    copy.setTimestamp(key->timestamp());
    QCoreApplication::sendEvent(field, &copy);
    return true;
}

bool XLNScanRouter::keyPress(QKeyEvent* key)
{
    if (!m_window)
        return false;
    QWidget* focus = QApplication::focusWidget();
    // The focus may be left under the top sheet (a field a covered screen focused) or nowhere: keys go to the
    // top sheet only. The key moves the focus into it and is typed there, not lost on the way nor typed into
    // a field out of sight (a code's first character, a code an Enter later finds there, a Backspace or an
    // arrow that edits a sale's field, a Tab that walks the screen beneath). Escape keeps its own way: it
    // leaves the top sheet.
    const auto sheets = sheetsOf(m_window);
    if (key->key() != Qt::Key_Escape && (!focus || isCovered(sheetOf(focus, sheets), sheets))) {
        TopContainerViewController* top = nullptr;
        for (auto it = sheets.crbegin(); it != sheets.crend() && !top; ++it) {
            if (!(*it)->isPopover())
                top = *it;
        }
        QWidget* into = top ? top->containerXLNViewController() : nullptr;
        if (into && into->isVisible()) {
            into->setFocus(Qt::OtherFocusReason);
            QWidget* now = QApplication::focusWidget();
            if (now && now != focus && !isCovered(sheetOf(now, sheets), sheets)) {
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text(), key->isAutoRepeat(), key->count());
                copy.setTimestamp(key->timestamp());
                QCoreApplication::sendEvent(now, &copy);
                return true;
            }
        }
    }
    const bool underSheet = focus && isCovered(sheetOf(focus, sheets), sheets);
    // A field that reads its own bursts (the item search) under a panel (the menu): what it would change is
    // hidden, so the panel closes as Escape would before it takes a character. Under a popover a line field
    // reads none: the router does, as for a field that takes no code, and refuses what it cannot take.
    const bool popoverOver = focus && sheetOver(focus, sheets);
    if (focus && !underSheet && takesCodesItself(focus) && !(popoverOver && qobject_cast<QLineEdit*>(focus))) {
        const QString typed = key->text();
        if (typed.size() == 1 && typed.at(0).isPrint() && !popoverOver && coveredForCodes(focus, sheets))
            uncover(focus);
        m_burst.reset();
        m_typedInto = nullptr;
        return false;
    }
    const bool typing = !underSheet && isTextInput(focus);
    if (isEnter(key))
        return m_burst.enter(key->timestamp()) && burstEnded(focus, typing, underSheet);
    // Shift around a capital (or any modifier) neither ends the burst nor starts one.
    if (XLNScannerBurst::isModifierKey(key->key()))
        return false;
    const QString text = key->text();
    if (text.size() != 1 || !text.at(0).isPrint() || text.at(0).isSpace()
        || (key->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier))) {
        m_burst.reset();
        return false;
    }
    if (m_burst.character(text.at(0), key->timestamp())) {
        m_typedInto = typing && canTakeOut(focus) ? focus : nullptr;
        m_before.clear();
    }
    if (m_typedInto)
        m_before.append({textOf(focus), cursorOf(focus), dateOf(focus)});
    if (!typing && strayKey(key)) {
        // The code field reads the burst from here on.
        m_burst.reset();
        return true;
    }
    return false;
}

// A burst's Enter: the code to the screens; true when the Enter is taken.
bool XLNScanRouter::burstEnded(QWidget* focus, bool typing, bool underSheet)
{
    const QString code = m_burst.code();
    // Where the hand was: the field typed into, or what had the focus.
    QPointer<QWidget> hand = focus;
    QPointer<QWidget> field = m_typedInto;
    const bool intoField = field && field == focus;
    if (intoField) {
        // The field as before the code's first key: a search, a note or a date holds no code it never meant,
        // and keeps the keys the hand typed just before it.
        const Before before = m_before.value(m_burst.codeStart(), m_before.value(0));
        putBack(field, before.text, before.cursor, before.date);
    } else if (typing) {
        // A field that cannot give the burst back keeps it.
        return false;
    }
    if (route(code)) {
        returnTheHand(hand, !underSheet);
        return true;
    }
    // Nothing here takes a code (a sheet over a screen that registers none, the main screen's): said, not
    // lost without a sign, and not left in the field either, where a note or a name would keep it.
    refuse(QStringLiteral("alertMessageScanNotHere"), focus ? focus : m_window.data());
    returnTheHand(hand, !underSheet);
    return true;
}

void XLNScanRouter::returnTheHand(const QPointer<QWidget>& hand, bool afterWords)
{
    if (!hand || !m_window || !hand->isVisible() || !hand->isEnabled())
        return;
    const auto sheets = sheetsOf(m_window);
    QWidget* now = QApplication::focusWidget();
    if (afterWords && isCovered(sheetOf(hand, sheets), sheets)) {
        // A word came up over the hand's field: the field takes the keys again once it is answered.
        if (!isTextInput(hand) || sheets.isEmpty())
            return;
        TopContainerViewController* top = sheets.last();
        QPointer<XLNScanRouter> self(this);
        connect(top, &TopContainerViewController::didDismiss, hand.data(), [self, hand] {
            if (self)
                self->returnTheHand(hand, true);
        });
        return;
    }
    const bool nowCovered = now && isCovered(sheetOf(now, sheets), sheets);
    if (hand != now && (isTextInput(hand) || nowCovered))
        hand->setFocus(Qt::OtherFocusReason);
}
