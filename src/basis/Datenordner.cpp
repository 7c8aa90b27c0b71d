/*
 * Turns environment variables into the register's folder paths, with home-folder fallbacks, and
 * creates the fixed folder tree inside the data folder.
 */
#include "basis/Datenordner.h"
#include "basis/Fehler.h"

#include <QCoreApplication>
#include <QDir>

namespace basis {

namespace {
// Unset and all-blank variables both come back empty, so callers fall back to the default.
QString ausUmgebung(const char* name) { return QString::fromLocal8Bit(qgetenv(name)).trimmed(); }

QString xdg(const char* variable, const char* ersatz) {
    QString basis = ausUmgebung(variable);
    if (basis.isEmpty()) basis = QDir::homePath() + QLatin1Char('/') + QLatin1String(ersatz);
    // cleanPath drops doubled and trailing slashes: XDG_DATA_HOME=/srv/d/ gives /srv/d/orvenpos.
    return QDir::cleanPath(basis + QLatin1String("/orvenpos"));
}
} // namespace

QString Datenordner::pfad() {
    const QString home = ausUmgebung("ORVENPOS_HOME");
    // Unlike the XDG case no "orvenpos" is appended; a relative value is resolved against the
    // working directory.
    if (!home.isEmpty()) return QDir::cleanPath(QDir(home).absolutePath());
    return xdg("XDG_DATA_HOME", ".local/share");
}

QString Datenordner::anlegen() {
    const QString basis = pfad();
    QDir dir;
    // The empty entry creates the data folder itself; mkpath also makes missing parents and
    // succeeds for folders that exist.
    for (const char* unter : {"", "Sicherungen", "Sicherungen/BONS", "Reports", "BilderArchiv", "Finanzpruefung"}) {
        const QString ziel = basis + QLatin1Char('/') + QLatin1String(unter);
        if (!dir.mkpath(ziel))
            throw Fehler(QStringLiteral("Ordner kann nicht angelegt werden: ") + ziel);
    }
    return basis;
}

QString Datenordner::datei(const QString& relativ) { return pfad() + QLatin1Char('/') + relativ; }

QString Datenordner::konfigurationsordner() { return xdg("XDG_CONFIG_HOME", ".config"); }

QString Datenordner::programmordner() {
    // Without an application object the executable's folder is unknown, so the working directory
    // stands in.
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

} // namespace basis
