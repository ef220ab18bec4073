#include "support/BusyTill.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

BusyTill::BusyTill(int msPerKey)
    : m_msPerKey(msPerKey)
{
    QCoreApplication::instance()->installEventFilter(this);
}

BusyTill::~BusyTill()
{
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyTill::eventFilter(QObject* watched, QEvent* event)
{
    // Once per key, as its window gets it from the device; the GUI thread is blocked meanwhile, as it is
    // while it paints.
    if (event->type() == QEvent::KeyPress && watched->isWindowType())
        QThread::msleep(static_cast<unsigned long>(m_msPerKey));
    return false;
}
