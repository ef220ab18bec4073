// The start on a data folder of an earlier build: the device keeps its data and gets what this version
// needs, and what the database still lacks is named instead of a screen quietly missing.
#include "UiTestSupport.h"

#include "support/FitCheck.h"
#include "support/SqlDump.h"

#include "app/AppDelegate.h"
#include "app/DatabaseUpdateWindow.h"
#include "app/StartSteps.h"
#include "core/DataFolder.h"
#include "core/Language.h"
#include "core/SettingsBundle.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "db/Schema.h"

#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTimer>
#include <QTemporaryDir>

#include <sqlite3.h>

namespace {

class AppUpgradeTest : public UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        ASSERT_TRUE(m_dir.isValid());
        m_previous = qgetenv("TAMEIO_DATA_DIR");
        qputenv("TAMEIO_DATA_DIR", m_dir.filePath(QStringLiteral("data")).toUtf8());
        QDir().mkpath(DataFolder::path());
        PersistentRecord::uncacheAllModels();
        m_language = Language::currentLanguage();
    }
    void TearDown() override
    {
        Language::setCurrentLanguage(m_language);
        PersistentRecord::uncacheAllModels();
        DatabaseConnection::setDatabaseFile(QString());
        qputenv("TAMEIO_DATA_DIR", m_previous);
        UiTest::TearDown();
    }
    static qint64 scalar(const QString& sql)
    {
        const Rows rows = DatabaseConnection::forCurrentThread().query(sql);
        return rows.isEmpty() ? -1 : rows.first().first().toLongLong();
    }

    QTemporaryDir m_dir;
    QByteArray m_previous;
    QString m_language;
};

} // namespace

// A demo device of the build of 2026-12-14: its documents and payments stay, and the demo packet of this
// version fills what the upgrade added (the manager's numbering right, the voucher and gift-card scenarios).
TEST_F(AppUpgradeTest, AnEarlierDemoDeviceKeepsItsDataAndGetsThisVersionsSettings)
{
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-14-c2c6f05.sql"), DataFolder::databaseFile());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("PDA-2E7E68E8"), AppDelegate::DeviceCodeKey));

    Error error;
    QStringList gaps;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error, &gaps)) << error.detail().toStdString();
    EXPECT_EQ(gaps, QStringList());
    EXPECT_EQ(QDir(DataFolder::path() + QStringLiteral("/backups")).entryList(QDir::Files).size(), 1);
    const struct {
        const char* sql;
        qint64 value;
    } cases[] = {
        {"SELECT count(*) FROM dt", 4},
        {"SELECT count(*) FROM ct", 4},
        {"SELECT count(*) FROM pos_tran_master", 1},
        {"SELECT edit_document_sequence FROM iuser WHERE code = 'manager'", 1},
        {"SELECT edit_document_sequence FROM iuser WHERE code = 'cashier'", 0},
        {"SELECT count(*) FROM voucher_scenario WHERE issue_min_value > 0 AND issue_value > 0", 1},
        {"SELECT count(*) FROM store WHERE giftcard_scenario IS NOT NULL", 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(scalar(QString::fromLatin1(c.sql)), c.value) << c.sql;
    EXPECT_EQ(SettingsBundle::readFromSettingsValueForKey(QStringLiteral("BackOfficeUrl")).toString(),
              AppDelegate::DemoBackOfficeUrl);
}

TEST_F(AppUpgradeTest, WhatTheDatabaseStillLacksIsNamedAtTheStartInBothLanguages)
{
    {
        // A user table whose numbering right is text: ALTER TABLE cannot change a column's type.
        auto db = DatabaseConnection::openSeparate(DataFolder::databaseFile());
        ASSERT_GE(db->execute(QStringLiteral(
                      "CREATE TABLE iuser (code TEXT NOT NULL PRIMARY KEY, descr TEXT, type INTEGER, "
                      "cashier INTEGER NOT NULL DEFAULT 0, salesman INTEGER NOT NULL DEFAULT 0, "
                      "edit_document_sequence TEXT, password TEXT, pin TEXT, active INTEGER NOT NULL DEFAULT 1, "
                      "dbupddate TEXT)")),
                  0);
    }
    Error error;
    QStringList gaps;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error, &gaps)) << error.detail().toStdString();
    EXPECT_EQ(gaps, QStringList{QStringLiteral("iuser.edit_document_sequence")});

    auto* screen = newFromXib<XLNViewController>();
    screen->setParent(window.get());
    screen->show();
    QStringList messages;
    for (const char* language : {"el", "en"}) {
        SCOPED_TRACE(language);
        Language::setCurrentLanguage(QString::fromLatin1(language));
        AppDelegate::showSchemaGaps(gaps, screen);
        GuiTestApplication::processEvents();
        const auto alerts = AlertControllerMethods::visibleAlerts();
        ASSERT_EQ(alerts.size(), 1);
        EXPECT_EQ(alerts.first().titleKey, QStringLiteral("alertTitleDatabaseIncomplete"));
        EXPECT_TRUE(alerts.first().message.contains(QStringLiteral("iuser.edit_document_sequence")));
        messages << alerts.first().message;
        ASSERT_TRUE(AlertControllerMethods::answerTopAlert(AlertControllerMethods::ActionOK));
        GuiTestApplication::processEvents();
    }
    EXPECT_NE(messages.first(), messages.last());
    delete screen;
}

