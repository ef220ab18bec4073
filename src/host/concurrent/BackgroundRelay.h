#pragma once

#include <QObject>

// The way from a task's thread to its context's: `ready` is connected, queued, to the context, so Qt itself
// drops what is on its way when the context goes. Belongs to no thread, so that whoever lets go of the task
// last may delete it.
class BackgroundRelay : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void ready();
};
