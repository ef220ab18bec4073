#pragma once

#include <QString>

#include <optional>

// One cell of a back-office row: "<name>[:]<value>". Split at the first separator; the name is trimmed
// of white space and line ends, the value is kept as it came. A cell without the separator is no cell.
struct RemoteCell {
    QString name;
    QString value;

    static std::optional<RemoteCell> fromText(const QString& cell);
};
