#pragma once

#include <QWidget>

#include <memory>

class XLNLabel;

// What the screen shows while a new start waits for the previous run on its data folder to finish
// closing: that it is still closing, and that this one starts once it has.
class DataFolderLockWaitWindow : public QWidget {
    Q_OBJECT
public:
    explicit DataFolderLockWaitWindow(const QString& text, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

    // Shown (full screen unless --windowed) and drawn at once, in an application with widgets; null elsewhere.
    static std::unique_ptr<DataFolderLockWaitWindow> showNotice(const QString& text);

private:
    XLNLabel* m_text = nullptr;
};
