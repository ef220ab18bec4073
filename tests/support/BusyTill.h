#pragma once

#include <QObject>

// A till too busy to keep up with its keyboard (a pad repainting under load, a slow tablet): while one
// lives, every key press that comes through a window takes `msPerKey` more to handle, so the keys of a
// burst are read that far apart whatever their timestamps say.
class BusyTill : public QObject {
public:
    explicit BusyTill(int msPerKey);
    ~BusyTill() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int m_msPerKey;
};
