#include "Fixtures.h"
#include "Testumgebung.h"
#include "data/Schema.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"

#include <QSqlQuery>
#include <algorithm>
#include <QRegularExpression>
#include <QSqlRecord>
#include <gtest/gtest.h>

using namespace data;

namespace {

QStringList spalten(Tdm_datenbank& dm, const QString& tabelle) { return dm.haupt().spalten(tabelle); }

QVariant wert(Tdm_datenbank& dm, const QString& sql) { return dm.haupt().wert(sql); }

// The plan as "SCAN <table>" lines where a table is read whole. A server's
// planner may prefer that on an empty table: it is told to avoid it where it can.
QString plan(Tdm_datenbank& dm, const QString& sql) {
    QString p;
    if (dm.dialekt().name() == QLatin1String("sqlite")) {
        for (const Zeile& z : dm.haupt().lesen(QStringLiteral("EXPLAIN QUERY PLAN ") + sql)) p += z[3].toString() + '\n';
        return p;
    }
    dm.haupt().ausfuehren(QStringLiteral("SET enable_seqscan = off"));
    static const QRegularExpression seq(QStringLiteral("Seq Scan on (\\w+)"));
    for (const Zeile& z : dm.haupt().lesen(QStringLiteral("EXPLAIN ") + sql)) {
        const QRegularExpressionMatch m = seq.match(z[0].toString());
        p += m.hasMatch() ? QStringLiteral("SCAN ") + m.captured(1) + '\n' : z[0].toString() + '\n';
    }
    return p;
}

QString typname(const Spalte& s) {
    switch (s.typ) {
    case Spaltentyp::Int: return "int";
    case Spaltentyp::SmallInt: return "smallint";
    case Spaltentyp::Long: return "long";
    case Spaltentyp::Float: return "float";
    case Spaltentyp::Text: return "text";
    case Spaltentyp::Memo: return "memo";
    case Spaltentyp::DatumZeit: return "datetime";
    }
    return {};
}

} // namespace

// The tables as the data model defines them: order, types, widths, NOT NULL and the unsigned mark.
TEST(Schema, TabellenWieImDatenmodell) {
    QList<Tabelle> definiert = Schema::haupttabellen();
    definiert << Schema::lokaltabellen();
    for (const auto& [name, erwartet] : Fixtures::tabellen()) {
        const auto t = std::find_if(definiert.begin(), definiert.end(), [&](const Tabelle& x) { return x.name == name; });
        ASSERT_NE(t, definiert.end()) << qPrintable(name);
        QStringList namen;
        for (const Spalte& s : t->spalten) namen << s.name;
        int vorher = -1;
        for (const Fixtures::Spaltendefinition& e : erwartet) {
            const int i = int(namen.indexOf(e.name));
            ASSERT_GE(i, 0) << qPrintable(name + "." + e.name);
            if (name != QLatin1String("Artikelstamm") || !e.typ.isEmpty()) {
                EXPECT_GT(i, vorher) << "Reihenfolge " << qPrintable(name + "." + e.name);
            }
            vorher = i;
            if (e.typ.isEmpty()) continue;
            const Spalte& s = t->spalten.at(i);
            EXPECT_EQ(typname(s), e.typ) << qPrintable(name + "." + e.name);
            if (e.laenge) EXPECT_EQ(s.laenge, e.laenge) << qPrintable(name + "." + e.name);
            EXPECT_EQ(s.notNull, e.notNull) << qPrintable(name + "." + e.name);
            if (!e.standard.isEmpty()) EXPECT_EQ(s.standard, "'" + e.standard + "'") << qPrintable(name + "." + e.name);
        }
        // The sale table and the local positions hold nothing the data model does not name.
        if (name == QLatin1String("Barverkaeufe") || name == QLatin1String("Artikelpositionen"))
            EXPECT_EQ(t->spalten.size(), erwartet.size()) << qPrintable(name);
    }
}

