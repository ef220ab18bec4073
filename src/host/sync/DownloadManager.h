#pragma once

#include "concurrent/BackgroundWork.h"

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// Runs operations off the main thread as background work (cancelled by the application's quit). A named
// operation that is still waiting is replaced by a newer one of the same name: it runs once, with the newest
// work, in the place the first one took in the queue. One already running is not touched; the newer one then
// runs after it. An operation hands its results to the GUI thread with its task's `post`, and tests there
// whatever it delivers to.
class DownloadManager {
public:
    using Operation = std::function<void(const BackgroundTask&)>;
    static void addDownloadOperationWithOperationName(Operation operation, const QString& name = {});
    static void addDownloadOperationWithOperationName(std::function<void()> operation, const QString& name = {});

private:
    struct Pending {
        Operation operation;
    };
    static DownloadManager& shared();

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Pending>> m_waiting;
};
