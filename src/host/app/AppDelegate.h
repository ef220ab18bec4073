#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

// Starts the host: the data folder, the database, the demo packet on a fresh device, the main window.
class AppDelegate : public QObject {
    Q_OBJECT
public:
    explicit AppDelegate(QObject* parent = nullptr);
    ~AppDelegate() override;
    bool applicationDidFinishLaunching();
    QWidget* window() const { return m_window; }

private:
    QPointer<QWidget> m_window;
};
