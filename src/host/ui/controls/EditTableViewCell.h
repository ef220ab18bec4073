#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/EditDelegateValue.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"
#include "ui/controls/EditTableViewCellDelegate.h"

#include <memory>

class DatePickerViewController;
class EditTableViewItem;
class ModelDataPickerTableViewController;
class NumPadViewController;

// A row of an edit list: its caption, a text field with the value and an optional button at the field's
// right. Text rows are typed in the field; number rows open a number pad when touched. Every value goes
// through the edit delegate (which may refuse it) before it is written into the row's record column.
class EditTableViewCell : public XLNTableViewCell, public EditDelegateValue, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit EditTableViewCell(QWidget* parent = nullptr);

    void loadWithEditTableViewItem(const std::shared_ptr<EditTableViewItem>& item);
    EditTableViewItem* editTableViewItem() const { return m_item.get(); }

    void setEditDelegate(EditDelegateValue* delegate) { m_editDelegate = delegate; }
    void setCellDelegate(EditTableViewCellDelegate* delegate) { m_cellDelegate = delegate; }

    XLNLabel* titleLabel() const { return m_titleLabel; }
    XLNTextField* textField() const { return m_textField; }

    // The button at the right of the text field; hidden until it gets an image or a caption.
    XLNButton* rightButton() const { return m_rightButton; }
    bool hasRightButton() const { return m_hasRightButton; }
    void applyRightButtonImageNameFromBundlePathForState(const QString& imageName, int bundle, int state);
    void applyRightButtonTranslationKey(const QString& key);
    void applyRightButtonTintColorName(const QString& colorName);
    void didRightButtonTapped();

    // Puts a value into the row: asks the edit delegate, writes the record column, shows the value when
    // refresh is set, tells the edit delegate. False (and nothing written) when the value is refused.
    bool applyColumnValueAndRefreshDisplayValue(const QVariant& value, bool refresh);
    void refreshDisplayValue();

    // A list row's picker, as a popover beside the field; nullptr for other rows or read-only ones.
    ModelDataPickerTableViewController* presentChoicePicker();
    // The picker's answer: the row takes the choice (a single choice, or the chosen entries).
    void applyPickerSelection(const QList<std::shared_ptr<ModelDataPickerObject>>& entries);
    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;
    void didModelDataPickerDoneButtonTappedWithSelectedItemsArray(ModelDataPickerTableViewController* picker,
                                                                  const ModelDataPickerObjectList& items) override;

    // A date row's calendar, as a popover beside the field; nullptr for other rows or read-only ones.
    DatePickerViewController* presentDatePicker();
    // The calendar's answer: the day goes through the edit delegate like any typed value.
    bool applyDatePickerSelection(const QDate& date);

    // A number row's pad, shown as a keyboard over the list; nullptr for other rows.
    NumPadViewController* presentNumPadViewController();

    // The pad of a number row reports here; the cell passes the value on as its own.
    bool editDelegateValueShouldApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;
    void editDelegateValueDidApplyValueWithDisplayValueToColumnForModelAndEditTableViewItem(
        QObject* sender, const QVariant& value, const QString& displayValue, const QString& column,
        const std::shared_ptr<PersistentRecord>& model, EditTableViewItem* item) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void writeValue(const QVariant& value, bool refresh);
    void textEdited(const QString& text);
    void editingFinished();

    std::shared_ptr<EditTableViewItem> m_item;
    DelegatePointer<EditDelegateValue> m_editDelegate;
    DelegatePointer<EditTableViewCellDelegate> m_cellDelegate;
    XLNLabel* m_titleLabel;
    XLNTextField* m_textField;
    XLNButton* m_rightButton;
    bool m_hasRightButton = false;
    QString m_shownText;
};
