// Maintenance of a register's main database from the command line, for a shop
// whose register no longer starts or a service technician:
//   orvenpos-wartung pruefen ARCHIV
//   orvenpos-wartung wiederherstellen ARCHIV DATENBANK
//   orvenpos-wartung sichern DATENBANK [ZIELORDNER]
//   orvenpos-wartung verschieben DATENBANK JJJJ-MM-TT [--transaktion]
//   orvenpos-wartung zurueckholen DATENBANK
// DATENBANK may be a "postgresql://" address: the server's pg_dump and pg_restore
// do the work (archives ".dump"; a restore keeps the replaced state as
// "ZumoVarelo_vor_Wiederherstellung_<ddmmyyyyhhmm>.dump" beside the archive; a
// backup without ZIELORDNER goes to "Sicherungen" in the current folder).
// The register must be closed for a restore. Exit code 0: done; 1: refused or
// failed (the reason on stderr); 2: wrong command line.
#include "basis/Fehler.h"
#include "data/Schema.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Beschleunigung.h"
#include "maintenance/PgSicherung.h"
#include "maintenance/Sicherung.h"
#include "maintenance/Wiederherstellung.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

namespace {

int aufruf() {
    std::fputs("Aufruf: orvenpos-wartung pruefen ARCHIV | wiederherstellen ARCHIV DATENBANK | sichern DATENBANK "
               "[ZIELORDNER] | verschieben DATENBANK JJJJ-MM-TT [--transaktion] | zurueckholen DATENBANK\n",
               stderr);
    return 2;
}

int ergebnis(const maintenance::Ergebnis& e) {
    std::fprintf(e.ok ? stdout : stderr, "%s\n", qPrintable(e.meldung));
    return e.ok ? 0 : 1;
}

// Opens an existing main database; a missing file is an error, never a new empty shop.
void oeffnen(data::Tdm_datenbank& dm, const QString& datei) {
    if (!QFileInfo(datei).isFile()) throw basis::Fehler(QStringLiteral("Datenbank %1 nicht gefunden").arg(datei));
    dm.HauptdatenbankOeffnen(datei);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty()) return aufruf();
    const QString befehl = a[0];
    try {
        if (befehl == QLatin1String("pruefen") && a.size() == 2)
            return ergebnis(maintenance::istPgArchivName(a[1])
                                ? maintenance::pgArchivPruefen(a[1], data::Schema::kVersion)
                                : maintenance::archivPruefen(a[1], data::Schema::kVersion));
        if (befehl == QLatin1String("wiederherstellen") && a.size() == 3) {
            if (maintenance::istServeradresse(a[2]))
                return ergebnis(maintenance::pgWiederherstellen(
                    a[1], a[2], data::Schema::kVersion, QFileInfo(a[1]).absolutePath(), QDateTime::currentDateTime()));
            const maintenance::Ergebnis e =
                maintenance::wiederherstellen(a[1], a[2], data::Schema::kVersion, QDateTime::currentDateTime());
            // The database that is live now keeps the trace, restored or refused.
            if (QFileInfo(a[2]).isFile()) {
                try {
                    data::Tdm_datenbank dm;
                    oeffnen(dm, a[2]);
                    dm.protokoll((e.ok ? QStringLiteral("Datenbank wiederhergestellt aus ") + QFileInfo(a[1]).fileName()
                                       : QStringLiteral("Wiederherstellung abgelehnt: ") + e.meldung)
                                     .left(150));
                } catch (const basis::Fehler&) {
                }
            }
            return ergebnis(e);
        }
        if (befehl == QLatin1String("sichern") && (a.size() == 2 || a.size() == 3)) {
            const QString ordner =
                maintenance::istServeradresse(a[1]) ? QDir::currentPath() : QFileInfo(a[1]).absolutePath();
            return ergebnis(maintenance::sichern(a[1], ordner, a.value(2), QDateTime::currentDateTime()));
        }
        if (befehl == QLatin1String("verschieben") && (a.size() == 3 || a.size() == 4)) {
            const QDate datum = QDate::fromString(a[2], Qt::ISODate);
            const bool transaktion = a.size() == 4 && a[3] == QLatin1String("--transaktion");
            if (!datum.isValid() || (a.size() == 4 && !transaktion)) return aufruf();
            data::Tdm_datenbank dm;
            oeffnen(dm, a[1]);
            const int n = maintenance::Beschleunigung(dm).verschieben(datum, transaktion);
            std::printf("%d Tagesabrechnungen verschoben\n", n);
            return 0;
        }
        if (befehl == QLatin1String("zurueckholen") && a.size() == 2) {
            data::Tdm_datenbank dm;
            oeffnen(dm, a[1]);
            const int n = maintenance::Beschleunigung(dm).zurueckholen();
            std::printf("%d Zeilen zurückgeholt\n", n);
            return 0;
        }
    } catch (const basis::Fehler& f) {
        std::fprintf(stderr, "%s\n", qPrintable(f.text()));
        return 1;
    }
    return aufruf();
}
