#pragma once

#include "ui/XLNViewController.h"
#include "ui/controls/DelegatePointer.h"
#include "ui/controls/ModelDataPickerObject.h"
#include "ui/controls/ModelDataPickerTableViewController.h"
#include "ui/controls/ModelDataPickerViewControllerDelegate.h"

#include <QPointer>

class ActionMenuButton;

class ActionMenuButtonDelegate {
public:
    virtual ~ActionMenuButtonDelegate() = default;
    virtual void actionMenuButtonDidSelectActionDataPickerObject(ActionMenuButton* menu,
                                                                 const std::shared_ptr<ModelDataPickerObject>& entry)
    {
        Q_UNUSED(menu); Q_UNUSED(entry);
    }
};

// A button that opens a short list of actions next to itself. A picked entry becomes the selected one and
// the delegate (by default the owning screen, when it is one) hears of it. A status menu shows its selected
// entry as its caption; an action menu (buttonWithType) keeps its own caption.
//
// With the pre-action step set to 1, an entry that carries a list of entries opens that list as a second
// step, and only the entry picked there is reported.
class ActionMenuButton : public XLNButton, public ModelDataPickerViewControllerDelegate {
    Q_OBJECT
public:
    explicit ActionMenuButton(QWidget* parent = nullptr);

    static ActionMenuButton* buttonWithType(int type);
    static std::shared_ptr<ModelDataPickerObject> createModelObjectForActionCodeId(int codeid,
                                                                                  const QString& translationKey = {});

    void setDelegate(ActionMenuButtonDelegate* delegate) { m_delegate = delegate; }
    void setXlnViewController(XLNViewController* vc);
    XLNViewController* xlnViewController() const { return m_owner; }
    // A theme code of the host (kept; the look comes from the theme names).
    void applyTheme(int theme) { m_theme = theme; }
    int theme() const { return m_theme; }

    void setActionPickerMutableArray(const ModelDataPickerObjectList& entries) { m_entries = entries; }
    ModelDataPickerObjectList actionPickerMutableArray() const { return m_entries; }
    void applySelectedDataPickerObject(const std::shared_ptr<ModelDataPickerObject>& entry);
    std::shared_ptr<ModelDataPickerObject> selectedDataPickerObject() const { return m_selected; }
    void setShowsSelectedEntry(bool shows);
    void setPreActionStep(int step) { m_preActionStep = step; }
    int preActionStep() const { return m_preActionStep; }

    // A coloured dot at the button's corner; height 0 takes the default size.
    void enableBubbleImageViewWithColorThemeAndHeight(const QString& colorName, int height);
    void bubbleImageViewShow(bool show);
    bool isBubbleShown() const;

    // Opens the list (the button's tap does this).
    void didButtonTapped();
    // The list open now, if any.
    ModelDataPickerTableViewController* currentPicker() const { return m_picker; }
    // What a pick in the list does.
    void chooseEntry(const std::shared_ptr<ModelDataPickerObject>& entry);

    void applyLanguage() override;

    void didModelDataPickerDoneButtonTappedWithSelectedItem(ModelDataPickerTableViewController* picker,
                                                            const std::shared_ptr<ModelDataPickerObject>& item) override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void openList(const ModelDataPickerObjectList& entries);
    void refreshCaption();

    DelegatePointer<ActionMenuButtonDelegate> m_delegate;
    QPointer<XLNViewController> m_owner;
    int m_theme = 0;
    ModelDataPickerObjectList m_entries;
    std::shared_ptr<ModelDataPickerObject> m_selected;
    bool m_showsSelected = true;
    int m_preActionStep = 0;
    QPointer<ModelDataPickerTableViewController> m_picker;
    QLabel* m_bubble;
};
