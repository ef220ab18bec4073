#include "concurrent/BackgroundWork.h"

#include "concurrent/BackgroundRelay.h"
#include "db/DatabaseConnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QPointer>
#include <QQueue>
#include <QThread>
#include <QThreadPool>
#include <QWaitCondition>

#include <atomic>
#include <cstdlib>
#include <exception>

namespace {

// What the context's end of a task holds: it outlives the task while deliveries are on their way.
struct BackgroundChannel {
    QMutex mutex;
    // The steps on their way to the context, in order; one `ready` a step.
    QQueue<std::function<void()>> steps;
};

} // namespace

struct BackgroundTask::State {
    ~State();
    std::atomic<bool> cancelled{false};
    std::shared_ptr<BackgroundChannel> channel = std::make_shared<BackgroundChannel>();
    QMutex mutex;
    QWaitCondition ended;
    bool finished = false;
    QList<std::function<void()>> cancelHandlers;
    std::unique_ptr<BackgroundRelay> relay;
    quint64 id = 0;
    // Left by the quit's `cancelAll` to its owner, who cancels it within a bound of its own.
    bool endedByOwner = false;
    // Left by the quit until its last step (`endKeptWork`).
    bool keptToQuitEnd = false;
};

struct BackgroundWorkAccess {
    static BackgroundTask make(std::shared_ptr<BackgroundTask::State> state) { return BackgroundTask(std::move(state)); }
};

namespace {

// Every task not yet ended. Never destroyed: work may end while the process's statics go.
struct BackgroundRegistry {
    QMutex mutex;
    QWaitCondition allEnded;
    QHash<quint64, std::weak_ptr<BackgroundTask::State>> outstanding;
    quint64 lastId = 0;
    QPointer<QCoreApplication> hookedApplication;
};

BackgroundRegistry& backgroundRegistry()
{
    static auto* registry = new BackgroundRegistry;
    return *registry;
}

// The application's quit cancels what is outstanding; `main` then waits for it, bounded.
void hookQuit(BackgroundRegistry& r)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || r.hookedApplication == app || QThread::currentThread() != app->thread())
        return;
    r.hookedApplication = app;
    QObject::connect(app, &QCoreApplication::aboutToQuit, app, [] { BackgroundWork::cancelAll(); });
}

void runGuarded(const char* what, const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        qWarning("background work: %s ended by an exception: %s", what, e.what());
    } catch (...) {
        qWarning("background work: %s ended by an exception", what);
    }
}

std::shared_ptr<BackgroundTask::State> newTask(QObject* context)
{
    auto state = std::make_shared<BackgroundTask::State>();
    QObject* target = BackgroundWork::defaultContext(context);
    if (target) {
        state->relay = std::make_unique<BackgroundRelay>();
        const QPointer<QObject> guard(target);
        // Whether the context still lives is tested here, on its thread, where nothing can delete it meanwhile.
        QObject::connect(
            state->relay.get(), &BackgroundRelay::ready, target,
            [guard, channel = state->channel] {
                std::function<void()> step;
                {
                    QMutexLocker lock(&channel->mutex);
                    if (channel->steps.isEmpty())
                        return;
                    step = channel->steps.dequeue();
                }
                if (guard)
                    runGuarded("a delivery", step);
            },
            Qt::QueuedConnection);
        state->relay->moveToThread(nullptr);
    }
    BackgroundRegistry& r = backgroundRegistry();
    QMutexLocker lock(&r.mutex);
    hookQuit(r);
    state->id = ++r.lastId;
    r.outstanding.insert(state->id, state);
    return state;
}

void forgetTask(quint64 id)
{
    BackgroundRegistry& r = backgroundRegistry();
    QMutexLocker lock(&r.mutex);
    r.outstanding.remove(id);
    // Every end: some waits are for a part of the tasks only.
    r.allEnded.wakeAll();
}

enum class TaskKind { All, ButKept, Kept };

bool taskIsOf(const BackgroundTask::State& s, TaskKind which)
{
    return which == TaskKind::All || s.keptToQuitEnd == (which == TaskKind::Kept);
}

// With the registry's mutex held.
bool anyTaskOutstanding(const BackgroundRegistry& r, TaskKind which)
{
    if (which == TaskKind::All)
        return !r.outstanding.isEmpty();
    for (const auto& weak : r.outstanding) {
        const auto s = weak.lock();
        if (s && taskIsOf(*s, which))
            return true;
    }
    return false;
}

bool waitForNoTask(TaskKind which, const QDeadlineTimer& deadline)
{
    BackgroundRegistry& r = backgroundRegistry();
    QMutexLocker lock(&r.mutex);
    while (anyTaskOutstanding(r, which)) {
        if (!r.allEnded.wait(&r.mutex, deadline))
            return !anyTaskOutstanding(r, which);
    }
    return true;
}

enum class CancelledTasks { Ordinary, Kept, Every };

// Cancels the outstanding tasks: the quit's ordinary ones, those kept to its end, or every one (the program's
// end, those left to their owner included).
void cancelEvery(CancelledTasks which)
{
    QList<BackgroundTask> tasks;
    {
        BackgroundRegistry& r = backgroundRegistry();
        QMutexLocker lock(&r.mutex);
        for (const auto& weak : std::as_const(r.outstanding)) {
            auto s = weak.lock();
            if (!s)
                continue;
            const bool taken = which == CancelledTasks::Every
                || (which == CancelledTasks::Kept ? s->keptToQuitEnd : !s->endedByOwner && !s->keptToQuitEnd);
            if (taken)
                tasks << BackgroundWorkAccess::make(std::move(s));
        }
    }
    for (const BackgroundTask& t : std::as_const(tasks))
        t.cancel();
}

} // namespace

