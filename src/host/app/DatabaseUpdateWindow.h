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
    // A step of the start without a measure of how far it is: what is under way (`titleKey`), a moving bar.
    void showStep(const QString& titleKey);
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

    // Shows the window at once, drawn, saying `titleKey`, while the returned scope lives: a long step of the
    // start that holds the event loop (in an application with widgets; elsewhere nothing is shown). It stays
    // after it until the start's next window shows, as the upgrade's does.
    class LongStep {
    public:
        explicit LongStep(const QString& titleKey);
        ~LongStep();
        LongStep(const LongStep&) = delete;
        LongStep& operator=(const LongStep&) = delete;

    private:
        DatabaseUpdateWindow* m_window = nullptr;
    };

private:
    XLNLabel* m_title = nullptr;
    XLNLabel* m_progress = nullptr;
    QProgressBar* m_bar = nullptr;
};
