/*
 * Compares what Theme returns with theme.json, which is parsed here a second time so that the
 * expected values do not come from Theme itself. Colours, images and fonts are looked up by name,
 * and the tests also fix what an unknown name gives: a transparent colour, a null image with an
 * empty path, or the body font.
 */
#include "core/Theme.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {
// Parses the theme from the program's resources. A parse error is reported with its text, and the
// object returned is then empty.
QJsonObject themeFile()
{
    QFile f(QStringLiteral(":/theme.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return doc.object();
}
} // namespace

TEST(Theme, colorsByNameWithOpacity)
{
    EXPECT_EQ(Theme::color(QStringLiteral("primary")), QColor(0x2F, 0x6F, 0x8F));
    EXPECT_EQ(Theme::color(QStringLiteral("overlay")), QColor(0, 0, 0, 0x66)); // "#AARRGGBB"

    const QColor half = Theme::color(QStringLiteral("primary||50"));
    EXPECT_EQ(half.rgb(), Theme::color(QStringLiteral("primary")).rgb());
    EXPECT_NEAR(half.alpha(), 128, 1);
    // The opacity scales the colour's own alpha and does not replace it: half of 0x66 (102) is 51,
    // or 0x33.
    EXPECT_NEAR(Theme::color(QStringLiteral("overlay||50")).alpha(), 0x33, 1);
    EXPECT_EQ(Theme::color(QStringLiteral("primary||0")).alpha(), 0);
    // Opacities above 100 are held at fully opaque.
    EXPECT_EQ(Theme::color(QStringLiteral("primary||250")).alpha(), 255);

    for (const char* unknown : {"noSuchColour", "noSuchColour||50", "", "||50"})
        EXPECT_EQ(Theme::color(QString::fromLatin1(unknown)).alpha(), 0) << unknown;

    // 0x2F, 0x6F and 0x8F in decimal are 47, 111 and 143. The alpha is written from 0 to 255, not
    // as a fraction of 1.
    EXPECT_EQ(Theme::cssColor(QStringLiteral("primary||50")), QStringLiteral("rgba(47,111,143,128)"));
}

TEST(Theme, everyColourOfTheFileIsUsable)
{
    const QJsonObject colors = themeFile().value(QStringLiteral("colors")).toObject();
    EXPECT_FALSE(colors.isEmpty());
    for (auto i = colors.begin(); i != colors.end(); ++i) {
        const QString text = i.value().toString();
        // 7 characters are "#RRGGBB" and 9 are "#AARRGGBB". The length is checked too because
        // QColor also accepts shorter forms such as "#RGB".
        EXPECT_TRUE(text.size() == 7 || text.size() == 9) << i.key().toStdString() << ": " << text.toStdString();
        EXPECT_TRUE(QColor::fromString(text).isValid()) << i.key().toStdString() << ": " << text.toStdString();
    }
    for (const char* name : {"background", "text", "error", "success", "warning", "currentUserCashierBackground",
                             "currentUserNotOpenedBackground", "buttonBackground", "buttonText"})
        EXPECT_TRUE(colors.contains(QString::fromLatin1(name))) << name;
}

TEST(Theme, everyImageOfTheFileExists)
{
    const QJsonObject images = themeFile().value(QStringLiteral("images")).toObject();
    for (auto i = images.begin(); i != images.end(); ++i) {
        EXPECT_TRUE(QFile::exists(i.value().toString())) << i.key().toStdString();
        EXPECT_EQ(Theme::imagePath(i.key()), i.value().toString());
        // Existing is not enough: the file must also load as an image.
        EXPECT_FALSE(Theme::image(i.key()).isNull()) << i.key().toStdString();
    }
    EXPECT_TRUE(Theme::image(QStringLiteral("noSuchImage")).isNull());
    EXPECT_TRUE(Theme::imagePath(QStringLiteral("noSuchImage")).isEmpty());
}

TEST(Theme, fontsByRoleFallBackToBody)
{
    const QJsonObject fonts = themeFile().value(QStringLiteral("fonts")).toObject();
    for (auto i = fonts.begin(); i != fonts.end(); ++i) {
        const QFont f = Theme::font(i.key());
        EXPECT_EQ(f.pointSize(), i.value().toObject().value(QStringLiteral("size")).toInt()) << i.key().toStdString();
        EXPECT_EQ(f.bold(), i.value().toObject().value(QStringLiteral("bold")).toBool()) << i.key().toStdString();
    }
    // Whole fonts are compared, so the family has to match as well as the size and weight.
    EXPECT_EQ(Theme::font(QStringLiteral("noSuchRole")), Theme::font(QStringLiteral("fontBody")));
}
