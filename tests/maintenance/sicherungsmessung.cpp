// Measures backup, restore check and compaction on a large database of sale rows.
//   sicherungsmessung ORDNER [MB]   (default 100 MB)
#include "Kassendatei.h"
#include "maintenance/Komprimierung.h"
#include "maintenance/Sicherung.h"
#include "maintenance/Wiederherstellung.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using namespace maintenance;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "sicherungsmessung ORDNER [MB]\n");
        return 2;
    }
    const QString daten = app.arguments().at(1);
    // The target size in bytes comes from the optional second argument, read as MB, or defaults to
    // 100. For example, 250 gives 262144000. An argument that is not a number reads as 0, and no
    // rows are added.
    const qint64 ziel = (app.arguments().size() > 2 ? app.arguments().at(2).toLongLong() : 100) * 1024 * 1024;
    // Everything already in the given folder is deleted, so each run starts from an empty folder.
    QDir(daten).removeRecursively();
    QDir().mkpath(daten);
    const QString db = daten + "/ZumoVarelo.db";
    testhilfe::kassendateiAnlegen(db, 0);
    QElapsedTimer uhr;
    uhr.start();
    int runden = 0;
    // Rows are added round by round until the file reaches the target, so the file can overshoot
    // it by up to one round. Sale numbers are offset + i/4 with position i%4+1, so sales carry on
    // across rounds. Sale 5000 gets position 1 at the end of round 0 and positions 2 to 4 at the
    // start of round 1. The time stamp advances one minute per 50 positions.
    while (QFileInfo(db).size() < ziel) {
        // 20000 positions per round: 5000 sales of four positions, text and amounts as a shop has them.
        testhilfe::ausfuehren(
            db,
            QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 20000) "
                           "INSERT INTO Barverkaeufe(Barverkauf_nr, Position, Artikel, Bezeichnung, Menge, "
                           "Betrag, Datum) "
                           "SELECT %1 + i / 4, i % 4 + 1, 'A' || (abs(random()) % 20000), "
                           "'Aussteller ' || (abs(random()) % 300) || ' Artikel ' || (abs(random()) % 20000) "
                           "|| ' Größe M', "
                           "1 + abs(random()) % 3, round((abs(random()) % 10000) / 100.0, 2), "
                           "datetime('2024-01-01', '+' || ((%1 + i) / 50) || ' minutes') FROM n")
                .arg(runden * 5000));
        // Each round moves the sale-number offset on by 5000.
        ++runden;
    }
    const qint64 groesse = QFileInfo(db).size();
    std::printf("Datenbank: %.1f MB, %s Zeilen, angelegt in %.1f s\n", groesse / 1048576.0,
                qPrintable(testhilfe::wert(db, "SELECT count(*) FROM Barverkaeufe")), uhr.elapsed() / 1000.0);

    uhr.restart();
    // The archive is written into the data folder itself. A failed backup is the only case that
    // ends with 1.
    const Ergebnis e = sichern(db, daten, QString(), QDateTime::currentDateTime());
    const double sicherung = uhr.elapsed() / 1000.0;
    if (!e.ok) {
        std::fprintf(stderr, "%s\n", qPrintable(e.meldung));
        return 1;
    }
    // Compared with groesse, the size measured before the backup.
    const qint64 archiv = QFileInfo(e.datei).size();
    std::printf("Sicherung: %.2f s, Archiv %.1f MB (%.1f %% der Datenbank)\n", sicherung, archiv / 1048576.0,
                100.0 * archiv / groesse);

    uhr.restart();
    const Ergebnis p = archivPruefen(e.datei, 1000);
    std::printf("Archiv prüfen: %.2f s (%s)\n", uhr.elapsed() / 1000.0, p.ok ? "ok" : qPrintable(p.meldung));

    uhr.restart();
    // The compaction result is not checked, only its time is printed. Like a failed archive check,
    // it still ends with 0.
    datenbankKomprimieren(daten, QStringLiteral("kwpfnab"), QStringLiteral(ORVENPOS_MESS_JETCOMP));
    std::printf("Komprimieren: %.2f s\n", uhr.elapsed() / 1000.0);
    return 0;
}
