#pragma once

#include "app/AppDelegate.h"
#include "app/DataFolderLock.h"
#include "app/GlobalsDelegateObject.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/shared/GlobalsRetail.h"
#include "sync/SynchroDB.h"
#include "ui/TopContainerViewController.h"
#include "ui/transaction/SearchCatalogues.h"

#include <QCoreApplication>
#include <QEvent>

#include <memory>

// Ends an application started in the benchmark's process as quitting would, so the next start finds
// nothing of it: no reader, thread, screen, cached record or lock of its folder.
inline void endApplication(std::unique_ptr<AppDelegate>& app)
{
    SearchCatalogues::shared().forgetAll(); // waits for a read under way
    SynchroDB::sharedSynchroDB().stopSynchronizer(); // its thread must not outlive the database
    for (TopContainerViewController* c : TopContainerViewController::visibleContainers())
        c->deleteLater();
    GlobalsRetail::applyPosTranMaster(nullptr);
    GlobalsDelegateObject::removeAttendanceAndRefreshCurrent(nullptr, false);
    app.reset();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    DataFolderLock::release();
}
