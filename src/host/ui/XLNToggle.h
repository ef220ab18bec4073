#pragma once

#include "ui/XLNViewController.h"

// An on/off switch for a finger: a pill-shaped track with a knob, on at the right in the accent colour, off
// at the left in grey, in a box of at least 48 x 48 px that darkens while pressed. A tap emits clicked();
// the owner decides and sets the state (a refused tap leaves the switch as it was).
class XLNToggle : public XLNButton {
    Q_OBJECT
public:
    explicit XLNToggle(QWidget* parent = nullptr);

    void setOn(bool on);
    bool isOn() const { return m_on; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_on = false;
};
