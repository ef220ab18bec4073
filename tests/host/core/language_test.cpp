/*
 * Checks the translation tables and the choice of language. The tables are read straight from the
 * resources and compared between Greek and English, then the English ones are held against what
 * Language::translate returns. The switching tests follow a change through the current language,
 * the stored setting and the posted notification. The current language is shared by the whole
 * process and the tests expect to start in Greek, so each one that changes it must end in Greek.
 */
#include "core/Language.h"
#include "core/LanguageOverride.h"
#include "core/NotificationCenter.h"
#include "core/SettingsBundle.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>

#include <gtest/gtest.h>

#include <thread>

namespace {

// Sorted by name so that the lists of two languages can be compared directly.
QStringList tableNames(const QString& code)
{
    return QDir(QStringLiteral(":/i18n/%1").arg(code)).entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
}

// A file that cannot be opened is recorded as a failure and reads as empty text. EXPECT is used
// because ASSERT cannot stand in a function that returns a value.
QByteArray tableText(const QString& code, const QString& name)
{
    QFile f(QStringLiteral(":/i18n/%1/%2").arg(code, name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << code.toStdString() << "/" << name.toStdString();
    return f.readAll();
}

// Text that does not parse also gives an empty object, so the caller goes on and the failure names
// the table.
QJsonObject tableObject(const QString& code, const QString& name)
{
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(tableText(code, name), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << code.toStdString() << "/" << name.toStdString() << ": "
                                                     << error.errorString().toStdString();
    EXPECT_TRUE(doc.isObject()) << code.toStdString() << "/" << name.toStdString();
    return doc.object();
}

// Keys as they appear in the file text: a JSON reader silently keeps only one of two equal keys.
QStringList keysInText(const QString& code, const QString& name)
{
    const QString text = QString::fromUtf8(tableText(code, name));
    QStringList keys;
    // Collects each quoted string and keeps it only if a colon follows the closing quote. In {"a":
    // "b: c"} the token a is kept; b: c is dropped because a brace follows it, and the colon
    // inside it is consumed as part of the token.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) != QLatin1Char('"'))
            continue;
        QString token;
        for (++i; i < text.size() && text.at(i) != QLatin1Char('"'); ++i) {
            // Steps over the backslash so that an escaped quote does not end the token. Escapes
            // are not decoded: the character after the backslash is taken as it stands.
            if (text.at(i) == QLatin1Char('\\') && i + 1 < text.size())
                ++i;
            token.append(text.at(i));
        }
        // Looks ahead with a second index, leaving i on the closing quote so that the outer loop
        // goes on just after it.
        qsizetype j = i + 1;
        while (j < text.size() && text.at(j).isSpace())
            ++j;
        if (j < text.size() && text.at(j) == QLatin1Char(':'))
            keys.append(token);
    }
    return keys;
}

// Records the language code carried by each change notification, in order. The handler captures
// this, so an Observer must stay where it was built; its QObject member already rules out copying.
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
    // Each subsystem's table exists in both languages with the same keys; no key is in two tables.
    const QStringList names = tableNames(QStringLiteral("el"));
    // Stops here when no tables are found, as the loops below would otherwise pass without
    // checking anything.
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(names, tableNames(QStringLiteral("en")));
    // One map from key to table name per language, kept across all tables so that a key used by
    // two subsystems is found.
    QHash<QString, QString> ownerOfKey[2];
    for (const QString& name : names) {
        const QJsonObject el = tableObject(QStringLiteral("el"), name);
        const QJsonObject en = tableObject(QStringLiteral("en"), name);
        const QStringList elKeys = el.keys();
        const QStringList enKeys = en.keys();
        const QSet<QString> elSet(elKeys.begin(), elKeys.end());
        const QSet<QString> enSet(enKeys.begin(), enKeys.end());
        for (const QString& k : elSet - enSet)
            ADD_FAILURE() << "only in el/" << name.toStdString() << ": " << k.toStdString();
        for (const QString& k : enSet - elSet)
            ADD_FAILURE() << "only in en/" << name.toStdString() << ": " << k.toStdString();

        // Follows the order of the loop below, so 0 is Greek and 1 is English in ownerOfKey.
        int index = 0;
        for (const QString& code : {QStringLiteral("el"), QStringLiteral("en")}) {
            const QJsonObject table = code == QLatin1String("el") ? el : en;
            // A value that is not a string also fails here, because toString gives empty text for
            // it.
            for (auto i = table.begin(); i != table.end(); ++i)
                EXPECT_FALSE(i.value().toString().trimmed().isEmpty()) << code.toStdString() << ": " << i.key().toStdString();
            QSet<QString> seen;
            for (const QString& k : keysInText(code, name)) {
                EXPECT_FALSE(seen.contains(k)) << code.toStdString() << "/" << name.toStdString()
                                               << " has the key twice: " << k.toStdString();
                seen.insert(k);
                // Empty when no table has claimed the key yet. A key repeated inside one table
                // trips this check as well as the one above, since its first copy has already
                // recorded the table as owner.
                const QString other = ownerOfKey[index].value(k);
                EXPECT_TRUE(other.isEmpty()) << k.toStdString() << " is in " << code.toStdString() << "/"
                                             << other.toStdString() << " and " << name.toStdString();
                ownerOfKey[index].insert(k, name);
            }
            // The text scan and the JSON reader must agree on the number of keys. A nested object
            // would break this, as the scan also collects inner keys.
            EXPECT_EQ(seen.size(), table.size()) << code.toStdString() << "/" << name.toStdString();
            ++index;
        }
    }
}

TEST(Language, switchingPostsTheNotificationAndKeepsTheChoice)
{
    ASSERT_EQ(Language::currentLanguage(), QStringLiteral("el")); // nothing selected yet: Greek
    Observer observer;
    // All English tables merged into one. A key present in two tables would be overwritten here,
    // which is why the table test forbids it.
    QJsonObject en;
    for (const QString& name : tableNames(QStringLiteral("en"))) {
        const QJsonObject part = tableObject(QStringLiteral("en"), name);
        for (auto i = part.begin(); i != part.end(); ++i)
            en.insert(i.key(), i.value());
    }

    Language::setCurrentLanguage(QStringLiteral("en"));
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    // The switch is made on the observer's own thread, so the notification has already arrived,
    // exactly once and with the new code.
    EXPECT_EQ(observer.received, QStringList{QStringLiteral("en")});
    EXPECT_EQ(SettingsBundle::languageSelection(), QStringLiteral("en"));
    for (auto i = en.begin(); i != en.end(); ++i)
        EXPECT_EQ(Language::translate(i.key()), i.value().toString());
    // An unknown key comes back as its own text.
    EXPECT_EQ(Language::translate(QStringLiteral("noSuchKeyAnywhere")), QStringLiteral("noSuchKeyAnywhere"));

    // The same language again, or one without a table, changes nothing and says nothing.
    Language::setCurrentLanguage(QStringLiteral("en"));
    Language::setCurrentLanguage(QStringLiteral("fr"));
    Language::setCurrentLanguage(QString());
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(observer.received.size(), 1);
    EXPECT_EQ(SettingsBundle::languageSelection(), QStringLiteral("en"));

    // Checks a second switch and also restores the Greek that the next test asserts at its start.
    Language::setCurrentLanguage(QStringLiteral("el"));
    EXPECT_EQ(observer.received, (QStringList{QStringLiteral("en"), QStringLiteral("el")}));
}

TEST(Language, takesTheLanguageSelectedInTheSettings)
{
    ASSERT_EQ(Language::currentLanguage(), QStringLiteral("el"));
    Observer observer;
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("en"), QStringLiteral("LanguageSelection"));
    // Applies the stored choice and posts the same notification as a direct switch.
    Language::loadLanguageSelection();
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    EXPECT_EQ(observer.received, QStringList{QStringLiteral("en")});

    // A setting naming a language without a table falls back to Greek.
    SettingsBundle::writeToSettingsValueForKey(QStringLiteral("xx"), QStringLiteral("LanguageSelection"));
    // Unlike setCurrentLanguage, which ignores an unknown code and keeps the current language,
    // loading leaves English for Greek here.
    Language::loadLanguageSelection();
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("el"));
    SettingsBundle::removeSettingsValueForKey(QStringLiteral("LanguageSelection"));
}

