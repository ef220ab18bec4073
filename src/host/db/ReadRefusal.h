#pragma once

#include "core/Error.h"

// A read's failure in the words of the step it refuses (a translation key), the failure's own detail (or
// message) kept for the log: for a failure that reached the caller as an `Error` (`Fetched::failureAs` does the
// same for a `Fetched`).
inline Error readRefusal(const Error& failure, const QString& translationKey, qint64 code = 0, const QString& domain = {})
{
    Error refusal = Error::errorWithTranslationKey(translationKey, code, domain);
    refusal.withDetail(failure.detail().isEmpty() ? failure.errorMessage() : failure.detail());
    return refusal;
}
