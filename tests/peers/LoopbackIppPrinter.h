#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// A real IPP printer on loopback: ippeveprinter with its own private D-Bus (without one it will not
// start). Each finished job is filed as <folder>/<n>-<job>.pdf, n the one after the highest the folder
// holds (a second run on one folder replaces nothing). Modes: the job command decides how a job ends.
//
//     LoopbackIppPrinter printer;
//     ASSERT_TRUE(printer.start());
//     PrintMethods::printDataArray({pdf}, printer.url(), &error, ...);
class LoopbackIppPrinter {
public:
    enum Mode {
        Ok,      // every job completes at once
        Busy,    // every job takes 3 s, so a second job finds the printer busy
        Fail,    // every job is aborted
        Pwg,     // accepts raster only, refuses PDF
        Held,    // every job stays printing until the printer stops; no paper arrives
    };
    explicit LoopbackIppPrinter(Mode mode = Ok, const QString& name = QStringLiteral("Loopback"));
    ~LoopbackIppPrinter();
    LoopbackIppPrinter(const LoopbackIppPrinter&) = delete;
    LoopbackIppPrinter& operator=(const LoopbackIppPrinter&) = delete;

    // Starts on a port free at both loopback addresses (or the given one) and waits until this printer, not
    // another program that took the port first, answers at each; on another port when one was taken.
    bool start(quint16 port = 0);
    void stop();
    quint16 port() const { return m_port; }
    // ipp://localhost:<port>/ipp/print (this printer at either loopback address)
    QString url() const;
    // The files printed so far, oldest first.
    QList<QByteArray> spooledFiles() const;
    // The filing folder; a folder of this printer's own unless one was set.
    QString spoolFolder() const;
    // Before start: file the jobs in `folder`, kept after the printer stops (the demo's printer).
    void setSpoolFolder(const QString& folder) { m_spoolFolder = folder; }

private:
    Mode m_mode;
    QString m_name;
    QTemporaryDir m_dir;
    QString m_spoolFolder;
    QProcess m_dbus;
    QProcess m_printer;
    quint16 m_port = 0;
};