TEST(Schema, NeueDatenbankHatAlleTabellenSpaltenUndStammzeilen) {
    Testumgebung u;
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    for (const Tabelle& t : Schema::haupttabellen()) {
        const QStringList vorhanden = spalten(dm, t.name);
        ASSERT_FALSE(vorhanden.isEmpty()) << qPrintable(t.name);
        for (const Spalte& s : t.spalten)
            EXPECT_TRUE(vorhanden.contains(s.name, Qt::CaseInsensitive)) << qPrintable(t.name + "." + s.name);
    }
    // The archive must take rows of the sale table with "select *".
    EXPECT_EQ(spalten(dm, "Barverkaeufe"), spalten(dm, "BarverkaeufeVerschieben"));
    for (const char* s : {"Signaturzertifikat", "Umsatzzaehler", "KassenID", "SteuerIDNr", "SteuerID"})
        EXPECT_TRUE(spalten(dm, "Barverkaeufe").contains(QLatin1String(s), Qt::CaseInsensitive)) << s;
    EXPECT_EQ(dm.dialekt().versionLesen(dm.haupt()), Schema::kVersion);

    EXPECT_EQ(wert(dm, "select Name_AG from Artikelgruppen where Artikelgruppe = 1").toString(), "Allgemein");
    EXPECT_EQ(wert(dm, "select count(*) from Kundenstamm k join Laender l on l.Land = k.Land "
                       "where k.Firma = 1 and k.Kunde = 0").toInt(), 1);
    EXPECT_EQ(wert(dm, "select count(*) from Firmenstamm").toInt(), 1);
    EXPECT_EQ(wert(dm, "select count(*) from Einstellungen").toInt(), 1);
    EXPECT_EQ(wert(dm, "select Letzte_BV_Nummer from BarverkaufNummern").toInt(), 0);
}

TEST(Schema, NeueZeileTraegtDieUnsigniertMarkeA) {
    Testumgebung u;
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    dm.haupt().ausfuehren("insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, "
                       "Position_X, Filiale, Kassa, Erfassung, Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, "
                       "Status, Tagesabrechnung, Zahlungsart, KundeBruttoNetto) values (1, 1, 20120101, 1, 1, 0, 1, "
                       "'2026-01-01 10:00:00', 0, 'x', 1, 1, 0, 0, 0, '1899-12-30 00:00:00', 0, 0)");
    for (const char* s : {"Signaturzertifikat", "Zertifizierungsstellen", "JWSSignatur", "JWSString", "Zertifikat"})
        EXPECT_EQ(wert(dm, QStringLiteral("select %1 from Barverkaeufe").arg(QLatin1String(s))).toString(), "A") << s;
}

// Lookups that run on every scan and every sale must not scan whole tables.
TEST(Schema, HaeufigeAbfragenNutzenIndizes) {
    Testumgebung u;
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    const struct {
        const char* sql;
    } faelle[] = {
        {"select Artikel from Artikelstamm where EANCode = '1'"},
        {"select * from Artikelstamm where Artikel = '1'"},
        {"select Max(Barverkauf_nr) from Barverkaeufe"},
        {"select MAX(ID_Barverkaufspositionen) from Barverkaeufe"},
        {"select MAX(ID_Kassenbuch) from Kassenbuch where Firma = 1"},
        {"select * from Artikelstamm where Artikelgruppe between 2 and 2 and IstKassaArtikel = 1 and "
         "ReihenfolgeInGruppe >= 0 and ReihenfolgeInGruppe between 1 and 28"},
    };
    for (const auto& f : faelle) {
        const QString p = plan(dm, QLatin1String(f.sql));
        EXPECT_FALSE(p.contains(QRegularExpression(QStringLiteral("^SCAN (Artikelstamm|Barverkaeufe|Kassenbuch)$"),
                                                   QRegularExpression::MultilineOption |
                                                       QRegularExpression::CaseInsensitiveOption)))
            << f.sql << "\n" << qPrintable(p);
    }
}

