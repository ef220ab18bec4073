#include "core/Language.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <gtest/gtest.h>

namespace {

QByteArray tableText(const QString& code)
{
    QFile f(QStringLiteral(":/i18n/%1.json").arg(code));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString();
    return f.readAll();
}

QJsonObject tableObject(const QString& code)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(tableText(code), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString() << ": " << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject()) << code.toStdString();
    return doc.object();
}

// Keys as they appear in the file text: a JSON reader silently keeps only one of two equal keys.
QStringList keysInText(const QString& code)
{
    const QString text = QString::fromUtf8(tableText(code));
    QStringList keys;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        QString token;
        for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            token.append(text.at(i));
        }
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        if (j < text.size() && text.at(j) == QLatin1Char(':'))
            keys.append(token);
    }
    return keys;
}

struct Observer {
    QObject object;
    QStringList received;
    Observer()
    {
        NotificationCenter::defaultCenter().addObserver(&object, Language::LanguageDidChangeNotification,
                                                        [this](const Notification& n) { received.append(n.object.toString()); });
    }
};

} // namespace

TEST(LanguageTables, greekAndEnglishHaveTheSameKeys)
{
    const QJsonObject el = tableObject(QStringLiteral("el"));
    const QJsonObject en = tableObject(QStringLiteral("en"));
    const QStringList elKeys = el.keys();
    const QStringList enKeys = en.keys();
    const QSet<QString> elSet(elKeys.begin(), elKeys.end());
    const QSet<QString> enSet(enKeys.begin(), enKeys.end());
    for (const QString& k : elSet - enSet)
        ADD_FAILURE() << "only in el.json: " << k.toStdString();
    for (const QString& k : enSet - elSet)
        ADD_FAILURE() << "only in en.json: " << k.toStdString();

    for (const QString& code : {QStringLiteral("el"), QStringLiteral("en")}) {
        const QJsonObject table = code == QLatin1String("el") ? el : en;
        for (auto i = table.begin(); i != table.end(); ++i)
            EXPECT_FALSE(i.value().toString().trimmed().isEmpty()) << code.toStdString() << ": " << i.key().toStdString();
        QSet<QString> seen;
        for (const QString& k : keysInText(code)) {
            EXPECT_FALSE(seen.contains(k)) << code.toStdString() << ".json has the key twice: " << k.toStdString();
            seen.insert(k);
        }
        EXPECT_EQ(seen.size(), table.size()) << code.toStdString();
    }
}

TEST(Language, switchingPostsTheNotificationAndKeepsTheChoice)
{
    ASSERT_EQ(Language::currentLanguage(), QStringLiteral("el")); // nothing selected yet: Greek
    Observer observer;
    const QJsonObject en = tableObject(QStringLiteral("en"));

    Language::setCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(observer.received, QStringList{QStringLiteral("en")});
    EXPECT_EQ(SettingsBundle::languageSelection(), QStringLiteral("en"));
    for (auto i = en.begin(); i != en.end(); ++i)
        EXPECT_EQ(Language::translate(i.key()), i.value().toString());
    EXPECT_EQ(Language::translate(QStringLiteral("noSuchKeyAnywhere")), QStringLiteral("noSuchKeyAnywhere"));

    // The same language again, or one without a table, changes nothing and says nothing.
    Language::setCurrentLanguage(QStringLiteral("en"));
    Language::setCurrentLanguage(QStringLiteral("fr"));
    Language::setCurrentLanguage(QString());
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(observer.received.size(), 1);
    EXPECT_EQ(SettingsBundle::languageSelection(), QStringLiteral("en"));

    Language::setCurrentLanguage(QStringLiteral("el"));
    EXPECT_EQ(observer.received, (QStringList{QStringLiteral("en"), QStringLiteral("el")}));
}

TEST(Language, takesTheLanguageSelectedInTheSettings)
{
    ASSERT_EQ(Language::currentLanguage(), QStringLiteral("el"));
    Observer observer;
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("en"), QStringLiteral("LanguageSelection"));
    Language::loadLanguageSelection();
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(observer.received, QStringList{QStringLiteral("en")});

    // A setting naming a language without a table falls back to Greek.
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("xx"), QStringLiteral("LanguageSelection"));
    Language::loadLanguageSelection();
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("el"));
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("LanguageSelection"));
}
