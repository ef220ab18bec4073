/*
 * Cuts at the separator's first occurrence: "1[:]a[:]b" gives name "1" and value "a[:]b".
 */
#include "sync/RemoteCell.h"

std::optional<RemoteCell> RemoteCell::fromText(const QString& cell)
{
    static const QString separator = QStringLiteral("[:]");
    const qsizetype at = cell.indexOf(separator);
    if (at < 0)
        return std::nullopt;
    return RemoteCell{cell.left(at).trimmed(), cell.mid(at + separator.size())};
}
