/*
 * Implements a drop-down style choice: a button that keeps text and data pairs, shows the current
 * text and offers the others in a popover. showChoices turns each item into a picker entry whose
 * codeid is the item's index, and the done callback feeds that codeid to setCurrentIndex, which
 * updates the caption and emits currentIndexChanged. Index -1 stands for no choice.
 */
#include "ui/controls/ChoiceButton.h"

#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"

ChoiceButton::ChoiceButton(QWidget* parent) : XLNButton(parent)
{
    applyButtonStyle(XLNButton::Secondary);
    setMinimumHeight(XLNMinimumTouchSize);
    connect(this, &QPushButton::clicked, this, [this] { showChoices(); });
}

void ChoiceButton::addItem(const QString& text, const QVariant& data)
{
    m_items.append({text, data});
    // The first item added while nothing is chosen becomes current, which emits
    // currentIndexChanged(0) to slots connected by then.
    if (m_current < 0)
        setCurrentIndex(0);
    refreshText();
}

void ChoiceButton::clear()
{
    m_items.clear();
    // Set directly rather than through setCurrentIndex, so clearing emits no signal.
    m_current = -1;
    refreshText();
}

void ChoiceButton::setCurrentIndex(int index)
{
    // With three items, -1 to 2 are accepted; choosing the current index again emits nothing.
    if (index < -1 || index >= count() || index == m_current)
        return;
    m_current = index;
    refreshText();
    emit currentIndexChanged(index);
}

QVariant ChoiceButton::itemData(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).data : QVariant();
}

QString ChoiceButton::itemText(int index) const
{
    return index >= 0 && index < count() ? m_items.at(index).text : QString();
}

void ChoiceButton::setItemText(int index, const QString& text)
{
    if (index < 0 || index >= count())
        return;
    m_items[index].text = text;
    refreshText();
}

int ChoiceButton::findData(const QVariant& data) const
{
    // The first match wins when several items hold equal data.
    for (int i = 0; i < count(); ++i) {
        if (m_items.at(i).data == data)
            return i;
    }
    return -1;
}

void ChoiceButton::refreshText()
{
    // The arrow says a list opens; the text is the choice itself.
    setText(currentText() + QStringLiteral("  ▾"));
}

ModelDataPickerTableViewController* ChoiceButton::showChoices()
{
    // A list that is still open blocks a second one, and the caller gets null.
    if (m_items.isEmpty() || m_list)
        return nullptr;
    ModelDataPickerObjectList entries;
    for (int i = 0; i < count(); ++i) {
        auto entry = ModelDataPickerObject::create();
        entry->setCodeid(i);
        entry->setDescr(m_items.at(i).text);
        entry->setSelectedAsChecked(i == m_current);
        entries << entry;
    }
    auto picker = ModelDataPicker::initWithPickerObjects(entries);
    picker->setRowHeight(56);
    auto* list = newFromXib<ModelDataPickerTableViewController>();
    list->setDelegate(this);
    list->setModelDataPicker(picker);
    list->setSearchViewType(0);
    list->setShowCellCheckMarkWithoutSelection(true);
    list->setNavigationBarHidden(true);
    // Shows at most seven rows: three items give 168, ten give 392.
    list->setPreferredContentSize(QSize(qMax(width(), 320), qMin(56 * count(), 56 * 7)));
    m_list = list;
    list->presentAsPopoverFromView(this);
    return list;
}

void ChoiceButton::didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                                     const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    // No item leaves the choice as it was; a codeid past the end, after the items changed, is
    // refused by the range check in setCurrentIndex.
    if (item)
        setCurrentIndex(item->codeid());
}

ModelDataPickerTableViewController* ChoiceButton::choicesList() const
{
    return m_list.data();
}
