/*
 * Shows one row's value in a text field and carries a new value, whichever editor gave it, back to
 * the row and its edit delegate. Loading a row decides whether the field can be typed in; for
 * list, date and number rows the event filter opens the matching editor on a left click instead.
 * Typed text, calendar days and list choices that write a column meet in
 * applyColumnValueAndRefreshDisplayValue, which converts, asks, writes and tells in that order.
 * The number pad reaches the same steps through the cell's own Should and Did overrides. Without a
 * loaded item nothing is written.
 */
#include "ui/controls/EditTableViewCell.h"

#include "core/NumberMethods.h"
#include "ui/controls/DatePickerViewController.h"
#include "ui/controls/EditTableViewItem.h"
#include "ui/controls/ModelDataPicker.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/NumPadViewController.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPointer>

EditTableViewCell::EditTableViewCell(QWidget* parent)
    : XLNTableViewCell(parent)
    , m_titleLabel(new XLNLabel(this))
    , m_textField(new XLNTextField(this))
    , m_rightButton(new XLNButton(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(12, 4, 12, 4);
    layout->setSpacing(8);
    m_titleLabel->setWordWrap(true);
    m_textField->setMinimumHeight(XLNMinimumTouchSize);
    m_textField->setMinimumWidth(160);
    m_rightButton->setFixedSize(XLNMinimumTouchSize, XLNMinimumTouchSize);
    m_rightButton->hide();
    layout->addWidget(m_titleLabel, 1);
    layout->addWidget(m_textField, 1);
    layout->addWidget(m_rightButton);

    // The field handles its own mouse events, so the cell has to filter them to open a picker or
    // pad on a click.
    m_textField->installEventFilter(this);
    // QLineEdit emits textEdited for the user's edits only, not for setText, so
    // refreshDisplayValue never reports a keystroke to the delegate.
    connect(m_textField, &QLineEdit::textEdited, this, &EditTableViewCell::textEdited);
    connect(m_textField, &QLineEdit::editingFinished, this, &EditTableViewCell::editingFinished);
    connect(m_rightButton, &QPushButton::clicked, this, &EditTableViewCell::didRightButtonTapped);
}

void EditTableViewCell::loadWithEditTableViewItem(const std::shared_ptr<EditTableViewItem>& item)
{
    m_item = item;
    // A null item detaches the row but leaves the old caption and text on screen; the m_item
    // checks elsewhere then stop any write.
    if (!item)
        return;
    m_titleLabel->setText(item->titleText());
    // Number rows take their digits from the pad: a touch screen has no keyboard to type them.
    // Dates come from the calendar, choices from the list.
    m_textField->setReadOnly(item->isDisplayOnly() || item->isNumeric() || item->isPickerRow() || item->isDateRow());
    m_textField->setAlignment(item->isNumeric() ? Qt::AlignRight : Qt::AlignLeft);
    refreshDisplayValue();
}

void EditTableViewCell::refreshDisplayValue()
{
    // The text is remembered as well as shown, because the next keystroke must report what stood
    // in the field before it.
    m_shownText = m_item ? m_item->displayValue() : QString();
    m_textField->setText(m_shownText);
}

void EditTableViewCell::applyRightButtonImageNameFromBundlePathForState(const QString& imageName, int bundle, int state)
{
    Q_UNUSED(bundle);
    Q_UNUSED(state);
    m_rightButton->applyImageName(imageName);
    m_hasRightButton = true;
    m_rightButton->show();
}

void EditTableViewCell::applyRightButtonTranslationKey(const QString& key)
{
    m_rightButton->applyTranslationKey(key);
    // setFixedSize raises both the minimum and the maximum width to QWIDGETSIZE_MAX, which frees
    // the button from its square size. The next line must follow it to bring the minimum back
    // down, or the button would demand that huge width; the height stays fixed.
    m_rightButton->setFixedSize(QWIDGETSIZE_MAX, XLNMinimumTouchSize);
    m_rightButton->setMinimumWidth(XLNMinimumTouchSize);
    m_hasRightButton = true;
    m_rightButton->show();
}

void EditTableViewCell::applyRightButtonTintColorName(const QString& colorName)
{
    m_rightButton->applyThemeTextColorName(colorName);
}

void EditTableViewCell::didRightButtonTapped()
{
    if (auto* d = m_cellDelegate.get())
        d->editTableViewCellEditViewDidRightButtonTappedWithEditTableViewItem(this, m_textField, m_item.get());
}

// Needs a loaded item, which the callers check. It asks and tells no delegate, so the question
// must be settled before this call.
void EditTableViewCell::writeValue(const QVariant& value, bool refresh)
{
    m_item->setColumnValue(value);
    if (refresh)
        refreshDisplayValue();
}

bool EditTableViewCell::applyColumnValueAndRefreshDisplayValue(const QVariant& value, bool refresh)
{
    if (!m_item)
        return false;
    // Converted before the delegate is asked, so it judges the value that would really be stored:
    // 2.6 given to a whole-number row is asked about, written and reported as 3.
    const QVariant v = m_item->valueForInput(value);
    const QString display = m_item->displayValueForValue(v);
    EditDelegateValue* d = m_editDelegate.get();
    if (d && !d->editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, v, display, m_item->columnName(), m_item->getMainModel(), m_item.get())) {
        // Puts the stored value back in the field, so refused text does not stay on screen. This
        // happens even when refresh is false.
        refreshDisplayValue();
        return false;
    }
    // Written before the delegate is told, so a delegate that reads the row's column in its Did
    // method finds the new value there.
    writeValue(v, refresh);
    if (d)
        d->editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, v, display, m_item->columnName(), m_item->getMainModel(), m_item.get());
    return true;
}

