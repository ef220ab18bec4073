// The start of a device whose card answer journal was cut to 0 bytes (the approvals it held are gone with it):
// it says so, once, naming the file, instead of starting as if nothing had been kept.
#include "StartOnOwnFolder.h"

#include "app/AppDelegate.h"
#include "core/DataFolder.h"
#include "core/Globals.h"
#include "retail/checkout/CardAnswerJournal.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// The next process's start on the same folder. The cut notices it tells.
QStringList cardJournalStart(StartOnOwnFolder& start, Error* error, bool* started)
{
    QList<AppDelegate::StartNotice> notices;
    *started = start.startAgain(&notices, error);
    return noticesTitled(notices, QStringLiteral("alertTitleCardAnswerJournalCut"));
}

} // namespace

TEST(CardAnswerJournalAtStart, AJournalCutToZeroBytesIsNamedOnce)
{
    StartOnOwnFolder start([] { CardAnswerJournal::close(); });
    ASSERT_TRUE(start.valid());
    Error error;
    bool started = false;

    EXPECT_TRUE(cardJournalStart(start, &error, &started).isEmpty()) << "a new journal is no cut one";
    ASSERT_TRUE(started) << error.detail().toStdString();
    TcpSocketConnectionObject answer;
    answer.amount = 18.99;
    answer.authCode = 123456;
    ASSERT_TRUE(CardAnswerJournal::keep(4242, Globals::sharedSingletonInstance().pda(), answer));
    EXPECT_TRUE(cardJournalStart(start, &error, &started).isEmpty()) << "a whole journal is no cut one";
    ASSERT_TRUE(started) << error.detail().toStdString();

    // Cut to 0 bytes while the till was off.
    CardAnswerJournal::close();
    const QString path = QDir(DataFolder::path()).filePath(CardAnswerJournal::FileName);
    ASSERT_TRUE(QFile::resize(path, 0));
    QStringList told = cardJournalStart(start, &error, &started);
    // A program that registered the module twice runs its steps twice: the same notice twice is one.
    told.removeDuplicates();
    ASSERT_TRUE(started) << error.detail().toStdString();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QDir::toNativeSeparators(path))) << told.first().toStdString();
    EXPECT_TRUE(told.first().contains(QStringLiteral("cut short"))) << told.first().toStdString();

    EXPECT_TRUE(cardJournalStart(start, &error, &started).isEmpty()) << "told once";
    EXPECT_TRUE(started) << error.detail().toStdString();
}
