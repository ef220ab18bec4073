/*
 * Answers colours, images and fonts by name from a table parsed out of a JSON resource at the
 * first lookup and unchanged afterwards, so lookups read it without a lock. Colour and image names
 * that are not found go into a separate record under its own mutex, which can be read and emptied.
 * Font roles fall back without being recorded.
 */
#include "core/Theme.h"

#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMutex>
#include <QSet>

namespace {

// A size of 0 leaves the application's own point size.
struct FontRole {
    int size = 0;
    bool bold = false;
};

struct ThemeTable {
    QHash<QString, QColor> colors;
    QHash<QString, QString> images;
    QHash<QString, FontRole> fonts;
};

// The static is filled once, even when threads ask together. A resource that cannot be opened, or
// is not valid JSON, gives an empty table: every name is then unknown.
const ThemeTable& themeTable()
{
    static const ThemeTable t = [] {
        ThemeTable result;
        QFile f(QStringLiteral(":/theme.json"));
        if (!f.open(QIODevice::ReadOnly))
            return result;
        const QJsonObject root = QJsonDocument::fromJson(f.readAll()).object();
        const QJsonObject colors = root.value(QStringLiteral("colors")).toObject();
        for (auto i = colors.begin(); i != colors.end(); ++i) {
            const QColor c = QColor::fromString(i.value().toString());
            // A colour text that cannot be parsed is left out, so its name is reported as unknown
            // when asked for.
            if (c.isValid())
                result.colors.insert(i.key(), c);
        }
        const QJsonObject images = root.value(QStringLiteral("images")).toObject();
        for (auto i = images.begin(); i != images.end(); ++i)
            result.images.insert(i.key(), i.value().toString());
        const QJsonObject fonts = root.value(QStringLiteral("fonts")).toObject();
        for (auto i = fonts.begin(); i != fonts.end(); ++i) {
            const QJsonObject o = i.value().toObject();
            result.fonts.insert(i.key(), {o.value(QStringLiteral("size")).toInt(), o.value(QStringLiteral("bold")).toBool()});
        }
        return result;
    }();
    return t;
}

// `asked` can be emptied while `logged` only grows: after a reset a name is listed again but not
// logged a second time.
struct UnknownThemeNames {
    QMutex mutex;
    QStringList asked;  // since the last forgetUnknownNames()
    QSet<QString> logged;
};

UnknownThemeNames& unknownThemeNames()
{
    static UnknownThemeNames names;
    return names;
}

void noteUnknownThemeName(const QString& kind, const QString& name)
{
    auto& unknown = unknownThemeNames();
    // The kind is part of the entry, so one name missing both as a colour and as an image counts
    // twice.
    const QString entry = kind + QLatin1Char(' ') + name;
    const QMutexLocker lock(&unknown.mutex);
    if (!unknown.asked.contains(entry))
        unknown.asked.append(entry);
    if (!unknown.logged.contains(entry)) {
        unknown.logged.insert(entry);
        qWarning("theme: no %s named \"%s\"", qPrintable(kind), qPrintable(name));
    }
}

} // namespace

QStringList Theme::unknownNames()
{
    auto& unknown = unknownThemeNames();
    const QMutexLocker lock(&unknown.mutex);
    return unknown.asked;
}

void Theme::forgetUnknownNames()
{
    auto& unknown = unknownThemeNames();
    const QMutexLocker lock(&unknown.mutex);
    unknown.asked.clear();
}

QColor Theme::color(const QString& name)
{
    const qsizetype bar = name.indexOf(QLatin1String("||"));
    const QString base = bar < 0 ? name : name.left(bar);
    auto it = themeTable().colors.find(base);
    if (it == themeTable().colors.end()) {
        // An empty name means no colour: transparent, and not recorded.
        if (!base.isEmpty())
            noteUnknownThemeName(QStringLiteral("colour"), base);
        return QColor(Qt::transparent);
    }
    QColor c = it.value();
    if (bar >= 0) {
        bool ok = false;
        const double percent = name.mid(bar + 2).trimmed().toDouble(&ok);
        // The percentage scales the colour's own opacity: a colour at 0.5 asked for with "||50"
        // comes out at 0.25. Values outside 0 to 100 are clamped, and a text that is no number
        // leaves the colour as it is.
        if (ok)
            c.setAlphaF(c.alphaF() * qBound(0.0, percent, 100.0) / 100.0);
    }
    return c;
}

// Records nothing about an unknown name; image() does that for its own callers.
QString Theme::imagePath(const QString& name)
{
    return themeTable().images.value(name);
}

QIcon Theme::image(const QString& name)
{
    const QString path = imagePath(name);
    if (path.isEmpty() && !name.isEmpty())
        noteUnknownThemeName(QStringLiteral("image"), name);
    return path.isEmpty() ? QIcon() : QIcon(path);
}

QFont Theme::font(const QString& role)
{
    auto it = themeTable().fonts.constFind(role);
    if (it == themeTable().fonts.constEnd())
        it = themeTable().fonts.constFind(QStringLiteral("fontBody"));
    // QGuiApplication::font() is asked only when the running application is a graphical one;
    // otherwise a default QFont is the base.
    QFont f = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) ? QGuiApplication::font() : QFont();
    if (it != themeTable().fonts.constEnd()) {
        if (it->size > 0)
            f.setPointSize(it->size);
        f.setBold(it->bold);
    }
    return f;
}

QString Theme::cssColor(const QString& name)
{
    const QColor c = color(name);
    // Alpha is written from 0 to 255 like the other channels, not as a fraction; an unknown name
    // gives "rgba(0,0,0,0)".
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}