// The closing, its lists and the journal read one register's rows of a day or a
// month: each by its index, also in a database the planner has no statistics of.
TEST(Schema, AbrechnungUndJournalLesenUeberIhreIndizes) {
    Testumgebung u;
    NUR_SQLITE(u);
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    const struct {
        const char* sql;
        const char* index;
    } faelle[] = {
        {"select * from Barverkaeufe where Firma = 1 and Kassa = 1 and Status = 0 order by Erfassung",
         "ix_barverkaeufe_kasse_offen"},
        {"select min(BarBetrag) from Barverkaeufe where Firma = 1 and Kassa = 1 and Status = 0 and Zahlungsart between 0 "
         "and 5 group by Periode_bv, Barverkauf_nr",
         "ix_barverkaeufe_kasse_offen"},
        {"update Barverkaeufe set Status = 1 where Firma = 1 and Kassa = 1 and Status = 0",
         "ix_barverkaeufe_kasse_offen"},
        {"select Max(TagesabrechnungNummer) from Barverkaeufe where Firma = 1", "ix_barverkaeufe_abrnr"},
        {"select Barverkauf_nr from Barverkaeufe where Firma = 1 and Kassa = 1 and "
         "Tagesabrechnung = '2026-01-01 18:00:00' and Status >= 1 group by Firma, Kassa, Periode_bv, Barverkauf_nr",
         "ix_barverkaeufe_kasse_abrechnung"},
        // the journal reads its positions from the index alone
        {"select a.Artikelgruppe, b.Erfassung, b.Artikel, a.Name_AR, a.Einheit, b.Zusatztext1, b.Menge, b.Preis, "
         "b.Rabatt, b.MwStProzent, b.Barverkauf_nr from Barverkaeufe b left join Artikelstamm a on a.Artikel = b.Artikel "
         "where b.Firma = 1 and b.Kassa = 1 and b.Erfassung >= '2026-01-01 00:00:00' and b.Erfassung < '2026-02-01 00:00:00'",
         "COVERING INDEX ix_barverkaeufe_kassenzeit_journal"},
        {"select s.Brutto from Tagesabrechnungen t join TagesabrechnungSummen s on s.Firma = t.Firma and s.Kassa = t.Kassa "
         "and s.Tagesabrechnung = t.Tagesabrechnung where t.Firma = 1 and t.Kassa between 1 and 1 and "
         "t.Tagesabrechnung >= '2026-01-01' and t.Tagesabrechnung < '2027-01-01'",
         "ix_tabsummen_tag"},
        {"select Max(TagesabrechnungNummer) from Tagesabrechnungen where Firma = 1", "ix_tagesabrechnungen_nr"},
        {"select a.Betrag from Tagesabrechnungen t join TagesabrechnungAussteller a on a.Firma = t.Firma and a.Kassa = "
         "t.Kassa and a.Tagesabrechnung = t.Tagesabrechnung where t.Firma = 1 and t.Kassa between 1 and 9 and "
         "t.Tagesabrechnung >= '2026-01-01' and t.Tagesabrechnung < '2027-01-01'",
         // whichever side comes first, the other is found by equality, never by the range again
         "_tag (Firma=? AND Tagesabrechnung=? AND Kassa"},
        {"select Betrag from TagesabrechnungAussteller where Firma = 1 and Kassa = 1 and Tagesabrechnung = '2026-01-01'",
         "ix_tabaussteller_tag"},
    };
    for (const auto& f : faelle) {
        const QString p = plan(dm, QLatin1String(f.sql));
        EXPECT_TRUE(p.contains(QLatin1String(f.index))) << f.sql << "\n" << qPrintable(p);
        EXPECT_FALSE(p.contains(QRegularExpression(QStringLiteral("SCAN (b|t|s|Barverkaeufe|Tagesabrechnung\\w*)\\b"))))
            << f.sql << "\n" << qPrintable(p);
    }
}

