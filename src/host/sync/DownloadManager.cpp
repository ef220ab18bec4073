/*
 * Runs operations in the background and lets a named one that has not started be replaced by a
 * newer one of its name. The waiting map and the queued job share one holder, and the job reads
 * the operation from it only when it starts. The mutex guards the map and the holders' contents.
 */
#include "sync/DownloadManager.h"

#include "sync/SyncLog.h"

#include <exception>

DownloadManager& DownloadManager::shared()
{
    static DownloadManager instance;
    return instance;
}

void DownloadManager::addDownloadOperationWithOperationName(std::function<void()> operation, const QString& name)
{
    if (operation)
        addDownloadOperationWithOperationName(Operation([operation](const BackgroundTask&) { operation(); }), name);
}

void DownloadManager::addDownloadOperationWithOperationName(Operation operation, const QString& name)
{
    if (!operation)
        return;
    DownloadManager& self = shared();
    auto pending = std::make_shared<Pending>();
    {
        QMutexLocker lock(&self.m_mutex);
        if (!name.isEmpty()) {
            auto it = self.m_waiting.find(name);
            if (it != self.m_waiting.end()) {
                // No second job is queued: three calls under one name before the job starts run
                // only the third operation.
                it.value()->operation = std::move(operation);
                return;
            }
            self.m_waiting.insert(name, pending);
        }
        pending->operation = std::move(operation);
    }
    BackgroundWork::run([&self, pending, name](const BackgroundTask& task) {
        Operation work;
        {
            // Once started it leaves the waiting list: a newer one of its name queues on its own.
            QMutexLocker lock(&self.m_mutex);
            if (!name.isEmpty() && self.m_waiting.value(name) == pending)
                self.m_waiting.remove(name);
            // Taken out under the lock but run after its release, so an operation may itself add
            // others without deadlock.
            work = std::move(pending->operation);
        }
        try {
            work(task);
        } catch (const std::exception& e) {
            qCWarning(lcSync) << "background operation" << name << "failed:" << e.what();
        }
    });
}