// Answers the pad's question by passing it to the cell's own delegate, with the cell as sender and
// the column, record and item of the loaded row instead of the arguments received. Only the value
// is used, after conversion. Without a delegate the value is accepted; without an item it is
// refused.
bool EditTableViewCell::editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    Q_UNUSED(sender); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    if (!m_item)
        return false;
    const QVariant v = m_item->valueForInput(value);
    EditDelegateValue* d = m_editDelegate.get();
    return !d
        || d->editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, v, m_item->displayValueForValue(v), m_item->columnName(), m_item->getMainModel(), m_item.get());
}

// Writes without asking again, since the Should override above is where a value can be refused.
// The raw value is converted here too, because the result of the earlier conversion is not kept.
void EditTableViewCell::editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
    QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
    const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item)
{
    Q_UNUSED(sender); Q_UNUSED(displayValue); Q_UNUSED(column); Q_UNUSED(model); Q_UNUSED(item);
    if (!m_item)
        return;
    const QVariant v = m_item->valueForInput(value);
    writeValue(v, true);
    if (auto* d = m_editDelegate.get())
        d->editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, v, m_item->displayValueForValue(v), m_item->columnName(), m_item->getMainModel(), m_item.get());
}

NumPadViewController* EditTableViewCell::presentNumPadViewController()
{
    if (!m_item || !m_item->isNumeric() || m_item->isDisplayOnly())
        return nullptr;
    auto* pad = newFromXib<NumPadViewController>();
    pad->setEditTextViewDelegate(this);
    pad->setModel(m_item->getMainModel());
    pad->setColumn(m_item->columnName());
    pad->setEditTableViewItem(m_item.get());
    pad->setDecimalDigits(m_item->decimalDigits());
    pad->setEnableRightLayout(true);
    pad->setNumPadTitle(m_item->titleText());
    // The pad starts from the column's value, not from the field's text, which may carry grouping
    // or a currency sign.
    pad->applySelectedNumber(optionalNumber(m_item->columnValue()));
    XLNViewController* screen = nullptr;
    // Climbs the parent chain and stops at the nearest enclosing view controller, so the pad
    // belongs to the innermost screen that holds this cell.
    for (QWidget* w = parentWidget(); w && !screen; w = w->parentWidget())
        screen = qobject_cast<XLNViewController*>(w);
    pad->presentAsKeyboardFromViewController(screen);
    return pad;
}

DatePickerViewController* EditTableViewCell::presentDatePicker()
{
    if (!m_item || !m_item->isDateRow() || m_item->isDisplayOnly())
        return nullptr;
    auto* picker = newFromXib<DatePickerViewController>();
    picker->setMinimumDate(m_item->minimumDate());
    picker->setMaximumDate(m_item->maximumDate());
    picker->setSelectedDate(m_item->columnValue().toDateTime().date());
    // The callback can outlive the cell, for example when the list is rebuilt while the calendar
    // is open. QPointer turns null when the cell is destroyed, where a captured this would dangle.
    QPointer<EditTableViewCell> self(this);
    picker->setOnDateChosen([self](const QDate& date) {
        if (self)
            self->applyDatePickerSelection(date);
    });
    picker->presentAsPopoverFromView(m_textField);
    return picker;
}

bool EditTableViewCell::applyDatePickerSelection(const QDate& date)
{
    // Checked again because the cell may have been loaded with another row, or its row made
    // display only, since the calendar opened.
    if (!m_item || !m_item->isDateRow() || m_item->isDisplayOnly())
        return false;
    return applyColumnValueAndRefreshDisplayValue(QDateTime(date, QTime(0, 0)), true);
}

void EditTableViewCell::textEdited(const QString& text)
{
    // Taken before m_shownText is overwritten: typing c after ab reports abc as the text and ab as
    // the previous text.
    const QString previous = m_shownText;
    m_shownText = text;
    if (!m_item)
        return;
    if (auto* d = m_editDelegate.get())
        d->editDelegateValueDidChangedTextForCurrentTextToColumnForModelAndEditTableViewItem(
            this, text, previous, m_item->columnName(), m_item->getMainModel(), m_item.get());
}

