#pragma once

#include "concurrent/BackgroundWork.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTest>

// Waits until no background work is outstanding and what it handed to this thread has arrived (a task posts
// its answer before it ends); false after `ms` without. After it, an answer that has not come will not
// come: a test proves "nothing happened" by this, not by waiting a while.
inline bool awaitBackgroundIdle(int ms = 30000)
{
    QDeadlineTimer deadline(ms);
    do {
        if (!QTest::qWaitFor([] { return BackgroundWork::outstanding() == 0; }, int(deadline.remainingTime())))
            return false;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // An answer may have started more work.
    } while (BackgroundWork::outstanding() > 0 && !deadline.hasExpired());
    return BackgroundWork::outstanding() == 0;
}
