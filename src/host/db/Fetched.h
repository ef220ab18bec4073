#pragma once

#include "core/Error.h"

#include <utility>

// What a read of the database answers: what it found (a value; an empty list or a null record when nothing is
// there) or that the read failed, with why. A read that failed is never "nothing there": a caller that decides
// something (money, a mark, a date, a journal entry) refuses when `failed()`. The class is [[nodiscard]] and
// the build makes an ignored answer an error, so no caller drops the failure quietly. A screen that only shows
// may take `valueOrEmpty()`.
template <class T>
class [[nodiscard]] Fetched {
public:
    static Fetched found(T value) { return Fetched(std::move(value), Error()); }
    // `error` as the read reported it; a read that failed without words gets the database's general one.
    static Fetched failure(Error error)
    {
        if (error.isNull())
            error = Error::errorWithTranslationKey(QStringLiteral("alertMessageDatabaseError"), 0,
                                                   QStringLiteral("DatabaseError"));
        return Fetched(T{}, std::move(error));
    }
    // Found when `error` stayed empty, a failure otherwise: the end of a read that filled an `Error`.
    static Fetched from(T value, Error error)
    {
        return error.isNull() ? found(std::move(value)) : failure(std::move(error));
    }

    bool failed() const { return !m_error.isNull(); }
    const Error& error() const { return m_error; }
    // The value found; asked of a failed read it is a fault of the caller (an empty value in release builds).
    // Asked of a temporary answer, the value is moved out: `for (x : read().value())` holds no dangling reference.
    const T& value() const&
    {
        Q_ASSERT(!failed());
        return m_value;
    }
    T value() &&
    {
        Q_ASSERT(!failed());
        return std::move(m_value);
    }
    // For screens that only show: an empty value when the read failed.
    const T& valueOrEmpty() const& { return m_value; }
    T valueOrEmpty() && { return std::move(m_value); }
    // The failure in the words of the step it refuses (a translation key in `domain`), the read's own detail
    // kept for the log. Asked of a read that succeeded it is a fault of the caller.
    Error failureAs(const QString& translationKey, const QString& domain = {}) const
    {
        Q_ASSERT(failed());
        Error refusal = Error::errorWithTranslationKey(translationKey, 0, domain);
        refusal.withDetail(m_error.detail().isEmpty() ? m_error.errorMessage() : m_error.detail());
        return refusal;
    }
    // Passes the failure on through an out-parameter; true when the read succeeded.
    bool succeeded(Error* out) const
    {
        if (failed() && out)
            *out = m_error;
        return !failed();
    }

private:
    Fetched(T value, Error error) : m_value(std::move(value)), m_error(std::move(error)) {}
    T m_value;
    Error m_error;
};
