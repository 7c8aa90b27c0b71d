/*
 * Sends raw byte jobs either to CUPS through the lp command or, when there is no printer route, to
 * a uniquely named file below the data folder. wegErmitteln settles the route once by asking
 * lpstat, and senden then follows that route without asking again. A file route is written
 * atomically and returns the file's path. A printer route pipes the bytes into lp with the raw
 * option and waits for it to exit. A failure on either route raises DruckFehler.
 */
#include "peripherals/RohDruck.h"

#include "basis/Fehler.h"

#include <QDateTime>
#include <QDir>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

namespace peripherals {

namespace {

// Returns a helper program's standard output, or an empty text when the program is not on the
// PATH, does not finish within five seconds or exits non-zero; callers read empty as no answer.
QString ausgabe(const QString& programm, const QStringList& argumente) {
    if (QStandardPaths::findExecutable(programm).isEmpty()) return {};
    QProcess p;
    p.start(programm, argumente);
    if (!p.waitForFinished(5000) || p.exitCode() != 0) return {};
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString inDatei(const QByteArray& daten, const QString& titel, const QString& datenordner) {
    const QString ordner = QDir(datenordner).filePath(QStringLiteral("Sicherungen/Druck"));
    if (!QDir().mkpath(ordner)) throw basis::DruckFehler(QStringLiteral("Druckordner kann nicht angelegt werden: ") + ordner);
    QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz_")) + titel;
    // The timestamp prefix keeps the files sorted by time, and spaces become underscores, so a
    // title "Lade auf" ends in "_Lade_auf.bin".
    name.replace(QLatin1Char(' '), QLatin1Char('_'));
    QString datei = QDir(ordner).filePath(name + QStringLiteral(".bin"));
    // Two jobs in the same millisecond with the same title get "_2", "_3" and so on appended until
    // a name is free.
    for (int i = 2; QFile::exists(datei); ++i) datei = QDir(ordner).filePath(QStringLiteral("%1_%2.bin").arg(name).arg(i));
    // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
    // write leaves no partial job file.
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(daten) != daten.size() || !f.commit())
        throw basis::DruckFehler(
            QStringLiteral("Druckauftrag \"%1\" konnte nicht geschrieben werden: %2").arg(titel, f.errorString()));
    return datei;
}

} // namespace

RohDruck::Weg RohDruck::wegErmitteln(const QString& drucker) {
    if (drucker == kDateidrucker) return {};
    // lpstat -e lists one destination per line; only an exact line match sends the job to that
    // named printer.
    if (ausgabe(QStringLiteral("lpstat"), {QStringLiteral("-e")}).split(QLatin1Char('\n')).contains(drucker))
        return {false, drucker};
    // A default destination counts as present when the output of lpstat -d contains ": "; the
    // empty name then leaves the choice to lp.
    if (ausgabe(QStringLiteral("lpstat"), {QStringLiteral("-d")}).contains(QLatin1String(": "))) return {false, QString()};
    return {};
}

QString RohDruck::senden(const Weg& weg, const QByteArray& daten, const QString& titel, const QString& datenordner) {
    if (weg.datei) return inDatei(daten, titel, datenordner);
    QStringList argumente{QStringLiteral("-o"), QStringLiteral("raw"), QStringLiteral("-t"), titel};
    if (!weg.drucker.isEmpty()) argumente << QStringLiteral("-d") << weg.drucker;
    QProcess lp;
    lp.start(QStringLiteral("lp"), argumente);
    if (!lp.waitForStarted(5000)) throw basis::DruckFehler(QStringLiteral("Drucker nicht erreichbar (lp fehlt)"));
    // lp reads the job from standard input; closing the write channel ends the input so that lp
    // can finish.
    lp.write(daten);
    lp.closeWriteChannel();
    if (!lp.waitForFinished(15000) || lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw basis::DruckFehler(QStringLiteral("Druckauftrag \"%1\" fehlgeschlagen: %2")
                                     .arg(titel, QString::fromLocal8Bit(lp.readAllStandardError()).trimmed()));
    return {};
}

} // namespace peripherals
