#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QPointer>
#include <QVariant>

class ModelDataPickerTableViewController;

// A choice among a few entries for a touch screen: a framed button that shows the chosen entry and, on a tap,
// lists the entries in a popover with large rows (a tap picks, a tap outside keeps the choice). Takes the
// place of a desktop drop-down; the calls are those of one.
class ChoiceButton : public XLNButton, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit ChoiceButton(QWidget* parent = nullptr);

    void addItem(const QString& text, const QVariant& data = {});
    void clear();
    int count() const { return int(m_items.size()); }
    int currentIndex() const { return m_current; }
    void setCurrentIndex(int index);
    QVariant currentData() const { return itemData(m_current); }
    QString currentText() const { return itemText(m_current); }
    QVariant itemData(int index) const;
    QString itemText(int index) const;
    void setItemText(int index, const QString& text);
    int findData(const QVariant& data) const;

    // Opens the list (what a tap does); answers it, or null with no entries.
    ModelDataPickerTableViewController* showChoices();
    ModelDataPickerTableViewController* choicesList() const;

    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

signals:
    void currentIndexChanged(int index);

private:
    void refreshText();

    struct Item {
        QString text;
        QVariant data;
    };
    QList<Item> m_items;
    int m_current = -1;
    QPointer<ModelDataPickerTableViewController> m_list;
};
