/*
 * Turns a tree of QVariants into the print server's JSON. The tree is walked recursively, with all
 * parts appended to one string, and the triple spaces are removed from the finished text before it
 * becomes UTF-8. The walk adds no spaces of its own, so the removal touches just those inside keys
 * and values.
 */
#include "retail/print/fiscal/PrintServerJsonWriter.h"

#include <QVariantList>
#include <QVariantMap>

#include <cmath>

namespace {

void writeJsonString(QString& out, const QString& text, bool escapeSlash)
{
    out += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case '"':
            out += QStringLiteral("\\\"");
            break;
        case '\\':
            out += QStringLiteral("\\\\");
            break;
        case '/':
            out += escapeSlash ? QStringLiteral("\\/") : QStringLiteral("/");
            break;
        case '\n':
            out += QStringLiteral("\\n");
            break;
        case '\r':
            out += QStringLiteral("\\r");
            break;
        case '\t':
            out += QStringLiteral("\\t");
            break;
        case '\b':
            out += QStringLiteral("\\b");
            break;
        case '\f':
            out += QStringLiteral("\\f");
            break;
        default:
            if (c.unicode() < 0x20)
                out += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                out += c;
        }
    }
    out += QLatin1Char('"');
}

void writeJsonValue(QString& out, const QVariant& value)
{
    // Tested ahead of the switch, since a custom type has no constant id to use as a case label.
    if (value.metaType() == QMetaType::fromType<PlainSlashText>()) {
        writeJsonString(out, value.value<PlainSlashText>().text, false);
        return;
    }
    switch (value.typeId()) {
    case QMetaType::QVariantMap: {
        const QVariantMap map = value.toMap();
        out += QLatin1Char('{');
        bool first = true;
        // QVariantMap iterates in key order, not in order of insertion, so the key "10" is written
        // before "2".
        for (auto it = map.cbegin(); it != map.cend(); ++it) {
            if (!first)
                out += QLatin1Char(',');
            first = false;
            writeJsonString(out, it.key(), true);
            out += QLatin1Char(':');
            writeJsonValue(out, it.value());
        }
        out += QLatin1Char('}');
        return;
    }
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        const QVariantList list = value.toList();
        out += QLatin1Char('[');
        for (qsizetype i = 0; i < list.size(); ++i) {
            if (i > 0)
                out += QLatin1Char(',');
            writeJsonValue(out, list[i]);
        }
        out += QLatin1Char(']');
        return;
    }
    case QMetaType::QString:
        writeJsonString(out, value.toString(), true);
        return;
    case QMetaType::Bool:
        out += value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        out += value.toString();
        return;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // JSON has no NaN or infinity, hence null. Finite numbers get the fewest digits that read
        // back as the same double, so 0.1 stays 0.1.
        out += std::isfinite(d) ? QString::number(d, 'g', QLocale::FloatingPointShortest) : QStringLiteral("null");
        return;
    }
    default:
        out += QStringLiteral("null");
    }
}

} // namespace

QByteArray PrintServerJsonWriter::write(const QVariant& value)
{
    QString out;
    writeJsonValue(out, value);
    return removeTripleSpaces(out).toUtf8();
}

QString PrintServerJsonWriter::removeTripleSpaces(const QString& text)
{
    QString out;
    out.reserve(text.size());
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c == QLatin1Char(' ')) {
            ++run;
            continue;
        }
        // Keeping the remainder is the same as removing threes from the left: five spaces leave
        // two, three leave none.
        out += QString(run % 3, QLatin1Char(' '));
        run = 0;
        out += c;
    }
    // A run at the very end has no following character to write it out.
    out += QString(run % 3, QLatin1Char(' '));
    return out;
}
