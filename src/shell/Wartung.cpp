#include "shell/Wartung.h"
#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Schema.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Beschleunigung.h"
#include "maintenance/Komprimierung.h"
#include "maintenance/PgSicherung.h"
#include "maintenance/Sicherung.h"
#include "maintenance/Wiederherstellung.h"
#include "shell/Kasse.h"
#include "shell/Startregeln.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

using basis::Fehler;

// The help pages built into the core library; a static library needs to be told to keep them.
static void eingebauteHilfeLaden() {
    // Q_INIT_RESOURCE has to be called outside any namespace, which is why this helper stands
    // before namespace shell.
    Q_INIT_RESOURCE(hilfe);
}

namespace shell {

namespace {

// Shared text for backup failures: written to the protocol and put before the detail in the hand
// backup's message.
const QString kSicherungFehlgeschlagen = QStringLiteral("Sicherungskopie konnte nicht erstellt werden!");

// The main database's file or server address.
QString hauptdatenbank(Kasse& k) {
    return Startregeln::HauptdatenbankDatei(k.einstellungen(), k.datenordner());
}

// Runs `arbeit` with the main connection closed; the connection is opened
// again on every way out, and a failure to open it is reported after the work's own.
void ohneHauptverbindung(Kasse& k, const std::function<void()>& arbeit) {
    // The address is read once, before closing; the reopen uses this value, not one read after the
    // work.
    const QString db = hauptdatenbank(k);
    k.datenbank().haupt().schliessen();
    // The work's exception is held while reopening. If the reopen also throws Fehler, its text
    // only goes to the warning log and the work's exception is rethrown, so the first cause wins.
    // After successful work, a reopen failure propagates.
    std::exception_ptr fehler;
    try {
        arbeit();
    } catch (...) {
        fehler = std::current_exception();
    }
    try {
        k.datenbank().HauptdatenbankOeffnen(db);
    } catch (const Fehler& f) {
        if (!fehler) throw;
        qWarning("%s", qPrintable(f.text()));
    }
    if (fehler) std::rethrow_exception(fehler);
}

// Backup with audit into "Sicherungen" (online, the connection may stay open), then the
// compaction with the connection closed. A server compacts its tables itself.
void sichernUndKomprimieren(Kasse& k, const QString& jetcomp, const Anzeige& anzeige, int& position, int maximum) {
    anzeige(QStringLiteral("Datenbank komprimieren.Bitte warten."), position, maximum);
    // A failed backup is protocolled inside sichernMitProtokoll, and the compaction still follows.
    // Position then moves on 10 of the last 20 steps, e.g. 100 to 110 of 120 in beschleunigen.
    sichernMitProtokoll(k, QString());
    position += 10;
    const QString db = hauptdatenbankDatei(k);
    // Empty means a server address, which compacts its tables itself.
    if (db.isEmpty()) return;
    anzeige(QStringLiteral("Datenbank komprimieren.Bitte warten."), position, maximum);
    // The compaction works in the database's own folder (also a network folder).
    ohneHauptverbindung(k,
                        [&] { maintenance::datenbankKomprimieren(QFileInfo(db).absolutePath(), QString(), jetcomp); });
}

} // namespace

QString hauptdatenbankDatei(Kasse& k) {
    const QString db = Startregeln::HauptdatenbankDatei(k.einstellungen(), k.datenordner());
    // Empty for a server address, so callers tell a file from a server by emptiness.
    if (db.startsWith(QLatin1String("postgresql://")) || db.startsWith(QLatin1String("postgres://"))) return {};
    return db;
}

QString sicherungsfilter(Kasse& k) {
    // Server backups are dump files, file backups cab archives, chosen by the same
    // istServeradresse test wiederherstellen uses.
    return maintenance::istServeradresse(hauptdatenbank(k)) ? QStringLiteral("Sicherungen (ZumoVarelo*.dump)")
                                                            : QStringLiteral("Sicherungen (ZumoVarelo*.cab)");
}

QString hilfeseite(const QString& programmordner, int sprache) {
    // A language index below 3 picks HTML, 3 and above picks HTMLE. A copy next to the program
    // wins; otherwise the resource is registered before its path is returned.
    const QString seite = sprache < 3 ? QStringLiteral("HTML/index.html") : QStringLiteral("HTMLE/index.html");
    const QString beiliegend = QDir(programmordner).filePath(seite);
    if (QFileInfo::exists(beiliegend)) return beiliegend;
    eingebauteHilfeLaden();
    return QStringLiteral(":/hilfe/") + seite;
}

QString hilfeseite(Kasse& k) {
    return hilfeseite(basis::Datenordner::programmordner(),
                      k.einstellungen().wert(QStringLiteral("rg_sprache.ItemIndex")).toInt());
}

// An empty ordner goes on to maintenance::sichern as is. On failure the detail goes only to the
// warning log, and the protocol gets the fixed line.
bool sichernMitProtokoll(Kasse& k, const QString& ordner) {
    const maintenance::Ergebnis e =
        maintenance::sichern(hauptdatenbank(k), k.datenordner(), ordner, QDateTime::currentDateTime());
    if (!e.ok) {
        qWarning("%s", qPrintable(e.meldung));
        k.datenbank().protokoll(kSicherungFehlgeschlagen);
    }
    return e.ok;
}

maintenance::Ergebnis sichernVonHand(Kasse& k) {
    maintenance::Ergebnis e = maintenance::sichern(hauptdatenbank(k), k.datenordner(),
                                                   k.einstellungen().text(QStringLiteral("ed_datenbanksichern.Text")),
                                                   QDateTime::currentDateTime());
    // On success the backup file is passed on; on failure the fixed text and the detail are joined
    // by a newline and the file stays empty.
    if (e.ok) return {true, QStringLiteral("Datenbank wurde gesichert."), e.datei};
    qWarning("%s", qPrintable(e.meldung));
    return {false, kSicherungFehlgeschlagen + QLatin1Char('\n') + e.meldung, {}};
}

// Reports nothing to the caller. Both a failed result and a thrown std::exception end up as
// protocol lines.
void wochentagsSicherung(Kasse& k) noexcept {
    try {
        const maintenance::Ergebnis e =
            maintenance::wochentagsSicherung(hauptdatenbank(k), k.datenordner(), QDateTime::currentDateTime());
        if (!e.ok) {
            k.datenbank().protokoll(kSicherungFehlgeschlagen);
            k.datenbank().protokoll(QStringLiteral("Fehler autom. Sicherung: ") + e.meldung);
        }
    } catch (const std::exception& f) {
        k.datenbank().protokoll(QStringLiteral("Fehler autom. Sicherung: ") + QString::fromUtf8(f.what()));
    }
}

maintenance::Ergebnis wiederherstellen(Kasse& k, const QString& archiv) {
    try {
        const QString db = hauptdatenbank(k);
        const bool server = maintenance::istServeradresse(db);
        // The archive is checked against the schema version, with the check matching the database
        // kind. A rejected archive leaves the connection untouched.
        const maintenance::Ergebnis pruefung = server ? maintenance::pgArchivPruefen(archiv, data::Schema::kVersion)
                                                      : maintenance::archivPruefen(archiv, data::Schema::kVersion);
        if (!pruefung.ok) {
            k.datenbank().protokoll(QStringLiteral("Wiederherstellung abgelehnt: ") + pruefung.meldung);
            return pruefung;
        }
        maintenance::Ergebnis e;
        ohneHauptverbindung(k, [&] {
            // On a server the replaced state is kept as an archive in the data folder's backups.
            e = server
                    ? maintenance::pgWiederherstellen(archiv, db, data::Schema::kVersion,
                                                      QDir(k.datenordner()).filePath(QStringLiteral("Sicherungen")),
                                                      QDateTime::currentDateTime())
                    : maintenance::wiederherstellen(archiv, db, data::Schema::kVersion, QDateTime::currentDateTime());
        });
        // Written after ohneHauptverbindung has reopened the connection.
        k.datenbank().protokoll(e.ok ? QStringLiteral("Datenbank wiederhergestellt aus ") + QFileInfo(archiv).fileName()
                                     : QStringLiteral("Wiederherstellung abgelehnt: ") + e.meldung);
        return e;
    } catch (const Fehler& f) {
        return {false, f.text(), {}};
    }
}

maintenance::Ergebnis beschleunigen(Kasse& k, const QDate& datum, const QString& jetcomp, const Anzeige& anzeige) {
    data::Tdm_datenbank& dm = k.datenbank();
    dm.protokoll(QStringLiteral("Kasse wurde beschleunigt."));
    // Maximum starts at 20 and becomes gesamt + 20 once verschieben reports; e.g. gesamt 100 gives
    // 120, with the last 20 steps for backup and compaction.
    int maximum = 20;
    int position = 0;
    anzeige(QStringLiteral("Start.Bitte warten."), position, maximum);
    try {
        maintenance::Beschleunigung b(dm);
        b.verschieben(datum, k.einstellungen().an(QStringLiteral("cb_intransaktion.Checked")),
                      [&](int erledigt, int gesamt) {
                          maximum = gesamt + 20;
                          position = erledigt;
                          anzeige(QStringLiteral("Fortschritt ") + QString::number(position), position, maximum);
                      });
        sichernUndKomprimieren(k, jetcomp, anzeige, position, maximum);
        anzeige(QStringLiteral("Beschleunigung erfolgreich abgeschlossen"), maximum, maximum);
        return {true, QStringLiteral("Kasse wurde erfolgreich beschleunigt."), {}};
    } catch (const Fehler& f) {
        const QString text = QStringLiteral("Kasse beschleunigen gescheitert.") + f.text();
        // Only written while the main connection is open, which a failed reopen in
        // ohneHauptverbindung can prevent.
        if (dm.hauptOffen()) dm.protokoll(text);
        return {false, text, {}};
    }
}

maintenance::Ergebnis zurueckholen(Kasse& k, const QString& jetcomp, const Anzeige& anzeige) {
    data::Tdm_datenbank& dm = k.datenbank();
    // A hand backup into the configured folder comes first; the retrieval goes on whatever it
    // returns.
    sichernVonHand(k);
    dm.protokoll(QStringLiteral("Daten werden zurückgeholt"));
    int position = 0;
    const int maximum = 30;
    anzeige(QStringLiteral("Daten zurückholen.Bitte warten."), position, maximum);
    maintenance::Ergebnis e;
    try {
        maintenance::Beschleunigung(dm).zurueckholen();
        // 10 of 30 after the retrieval, 20 after the backup, 30 at the end.
        position = 10;
        sichernUndKomprimieren(k, jetcomp, anzeige, position, maximum);
        anzeige(QStringLiteral("Daten wurden zurückgeholt"), maximum, maximum);
        e = {true, QStringLiteral("Daten wurden erfolgreich zurückgeholt."), {}};
    } catch (const Fehler& f) {
        e = {false, QStringLiteral("Daten zurückholen gescheitert") + f.text(), {}};
        if (dm.hauptOffen()) dm.protokoll(e.meldung);
    }
    // Written on success and on failure alike, whenever the connection is open.
    if (dm.hauptOffen()) dm.protokoll(QStringLiteral("Daten wurden zurückgeholt"));
    return e;
}

} // namespace shell
