#pragma once

#include "core/Error.h"

#include <QString>
#include <QStringList>

// Passkeys that a packet of an earlier back office brought in clear are replaced by their digests. Only a
// clear text read here is replaced: a packet that arrived meanwhile keeps its own value. `table`, `keys` and
// `column` are the caller's own names, never outside input.
namespace ClearPasskeyDigests {
bool digestWithError(const QString& table, const QStringList& keys, const QString& column, Error* error);
}
