// tameio_demo_peers: the demo's loopback peers in one process, each on its fixed 127.0.0.1 port.
//
//   tameio_demo_peers                       every peer in its default mode
//   tameio_demo_peers --only NAME --mode M  one peer in mode M (to try refusals, time-outs, garbage)
//   tameio_demo_peers --only NAME --port P  that peer on port P instead of its own (0: any free one)
//   tameio_demo_peers --list-modes          each peer's name and modes, one peer a line
//
// A peer whose port is taken is not started (a user's own peer, or one run by hand). Each request is one
// line in <data folder>/demo-peers.log (TAMEIO_DATA_DIR, else the user's data folder + "/tameio").
#include "DemoPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTcpServer>
#include <QHostAddress>

#include <cstdio>
#include <sys/stat.h>
#include <algorithm>
#include <optional>

namespace {

QString dataFolder()
{
    QString p = qEnvironmentVariable("TAMEIO_DATA_DIR");
    if (p.isEmpty())
        p = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/tameio");
    QDir().mkpath(p);
    return QDir(p).absolutePath();
}

bool portIsFree(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port);
}

} // namespace

int main(int argc, char* argv[])
{
    // What the peers write (the data folder when they start first, logs, print jobs, mail, the SMTP
    // password) is the owner's only, as the application's own files are.
    ::umask(0077);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QString only;
    QString mode;
    std::optional<quint16> port;
    bool listModes = false;
    for (qsizetype i = 1; i < args.size(); ++i) {
        if (args.at(i) == QLatin1String("--only") && i + 1 < args.size())
            only = args.at(++i);
        else if (args.at(i) == QLatin1String("--mode") && i + 1 < args.size())
            mode = args.at(++i);
        else if (args.at(i) == QLatin1String("--port") && i + 1 < args.size()) {
            bool ok = false;
            const uint p = args.at(++i).toUInt(&ok);
            if (!ok || p > 65535) {
                std::fprintf(stderr, "tameio_demo_peers: no port %s\n", qPrintable(args.at(i)));
                return 2;
            }
            port = quint16(p);
        } else if (args.at(i) == QLatin1String("--list-modes"))
            listModes = true;
    }

    const QList<DemoPeer> peers = demoPeers();
    if (listModes) {
        for (const DemoPeer& peer : peers)
            std::printf("%s: %s\n", qPrintable(peer.name), qPrintable(peer.modes.join(QLatin1Char(' '))));
        return 0;
    }
    if (!only.isEmpty()) {
        const bool known = std::any_of(peers.begin(), peers.end(), [&](const DemoPeer& p) { return p.name == only; });
        if (!known) {
            std::fprintf(stderr, "tameio_demo_peers: no peer named %s\n", qPrintable(only));
            return 2;
        }
    }

    DemoPeerLog log(dataFolder() + QStringLiteral("/demo-peers.log"));
    QList<std::shared_ptr<void>> running;
    for (const DemoPeer& peer : peers) {
        if (!only.isEmpty() && peer.name != only)
            continue;
        const QString peerMode = peer.name == only ? mode : QString();
        const quint16 peerPort = peer.name == only && port ? *port : peer.port;
        if (!peerMode.isEmpty() && !peer.modes.contains(peerMode)) {
            std::fprintf(stderr, "tameio_demo_peers: %s knows the modes %s\n", qPrintable(peer.name),
                         qPrintable(peer.modes.join(QStringLiteral(", "))));
            return 2;
        }
        if (!portIsFree(peerPort)) {
            std::fprintf(stderr, "tameio_demo_peers: port %u is taken; %s not started\n", peerPort,
                         qPrintable(peer.name));
            continue;
        }
        const QString name = peer.name;
        auto started = peer.start(peerPort, peerMode, [&log, name](const QString& line) { log.write(name, line); });
        if (!started) {
            std::fprintf(stderr, "tameio_demo_peers: %s could not start on port %u\n", qPrintable(name), peerPort);
            continue;
        }
        std::fprintf(stderr, "tameio_demo_peers: %s on 127.0.0.1:%u%s%s\n", qPrintable(name), peerPort,
                     peerMode.isEmpty() ? "" : ", mode ", qPrintable(peerMode));
        log.write(name, QStringLiteral("started on port %1%2").arg(peerPort).arg(peerMode.isEmpty() ? QString()
                                                                                        : QStringLiteral(" mode ") + peerMode));
        running.append(started);
    }
    if (running.isEmpty()) {
        std::fprintf(stderr, "tameio_demo_peers: no peer started\n");
        return only.isEmpty() ? 0 : 1;
    }
    return app.exec();
}
