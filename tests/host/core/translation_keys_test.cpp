// Every text the code asks for by a fixed key is in the Greek and the English tables. Keys the code
// builds while it runs cannot be read from the source and are left out.
#include "core/Language.h"
#include "CodeTokens.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The functions that take a key, and which of their arguments it is.
const QHash<QString, QList<int>>& keyArguments()
{
    static const QHash<QString, QList<int>> table{
        {"translate", {0}},
        {"tr_", {0}},
        {"applyTranslationKey", {0}},
        {"applyPlaceholderTranslationKey", {0}},
        {"applyHeaderTranslationKey", {0}},
        {"applyRightButtonTranslationKey", {0}},
        {"applyTranslationKeyForButtonCode", {0}},
        {"setTranslationKey", {0}},
        {"setTitleTranslationKey", {0}},
        {"setEmptyTranslationKey", {0}},
        {"setNumPadTitle", {0}},
        {"applyNavigationTitle", {0}},
        {"addNavigationItemTypeWithTranslationKey", {1}},
        {"initWithCodeidAndTranslationKey", {1}},
        {"errorWithTranslationKey", {0}},
        {"showAlertWithTitleAndMessage", {0}},
        {"showAlertWithTitleAndMessageForViewController", {0, 1}}, // with or without the alert's kind first
        {"showAlert", {1}},
        {"showDestructiveQuestion", {0}},
        {"setDestructiveAction", {1}},
        {"showPrintAlert", {0}},
        {"logErrorMessageWithTitle", {1}},
        {"makeCenteredForm", {1}},
        {"showHUDAddedTo", {1}},
        {"showWithStatus", {0}},
        {"showWithStatusAddedToView", {0}},
        {"XLNLabel", {0}},
        {"XLNButton", {0}},
        {"AlertViewController", {0}},
        {"SalesReportInfoObject", {0}},
    };
    return table;
}

struct FoundKey {
    QString key;
    int line;
};

// The keys a source names: the whole argument of a function taking a key (either side of a "?:"
// too), and wherever it stands, a text named the way keys are ("label...", "alert...", "button...")
// unless it is a theme name or an object's name. Texts joined, formatted or looked up in a call are not
// keys themselves.
QList<FoundKey> keysInSource(const QString& source, const QSet<QString>& themeNames)
{
    static const QRegularExpression keyShape(QStringLiteral("^[a-z][A-Za-z0-9]*$"));
    static const QRegularExpression namedKey(
        QStringLiteral("^(label|alert|button|message|menuLabel|placeholder|progress)[A-Z][A-Za-z0-9]*$"));
    const QList<CodeToken> tokens = codeTokens(source);
    QList<FoundKey> out;
    QSet<qsizetype> taken; // a text both named like a key and passed as one is one key
    auto add = [&](qsizetype index) {
        if (!taken.contains(index))
            out.append({tokens[index].text, tokens[index].line});
        taken.insert(index);
    };
    for (qsizetype i = 0; i < tokens.size(); ++i) {
        const CodeToken& t = tokens[i];
        if (t.kind == CodeToken::Text && namedKey.match(t.text).hasMatch() && !themeNames.contains(t.text)
            && !(i >= 2 && isMark(tokens[i - 1], "(") && tokens[i - 2].text == u"setObjectName"))
            add(i);
        if (t.kind != CodeToken::Name || !keyArguments().contains(t.text) || i + 1 >= tokens.size()
            || !isMark(tokens[i + 1], "("))
            continue;
        for (const qsizetype k : textArguments(tokens, i, keyArguments().value(t.text))) {
            if (keyShape.match(tokens[k].text).hasMatch())
                add(k);
        }
    }
    return out;
}

