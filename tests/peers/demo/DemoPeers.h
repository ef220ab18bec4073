#pragma once

#include <QFile>
#include <QMutex>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

// One peer of the demo: its name (as `./tameio peer NAME` spells it), its fixed port, the modes it knows
// and how to start it. `start` gets the port, the mode (empty: the peer's default) and the log; it returns
// the running peer (kept alive until the program ends) or nothing when the port cannot be had.
struct DemoPeer {
    QString name;
    quint16 port = 0;
    QStringList modes;
    std::function<std::shared_ptr<void>(quint16 port, const QString& mode,
                                        std::function<void(const QString&)> log)> start;
};

// <data folder>/demo-peers.log, one line per request, shared by every peer's thread.
class DemoPeerLog {
public:
    explicit DemoPeerLog(const QString& path);
    void write(const QString& peer, const QString& line);

private:
    QMutex m_mutex;
    QFile m_file;
};

// Every peer the demo hosts. A new peer is one more entry here.
QList<DemoPeer> demoPeers();
