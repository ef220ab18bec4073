#pragma once

#include "concurrent/BackgroundWorkResult.h"

#include <QDeadlineTimer>
#include <QObject>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <utility>

// One piece of background work, as its owner and the work itself see it. The work polls `isCancelled`
// (between its steps) and hands steps to its context's thread with `post`; the owner may cancel it and
// wait for its end. A default-made task is empty: never cancelled, always finished.
class BackgroundTask {
public:
    BackgroundTask() = default;

    bool isCancelled() const;
    // An empty task (made by default): no work behind it.
    bool isNull() const { return !d; }
    // Asks the work to stop: it is not started if it has not been, and it is told by `isCancelled`; what it
    // still posts is delivered as usual, and its delivery says that it was cancelled. The handlers given to
    // `onCancel` run here, once.
    void cancel() const;
    // `handler` runs (on the cancelling thread) when the task is cancelled; at once when it already is.
    void onCancel(std::function<void()> handler) const;
    // Whether the work has ended (its delivery may still be on its way).
    bool isFinished() const;
    // Waits until the work has ended; false after `timeoutMs` without.
    bool wait(int timeoutMs) const;
    // Runs `step` on the context's thread, in the order posted and before the work's answer, provided the
    // context still lives there and then (tested there, not on the posting thread).
    void post(std::function<void()> step) const;
    // For work that runs elsewhere (`BackgroundWork::track`): it has ended.
    void finish() const;

    struct State;

private:
    friend struct BackgroundWorkAccess;
    explicit BackgroundTask(std::shared_ptr<State> state)
        : d(std::move(state))
    {
    }
    std::shared_ptr<State> d;
};

// Work run on a pool thread with its answer delivered on the thread of a context object, only if that
// object still lives when the answer arrives; every piece is tracked, so that the application's quit
// cancels what is outstanding and waits (bounded) for it, and a test's database goes only after it.
// The work's own database connection is closed when it ends (a pool thread outlives its work). The
// delivery always comes (to a living context): the answer, the failure of work that threw, or the
// cancellation; an exception thrown by a delivery or a step is logged and goes no further.
namespace BackgroundWork {

// The context when none is given: the application object (its GUI thread).
QObject* defaultContext(QObject* context);

// The untyped core of `run`: `work` on a pool thread unless cancelled first, then `deliver` on `context`'s
// thread either way (see above).
BackgroundTask start(QObject* context, std::function<void(const BackgroundTask&)> work, std::function<void()> deliver);

// A tracked task whose work runs elsewhere (a peer's thread): outstanding until `finish`, cancelled at the
// quit like the rest; `post` delivers to `context` as for pool work.
BackgroundTask track(QObject* context);
// The same, but left alone by `cancelAll` (the quit's): its owner cancels it, within a bound of its own (the
// synchroniser lets the exchange under way at the quit end within the quit's budget).
BackgroundTask trackEndedByOwner(QObject* context);
// The same, but left alone by the quit until its last step (`endKeptWork`), and not waited for by
// `waitForAllButKept`: work whose outcome must not be lost once it comes (a provider's answer on its way,
// kept on the disk by the thread that receives it), whoever waited for it meanwhile.
BackgroundTask trackKeptToQuitEnd(QObject* context);

// The failure handed on for work that threw (logged here with what it threw).
Error failureOf(std::exception_ptr thrown);

// For tests of the screens that wait on work: the next work run for a context of class `contextClass`
// (or a subclass) throws instead of running, as no data can make it do on demand.
void failNextWorkFor(const char* contextClass);
// Whether the work about to run for `context` is the one a test asked to fail (asked once per work).
bool takesInjectedFault(QObject* context);

// Runs `work()` or `work(task)` on a pool thread and hands a `BackgroundResult` of its answer (`void` for
// work without one) to `deliver(result)` on `context`'s thread (the application's when nullptr), never
// once it is gone. Cancelled before or while it ran, the result is `cancelled`; thrown, `failed`.
template <class Work, class Deliver>
BackgroundTask run(QObject* context, Work work, Deliver deliver)
{
    constexpr bool takesTask = std::is_invocable_v<Work, const BackgroundTask&>;
    using Answer = typename std::conditional_t<takesTask, std::invoke_result<Work, const BackgroundTask&>,
                                               std::invoke_result<Work>>::type;
    using Result = BackgroundResult<Answer>;
    static_assert(std::is_invocable_v<Deliver, Result>, "the delivery takes the work's BackgroundResult");
    auto call = [work = std::move(work)](const BackgroundTask& task) mutable -> decltype(auto) {
        if constexpr (takesTask)
            return work(task);
        else
            return work();
    };
    // Written by the work's thread before the delivery is posted, read on the context's after it arrives.
    auto result = std::make_shared<Result>(Result::cancelled());
    return start(
        context,
        [result, call = std::move(call), injected = takesInjectedFault(context)](const BackgroundTask& task) mutable {
            try {
                if (injected)
                    throw std::runtime_error("a fault a test asked for");
                if constexpr (std::is_void_v<Answer>) {
                    call(task);
                    *result = Result::answered();
                } else {
                    *result = Result::answered(call(task));
                }
            } catch (...) {
                *result = Result::failed(failureOf(std::current_exception()));
                return;
            }
            if (task.isCancelled())
                *result = Result::cancelled();
        },
        [result, deliver = std::move(deliver)]() mutable { deliver(std::move(*result)); });
}

// Work whose end nobody waits for (it reports by itself, or not at all).
template <class Work>
BackgroundTask run(Work work)
{
    return run(nullptr, std::move(work), [](auto&&) {});
}

// How many tasks have not ended yet.
int outstanding();
// Cancels every outstanding task but those left to their owner (the application's quit does so itself).
void cancelAll();
// Waits until no task is outstanding; false after `timeoutMs` without.
bool waitForAll(int timeoutMs);
// The same, but for the tasks kept to the quit's end.
bool waitForAllButKept(int timeoutMs);
// The quit's last step: lets the tasks kept to its end run until `deadline`, then cancels those left and
// waits (at most `graceMs`) until they have ended, so that what they do on their end is done before the
// process goes. True when none is left.
bool endKeptWork(const QDeadlineTimer& deadline, int graceMs);

} // namespace BackgroundWork
