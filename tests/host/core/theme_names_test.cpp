// Every colour, image and font the code asks the theme for by a fixed name is in resources/theme.json: an
// unknown colour paints nothing (a transparent amount on the card sheet), so a missing name fails here.
// Names the code builds while it runs are checked over every value of the functions that build them (the
// payment rows' test) and caught by the screens' fit walks (Theme::unknownNames()).
#include "core/Theme.h"
#include "CodeTokens.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

// The sections of theme.json. A name is looked up in its own group alone, so a colour's name
// passed to an image function counts as missing.
enum class ThemeGroup { Colour, Image, Font };

// Positions count from 0. {0, 1} serves functions called both ways: a member takes the name first,
// while a free helper takes the widget at 0 and the name at 1.
struct ThemeCall {
    ThemeGroup group;
    QList<int> arguments;
};

// The functions that take a theme name, and which of their arguments it is (the free XLNTheme helpers take
// the widget first).
const QHash<QString, ThemeCall>& themeCalls()
{
    // Functions are matched by bare name, whatever class they belong to. A new function that takes
    // a theme name has to be added here, or the names passed to it go unchecked.
    static const QHash<QString, ThemeCall> table{
        {"color", {ThemeGroup::Colour, {0}}}, // Theme::color
        {"cssColor", {ThemeGroup::Colour, {0}}},
        {"applyThemeTextColorName", {ThemeGroup::Colour, {0, 1}}},
        {"applyThemeBackgroundColorName", {ThemeGroup::Colour, {0, 1}}},
        {"applyTintColorName", {ThemeGroup::Colour, {0}}},
        {"applyRightButtonTintColorName", {ThemeGroup::Colour, {0}}},
        {"setImageTintColorName", {ThemeGroup::Colour, {0}}},
        {"setImageBackgroundColorName", {ThemeGroup::Colour, {0}}},
        {"setLabelTextColorName", {ThemeGroup::Colour, {0}}},
        {"setSelectedBackgroundColorName", {ThemeGroup::Colour, {0}}},
        {"addBottomLineWithColorName", {ThemeGroup::Colour, {0}}},
        {"image", {ThemeGroup::Image, {0}}}, // Theme::image
        {"applyImageName", {ThemeGroup::Image, {0}}},
        {"setImageName", {ThemeGroup::Image, {0}}},
        {"setImageNameForState", {ThemeGroup::Image, {0}}},
        {"applyImageNameFromBundlePathForButtonCode", {ThemeGroup::Image, {0}}},
        {"applyRightButtonImageNameFromBundlePathForState", {ThemeGroup::Image, {0}}},
        {"setLeftImageNameFromBundlePath", {ThemeGroup::Image, {0}}},
        {"addNavigationItemTypeWithImageName", {ThemeGroup::Image, {1}}},
        {"addNavigationItemTypeWithImageNameFromImageBundlePath", {ThemeGroup::Image, {1}}},
        {"setOptionCellDetailsWithCodeIdTranslationKeyImageNameImageBundleNumberOfItemsAndButtonDetails",
         {ThemeGroup::Image, {2}}},
        {"applyThemeFontName", {ThemeGroup::Font, {0, 1}}},
    };
    return table;
}

// One use of a name in a source, with the line to report if the theme lacks it.
struct FoundName {
    ThemeGroup group;
    QString name; // without its opacity ("primary||50" -> "primary")
    int line;
};

// Walks the tokens of a source, stops at each name listed in themeCalls() and collects the texts
// that textArguments() finds in the listed positions. One call can give several names, as when
// both sides of a "?:" are texts. Repeats are kept, in source order.
QList<FoundName> themeNamesInSource(const QString& source)
{
    const QList<CodeToken> tokens = codeTokens(source);
    QList<FoundName> out;
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const CodeToken& t = tokens[i];
        // Asking for a Name token keeps a quoted text such as "color" from being taken for a call.
        if (t.kind != CodeToken::Name || !themeCalls().contains(t.text))
            continue;
        // Theme::color and Theme::image only; a member named color() or image() is something else.
        if ((t.text == u"color" || t.text == u"image" || t.text == u"cssColor")
            && !(i >= 2 && isMark(tokens[i - 1], "::") && tokens[i - 2].text == u"Theme"))
            continue;
        const ThemeCall call = themeCalls().value(t.text);
        for (const qsizetype k : textArguments(tokens, i, call.arguments)) {
            // Takes what stands before the first "||": "primary||50" gives "primary", while "||30"
            // gives an empty text and is dropped below.
            const QString name = tokens[k].text.section(QStringLiteral("||"), 0, 0);
            if (!name.isEmpty())
                out.append({call.group, name, tokens[k].line});
        }
    }
    return out;
}

// Reads the names the theme defines, by group, straight from the file and not through Theme. Just
// the keys are kept; their values play no part here.
QHash<ThemeGroup, QSet<QString>> themeTable()
{
    QFile f(QStringLiteral(":/theme.json"));
    // EXPECT and not ASSERT, because ASSERT cannot be used in a function that returns a value. If
    // the file does not open, the sets stay empty and the names looked up in them fail as well.
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject theme = QJsonDocument::fromJson(f.readAll()).object();
    QHash<ThemeGroup, QSet<QString>> names;
    const QList<std::pair<ThemeGroup, QString>> groups{
        {ThemeGroup::Colour, QStringLiteral("colors")},
        {ThemeGroup::Image, QStringLiteral("images")},
        {ThemeGroup::Font, QStringLiteral("fonts")}};
    for (const auto& [group, key] : groups) {
        const QJsonObject entries = theme.value(key).toObject();
        for (auto e = entries.begin(); e != entries.end(); ++e)
            names[group].insert(e.key());
    }
    return names;
}

