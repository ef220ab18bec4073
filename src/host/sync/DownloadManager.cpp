#include "sync/DownloadManager.h"

#include "db/DatabaseConnection.h"
#include "sync/SyncLog.h"

#include <QThreadPool>

#include <exception>

DownloadManager& DownloadManager::shared()
{
    static DownloadManager instance;
    return instance;
}

void DownloadManager::addDownloadOperationWithOperationName(std::function<void()> operation, const QString& name)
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
                it.value()->operation = std::move(operation);
                return;
            }
            self.m_waiting.insert(name, pending);
        }
        pending->operation = std::move(operation);
    }
    QThreadPool::globalInstance()->start([&self, pending, name] {
        std::function<void()> work;
        {
            // Once started it leaves the waiting list: a newer one of its name queues on its own.
            QMutexLocker lock(&self.m_mutex);
            if (!name.isEmpty() && self.m_waiting.value(name) == pending)
                self.m_waiting.remove(name);
            work = std::move(pending->operation);
        }
        try {
            work();
        } catch (const std::exception& e) {
            qCWarning(lcSync) << "background operation" << name << "failed:" << e.what();
        }
        // A pool thread lives on after its work; its connection must not.
        DatabaseConnection::closeForCurrentThread();
    });
}