// One piece of work in a language of its own (a paper in the shop's language) leaves the screen's as it is:
// the override holds on its thread while it lives, nests, and an unknown code changes nothing.
TEST(LanguageOverrideTest, HoldsOnItsThreadWhileItLivesAndNests)
{
    Language::setCurrentLanguage(QStringLiteral("en"));
    const QString key = QStringLiteral("buttonCancel");
    const QString english = Language::translate(key);
    const QString greek = LanguageOverride::translateIn(key, QStringLiteral("el"));
    // If the two texts were the same, none of the checks below could tell which language was used.
    ASSERT_NE(english, greek);
    {
        const LanguageOverride paper(QStringLiteral("el"));
        EXPECT_EQ(Language::translate(key), greek);
        QString onAnotherThread;
        // The join comes before the result is read, so the captured string is not touched by two
        // threads at once.
        std::thread other([&] { onAnotherThread = Language::translate(key); });
        other.join();
        EXPECT_EQ(onAnotherThread, english) << "another thread keeps the screen's language";
        {
            const LanguageOverride inner(QStringLiteral("en"));
            EXPECT_EQ(Language::translate(key), english);
        }
        // The end of the inner override restores the outer one, not the screen's language.
        EXPECT_EQ(Language::translate(key), greek);
        // Lives until the end of the block, on top of the Greek override, and must leave that one
        // in force.
        const LanguageOverride unknown(QStringLiteral("xx"));
        EXPECT_EQ(Language::translate(key), greek);
    }
    EXPECT_EQ(Language::translate(key), english);
    // The overrides changed what translate returned, but not the current language itself.
    EXPECT_EQ(Language::currentLanguage(), QStringLiteral("en"));
    Language::setCurrentLanguage(QStringLiteral("el"));
}
