#pragma once

#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

// One piece of background work, as its owner and the work itself see it. The work polls `isCancelled`
// (between its steps) and hands steps to its context's thread with `post`; the owner may cancel it and
// wait for its end. A default-made task is empty: never cancelled, always finished.
class BackgroundTask {
public:
    BackgroundTask() = default;

    bool isCancelled() const;
    // Asks the work to stop: it is not started (nor answers) if it has not been, and it is told by
    // `isCancelled`; what it still posts or answers is delivered as usual, and says that it stopped. The
    // handlers given to `onCancel` run here, once.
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
// The work's own database connection is closed when it ends (a pool thread outlives its work); an
// exception thrown by the work or the delivery is logged and goes no further.
namespace BackgroundWork {

// The context when none is given: the application object (its GUI thread).
QObject* defaultContext(QObject* context);

// The untyped core of `run`: `work` on a pool thread, then `deliver` on `context`'s thread (see above).
BackgroundTask start(QObject* context, std::function<void(const BackgroundTask&)> work, std::function<void()> deliver);

// A tracked task whose work runs elsewhere (a peer's thread): outstanding until `finish`, cancelled at the
// quit like the rest; `post` delivers to `context` as for pool work.
BackgroundTask track(QObject* context);

// Runs `work()` or `work(task)` on a pool thread and hands its answer to `deliver(answer)` (`deliver()` for
// work without one) on `context`'s thread (the application's when nullptr), never once it is gone.
template <class Work, class Deliver>
BackgroundTask run(QObject* context, Work work, Deliver deliver)
{
    constexpr bool takesTask = std::is_invocable_v<Work, const BackgroundTask&>;
    using Answer = typename std::conditional_t<takesTask, std::invoke_result<Work, const BackgroundTask&>,
                                               std::invoke_result<Work>>::type;
    auto call = [work = std::move(work)](const BackgroundTask& task) mutable -> decltype(auto) {
        if constexpr (takesTask)
            return work(task);
        else
            return work();
    };
    if constexpr (std::is_void_v<Answer>) {
        return start(
            context, [call = std::move(call)](const BackgroundTask& task) mutable { call(task); },
            [deliver = std::move(deliver)]() mutable { deliver(); });
    } else {
        auto answer = std::make_shared<std::optional<Answer>>();
        return start(
            context, [answer, call = std::move(call)](const BackgroundTask& task) mutable { answer->emplace(call(task)); },
            [answer, deliver = std::move(deliver)]() mutable {
                if (*answer)
                    deliver(std::move(**answer));
            });
    }
}

// Work whose end nobody waits for (it reports by itself, or not at all).
template <class Work>
BackgroundTask run(Work work)
{
    return run(nullptr, std::move(work), [](auto&&...) {});
}

// How many tasks have not ended yet.
int outstanding();
// Cancels every outstanding task (the application's quit does so itself).
void cancelAll();
// Waits until no task is outstanding; false after `timeoutMs` without.
bool waitForAll(int timeoutMs);

} // namespace BackgroundWork
