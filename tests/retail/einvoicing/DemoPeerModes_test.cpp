// The demo's peers program offers, for every peer, the modes its double has, and starts it in each of them:
// a mode listed in the README or a closing note is one a shop's trial can start.
#include "support/CoreTestApplication.h"
#include "support/ChildReady.h"
#include "support/TestChild.h"

#include "peers/EcrTerminalSimulator.h"
#include "peers/FakeEInvoicingProvider.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QString demoPeersProgram()
{
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../tameio_demo_peers"));
}

QProcessEnvironment demoPeersEnvironment(const QString& dataFolder)
{
    QProcessEnvironment env = testChildEnvironment();
    env.insert(QStringLiteral("TAMEIO_DATA_DIR"), dataFolder);
    return env;
}

} // namespace

TEST(DemoPeers, EveryPeerStartsInEveryModeOfItsDouble)
{
    CoreTestApplication::ensure();
    const QString program = demoPeersProgram();
    ASSERT_TRUE(QFileInfo::exists(program)) << program.toStdString();
    QTemporaryDir data;
    ASSERT_TRUE(data.isValid());

    QProcess list;
    list.setProcessEnvironment(demoPeersEnvironment(data.path()));
    list.start(program, {QStringLiteral("--list-modes")});
    ASSERT_TRUE(list.waitForFinished(30000));
    ASSERT_EQ(list.exitCode(), 0) << list.readAllStandardError().toStdString();
    QMap<QString, QStringList> modes;
    for (const QByteArray& line : list.readAllStandardOutput().split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        const QString text = QString::fromUtf8(line.trimmed());
        modes.insert(text.section(QStringLiteral(": "), 0, 0),
                     text.section(QStringLiteral(": "), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts));
    }
    EXPECT_EQ(modes.keys(), (QStringList{"backoffice", "einvoicing", "printassistant", "printer", "printserver", "smtp",
                                         "terminal"}));
    // The doubles that name their modes are offered with every one of them.
    EXPECT_EQ(modes.value(QStringLiteral("einvoicing")), FakeEInvoicingProvider::modeNames());
    EXPECT_TRUE(modes.value(QStringLiteral("einvoicing")).contains(QStringLiteral("cut")));
    EXPECT_EQ(modes.value(QStringLiteral("terminal")), EcrTerminalSimulator::modeNames());

    for (auto peer = modes.cbegin(); peer != modes.cend(); ++peer) {
        ASSERT_FALSE(peer.value().isEmpty()) << peer.key().toStdString();
        for (const QString& mode : peer.value()) {
            SCOPED_TRACE((peer.key() + QLatin1Char(' ') + mode).toStdString());
            QProcess child;
            child.setProcessEnvironment(demoPeersEnvironment(data.path()));
            // The peer's line on standard error says it started.
            child.setProcessChannelMode(QProcess::MergedChannels);
            child.start(program, {QStringLiteral("--only"), peer.key(), QStringLiteral("--mode"), mode,
                                  QStringLiteral("--port"), QStringLiteral("0")});
            ASSERT_TRUE(child.waitForStarted(10000));
            const QByteArray started = waitForChildLine(child, "tameio_demo_peers: " + peer.key().toUtf8() + " on ", 30000);
            EXPECT_FALSE(started.isEmpty()) << child.readAll().toStdString();
            EXPECT_TRUE(started.endsWith(", mode " + mode.toUtf8())) << started.toStdString();
            child.kill();
            ASSERT_TRUE(child.waitForFinished(10000));
        }
    }

    // A mode no double has is refused, naming the ones there are.
    QProcess unknown;
    unknown.setProcessEnvironment(demoPeersEnvironment(data.path()));
    unknown.start(program, {QStringLiteral("--only"), QStringLiteral("einvoicing"), QStringLiteral("--mode"),
                            QStringLiteral("nonsense"), QStringLiteral("--port"), QStringLiteral("0")});
    ASSERT_TRUE(unknown.waitForFinished(30000));
    EXPECT_EQ(unknown.exitCode(), 2);
    EXPECT_TRUE(unknown.readAllStandardError().contains("cut"));
}
