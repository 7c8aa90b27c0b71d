/*
 * Works out the driver's file locations: the QSettings user INI holding the job key, and the data
 * folder with the control and journal files. Environment values are trimmed, so whitespace-only
 * values count as unset. Nothing is created here.
 */
#include "Orte.h"

#include <QDir>
#include <QSettings>

namespace zvt {

namespace {
QString ausUmgebung(const char* name) {
    return qEnvironmentVariable(name).trimmed();
}
} // namespace

QString schluesselDatei() {
    // A QSettings object is built only to ask for its file name.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("GUB"), QStringLiteral("ZVT"))
        .fileName();
}

QString datenordner() {
    if (const QString home = ausUmgebung("ORVENPOS_HOME"); !home.isEmpty())
        return QDir::cleanPath(QDir(home).absolutePath());
    QString basis = ausUmgebung("XDG_DATA_HOME");
    if (basis.isEmpty()) basis = QDir::homePath() + QStringLiteral("/.local/share");
    return QDir::cleanPath(basis + QStringLiteral("/orvenpos"));
}

QString steuerdatei() {
    return datenordner() + QStringLiteral("/ZVT_TERMINAL.TXT");
}

QString journaldatei() {
    return datenordner() + QStringLiteral("/ZVT_JOURNAL.TXT");
}

} // namespace zvt