// Joins the names in the order found, so that a case can compare one string; no names give an
// empty one.
std::string namesOf(const QList<FoundName>& found)
{
    QStringList out;
    for (const FoundName& f : found)
        out << f.name;
    return out.join(QStringLiteral(", ")).toStdString();
}

} // namespace

// Tests the scanner itself on small snippets. The scan of the real sources depends on it: a call
// it overlooked would go unnoticed there.
TEST(ThemeNamesInCode, namesAreFoundWhereverTheCodeAsksForThem)
{
    struct Case {
        const char* source;
        const char* names;
    };
    // In the third case the "?:" yields both sides, and "primary||50" loses its opacity, hence
    // "primary, surface". In the fifth the name is argument 1, after the item's code.
    const QList<Case> cases{
        {R"(m_amount->applyThemeTextColorName(QStringLiteral("cashierTransferViewTextColor"));)", "cashierTransferViewTextColor"},
        {R"(XLNTheme::applyThemeBackgroundColorName(this, QStringLiteral("surface"));)", "surface"},
        {R"(p.fillRect(r, Theme::color(on ? QStringLiteral("primary||50") : QStringLiteral("surface")));)", "primary, surface"},
        {R"(button->applyImageName(QStringLiteral("cash"));)", "cash"},
        {R"(addNavigationItemTypeWithImageName(XLNNavigationItem::Close, QStringLiteral("closeButton"));)", "closeButton"},
        {R"(label->applyThemeFontName(QStringLiteral("fontTitle"));)", "fontTitle"},
        // built while running, or not a theme lookup: nothing to check
        {R"(applyThemeBackgroundColorName(name + QStringLiteral("||30"));)", ""},
        {R"(applyThemeTextColorName(row.value(QStringLiteral("colorKey")).toString());)", ""},
        {R"(const QColor c = pen.color(QStringLiteral("notATheme"));)", ""},
        {R"(// applyImageName(QStringLiteral("gone"))
            applyThemeTextColorName(XLNTheme::themeColorNameForCode(5));)", ""},
    };
    for (const Case& c : cases) {
        // Adds the snippet to a failure's message, as the cases share one EXPECT line.
        SCOPED_TRACE(c.source);
        EXPECT_EQ(namesOf(themeNamesInSource(QString::fromUtf8(c.source))), std::string(c.names));
    }
}

TEST(ThemeNamesInCode, everyNameTheCodeAsksForIsInTheTheme)
{
    // Three levels up from this source's folder, tests/host/core, is the root of the tree.
    const QString root = QDir::cleanPath(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../../.."));
    // The path comes from where the test was compiled. If the sources are not there, stop here
    // with the path shown.
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/src/host/core/Theme.h"))) << root.toStdString();
    const auto table = themeTable();
    // Counts uses, not different names: a colour asked for in ten places adds ten.
    int found = 0;
    // Takes in src and its subfolders but not tests, whose made-up names, such as "noSuchColour",
    // are missing on purpose.
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const FoundName& name : themeNamesInSource(QString::fromUtf8(f.readAll()))) {
            ++found;
            // EXPECT lets the scan go on, so one run lists all missing names with their file and
            // line.
            EXPECT_TRUE(table.value(name.group).contains(name.name))
                << name.name.toStdString() << " (" << QDir(root).relativeFilePath(path).toStdString() << ":"
                << name.line << ") is not in resources/theme.json";
        }
    }
    EXPECT_GT(found, 300); // the scan reads the code, not nothing
}

TEST(ThemeNamesInCode, anUnknownNameIsKeptForTheTestsAndPaintsNothing)
{
    // The list of unknown names is shared by the whole program, and other tests ask for unknown
    // names too. It is emptied before the first lookup and again at the end.
    Theme::forgetUnknownNames();
    // Half of 255 is 127.5, rounded up to 128.
    EXPECT_EQ(Theme::color(QStringLiteral("primary||50")).alpha(), 128);
    EXPECT_TRUE(Theme::unknownNames().isEmpty());
    EXPECT_EQ(Theme::color(QStringLiteral("noSuchColour||50")).alpha(), 0);
    EXPECT_TRUE(Theme::image(QStringLiteral("noSuchImage")).isNull());
    Theme::color(QStringLiteral("noSuchColour"));
    Theme::color(QString()); // no colour asked for: not a fault
    // "noSuchColour" was asked for twice, once with "||50", yet is listed once and without its
    // opacity. Each entry starts with the kind of thing asked for.
    EXPECT_EQ(Theme::unknownNames(), QStringList({QStringLiteral("colour noSuchColour"), QStringLiteral("image noSuchImage")}));
    Theme::forgetUnknownNames();
    EXPECT_TRUE(Theme::unknownNames().isEmpty());
}