// QLineEdit emits this on Return and also on losing focus, so one edit may end twice. Values equal
// to the stored one are dropped here, which keeps the delegate from being asked and told again.
// Read-only fields are left out, as their values come from a picker or pad.
void EditTableViewCell::editingFinished()
{
    if (!m_item || m_textField->isReadOnly())
        return;
    const QVariant typed = m_item->valueForInput(m_textField->text());
    const QVariant current = m_item->columnValue();
    if (isNull(typed) && isNull(current))
        return;
    // Compared as text because the types may differ: a stored number 12 and a typed "12" count as
    // unchanged. If just one side is null, the value has been emptied or newly given and is
    // applied.
    if (!isNull(typed) && !isNull(current) && typed.toString() == current.toString())
        return;
    applyColumnValueAndRefreshDisplayValue(typed, true);
}

ModelDataPickerTableViewController* EditTableViewCell::presentChoicePicker()
{
    if (!m_item || !m_item->isPickerRow() || m_item->isDisplayOnly())
        return nullptr;
    const auto list = m_item->modelDataPicker();
    // A row that writes its column starts from the value it holds.
    if (m_item->writesColumnFromEntry()) {
        const QVariant current = m_item->columnValue();
        list->deselectAll();
        for (const auto& entry : list->modelResultsArray()) {
            if (!isNull(current) && m_item->valueForEntry(entry) == current)
                list->selectObject(entry);
        }
    }
    auto* picker = newFromXib<ModelDataPickerTableViewController>();
    picker->setModelDataPicker(list);
    picker->setDelegate(this);
    picker->setShouldShowHideSearchForResultsCount(true);
    // At least 420 wide, and as wide as the field beyond that: a field of 160 gives 420, one of
    // 600 gives 600.
    picker->setPreferredContentSize(QSize(qMax(420, m_textField->width()), 420));
    picker->presentAsPopoverFromView(m_textField);
    return picker;
}

// Replaces the picker's selection with the given entries, then either writes the column or reports
// the chosen object. An empty list is a valid answer: it clears the choice, and a row that writes
// its column gets a null value.
void EditTableViewCell::applyPickerSelection(const QList<std::shared_ptr<ModelDataPickerObject>>& entries)
{
    if (!m_item || !m_item->isPickerRow())
        return;
    const auto picker = m_item->modelDataPicker();
    picker->deselectAll();
    for (const auto& entry : entries)
        picker->selectObject(entry);
    // Set before the delegate is called, so a delegate that checks valueChanged already sees the
    // new state.
    m_item->setValueChanged(true);
    if (m_item->writesColumnFromEntry()) {
        const auto chosen = picker->selectedItemsArray();
        applyColumnValueAndRefreshDisplayValue(chosen.isEmpty() ? QVariant() : m_item->valueForEntry(chosen.first()), true);
        return;
    }
    // Rows that stand for no column (documents to link or transform) hand the chosen object on.
    refreshDisplayValue();
    // The delegate is told but not asked, since no column is written on this path.
    if (auto* d = m_editDelegate.get())
        d->editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
            this, m_item->firstSelectedObject(), m_item->displayValue(), m_item->columnName(), m_item->getMainModel(),
            m_item.get());
}

void EditTableViewCell::didModelDataPickerDoneButtonTappedWithSelectedItem(
    ModelDataPickerTableViewController* picker, const std::shared_ptr<ModelDataPickerObject>& item)
{
    Q_UNUSED(picker);
    // A null item means nothing was chosen and becomes an empty list, not a list holding a null
    // entry.
    applyPickerSelection(item ? QList<std::shared_ptr<ModelDataPickerObject>>{item}
                              : QList<std::shared_ptr<ModelDataPickerObject>>{});
}

void EditTableViewCell::didModelDataPickerDoneButtonTappedWithSelectedItemsArray(
    ModelDataPickerTableViewController* picker, const ModelDataPickerObjectList& items)
{
    Q_UNUSED(picker);
    applyPickerSelection(items);
}

bool EditTableViewCell::eventFilter(QObject* watched, QEvent* event)
{
    // List rows are tested first, so a row that has a picker opens it even when it is also a date
    // or number row. Returning true consumes the release, and the field does not handle it as
    // well.
    if (watched == m_textField && event->type() == QEvent::MouseButtonRelease && m_item && m_item->isPickerRow()
        && !m_item->isDisplayOnly() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        presentChoicePicker();
        return true;
    }
    if (watched == m_textField && event->type() == QEvent::MouseButtonRelease && m_item && m_item->isDateRow()
        && !m_item->isDisplayOnly() && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        presentDatePicker();
        return true;
    }
    if (watched == m_textField && event->type() == QEvent::MouseButtonRelease && m_item && m_item->isNumeric()
        && !m_item->isDisplayOnly()) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton) {
            if (m_item->hasChoices())
                presentChoicePicker();
            else
                presentNumPadViewController();
            return true;
        }
    }
    // Other events, other mouse buttons and clicks on text or display-only rows go on to the base
    // class, so the field keeps its normal behaviour.
    return XLNTableViewCell::eventFilter(watched, event);
}
