// Measures the speed-up on a large shop: the closing tab's and the journal's
// queries for this month before and after moving old closings to the archive,
// the move there and back, and a backup of the whole database.
//   beschleunigungsmessung KOPIE.db     (the file is changed: use a copy)
#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "closing/Kassenbuch.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Beschleunigung.h"
#include "maintenance/Sicherung.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

// Median of five runs in milliseconds.
double median(const std::function<void()>& f) {
    // Runs f five times and returns the middle timing, so one slow outlier does not skew the
    // result. Nanoseconds are divided by 1e6 to get fractional milliseconds. For example, runs of
    // 4, 9, 5, 6 and 30 ms sort to 4, 5, 6, 9, 30, and t[2] gives 6.
    QList<double> t;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer u;
        u.start();
        f();
        t << u.nsecsElapsed() / 1e6;
    }
    std::sort(t.begin(), t.end());
    return t[2];
}

// The month's list of closings, grouped per firm, register and closing. Its bounds are bound as
// {firm, first register, last register, from, to, to}. "<= to and <> to" together make the upper
// bound exclusive.
const char* kAbrechnungsliste =
    "select Firma,Kassa,Tagesabrechnung,TagesabrechnungNummer from Barverkaeufe where Firma = ? and Kassa between ? "
    "and ? and Tagesabrechnung >= ? and Tagesabrechnung <= ? and Tagesabrechnung <> ? and Status >= 1 and "
    "((Zahlungsart=0) or (Zahlungsart=1) or (Zahlungsart=2) or (Zahlungsart=3) or (Zahlungsart=4) or "
    "(Zahlungsart=5)) group by Firma,Kassa,Tagesabrechnung,TagesabrechnungNummer order by Tagesabrechnung desc,Kassa";
