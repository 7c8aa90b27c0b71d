// "Datenbank leeren" on a real shop: what each group empties, the number
// ranges, the audit log, and the refusal to delete fiscal receipts.
#include "Testladen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/Datenbankinitialisierung.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"

#include <gtest/gtest.h>

using maintenance::Datenbankinitialisierung;
using maintenance::Loeschgruppe;

namespace {

// A fixed date, so the counter tables' Periode written by allesLoeschen can be checked as a
// number: 5 March 2026 gives 20260305.
const QDate kHeute(2026, 3, 5);

// A shop with something in every table the groups touch.
void fuellen(Testladen& laden) {
    // Every insert below goes through the main database connection of the same shop that the
    // cleanup later works on.
    data::Verbindung& v = laden.dm().haupt();
    // One article and one cash sale of it, so Barverkaeufe holds exactly one row; the fiscal test
    // counts that single row.
    laden.artikel("A", 1, 10.0);
    laden.erfassen("A", "10,00");
    laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld);
    // A second article group and a customer besides the ones the cleanup must keep, cash book rows
    // in both tables, a copy of the sale in BarverkaeufeVerschieben for the fiscal markers, and
    // non-zero counters, so a reset to 0 is visible.
    for (const char* sql :
         {"insert into Artikelgruppen (Artikelgruppe, Name_AG) values (7, 'Keramik')",
          "insert into Kundenstamm (Firma, Kunde, Name_KU) values (1, 5, 'Kundin')",
          "insert into Kassenbuch (Firma, ID_Kassenbuch, Datum, EinnahmenBrutto) values (1, 900, '2026-01-01 "
          "00:00:00', 5)",
          "insert into KassenbuchVerschieben (Firma, ID_Kassenbuch, Datum, EinnahmenBrutto) values (1, 901, "
          "'2025-01-01 00:00:00', 5)",
          "insert into BarverkaeufeVerschieben select * from Barverkaeufe",
          "update BarverkaufNummern set Letzte_BV_Nummer = 41", "update LieferscheinNummern set Letzte_LS_Nummer = 12"})
        v.ausfuehren(QString::fromLatin1(sql));
    // These tables get one row whose first column is 1 and all other columns left to their
    // defaults, so the test needs no knowledge of their layout.
    for (const char* t : {"Kundenstatistik", "Artikelstatistik", "Sonderkonditionen", "Lieferanten", "LagerChronologie",
                          "Journal", "Ausgaben"}) {
        // The first column name as listed by spalten for this table; the insert names only that
        // column.
        const QString spalte = v.spalten(QString::fromLatin1(t)).value(0);
        v.ausfuehren(QStringLiteral("insert into %1 (%2) values (1)").arg(QLatin1String(t), spalte));
    }
}

// Reads the first value of a single-value query as an int, for counts and ids.
int zahl(Testladen& laden, const QString& sql) {
    return laden.wert(sql).toInt();
}

} // namespace

// Each group runs on its own freshly filled shop, so one group's deletions cannot hide another's.
TEST(Datenbankinitialisierung, JedeGruppeLeertIhreTabellen) {
    struct Fall {
        Loeschgruppe gruppe;
        // Tables that must hold no row after the group ran.
        QStringList leer;   // empty afterwards
        // Tables that must still hold at least one row, to show the group stays within its own
        // tables.
        QStringList bleibt; // untouched
    };
    // Nummernkreise lists no table to empty here; its case only checks that the data tables
    // survive and that the audit entry is written.
    const QList<Fall> faelle = {
        {Loeschgruppe::Erfassungen,
         {"Barverkaeufe", "BarverkaeufeVerschieben", "Kassenbuch", "KassenbuchVerschieben", "Journal", "Ausgaben",
          "Tagesabrechnungen"},
         {"Artikelstamm", "Kundenstatistik", "Lieferanten"}},
        {Loeschgruppe::Statistiken, {"Kundenstatistik", "Artikelstatistik"}, {"Barverkaeufe", "Artikelstamm"}},
        {Loeschgruppe::Kunden, {"Sonderkonditionen"}, {"Barverkaeufe", "Artikelstamm"}},
        {Loeschgruppe::Artikel, {"Artikelstamm", "LagerChronologie"}, {"Barverkaeufe", "Kundenstatistik"}},
        {Loeschgruppe::Lieferanten, {"Lieferanten"}, {"Barverkaeufe", "Artikelstamm"}},
        {Loeschgruppe::Nummernkreise, {}, {"Barverkaeufe", "Artikelstamm", "Lieferanten"}},
    };
    for (const Fall& f : faelle) {
        // knopf labels the failing case in the output; erledigt is the audit text the group must
        // write exactly once.
        const maintenance::Gruppentexte texte = maintenance::gruppentexte(f.gruppe);
        SCOPED_TRACE(texte.knopf);
        Testladen laden;
        fuellen(laden);
        // Firma 1 with the fiscal mode off, so the fiscal block cannot stop the Erfassungen group.
        Datenbankinitialisierung(laden.dm(), 1, false).loeschen(f.gruppe, kHeute);
        for (const QString& t : f.leer)
            EXPECT_EQ(zahl(laden, "select count(*) from " + t), 0) << qPrintable(t);
        for (const QString& t : f.bleibt)
            EXPECT_GT(zahl(laden, "select count(*) from " + t), 0) << qPrintable(t);
        EXPECT_EQ(laden.protokoll(texte.erledigt), 1);
    }
}

