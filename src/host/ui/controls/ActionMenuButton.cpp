/*
 * Opens a popover list of stored entries on a tap and routes the pick back through the button. A
 * click runs didButtonTapped and then openList, which builds the picker and registers the button
 * as the list's delegate; the done callback passes the picked entry to chooseEntry. That either
 * queues another openList with the nested entries or stores the pick, refreshes the caption and
 * tells the delegate. Entries have to be set before the tap, since an empty list opens nothing.
 */
#include "ui/controls/ActionMenuButton.h"

#include "core/Theme.h"
#include "ui/TopContainerViewController.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

#include <QLabel>

#include <algorithm>

namespace {

constexpr int RowHeight = 56;
constexpr int DefaultBubbleSize = 12;

} // namespace

ActionMenuButton::ActionMenuButton(QWidget* parent)
    : XLNButton(parent)
    , m_bubble(new QLabel(this))
{
    setMinimumSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    setText(QStringLiteral("⋯"));
    m_bubble->setFixedSize(DefaultBubbleSize, DefaultBubbleSize);
    m_bubble->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_bubble->hide();
    connect(this, &QPushButton::clicked, this, &ActionMenuButton::didButtonTapped);
}

ActionMenuButton* ActionMenuButton::buttonWithType(int type)
{
    Q_UNUSED(type);
    auto* button = new ActionMenuButton();
    // With this off, refreshCaption leaves the text alone, so a caption set by the caller survives
    // picks and language changes. The button has no parent yet; the caller has to give it one or
    // delete it.
    button->setShowsSelectedEntry(false);
    return button;
}

std::shared_ptr<ModelDataPickerObject> ActionMenuButton::createModelObjectForActionCodeId(int codeid,
                                                                                          const QString& translationKey)
{
    return ModelDataPickerObject::initWithCodeidAndTranslationKey(codeid, translationKey);
}

void ActionMenuButton::setXlnViewController(XLNViewController* vc)
{
    m_owner = vc;
    // A delegate that is already set wins over the screen; a screen without the delegate interface
    // gives null here.
    if (!m_delegate)
        m_delegate = dynamic_cast<ActionMenuButtonDelegate*>(vc);
}

void ActionMenuButton::applySelectedDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    // Setting the selection from code does not notify the delegate; null brings back the "⋯"
    // caption when the selection is shown.
    m_selected = entry;
    refreshCaption();
}

void ActionMenuButton::setShowsSelectedEntry(bool shows)
{
    m_showsSelected = shows;
    refreshCaption();
}

void ActionMenuButton::refreshCaption()
{
    if (m_showsSelected && m_selected)
        setText(m_selected->displayText());
    else if (m_showsSelected && !m_selected)
        setText(QStringLiteral("⋯"));
}

void ActionMenuButton::applyLanguage()
{
    XLNButton::applyLanguage();
    refreshCaption();
}

void ActionMenuButton::enableBubbleImageViewWithColorThemeAndHeight(const QString& colorName, int height)
{
    const int size = height > 0 ? height : DefaultBubbleSize;
    m_bubble->setFixedSize(size, size);
    // Half the size as radius makes the square a circle: 12 px gives a 6 px radius.
    m_bubble->setStyleSheet(QStringLiteral("background-color: %1; border-radius: %2px;")
                                .arg(Theme::cssColor(colorName))
                                .arg(size / 2));
    m_bubble->move(width() - size - 2, 2);
}

void ActionMenuButton::bubbleImageViewShow(bool show)
{
    m_bubble->setVisible(show);
    m_bubble->raise();
}

bool ActionMenuButton::isBubbleShown() const
{
    // Tests the dot's own hidden flag, so the answer holds even while the button itself is not on
    // screen, where isVisible() would be false.
    return !m_bubble->isHidden();
}

void ActionMenuButton::resizeEvent(QResizeEvent* event)
{
    XLNButton::resizeEvent(event);
    // The dot is placed from the right edge, so each new width needs a new x: width 100 with a 12
    // px dot gives 86.
    m_bubble->move(width() - m_bubble->width() - 2, 2);
}

void ActionMenuButton::didButtonTapped()
{
    openList(m_entries);
}

void ActionMenuButton::openList(const ModelDataPickerObjectList& entries)
{
    if (entries.isEmpty())
        return;
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setRowHeight(RowHeight);
    if (m_showsSelected && m_selected)
        picker->applyPreselectedObjects({m_selected});
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    list->setModelDataPicker(picker);
    list->setDelegate(this);
    // Grows with the entries up to six rows: three entries give 168, six or more give 336.
    const int height = qMin(static_cast<int>(entries.size()) * RowHeight, 6 * RowHeight);
    // As wide as the longest entry on one line (with its image and mark), within the window.
    const QFontMetrics metrics(Theme::font(QStringLiteral("fontBody")));
    int longest = 0;
    for (const auto& entry : entries)
        longest = qMax(longest, metrics.horizontalAdvance(entry ? entry->displayText() : QString()));
    const QWidget* area = TopContainerViewController::mainWindow() ? TopContainerViewController::mainWindow() : window();
    const int widest = area ? qMax(280, area->width() - 32) : 10000;
    // With a longest text of 300, a button 120 wide and a window of 400, the wish is 396 but the
    // window allows 368, so 368 is used.
    list->setPreferredContentSize(QSize(qMin(widest, std::max({280, width(), longest + 96})), height));
    m_picker = list;
    list->presentAsPopoverFromView(this);
}

void ActionMenuButton::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    if (item)
        chooseEntry(item);
}

void ActionMenuButton::chooseEntry(const std::shared_ptr<ModelDataPickerObject>& entry)
{
    if (!entry)
        return;
    const ModelDataPickerObjectList next = entry->objectEntries();
    // The entry of the first step is neither stored nor reported. Using the button as context
    // drops the queued call if the button is destroyed first.
    if (m_preActionStep == 1 && !next.isEmpty()) {
        // The list closes after this answer; the second step opens once it is gone.
        QMetaObject::invokeMethod(this, [this, next] { openList(next); }, Qt::QueuedConnection);
        return;
    }
    // Stored before the delegate is called, so selectedDataPickerObject() already returns the new
    // entry there.
    m_selected = entry;
    refreshCaption();
    if (auto* d = m_delegate.get())
        d->actionMenuButtonDidSelectActionDataPickerObject(this, entry);
}
