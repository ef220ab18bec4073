#pragma once

#include <QString>
#include <QStringList>

// Settings hold lists of codes as comma-separated text ("01,10,20"). The codes, trimmed, without
// empty entries or repeats, in their written order.
inline QStringList codeListFromText(const QString& text)
{
    QStringList out;
    for (const QString& part : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QString code = part.trimmed();
        if (!code.isEmpty() && !out.contains(code))
            out << code;
    }
    return out;
}