// The article journal of one register, joining each sale to its article, group, firm and customer.
// It uses the same exclusive upper bound on Erfassung as the closings list.
const char* kJournal =
    "select Artikelstamm.Artikel,Artikelstamm.Name_AR,Artikelstamm.Einheit,Artikelgruppen.Name_AG, "
    "Barverkaeufe.Menge,Barverkaeufe.Preis,Barverkaeufe.Rabatt,Barverkaeufe.erfassung,Barverkaeufe.Barverkauf_nr, "
    "Firmenstamm.Name_FI, Kundenstamm.Name_KU from Barverkaeufe,Artikelstamm,Artikelgruppen,Firmenstamm,Kundenstamm "
    "where Barverkaeufe.Firma = ? and Barverkaeufe.Kassa = ? and Erfassung >= ? and Erfassung <= ? and Erfassung <> ? "
    "and Barverkaeufe.Kunde between 0 and 999999 and Artikelstamm.Artikel = Barverkaeufe.Artikel and "
    "Artikelgruppen.Artikelgruppe = Artikelstamm.Artikelgruppe and Artikelgruppen.Artikelgruppe between 0 and "
    "999999 and Firmenstamm.Firma = Barverkaeufe.Firma and Kundenstamm.Firma = Barverkaeufe.Firma and "
    "Kundenstamm.Kunde = Barverkaeufe.Kunde order by Artikelgruppen.Name_AG,Artikelstamm.Name_AR,"
    "Barverkaeufe.erfassung";

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Exactly one argument, the database path, is accepted. Anything else prints the usage and
    // ends with 2.
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "beschleunigungsmessung KOPIE.db\n");
        return 2;
    }
    const QString db = app.arguments().at(1);
    // The settings file and the backup archive go into this temporary folder, which QTemporaryDir
    // deletes when main returns.
    QTemporaryDir tmp;
    basis::Einstellungen e(tmp.filePath("k.ini"));
    basis::Anwendungszustand zustand;
    data::Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(db);
    dm.SchemaAktualisieren();
    data::Verbindung& v = dm.haupt();
    closing::Tagesabrechnung t(dm, e);
    closing::Kassenbuch kb(dm, e, zustand);
    QElapsedTimer uhr;
    uhr.start();
    // Each measurement is printed in seconds, from QElapsedTimer milliseconds divided by 1000.
    const int nachgetragen = t.summenNachtragen();
    std::printf("Summen der Tagesabrechnungen nachgetragen: %d in %.1f s\n", nachgetragen, uhr.elapsed() / 1000.0);
    // A cash-book entry per day, if the shop has none.
    if (v.wert("select count(*) from Kassenbuch").toInt() == 0)
        v.ausfuehren("insert into Kassenbuch (Firma, ID_Kassenbuch, Periode, Datum, Vorgang, EinnahmenBrutto, "
                     "AusgabenBrutto, Zahlungsart) select 1, rowid, 0, Tagesabrechnung, 'Einlage', 10, 0, 0 from "
                     "(select distinct Tagesabrechnung from Barverkaeufe where Status >= 1)");
    // "Today" is the newest closing in the data, not the clock date, so an old copy is still
    // measured on its last month. For example, a newest closing on 2024-03-17 gives von 2024-03-01
    // 00:00 and bis 2024-03-18 00:00.
    const QDate heute = v.wert("select max(Tagesabrechnung) from Barverkaeufe").toDateTime().date();
    const QDate monat(heute.year(), heute.month(), 1);
    const QDateTime von(monat, QTime(0, 0)), bis(heute.addDays(1), QTime(0, 0));
    // zeilen is captured by reference, so each printed count is the one from the last of the five
    // runs. The returned sum leaves out the cash-book time: the speed-up factor compares only the
    // list, the sums and the journal.
    const auto messen = [&](const char* wann) {
        int zeilen = 0;
        const double liste = median([&] {
            zeilen = int(v.lesen(kAbrechnungsliste, {1, 0, 99, von, bis, bis}).size());
        });
        std::printf("[%s] Abrechnungsliste des Monats (%d Abrechnungen): %.2f ms\n", wann, zeilen, liste);
        const double summen = median([&] {
            t.Tagesabrechnungen(1, 0, 99, monat, heute);
            t.SummeTagesabrechnungen(1, 0, 99, monat, heute);
            t.SummeOffeneBons(1, 1);
        });
        std::printf("[%s] Summen und Liste über die Summentabellen, offene Bons: %.2f ms\n", wann, summen);
        const double journal = median([&] { zeilen = int(v.lesen(kJournal, {1, 1, von, bis, bis}).size()); });
        std::printf("[%s] Artikeljournal des Monats (%d Zeilen): %.2f ms\n", wann, zeilen, journal);
        const double kasse = median([&] {
            kb.stand(1, monat, heute);
            kb.eintraege(1, monat, heute, false);
        });
        std::printf("[%s] Kassenbuch des Monats mit Übertrag: %.2f ms\n", wann, kasse);
        return liste + summen + journal;
    };
    const double vorher = messen("vorher");
    // The row count is taken before the move, so the check after zurueckholen can tell whether
    // every row came back.
    const int zeilen = v.wert("select count(*) from Barverkaeufe").toInt();

    maintenance::Beschleunigung b(dm);
    uhr.restart();
    // Closings more than 61 days before the newest closing are moved, so the measured month stays
    // in Barverkaeufe. The printed row count is read from BarverkaeufeVerschieben after the move.
    const int abrechnungen = b.verschieben(heute.addDays(-61), false);
    std::printf("Verschieben: %d Tagesabrechnungen, %d Zeilen, je Abrechnung eine Transaktion: %.1f s\n", abrechnungen,
                v.wert("select count(*) from BarverkaeufeVerschieben").toInt(), uhr.elapsed() / 1000.0);
    const double nachher = messen("nachher");
    // A value above 1 means faster after the move. For example, 120 ms before and 30 ms after
    // prints 4.00.
    std::printf("Faktor Abrechnungsliste+Summen+Journal: %.2f\n", vorher / nachher);

    uhr.restart();
    // Brings every moved row back. "ja" means Barverkaeufe has the same count as before the move.
    const int zurueck = b.zurueckholen();
    std::printf("Zurückholen: %d Zeilen in %.1f s; Zeilen gleich: %s\n", zurueck, uhr.elapsed() / 1000.0,
                v.wert("select count(*) from Barverkaeufe").toInt() == zeilen ? "ja" : "NEIN");

    uhr.restart();
    // The backup is written under the temporary folder. The archive size is read here, before that
    // folder is deleted on return, and compared in MB (1048576 bytes) with the database file.
    const maintenance::Ergebnis s =
        maintenance::sichern(db, tmp.path(), tmp.filePath("Sicherungen"), QDateTime::currentDateTime());
    std::printf("Sicherung: %s, %.1f s, Archiv %.1f MB von %.1f MB\n", s.ok ? "ok" : qPrintable(s.meldung),
                uhr.elapsed() / 1000.0, QFileInfo(s.datei).size() / 1048576.0, QFileInfo(db).size() / 1048576.0);
    return 0;
}