// An older database gets this version's indexes and loses those nothing reads.
TEST(Schema, IndizesWerdenNachgezogenUndUngenutzteEntfernt) {
    Testumgebung u;
    NUR_SQLITE(u);
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    // As the previous version left them.
    dm.haupt().ausfuehren("drop index ix_barverkaeufe_kassenzeit_journal");
    dm.haupt().ausfuehren("drop index ix_barverkaeufe_kasse_offen");
    dm.haupt().ausfuehren("create index ix_barverkaeufe_offen on Barverkaeufe (Kassa, Status)");
    dm.haupt().ausfuehren("create index ix_barverkaeufe_erfassung on Barverkaeufe (Erfassung)");
    dm.haupt().ausfuehren("create index ix_barverkaeufe_kassenzeit on Barverkaeufe (Firma, Kassa, Erfassung)");
    EXPECT_EQ(dm.SchemaAktualisieren(),
              (QStringList{"CREATE INDEX ix_barverkaeufe_kasse_offen ON Barverkaeufe (Firma, Kassa, Status, Erfassung) "
                           "WHERE Status = 0",
                           "CREATE INDEX ix_barverkaeufe_kassenzeit_journal ON Barverkaeufe (Firma, Kassa, Erfassung, "
                           "Artikel, Zusatztext1, Menge, Preis, Rabatt, MwStProzent, Barverkauf_nr)",
                           "DROP INDEX ix_barverkaeufe_offen", "DROP INDEX ix_barverkaeufe_erfassung",
                           "DROP INDEX ix_barverkaeufe_kassenzeit"}));
    EXPECT_TRUE(dm.SchemaAktualisieren().isEmpty());
    // Of the archive's indexes only the one the exports of archived closings read is left.
    EXPECT_EQ(wert(dm, "select group_concat(name) from sqlite_master where type = 'index' and name like "
                       "'ix_bvverschieben%'")
                  .toString(),
              "ix_bvverschieben_kasse_abrechnung");

    // A database with statistics gets them for a new index as well.
    dm.haupt().ausfuehren("insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Kassa, Erfassung, Tagesabrechnung) "
                          "values (1, 1, 1, '2026-01-01 10:00:00', '1899-12-30 00:00:00')");
    dm.haupt().ausfuehren("ANALYZE");
    dm.haupt().ausfuehren("drop index ix_barverkaeufe_kassenzeit_journal");
    const QStringList gelaufen = dm.SchemaAktualisieren();
    ASSERT_EQ(gelaufen.size(), 2);
    EXPECT_EQ(gelaufen.at(1), "ANALYZE ix_barverkaeufe_kassenzeit_journal");
    EXPECT_EQ(wert(dm, "select count(*) from sqlite_stat1 where idx = 'ix_barverkaeufe_kassenzeit_journal'").toInt(), 1);
}

TEST(Schema, AlteDatenbankWirdErgaenztOhneDatenverlust) {
    Testumgebung u;
    NUR_SQLITE(u); // databases of older versions exist only as files
    FixtureLaden(QStringLiteral(ORVENPOS_FIXTURES "/altschema.sql"), u.hauptdatei());
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    EXPECT_FALSE(spalten(dm, "Barverkaeufe").contains("Umsatzzaehler"));

    const QStringList gelaufen = dm.SchemaAktualisieren();
    ASSERT_GE(gelaufen.size(), 6);
    EXPECT_EQ(gelaufen.first(), "ALTER TABLE Barverkaeufe ADD Signaturzertifikat TEXT DEFAULT 'A'");
    for (const Spalte& s : Schema::barverkaufSpalten())
        EXPECT_TRUE(spalten(dm, "Barverkaeufe").contains(s.name)) << qPrintable(s.name);
    for (const char* s : {"Signaturzertifikat", "Zertifizierungsstellen", "JWSSignatur", "JWSString", "Umsatzzaehler",
                          "KassenID"})
        EXPECT_TRUE(spalten(dm, "Barverkaeufe").contains(QLatin1String(s))) << s;
    // Old rows keep their data and read as unsigned.
    EXPECT_EQ(wert(dm, "select count(*) from Barverkaeufe where Barverkauf_nr = 41").toInt(), 2);
    EXPECT_EQ(wert(dm, "select JWSSignatur from Barverkaeufe where ID_Barverkaufspositionen = 7").toString(), "A");
    EXPECT_EQ(dm.NaechsteBarverkaufNr(), 42);
    EXPECT_EQ(dm.NeueBarverkaufspositionID(), 9);

    // An up-to-date database runs no statement.
    EXPECT_TRUE(dm.SchemaAktualisieren().isEmpty());
}