// The copy to backups/ and the schema steps of a large database take seconds before any other window
// exists: a window says that the database is being updated, and how far (the copy, then the steps), from
// before the copy begins until the next window of the start shows, readable in both languages at both
// screen sizes.
TEST_F(AppUpgradeTest, AnUpgradeShowsItsWindowWithProgressFromBeforeTheCopy)
{
    loadSqlDump(schemaFixtureFolder() + QStringLiteral("/2026-12-14-c2c6f05.sql"), DataFolder::databaseFile());
    ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QStringLiteral("PDA-2E7E68E8"), AppDelegate::DeviceCodeKey));
    Language::setCurrentLanguage(QStringLiteral("en"));
    const QString backups = DataFolder::path() + QStringLiteral("/backups");
    // What the screen showed each time the upgrade let it draw.
    struct Seen {
        bool copyBegun;
        QString progress;
        int bar;
        int barEnd;
    };
    QList<Seen> seen;
    const auto updateWindow = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("databaseUpdateWindow"))
                return w;
        }
        return static_cast<QWidget*>(nullptr);
    };
    // Every value the bar is given, with the text beside it: the screen is drawn a few times a second at most,
    // so what a draw shows depends on the machine's speed, what the bar is given does not.
    QList<QPair<QString, int>> barValues;
    QProgressBar* watchedBar = nullptr;
    QTimer sampler;
    sampler.setInterval(0);
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        QWidget* w = updateWindow();
        if (w && w->isVisible()) {
            auto* bar = w->findChild<QProgressBar*>(QStringLiteral("databaseUpdateBar"));
            if (bar != watchedBar) {
                watchedBar = bar;
                auto* label = w->findChild<QLabel*>(QStringLiteral("databaseUpdateProgress"));
                QObject::connect(bar, &QProgressBar::valueChanged, bar,
                                 [&barValues, label](int value) { barValues.append({label->text(), value}); });
            }
            seen.append({QDir(backups).exists() && !QDir(backups).entryList(QDir::Files).isEmpty(),
                         w->findChild<QLabel*>(QStringLiteral("databaseUpdateProgress"))->text(), bar->value(),
                         bar->maximum()});
        }
    });
    sampler.start();
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    sampler.stop();

    ASSERT_FALSE(seen.isEmpty()) << "no window while the database was updated";
    EXPECT_FALSE(seen.first().copyBegun) << "the window came after the copy had begun";
    EXPECT_EQ(seen.first().progress, QStringLiteral("Backup copy of the database: 0%"));
    QStringList texts;
    for (const Seen& s : seen)
        texts << s.progress;
    texts.removeDuplicates();
    EXPECT_TRUE(texts.contains(QStringLiteral("Backup copy of the database: 100%"))) << texts.join(" | ").toStdString();
    EXPECT_EQ(texts.last(), QStringLiteral("Updating the tables, please wait"));
    EXPECT_EQ(QDir(backups).entryList(QDir::Files).size(), 1);
    // The steps are measured: the bar counts them, and stands full once they are done.
    QSet<int> stepsSeen;
    for (const auto& [text, value] : barValues) {
        if (text == texts.last())
            stepsSeen.insert(value);
    }
    EXPECT_GT(seen.last().barEnd, 10) << "the steps are counted";
    EXPECT_GE(stepsSeen.size(), 2) << "the bar moved during the steps";
    // No black screen until the start's next window: the update's window stays, full, until one shows.
    QWidget* window = updateWindow();
    ASSERT_NE(window, nullptr) << "the window went before the next one came";
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->findChild<QProgressBar*>(QStringLiteral("databaseUpdateBar"))->value(), seen.last().barEnd);
    QWidget next;
    next.show();
    GuiTestApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(updateWindow(), nullptr) << "the window stays after the next one showed";

    // A start with nothing to upgrade shows none.
    seen.clear();
    DatabaseConnection::setDatabaseFile(QString());
    sampler.start();
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    GuiTestApplication::processEvents();
    sampler.stop();
    EXPECT_TRUE(seen.isEmpty());

    DatabaseUpdateWindow shown;
    for (const auto stage : {Schema::UpgradeStage::Copying, Schema::UpgradeStage::Updating}) {
        const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
            &shown, QStringLiteral("database-update"), [&]() -> QWidget* {
                shown.showProgress(stage, 57, 100);
                return &shown;
            });
        EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    }
}