// After Artikel and Kunden the extra group 7 and customer 5 are gone, but article group 1 named
// Allgemein and a customer with number 0 remain, one row each.
TEST(Datenbankinitialisierung, ArtikelgruppeAllgemeinUndKundeNullBleiben) {
    Testladen laden;
    fuellen(laden);
    // One object for both calls; the second group runs on the state the first left behind.
    Datenbankinitialisierung d(laden.dm(), 1, false);
    d.loeschen(Loeschgruppe::Artikel, kHeute);
    d.loeschen(Loeschgruppe::Kunden, kHeute);
    const auto gruppen = laden.dm().haupt().lesen("select Artikelgruppe, Name_AG from Artikelgruppen");
    // Asserted before indexing, so a wrong row count stops the test instead of reading past the
    // list.
    ASSERT_EQ(gruppen.size(), 1);
    EXPECT_EQ(gruppen[0][0].toInt(), 1);
    EXPECT_EQ(gruppen[0][1].toString(), "Allgemein");
    EXPECT_EQ(zahl(laden, "select count(*) from Kundenstamm"), 1);
    EXPECT_EQ(zahl(laden, "select Kunde from Kundenstamm"), 0);
}

// After "Alle Daten löschen" every number table holds one row (today, counter 0),
// the next sale is number 1, and the audit log starts with this run's group texts.
TEST(Datenbankinitialisierung, AllesLoeschenSetztNummernkreiseZurueck) {
    Testladen laden;
    fuellen(laden);
    // Firma 3 is not the shop's 1, so the recreated counter rows prove that they take the firm
    // passed in.
    Datenbankinitialisierung(laden.dm(), 3, false).allesLoeschen(kHeute);
    // The eight counter tables with their counter columns; fuellen had set BarverkaufNummern to 41
    // and LieferscheinNummern to 12 beforehand.
    const QList<std::pair<QString, QString>> tabellen = {{"LieferscheinNummern", "Letzte_LS_Nummer"},
                                                         {"Angebotsnummern", "Letzte_AN_Nummer"},
                                                         {"AuftragsNummern", "Letzte_AT_Nummer"},
                                                         {"RechnungsNummern", "Letzte_RE_Nummer"},
                                                         {"RechnungsNummernIntern", "Letzte_RE_Nummer_Int"},
                                                         {"BarverkaufNummern", "Letzte_BV_Nummer"},
                                                         {"BarverkaufNummernGastro", "Letzte_BV_Nummer"},
                                                         {"BestellNummern", "Letzte_BE_Nummer"}};
    for (const auto& [tabelle, zaehler] : tabellen) {
        SCOPED_TRACE(tabelle.toStdString());
        const auto z =
            laden.dm().haupt().lesen(QStringLiteral("select Firma, Periode, %1 from %2").arg(zaehler, tabelle));
        ASSERT_EQ(z.size(), 1);
        // Each table holds exactly one row, and it carries firm 3, today's period and counter 0.
        EXPECT_EQ(z[0][0].toInt(), 3);
        EXPECT_EQ(z[0][1].toInt(), 20260305);
        EXPECT_EQ(z[0][2].toInt(), 0);
    }
    QStringList log;
    // In the order written: SQLite's row ids; the server's rows of a table only appended to lie in that order.
    const QString reihenfolge = laden.u.aufServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
    // Reads every audit entry in write order into log.
    for (const auto& z : laden.dm().haupt().lesen("select Aufzeichnung from Protokoll order by " + reihenfolge))
        log << z[0].toString();
    // The whole log equals these six entries in the order allesLoeschen runs the groups, so no
    // entry written before the run is left in it.
    EXPECT_EQ(log, QStringList({"Erfassungsdaten wurden gelöscht", "Statistiken wurden gelöscht",
                                "Kunden wurden gelöscht", "Artikeln wurden gelöscht", "Lieferanten wurden gelöscht",
                                "Nummernkreise wurden neu angelegt"}));
}