// A tracked task let go of without `finish` is not waited for.
BackgroundTask::State::~State()
{
    if (!finished)
        forgetTask(id);
}

bool BackgroundTask::isCancelled() const
{
    return d && d->cancelled;
}

void BackgroundTask::cancel() const
{
    if (!d || d->cancelled.exchange(true))
        return;
    QList<std::function<void()>> handlers;
    {
        QMutexLocker lock(&d->mutex);
        handlers.swap(d->cancelHandlers);
    }
    for (const auto& h : std::as_const(handlers))
        runGuarded("a cancellation", h);
}

void BackgroundTask::onCancel(std::function<void()> handler) const
{
    if (!d || !handler)
        return;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->cancelled) {
            d->cancelHandlers.append(std::move(handler));
            return;
        }
    }
    runGuarded("a cancellation", handler);
}

bool BackgroundTask::isFinished() const
{
    if (!d)
        return true;
    QMutexLocker lock(&d->mutex);
    return d->finished;
}

bool BackgroundTask::wait(int timeoutMs) const
{
    if (!d)
        return true;
    QDeadlineTimer deadline(timeoutMs);
    QMutexLocker lock(&d->mutex);
    while (!d->finished) {
        if (!d->ended.wait(&d->mutex, deadline))
            return d->finished;
    }
    return true;
}

void BackgroundTask::post(std::function<void()> step) const
{
    if (!d || !d->relay || !step)
        return;
    {
        QMutexLocker lock(&d->channel->mutex);
        d->channel->steps.enqueue(std::move(step));
    }
    emit d->relay->ready();
}

void BackgroundTask::finish() const
{
    if (!d)
        return;
    {
        QMutexLocker lock(&d->mutex);
        if (d->finished)
            return;
        d->finished = true;
        d->cancelHandlers.clear();
        d->ended.wakeAll();
    }
    forgetTask(d->id);
}

namespace BackgroundWork {

QObject* defaultContext(QObject* context)
{
    return context ? context : QCoreApplication::instance();
}

BackgroundTask start(QObject* context, std::function<void(const BackgroundTask&)> work, std::function<void()> deliver)
{
    const BackgroundTask task = BackgroundWorkAccess::make(newTask(context));
    QThreadPool::globalInstance()->start([task, work = std::move(work), deliver = std::move(deliver)] {
        // Work cancelled before it began is not begun; its owner still hears that it ended.
        if (!task.isCancelled())
            runGuarded("a task", [&] { work(task); });
        if (deliver)
            task.post(deliver);
        DatabaseConnection::closeForCurrentThread();
        task.finish();
    });
    // A program that ends without its application's quit (a test, a tool) still stops its work before its
    // statics go; registered after the pool exists, so it runs before the pool is destroyed.
    static const bool stopsAtExit = std::atexit([] {
        cancelEvery(CancelledTasks::Every);
        waitForAll(15000);
    }) == 0;
    Q_UNUSED(stopsAtExit);
    return task;
}

Error failureOf(std::exception_ptr thrown)
{
    QString what = QStringLiteral("an exception");
    try {
        std::rethrow_exception(thrown);
    } catch (const std::exception& e) {
        what = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    qWarning("background work: a task ended by an exception: %s", qPrintable(what));
    // The cashier reads that it did not finish and may try again; what was thrown is for the log.
    return Error::errorWithTranslationKey(QStringLiteral("alertMessageBackgroundWorkFailed")).withDetail(what);
}

namespace {

// Never destroyed, like the registry: work may start while the process's statics go.
struct InjectedFault {
    QMutex mutex;
    QByteArray contextClass;
};

InjectedFault& injectedFault()
{
    static auto* fault = new InjectedFault;
    return *fault;
}

} // namespace

void failNextWorkFor(const char* contextClass)
{
    InjectedFault& f = injectedFault();
    QMutexLocker lock(&f.mutex);
    f.contextClass = contextClass;
}

bool takesInjectedFault(QObject* context)
{
    InjectedFault& f = injectedFault();
    QMutexLocker lock(&f.mutex);
    QObject* target = defaultContext(context);
    if (f.contextClass.isEmpty() || !target || !target->inherits(f.contextClass.constData()))
        return false;
    f.contextClass.clear();
    return true;
}

BackgroundTask track(QObject* context)
{
    return BackgroundWorkAccess::make(newTask(context));
}

BackgroundTask trackEndedByOwner(QObject* context)
{
    auto state = newTask(context);
    state->endedByOwner = true;
    return BackgroundWorkAccess::make(std::move(state));
}

BackgroundTask trackKeptToQuitEnd(QObject* context)
{
    auto state = newTask(context);
    state->keptToQuitEnd = true;
    return BackgroundWorkAccess::make(std::move(state));
}

int outstanding()
{
    BackgroundRegistry& r = backgroundRegistry();
    QMutexLocker lock(&r.mutex);
    return int(r.outstanding.size());
}

void cancelAll()
{
    cancelEvery(CancelledTasks::Ordinary);
}

bool waitForAll(int timeoutMs)
{
    return waitForNoTask(TaskKind::All, QDeadlineTimer(timeoutMs));
}

bool waitForAllButKept(int timeoutMs)
{
    return waitForNoTask(TaskKind::ButKept, QDeadlineTimer(timeoutMs));
}

bool endKeptWork(const QDeadlineTimer& deadline, int graceMs)
{
    if (waitForNoTask(TaskKind::Kept, deadline))
        return true;
    cancelEvery(CancelledTasks::Kept);
    return waitForNoTask(TaskKind::Kept, QDeadlineTimer(graceMs));
}

} // namespace BackgroundWork
