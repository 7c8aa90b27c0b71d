/*
 * Starts a program with its parameter string split into arguments and its output forwarded to this
 * process's channels. It then polls for the program's end while pumping the event loop; verb and
 * anzeige play no part.
 */
#include "data/ExecuteAndWait.h"

#include <QCoreApplication>
#include <QProcess>

namespace data {

int ExecuteAndWait(const QString& verb, const QString& datei, const QString& parameter, int anzeige,
                   const QString& arbeitsordner) {
    Q_UNUSED(verb);
    Q_UNUSED(anzeige);
    try {
        QProcess p;
        if (!arbeitsordner.isEmpty()) p.setWorkingDirectory(arbeitsordner);
        p.setProgram(datei);
        p.setArguments(QProcess::splitCommand(parameter));
        p.setProcessChannelMode(QProcess::ForwardedChannels);
        p.start();
        if (!p.waitForStarted(10000)) return -1;
        // waitForFinished returns false both on a time-out and when the process has already ended;
        // the state check tells the two apart.
        while (!p.waitForFinished(100)) {
            if (p.state() == QProcess::NotRunning) break;
            if (QCoreApplication::instance()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        if (p.exitStatus() != QProcess::NormalExit) return -1;
        return p.exitCode();
    } catch (...) {
        return -1;
    }
}

} // namespace data