// Databases without the optional tables are emptied too.
TEST(Datenbankinitialisierung, FehlendeBestellungenUndLieferantenStoerenNicht) {
    Testladen laden;
    fuellen(laden);
    // Drops the optional tables; every group that touches them must still run.
    for (const char* t : {"Bestellungen", "Lieferanten", "BestellNummern"})
        laden.dm().haupt().ausfuehren(QStringLiteral("drop table %1").arg(QLatin1String(t)));
    // allesLoeschen runs all groups without throwing.
    EXPECT_NO_THROW(Datenbankinitialisierung(laden.dm(), 1, false).allesLoeschen(kHeute));
    // One counter row proves that the last group, Nummernkreise, was reached and finished.
    EXPECT_EQ(zahl(laden, "select count(*) from BarverkaufNummern"), 1);
    // A required table missing stops the group with an error.
    laden.dm().haupt().ausfuehren("drop table Artikelstatistik");
    // Statistiken needs Artikelstatistik, so this call must throw basis::Fehler.
    EXPECT_THROW(Datenbankinitialisierung(laden.dm(), 1, false).loeschen(Loeschgruppe::Statistiken, kHeute),
                 basis::Fehler);
    EXPECT_EQ(laden.protokoll("Statistiken wurden gelöscht"), 1); // only the earlier run's
}

// Signed or TSE-logged receipts are never deleted, also with the fiscal mode
// switched off (the chain must not start again under the same id); test sales are.
TEST(Datenbankinitialisierung, FiskalischeBelegeWerdenNichtGeloescht) {
    struct Fall {
        bool fiskal;
        const char* markierung; // how the receipt was made fiscal, empty: a test sale
        bool erlaubt;
    };
    // Cases: two marker columns, each blocking with the fiscal mode on; an unmarked sale allowed;
    // a signature blocking even with the mode off; an unmarked sale allowed with the mode off.
    const Fall faelle[] = {{true, "JWSSignatur", false},
                           {true, "sig", false},
                           {true, "", true},
                           {false, "JWSSignatur", false},
                           {false, "", true}};
    for (const Fall& f : faelle) {
        SCOPED_TRACE(std::string(f.markierung) + (f.fiskal ? " fiskal" : ""));
        Testladen laden;
        fuellen(laden);
        // The first character tells a marker from the empty string of an unmarked sale.
        if (*f.markierung)
            laden.dm().haupt().ausfuehren(
                QStringLiteral("update BarverkaeufeVerschieben set %1 = 'x'").arg(QLatin1String(f.markierung)));
        Datenbankinitialisierung d(laden.dm(), 1, f.fiskal);
        // An empty result from erfassungenGesperrt means the Erfassungen group may run; any text
        // means it is blocked.
        EXPECT_EQ(d.erfassungenGesperrt().isEmpty(), f.erlaubt);
        if (f.erlaubt) {
            d.loeschen(Loeschgruppe::Erfassungen, kHeute);
            EXPECT_EQ(zahl(laden, "select count(*) from Barverkaeufe"), 0);
        } else {
            // allesLoeschen throws before anything is deleted, so the sale and the article below
            // stay.
            EXPECT_THROW(d.allesLoeschen(kHeute), basis::Fehler);
            EXPECT_EQ(zahl(laden, "select count(*) from Barverkaeufe"), 1);
            EXPECT_EQ(zahl(laden, "select count(*) from Artikelstamm"), 1); // the sequence stopped at the first group
        }
    }
}