// A database without the query planner's statistics gets them at the start (ANALYZE reads every index:
// seconds on a year's data): the window says so before ANALYZE begins, and goes after. A database that has
// them shows none. The window is readable in both languages at both screen sizes.
TEST_F(AppUpgradeTest, ThePlannersStatisticsAreMadeWithTheirWindowShown)
{
    Language::setCurrentLanguage(QStringLiteral("en"));
    Error error;
    ASSERT_TRUE(AppDelegate::prepareDataWithError(&error)) << error.detail().toStdString();
    DatabaseConnection& db = DatabaseConnection::forCurrentThread();
    ASSERT_GE(db.execute(QStringLiteral("DROP TABLE IF EXISTS sqlite_stat1")), 0);
    ASSERT_FALSE(Schema::hasStatistics(db));
    // What the screen showed when SQLite was given the ANALYZE to run.
    struct Seen {
        bool analyzed = false;
        QString shown;
    } seen;
    const auto watch = [&] {
        sqlite3_set_authorizer(
            db.sqliteHandle(),
            [](void* data, int action, const char*, const char*, const char*, const char*) {
                auto* s = static_cast<Seen*>(data);
                if (action != SQLITE_ANALYZE)
                    return SQLITE_OK;
                s->analyzed = true;
                for (QWidget* w : QApplication::topLevelWidgets()) {
                    if (w->objectName() == QLatin1String("databaseUpdateWindow") && w->isVisible())
                        s->shown = w->findChild<QLabel*>(QStringLiteral("databaseUpdateTitle"))->text();
                }
                return SQLITE_OK;
            },
            &seen);
    };
    watch();
    StartSteps::makePlannerStatistics(db);
    sqlite3_set_authorizer(db.sqliteHandle(), nullptr, nullptr);
    EXPECT_TRUE(seen.analyzed);
    EXPECT_EQ(seen.shown, Language::translate(QStringLiteral("labelDatabasePreparing")));
    EXPECT_TRUE(Schema::hasStatistics(db));
    // It goes when the start's next window shows.
    const auto windowShown = [] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->objectName() == QLatin1String("databaseUpdateWindow") && w->isVisible())
                return true;
        }
        return false;
    };
    EXPECT_TRUE(windowShown()) << "no black screen before the next window";
    {
        QWidget next;
        next.show();
        QTRY_VERIFY_WITH_TIMEOUT(!windowShown(), 60000);
    }

    seen = Seen();
    watch();
    StartSteps::makePlannerStatistics(db);
    sqlite3_set_authorizer(db.sqliteHandle(), nullptr, nullptr);
    EXPECT_FALSE(seen.analyzed) << "statistics made again";

    DatabaseUpdateWindow shown;
    const QStringList problems = FitCheck::unreadableTextsInEveryLanguageAndSize(
        &shown, QStringLiteral("database-preparing"), [&]() -> QWidget* {
            shown.showStep(QStringLiteral("labelDatabasePreparing"));
            return &shown;
        });
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}
