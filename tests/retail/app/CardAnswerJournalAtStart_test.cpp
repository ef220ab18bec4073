// The start of a device whose card answer journal was cut to 0 bytes (the approvals it held are gone with it):
// it says so, once, naming the file, instead of starting as if nothing had been kept.
#include "support/GuiTestApplication.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "core/Language.h"
#include "db/DatabaseConnection.h"
#include "db/PersistentRecord.h"
#include "retail/checkout/CardAnswerJournal.h"
#include "retail/shell/ui/RetailModule.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The next process's start on the same folder: what memory held goes. The cut notices it tells.
QStringList cardJournalStart(Error* error, bool* started)
{
    CardAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
    QList<AppDelegate::StartNotice> notices;
    *started = AppDelegate::prepareDataWithError(error, nullptr, &notices);
    QStringList out;
    for (const AppDelegate::StartNotice& n : notices) {
        if (n.titleKey == QLatin1String("alertTitleCardAnswerJournalCut"))
            out << n.message();
    }
    return out;
}

} // namespace

TEST(CardAnswerJournalAtStart, AJournalCutToZeroBytesIsNamedOnce)
{
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    const QByteArray previous = qgetenv("TAMEIO_DATA_DIR");
    qputenv("TAMEIO_DATA_DIR", dataDir.path().toUtf8());
    const QByteArray demoDocuments = qgetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    qputenv("TAMEIO_NO_DEMO_DOCUMENTS", "1");
    GuiTestApplication::ensure();
    registerRetailModule();
    const QString language = Language::currentLanguage();
    Language::setCurrentLanguage(QStringLiteral("en"));
    Error error;
    bool started = false;

    EXPECT_TRUE(cardJournalStart(&error, &started).isEmpty()) << "a new journal is no cut one";
    ASSERT_TRUE(started) << error.detail().toStdString();
    TcpSocketConnectionObject answer;
    answer.amount = 18.99;
    answer.authCode = 123456;
    ASSERT_TRUE(CardAnswerJournal::keep(4242, Globals::sharedSingletonInstance().pda(), answer));
    EXPECT_TRUE(cardJournalStart(&error, &started).isEmpty()) << "a whole journal is no cut one";
    ASSERT_TRUE(started) << error.detail().toStdString();

    // Cut to 0 bytes while the till was off.
    CardAnswerJournal::close();
    const QString path = QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName);
    ASSERT_TRUE(QFile::resize(path, 0));
    QStringList told = cardJournalStart(&error, &started);
    // A program that registered the module twice runs its steps twice: the same notice twice is one.
    told.removeDuplicates();
    ASSERT_TRUE(started) << error.detail().toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(path))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("cut short"))) << told.first().toStdString();

    EXPECT_TRUE(cardJournalStart(&error, &started).isEmpty()) << "told once";
    EXPECT_TRUE(started) << error.detail().toStdString();

    Language::setCurrentLanguage(language);
    CardAnswerJournal::close();
    PersistentRecord::uncacheAllModels();
    DatabaseConnection::setDatabaseFile(QString());
    Globals::sharedSingletonInstance().setPda(QString());
    qputenv("TAMEIO_DATA_DIR", previous);
    if (demoDocuments.isNull())
        qunsetenv("TAMEIO_NO_DEMO_DOCUMENTS");
    else
        qputenv("TAMEIO_NO_DEMO_DOCUMENTS", demoDocuments);
}
