/*
 * Runs the card program once per command and returns its result as an exit code plus a text file
 * in the working folder. ausfuehren creates that folder when needed and deletes the expected
 * result file. It then waits for the program, limits the new file to its owner, and adds to the
 * call and time counts. ersteZeile and inhalt read the file afterwards. Callers build the
 * --outfile part with ausgabe for the same name they pass to ausfuehren.
 */
#include "fiscal/rksv/Kartenprogramm.h"

#include "basis/Fehler.h"
#include "data/ExecuteAndWait.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>

namespace rksv {

namespace {
// Values go into the command line unquoted; only a folder with a blank needs quotes.
QString alsArgument(const QString& pfad) {
    // Example: a path with a blank, such as "C:/Kasse Daten/RKSV/a.txt", is wrapped in double
    // quotes.
    return pfad.contains(QLatin1Char(' ')) ? QLatin1Char('"') + pfad + QLatin1Char('"') : pfad;
}

QByteArray lesen(const QString& pfad) {
    QFile f(pfad);
    if (!f.open(QIODevice::ReadOnly))
        throw basis::Fehler(QStringLiteral("Ergebnisdatei fehlt: ") + QDir::toNativeSeparators(pfad));
    return f.readAll();
}
} // namespace

Kartenprogramm::Kartenprogramm(const QString& programmordner, const QString& datenordner)
    : m_programm(QDir(programmordner).filePath(QStringLiteral("ATrustRegistrierkasseExe"))),
      m_arbeitsordner(QDir(datenordner).filePath(QStringLiteral("RKSV")) + QLatin1Char('/')) {}

QString Kartenprogramm::ergebnisdatei(const QString& name) const {
    return m_arbeitsordner + name;
}

QString Kartenprogramm::ausgabe(const QString& name) const {
    return QStringLiteral(" --outfile ") + alsArgument(ergebnisdatei(name));
}

int Kartenprogramm::ausfuehren(const QString& parameter, const QString& ergebnis) {
    // Commands without a result file, such as the checks, leave the folder untouched.
    if (!ergebnis.isEmpty()) {
        if (!QDir(m_arbeitsordner).exists()) {
            // Permissions are set only when the folder is created; an existing folder keeps its
            // own.
            QDir().mkpath(m_arbeitsordner);
            QFile::setPermissions(m_arbeitsordner, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        QFile::remove(ergebnisdatei(ergebnis));
    }
    QElapsedTimer uhr;
    uhr.start();
    const int code = data::ExecuteAndWait(QStringLiteral("open"), m_programm, parameter, 0, QString());
    ++m_messung.aufrufe;
    // Owner-only even when the program was started with a lax umask.
    if (!ergebnis.isEmpty() && QFile::exists(ergebnisdatei(ergebnis)))
        QFile::setPermissions(ergebnisdatei(ergebnis), QFile::ReadOwner | QFile::WriteOwner);
    // Taken after the permission change, so the measured time includes it as well as the wait.
    m_messung.nanosekunden += uhr.nsecsElapsed();
    return code;
}

QString Kartenprogramm::ersteZeile(const QString& name) const {
    const QString text = QString::fromUtf8(lesen(ergebnisdatei(name)));
    return text.section(QLatin1Char('\n'), 0, 0).trimmed();
}

QString Kartenprogramm::inhalt(const QString& name) const {
    return QString::fromUtf8(lesen(ergebnisdatei(name)));
}

} // namespace rksv
