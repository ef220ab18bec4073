#pragma once

#include <QHash>
#include <QMutex>
#include <QString>

#include <functional>
#include <memory>

// Runs operations off the main thread, on the global thread pool. A named operation that is still waiting
// is replaced by a newer one of the same name: it runs once, with the newest work, in the place the first
// one took in the queue. One already running is not touched; the newer one then runs after it.
// Operations hand their results to the main thread themselves (QMetaObject::invokeMethod, queued).
class DownloadManager {
public:
    static void addDownloadOperationWithOperationName(std::function<void()> operation, const QString& name = {});

private:
    struct Pending {
        std::function<void()> operation;
    };
    static DownloadManager& shared();

    QMutex m_mutex;
    QHash<QString, std::shared_ptr<Pending>> m_waiting;
};
