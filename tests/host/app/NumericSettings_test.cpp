// Settings read as numbers: a hand-edited file falls back to the defaults, with one log line per value.
#include "AppTestFolder.h"

#include "app/IdleTimeMonitor.h"
#include "core/SettingsBundle.h"
#include "sync/BackOfficeSettings.h"


namespace {

// Shared through a function because a Qt message handler is a plain function pointer and cannot
// capture a local list.
QStringList& warnings()
{
    static QStringList lines;
    return lines;
}

// Keeps warnings only; other messages are dropped while this handler is installed.
void collect(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    if (type == QtWarningMsg)
        warnings() << message;
}

} // namespace

TEST_F(AppFolderTest, NumbersOutOfRangeFallBackToTheDefaultsAndAreLoggedOnce)
{
    struct Case {
        const char* key;
        const char* value;
        qint64 expected;
        bool logged;
    };
    const QString idle = IdleTimeMonitor::IdleTimeMinutesKey;
    const QString timeout = BackOfficeSettings::TimeoutKey;
    const QString cap = BackOfficeSettings::MaxAnswerMegabytesKey;
    // Picks the reader that belongs to the key; a key that is neither of the first two is read as
    // the answer size.
    const auto read = [&](const QString& key) -> qint64 {
        if (key == idle)
            return IdleTimeMonitor::idleTimeMinutes();
        if (key == timeout)
            return BackOfficeSettings::queryTimeoutMilliseconds();
        return BackOfficeSettings::maxAnswerBytes();
    };
    // 35791 minutes are 2,147,460,000 ms, below the 32-bit limit of 2,147,483,647; 35792 give
    // 2,147,520,000, above it. A timeout of 0.2 seconds reads as 200 ms, and 2 megabytes as
    // 2,097,152 bytes. An empty text means the default without a warning, unlike a text that is no
    // number.
    const Case cases[] = {
        {"IdleTimeMinutes", "35791", 35791, false},   // the most whose milliseconds fit the timer
        {"IdleTimeMinutes", "35792", 5, true},       // would overflow: locks after seconds, or never
        {"IdleTimeMinutes", "-1", 5, true},
        {"IdleTimeMinutes", "0", 0, false},           // no idle lock
        {"IdleTimeMinutes", "ten", 5, true},
        {"BackOfficeTimeoutSeconds", "nan", 15000, true},
        {"BackOfficeTimeoutSeconds", "1e-9", 15000, true},
        {"BackOfficeTimeoutSeconds", "inf", 15000, true},
        {"BackOfficeTimeoutSeconds", "100000", 15000, true},
        {"BackOfficeTimeoutSeconds", "0.2", 200, false},
        {"BackOfficeTimeoutSeconds", "", 15000, false},
        {"BackOfficeMaxAnswerMegabytes", "", 64LL << 20, false},
        {"BackOfficeMaxAnswerMegabytes", "0", 64LL << 20, true},
        {"BackOfficeMaxAnswerMegabytes", "2", 2LL << 20, false},
    };
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.value);
        const QString key = QString::fromLatin1(c.key);
        ASSERT_TRUE(SettingsBundle::writeToSettingsValueForKey(QString::fromLatin1(c.value), key));
        // Cleared after the write, so that only warnings from the reads are counted.
        warnings().clear();
        EXPECT_EQ(read(key), c.expected);
        // The second read must give the same value and add no warning: the count below is still 1
        // after two reads.
        EXPECT_EQ(read(key), c.expected);
        EXPECT_EQ(warnings().size(), c.logged ? 1 : 0) << warnings().join(QLatin1Char('\n')).toStdString();
        // A failed EXPECT does not end the test, so first() needs its own check for an empty list.
        if (c.logged && !warnings().isEmpty()) {
            EXPECT_TRUE(warnings().first().contains(key));
        }
    }
    // Later tests in this process get their own message output back.
    qInstallMessageHandler(previous);
}