QSet<QString> themeNames()
{
    QFile f(QStringLiteral(":/theme.json"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QJsonObject theme = QJsonDocument::fromJson(f.readAll()).object();
    QSet<QString> names;
    for (auto group = theme.begin(); group != theme.end(); ++group) {
        const QJsonObject entries = group.value().toObject();
        for (auto e = entries.begin(); e != entries.end(); ++e)
            names.insert(e.key());
    }
    return names;
}

std::string keysOf(const QList<FoundKey>& found)
{
    QStringList out;
    for (const FoundKey& f : found)
        out << f.key;
    return out.join(QStringLiteral(", ")).toStdString();
}

} // namespace

TEST(TranslationKeysInCode, keysAreFoundWhereverTheCodeNamesThem)
{
    const QSet<QString> theme{QStringLiteral("buttonTextColor")};
    struct Case {
        const char* source;
        const char* keys;
    };
    const QList<Case> cases{
        {R"(label->applyTranslationKey(QStringLiteral("labelTotal"));)", "labelTotal"},
        {R"(m_key = printed ? QStringLiteral("buttonReprint") : QStringLiteral("buttonPrint");)", "buttonReprint, buttonPrint"},
        {R"(codes << std::pair{int(ReprintAction), QStringLiteral("buttonReprint")};)", "buttonReprint"},
        {R"(tr_(QLatin1String("statusRegisterOpen")).arg(code))", "statusRegisterOpen"},
        {R"(Error::errorWithTranslationKey(QStringLiteral("errorSaveFailed"), 3, QStringLiteral("domainName")))", "errorSaveFailed"},
        {R"(addNavigationItemTypeWithTranslationKey(2, open ? QStringLiteral("titleOpen") : QStringLiteral("titleClosed")))", "titleOpen, titleClosed"},
        {R"(showAlertWithTitleAndMessageForViewController(1, QStringLiteral("titleWarning"), tr_(key)))", "titleWarning"},
        {R"(new XLNLabel(QStringLiteral("statusStore"), this))", "statusStore"},
        // built while running, looked up, or not a text: nothing to check
        {R"(applyTranslationKey(QStringLiteral("status") + state))", ""},
        {R"(applyTranslationKey(QStringLiteral("status%1").arg(state)))", ""},
        {R"(applyTranslationKey(row.value(QStringLiteral("paywayDescr")).toString()))", ""},
        {R"(applyTranslationKey(keyFor(QStringLiteral("cash"), 1)))", ""},
        {R"(translate(QStringLiteral("Not a key.")))", ""},
        {R"(m_view->setObjectName(QStringLiteral("labelTitleView"));)", ""},
        {R"(b->applyThemeTextColorName(QStringLiteral("buttonTextColor"));)", ""},
        {R"(// applyTranslationKey(QStringLiteral("labelGone"))
            /* QStringLiteral("buttonGone") */ const int n = 1'000; const char c = '"';)", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.source);
        EXPECT_EQ(keysOf(keysInSource(QString::fromUtf8(c.source), theme)), std::string(c.keys));
    }
}

TEST(TranslationKeysInCode, everyKeyTheCodeNamesIsInBothLanguages)
{
    const QString root = QDir::cleanPath(QFileInfo(QString::fromUtf8(__FILE__)).absolutePath() + QStringLiteral("/../../.."));
    ASSERT_TRUE(QFileInfo::exists(root + QStringLiteral("/src/host/core/Language.h"))) << root.toStdString();
    const QSet<QString> theme = themeNames();
    ASSERT_FALSE(theme.isEmpty());

    QHash<QString, QString> usedAt; // key -> first place it is named
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
        for (const FoundKey& found : keysInSource(QString::fromUtf8(f.readAll()), theme)) {
            if (!usedAt.contains(found.key))
                usedAt.insert(found.key, QStringLiteral("%1:%2").arg(QDir(root).relativeFilePath(path)).arg(found.line));
        }
    }
    QFile menu(QStringLiteral(":/menu.json"));
    ASSERT_TRUE(menu.open(QIODevice::ReadOnly));
    for (const QJsonValue item : QJsonDocument::fromJson(menu.readAll()).object().value(QStringLiteral("items")).toArray()) {
        const QString key = item.toObject().value(QStringLiteral("translationKey")).toString();
        if (!key.isEmpty())
            usedAt.insert(key, QStringLiteral("resources/menu.json"));
    }
    EXPECT_GT(usedAt.size(), 300); // the scan reads the code, not nothing

    for (auto used = usedAt.begin(); used != usedAt.end(); ++used) {
        for (const QString& language : {QStringLiteral("el"), QStringLiteral("en")})
            EXPECT_TRUE(Language::hasKey(used.key(), language))
                << used.key().toStdString() << " (" << used.value().toStdString() << ") is not in the "
                << language.toStdString() << " tables";
    }
}
