#include "maintenance/Sicherung.h"
#include "basis/Fehler.h"
#include "maintenance/Kabinett.h"
#include "maintenance/PgSicherung.h"
#include "maintenance/SqliteDatei.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

using basis::Fehler;

namespace maintenance {

namespace {

const QString kKopie = QStringLiteral("ZumoVareloS.db");

// Removes the temporary copy on every way out.
struct KopieAufraeumen {
    QString datei;
    ~KopieAufraeumen() { mitNebendateienEntfernen(datei); }
};

void onlineKopieren(const QString& quelle, const QString& kopie) {
    if (!QFileInfo(quelle).isFile()) throw Fehler(QStringLiteral("Datenbank %1 nicht gefunden").arg(quelle));
    mitNebendateienEntfernen(kopie);
    {
        // A connection of its own that only reads. Opened for writing where allowed, so that,
        // when it is the last one on the file, closing it tidies the WAL files away again.
        std::unique_ptr<SqliteDatei> vonDatei;
        try {
            vonDatei = std::make_unique<SqliteDatei>(quelle, SqliteDatei::Modus::Schreiben);
        } catch (const Fehler&) {
            vonDatei = std::make_unique<SqliteDatei>(quelle, SqliteDatei::Modus::Lesen);
        }
        SqliteDatei& von = *vonDatei;
        SqliteDatei nach(kopie, SqliteDatei::Modus::Anlegen);
        sqlite3_backup* b = sqlite3_backup_init(nach.handle(), "main", von.handle(), "main");
        if (!b) throw Fehler(QStringLiteral("Sicherungskopie nicht möglich: ") + nach.letzterFehler());
        // One step copies every page inside one read transaction: a consistent
        // snapshot, while writers in WAL mode go on undisturbed.
        int rc, versuche = 0;
        do {
            rc = sqlite3_backup_step(b, -1);
            if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(50);
        } while ((rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED) && ++versuche < 400);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            throw Fehler(QStringLiteral("Sicherungskopie nicht möglich: %1")
                             .arg(QString::fromUtf8(sqlite3_errstr(rc))));
        // The copy stands alone: no WAL needed to open it from an archive.
        nach.ausfuehren(QStringLiteral("PRAGMA journal_mode=DELETE"));
    }
    const QString pruefung = integritaetPruefen(kopie);
    if (pruefung != QLatin1String("ok"))
        throw Fehler(QStringLiteral("Sicherungskopie ist fehlerhaft: ") + pruefung);
}

// Copies, verifies and packs the database; returns the finished archive under a
// hidden temporary name inside `ziel` (so the final rename stays on one file system).
QString archivAnlegen(const QString& datenbank, const QString& datenordner, const QString& ziel,
                      const QString& name) {
    if (istServeradresse(datenbank)) {
        const QString teil = QDir(ziel).filePath(QLatin1Char('.') + name + QStringLiteral(".teil"));
        pgArchivSchreiben(datenbank, teil);
        aufPlatteSchreiben(teil);
        return teil;
    }
    KopieAufraeumen aufraeumen{QDir(datenordner).filePath(kKopie)};
    onlineKopieren(datenbank, aufraeumen.datei);
    const QString teil = QDir(ziel).filePath(QLatin1Char('.') + name + QStringLiteral(".teil"));
    try {
        kabinettSchreiben(teil, {{kKopie, aufraeumen.datei}});
    } catch (...) {
        QFile::remove(teil);
        throw;
    }
    aufPlatteSchreiben(teil);
    return teil;
}

QString zielAnlegen(const QString& ordner) {
    const QFileInfo info(ordner);
    if (info.exists() && !info.isDir())
        throw Fehler(QStringLiteral("Sicherungsordner %1 ist eine Datei").arg(ordner));
    if (!QDir().mkpath(ordner))
        throw Fehler(QStringLiteral("Sicherungsordner %1 kann nicht angelegt werden").arg(ordner));
    return QDir(ordner).absolutePath();
}

QString nameFuer(const QString& datenbank, const QDateTime& zeitpunkt) {
    return istServeradresse(datenbank) ? pgArchivName(zeitpunkt) : archivName(zeitpunkt);
}

} // namespace

QString archivName(const QDateTime& zeitpunkt) {
    return QStringLiteral("ZumoVarelo") + zeitpunkt.toString(QStringLiteral("ddMMyyyyHHmm")) +
           QStringLiteral(".cab");
}

QString wochentagsordner(const QString& datenordner, const QDate& tag) {
    static const char* const namen[] = {"Montag",  "Dienstag", "Mittwoch", "Donnerstag",
                                        "Freitag", "Samstag",  "Sonntag"};
    return QDir(datenordner)
        .filePath(QStringLiteral("Sicherungen/") + QLatin1String(namen[tag.dayOfWeek() - 1]));
}

Ergebnis sichern(const QString& datenbank, const QString& datenordner, const QString& zielordner,
                 const QDateTime& zeitpunkt) {
    try {
        const QString gewaehlt = zielordner.trimmed();
        const QString ziel = zielAnlegen(
            gewaehlt.isEmpty() ? QDir(datenordner).filePath(QStringLiteral("Sicherungen")) : gewaehlt);
        const QString name = nameFuer(datenbank, zeitpunkt);
        const QString archiv = QDir(ziel).filePath(name);
        const auto schonDa = [&] {
            return Fehler(QStringLiteral("Sicherung %1 ist in %2 schon vorhanden").arg(name, ziel));
        };
        if (QFileInfo::exists(archiv)) throw schonDa();
        const QString teil = archivAnlegen(datenbank, datenordner, ziel, name);
        // Never replaces an archive that appeared meanwhile.
        if (!QFile::rename(teil, archiv)) {
            QFile::remove(teil);
            throw schonDa();
        }
        aufPlatteSchreiben(ziel);
        return {true, QStringLiteral("Datenbank gesichert in ") + archiv, archiv};
    } catch (const Fehler& f) {
        return {false, f.text(), QString()};
    }
}

Ergebnis wochentagsSicherung(const QString& datenbank, const QString& datenordner,
                             const QDateTime& zeitpunkt) {
    try {
        const QString ziel = zielAnlegen(wochentagsordner(datenordner, zeitpunkt.date()));
        const QString name = nameFuer(datenbank, zeitpunkt);
        const QString archiv = QDir(ziel).filePath(name);
        const QString teil = archivAnlegen(datenbank, datenordner, ziel, name);
        // rename() replaces a same-minute archive in one step: the folder always holds a whole backup.
        if (std::rename(QFile::encodeName(teil).constData(), QFile::encodeName(archiv).constData()) != 0) {
            const QString grund = QString::fromLocal8Bit(std::strerror(errno));
            QFile::remove(teil);
            throw Fehler(QStringLiteral("Sicherung %1 kann nicht abgelegt werden: %2").arg(archiv, grund));
        }
        aufPlatteSchreiben(ziel);
        dateienLoeschen(ziel, QStringLiteral("*"), name);
        return {true, QStringLiteral("Datenbank gesichert in ") + archiv, archiv};
    } catch (const Fehler& f) {
        return {false, f.text(), QString()};
    }
}

void dateienLoeschen(const QString& ordner, const QString& muster, const QString& ausser) {
    QDir dir(ordner);
    const QStringList namen = dir.entryList({muster}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : namen) {
        if (name == ausser) continue;
        const QString pfad = dir.filePath(name);
        if (QFile::remove(pfad)) continue;
        QFile::setPermissions(pfad, QFile::permissions(pfad) | QFile::WriteOwner | QFile::ReadOwner);
        QFile::remove(pfad);
    }
}

} // namespace maintenance
