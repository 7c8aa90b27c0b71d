#include "maintenance/Komprimierung.h"
#include "basis/Datenordner.h"
#include "basis/Fehler.h"
#include "data/ExecuteAndWait.h"
#include "maintenance/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using basis::Fehler;

namespace maintenance {

namespace {

// Counts every committed write of a database in rollback-journal mode.
QByteArray aenderungszaehler(const QString& datei) {
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(24)) return {};
    return f.read(4);
}

} // namespace

QString jetcompParameter(const QString& datenordner, const QString& passwort, bool v3) {
    const QString ordner = QDir(datenordner).absolutePath() + QLatin1Char('/');
    const QChar q = QLatin1Char('"');
    QString text = QStringLiteral("-src:") + q + ordner + QStringLiteral("ZumoVarelo.db") + q +
                   QStringLiteral(" -w") + q + passwort + q + QStringLiteral(" -dest:") + q + ordner +
                   QStringLiteral("ZumoVareloR.db") + q;
    return v3 ? QStringLiteral("-v3 ") + text : text;
}

QString jetcompPfad() {
    return QDir(basis::Datenordner::programmordner()).filePath(QStringLiteral("JETCOMP"));
}

void datenbankKomprimieren(const QString& datenordner, const QString& passwort, const QString& jetcomp) {
    const QDir ordner(datenordner);
    const QString db = ordner.filePath(QStringLiteral("ZumoVarelo.db"));
    const QString r = ordner.filePath(QStringLiteral("ZumoVareloR.db"));
    const QString ooo = ordner.filePath(QStringLiteral("ZumoVareloOOO.db"));
    const QString ersterFehler = QStringLiteral("Datenbank ZumoVarelo.db konnte nicht umbenannt werden!");
    const QString zweiterFehler = QStringLiteral("Datenbank ZumoVareloR.db konnte nicht umbenannt werden!");

    mitNebendateienEntfernen(r);
    QByteArray zaehler;
    if (QFileInfo::exists(db)) {
        QString grund;
        if (alleinstehendMachen(db, &grund) == Alleinstehend::Benutzt)
            throw Fehler(QStringLiteral(
                "Datenbank ZumoVarelo.db wird noch benutzt und kann nicht komprimiert werden!"));
        zaehler = aenderungszaehler(db);
    }

    int code = data::ExecuteAndWait(QStringLiteral("open"), jetcomp, jetcompParameter(datenordner, passwort, true),
                              5, QString());
    if (code != 0)
        code = data::ExecuteAndWait(QStringLiteral("open"), jetcomp, jetcompParameter(datenordner, passwort, false),
                              5, QString());
    if (code != 0)
        throw Fehler(QStringLiteral("Fehler bei Datenbankreparatur:Fehlercode ") + QString::number(code));

    // Somebody who wrote after the compaction read the file would lose that write in the swap.
    if (!QFileInfo::exists(r) || hatNebendateien(db) || aenderungszaehler(db) != zaehler)
        throw Fehler(ersterFehler);

    mitNebendateienEntfernen(ooo);
    if (!QFile::rename(db, ooo)) throw Fehler(ersterFehler);
    if (hatNebendateien(db) || hatNebendateien(r) || !QFile::rename(r, db)) throw Fehler(zweiterFehler);
    aufPlatteSchreiben(ordner.absolutePath());
}

} // namespace maintenance
