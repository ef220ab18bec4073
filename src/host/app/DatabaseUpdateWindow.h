#pragma once

#include "db/Schema.h"

#include <QWidget>

class QProgressBar;
class XLNLabel;

// What the screen shows while a new build updates the database of an earlier one (the copy to backups/ and
// the schema steps take seconds on a large database, before any other window exists): that the database is
// being updated, not to switch the device off, and how far it is. Shown by the first piece of progress,
// before the copy begins.
class DatabaseUpdateWindow : public QWidget {
    Q_OBJECT
public:
    explicit DatabaseUpdateWindow(QWidget* parent = nullptr);

    // The stage and how far it is; the window is drawn at once (the upgrade holds the event loop).
    void showProgress(Schema::UpgradeStage stage, qint64 done, qint64 total);
    QString progressText() const;

    // Shows the window for every upgrade of this process while the returned scope lives (in an application
    // with widgets; elsewhere nothing is shown). A window shown stays after it until the next window of the
    // start shows, and goes then.
    class Watch {
    public:
        Watch();
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;

    private:
        DatabaseUpdateWindow* m_window = nullptr;
    };

private:
    XLNLabel* m_title = nullptr;
    XLNLabel* m_progress = nullptr;
    QProgressBar* m_bar = nullptr;
};
