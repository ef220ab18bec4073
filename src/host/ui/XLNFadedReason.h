#pragma once

#include <QObject>

#include <functional>

class QWidget;

// A faded control still answers a finger: a tap on it while it is disabled (or while `faded` says so) runs
// `sayWhy`, which tells the person why it does nothing now and, where there is one, offers the way on.
class XLNFadedReason : public QObject {
    Q_OBJECT
public:
    // Lives as long as the control. Without `faded`, the control's own disabled state is the test.
    static XLNFadedReason* attach(QWidget* control, std::function<void()> sayWhy,
                                  std::function<bool()> faded = {});

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    XLNFadedReason(QWidget* control, std::function<void()> sayWhy, std::function<bool()> faded);
    QWidget* m_control;
    std::function<void()> m_sayWhy;
    std::function<bool()> m_faded;
    bool m_pressed = false;
};