TEST(Schema, ErweiternLegtEinstellungsspaltenUndArchivAnUndIstWiederholbar) {
    Testumgebung u;
    NUR_SQLITE(u);
    FixtureLaden(QStringLiteral(ORVENPOS_FIXTURES "/altschema.sql"), u.hauptdatei());
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    TEinstellungen vorher = dm.EinstellungenLesen();
    EXPECT_TRUE(vorher.gefunden);
    EXPECT_EQ(vorher.ArtikelPreisart, 2);
    EXPECT_EQ(vorher.RKSV, 0);
    dm.KassenIDSpeichern("KASSE9"); // no column yet: must not fail

    // The update already made the archive (receipt numbers read it); the button adds the settings columns.
    dm.SchemaAktualisieren();
    EXPECT_TRUE(dm.haupt().tabelleVorhanden("BarverkaeufeVerschieben"));
    EXPECT_EQ(dm.SchemaErweitern().size(), 2);
    EXPECT_TRUE(spalten(dm, "Einstellungen").contains("RKSV"));
    EXPECT_EQ(spalten(dm, "Barverkaeufe"), spalten(dm, "BarverkaeufeVerschieben"));
    dm.haupt().ausfuehren("insert into BarverkaeufeVerschieben select * from Barverkaeufe");
    // Pressing the button again changes nothing and raises nothing.
    EXPECT_TRUE(dm.SchemaErweitern().isEmpty());

    dm.KassenIDSpeichern("KASSE9");
    dm.RKSVSpeichern(true);
    const TEinstellungen e = dm.EinstellungenLesen();
    EXPECT_EQ(e.KassenID, "KASSE9");
    EXPECT_EQ(e.RKSV, 1);
    EXPECT_EQ(e.WebShopPasswort, "geheim");
    EXPECT_TRUE(e.ServerFuerMobileKasseAktiv);
}

TEST(Schema, LokaleDatenbankHaeltNurDieErfassung) {
    Testumgebung u;
    Tdm_datenbank dm;
    dm.LokaleDatenbankOeffnen(u.pfad("daten/ZumoVarelo_Lokal.db"));
    EXPECT_EQ(dm.lokal().db().tables(), QStringList{"Artikelpositionen"});
    QSqlQuery q(dm.lokal().db());
    ASSERT_TRUE(q.exec("insert into Artikelpositionen (ID_Artikelposition, Artikel) values (1, 'x')"));
    ASSERT_TRUE(q.exec("select Groesse, Menge5, FormelDrucken, Gesamt from Artikelpositionen"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), -17);
    EXPECT_EQ(q.value(1).toDouble(), 0.0);
    EXPECT_EQ(q.value(2).toInt(), 0);
    EXPECT_EQ(q.value(3).toDouble(), 0.0);
}

TEST(Schema, DauerhaftigkeitIstEingestellt) {
    Testumgebung u;
    Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    if (u.aufServer()) {
        // A commit returns once the server has it in its log.
        EXPECT_EQ(wert(dm, "SHOW synchronous_commit").toString(), "on");
        return;
    }
    EXPECT_EQ(wert(dm, "PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(wert(dm, "PRAGMA synchronous").toInt(), 2); // FULL
}

// A newer program's database is not opened by an older one.
TEST(Schema, DatenbankEinerNeuerenVersionWirdNichtGeoeffnet) {
    Testumgebung u;
    {
        Tdm_datenbank dm;
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        dm.haupt().ausfuehren(dm.dialekt().versionSetzen(Schema::kVersion + 1));
    }
    Tdm_datenbank dm;
    EXPECT_THROW(dm.HauptdatenbankOeffnen(u.hauptdatei()), basis::DatenbankFehler);
}
