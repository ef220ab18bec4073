#pragma once

#include "core/Error.h"

#include <optional>
#include <utility>

// What a piece of background work hands to its owner: its answer, the error that ended it (it threw), or
// that it was cancelled (before it ran, or while it ran: whatever it answered then is not taken as done).
// Every delivery carries one of the three, so a screen waiting on the work always learns that it ended.
template <class T>
class BackgroundResult {
public:
    static BackgroundResult answered(T value)
    {
        BackgroundResult r;
        r.m_value.emplace(std::move(value));
        return r;
    }
    static BackgroundResult failed(Error error)
    {
        BackgroundResult r;
        r.m_error = std::move(error);
        return r;
    }
    static BackgroundResult cancelled() { return {}; }

    bool isAnswered() const { return m_value.has_value(); }
    bool isFailed() const { return !m_value && !m_error.isNull(); }
    bool isCancelled() const { return !m_value && m_error.isNull(); }

    // Only when answered.
    const T& value() const& { return *m_value; }
    T& value() & { return *m_value; }
    T&& value() && { return std::move(*m_value); }
    // What ended the work when it failed; null otherwise.
    const Error& error() const { return m_error; }

private:
    std::optional<T> m_value;
    Error m_error;
};

// Work without an answer: it ended, failed or was cancelled.
template <>
class BackgroundResult<void> {
public:
    static BackgroundResult answered()
    {
        BackgroundResult r;
        r.m_done = true;
        return r;
    }
    static BackgroundResult failed(Error error)
    {
        BackgroundResult r;
        r.m_error = std::move(error);
        return r;
    }
    static BackgroundResult cancelled() { return {}; }

    bool isAnswered() const { return m_done; }
    bool isFailed() const { return !m_done && !m_error.isNull(); }
    bool isCancelled() const { return !m_done && m_error.isNull(); }
    const Error& error() const { return m_error; }

private:
    bool m_done = false;
    Error m_error;
};
