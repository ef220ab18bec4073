#pragma once

#include <QColor>
#include <QFont>
#include <QIcon>
#include <QString>
#include <QStringList>

// The theme table (resources/theme.json): colours, images and fonts by name. "name||50" gives the colour
// of "name" at 50 % opacity. An unknown colour is transparent, an unknown image empty; both are logged once
// and kept in unknownNames() so that a test can fail on them rather than a screen paint nothing.
class Theme {
public:
    static QStringList unknownNames();
    static void forgetUnknownNames();
    static QColor color(const QString& name);
    static QIcon image(const QString& name);
    // The resource path behind an image name (":/images/x.svg"); empty when the name is unknown.
    static QString imagePath(const QString& name);
    // Point size by role name ("fontBody", "fontTitle" ...); an unknown role gives the body font.
    static QFont font(const QString& role);
    // For style sheets: "rgba(r,g,b,a)".
    static QString cssColor(const QString& name);
};
