#pragma once

#include <QPointer>
#include <QWidget>

class XLNButton;
class XLNLabel;
class XLNNavigationItem;
class XLNViewController;

// The bar at the top of a screen: left item, title, right item, drawn from the screen's navigation item.
class XLNNavigationBar : public QWidget {
    Q_OBJECT
public:
    explicit XLNNavigationBar(XLNViewController* owner, XLNNavigationItem* item);

    XLNButton* leftButton() const { return m_left; }
    XLNButton* rightButton() const { return m_right; }
    XLNLabel* titleLabel() const { return m_title; }

    // Redraws from the item; the bar hides itself while the item is empty.
    void refresh();
    void applySkin();
    void setForcedHidden(bool hidden);
    bool isForcedHidden() const { return m_forcedHidden; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void leftTapped();
    void rightTapped();

    QPointer<XLNViewController> m_owner;
    XLNNavigationItem* m_item;
    XLNButton* m_left;
    XLNButton* m_right;
    XLNLabel* m_title;
    bool m_forcedHidden = false;
};
