// The article import on real files and a real shop database.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikelimport.h"
#include "register/Knopfseiten.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace basis;
using namespace masterdata;

namespace {

// gtest builds a new fixture for every test, so each test starts with its own Testladen and its
// own import settings, and nothing is left over from another test.
struct Import : ::testing::Test {
    Testladen laden;
    Importeinstellungen s;

    // Columns are counted from 1, so "4711;Apfel" puts the number in column 1 and the name in
    // column 2. Tests that read price, barcode or tax rate set those columns themselves.
    void SetUp() override {
        s.datei = laden.u.pfad("artikel.csv");
        s.spalteArtikel = 1;
        s.spalteName = 2;
    }
    // The QFile is closed when this helper returns, so the whole content is on disk before the
    // import reads it. A failed ASSERT here only leaves this helper, not the test.
    void datei(const QByteArray& inhalt) {
        QFile f(s.datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    // A new Artikelimport is built for every run, so two runs in one test share only the database
    // and the file.
    Importergebnis importieren() { return Artikelimport(laden.dm(), laden.e()).ausfuehren(s); }
    // Column names cannot be bound as parameters, so the column is put into the SQL text and only
    // the article number is bound.
    QVariant feld(const QString& artikel, const char* spalte) {
        return laden.wert(
            QStringLiteral("select %1 from Artikelstamm where Artikel = ?").arg(QLatin1String(spalte)),
            {artikel});
    }
    int anzahl() { return laden.wert("select count(*) from Artikelstamm").toInt(); }
};

} // namespace

// Settings give tax rate A as 19 and B as 7. A rate column of 19 stores MWST 1, 7 stores 2, and 16
// matches neither and falls back to 1. Lines end in CRLF here.
TEST_F(Import, ZeileMitTausenderpunktPreisUndSteuersatz) {
    laden.e().setzen("ed_mwst_a.Text", "19");
    laden.e().setzen("ed_mwst_b.Text", "7");
    s.spalteBarcode = 3;
    s.spaltePreis = 4;
    s.spalteMwSt = 5;
    datei("4711;Apfel;;3.456,70;19\r\n4712;Birne;4000000000017;2,5;7\r\n4713;Kiwi;;1;16\r\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    EXPECT_EQ(r.lauf.meldung, "Datenimport fertig !");
    EXPECT_EQ(r.neu, 3);
    // The one price column fills all six price levels, and "3.456,70" with a dot as thousands
    // separator reads as 3456.70.
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(feld("4711", QStringLiteral("Preis%1").arg(i).toLatin1()).toDouble(), 3456.7);
    EXPECT_EQ(feld("4711", "MWST").toInt(), 1);
    EXPECT_EQ(feld("4712", "MWST").toInt(), 2);
    EXPECT_EQ(feld("4713", "MWST").toInt(), 1) << "no rate matches: A";
    EXPECT_EQ(feld("4711", "EANCode").toString(), "");
    EXPECT_EQ(feld("4712", "EANCode").toString(), "4000000000017");
    EXPECT_EQ(feld("4711", "Buttontext1").toString(), "Apfel");
    EXPECT_EQ(feld("4711", "Suchbegriff").toString(), "4711") << "the search term is the article number";
    // Defaults a new article receives when the file does not name them: group 1, stock keeping 1,
    // Subnummer "1" and an empty revenue account.
    EXPECT_EQ(feld("4711", "Artikelgruppe").toInt(), 1);
    EXPECT_EQ(feld("4711", "Lagerfuehrung").toInt(), 1);
    EXPECT_EQ(feld("4711", "Subnummer").toString(), "1");
    EXPECT_EQ(feld("4711", "ErloesKontoInland").toString(), "");
    // New articles take slots in file order, so the first line gets 1 and the third line (4713)
    // gets 3.
    EXPECT_EQ(feld("4711", "ReihenfolgeInGruppe").toInt(), 1);
    EXPECT_EQ(feld("4713", "ReihenfolgeInGruppe").toInt(), 3);
}

TEST_F(Import, DatenAbZeileZweiUeberspringtDieKopfzeile) {
    s.abZeile = 2;
    s.spaltePreis = 3;
    datei("Nummer;Name;Preis\n1;Apfel;1,00\n;ohne Nummer;2,00\n3;;3,00\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    EXPECT_EQ(anzahl(), 1);
    EXPECT_EQ(r.neu, 1);
    ASSERT_EQ(r.abgelehnt.size(), 2);
    EXPECT_EQ(r.abgelehnt[0].dateizeile, 3);
    EXPECT_EQ(r.abgelehnt[0].grund, "Artikelnummer in Zeile 2 darf nicht leer sein!");
    EXPECT_EQ(r.abgelehnt[1].dateizeile, 4);
    // A rejected line is kept as it stood in the file, without its line break.
    EXPECT_EQ(r.abgelehnt[1].text, "3;;3,00");
    EXPECT_EQ(r.abgelehnt[1].grund, "Artikelbezeichnung in Zeile 3 darf nicht leer sein!");
    EXPECT_EQ(r.zusammenfassung(), "1 neu, 0 aktualisiert, 2 abgelehnt (gelesen als UTF-8)");
}

// Covers a semicolon inside quotes that stays part of the name, a doubled quote inside quotes that
// becomes one quote, and a bare quote inside an unquoted field that is kept as typed.
TEST_F(Import, AnfuehrungszeichenUndTrennzeichenInnerhalbDerAnfuehrungszeichen) {
    s.spaltePreis = 3;
    s.spalteBarcode = 4;
    datei("\"4711\";\"Apfel\";1,00\n"
          "\"4712\";\"Saft; naturtrüb\";\"2,50\";\"4000000000024\"\n"
          "4713;\"Zoll 12\"\" Teller\";3\n"
          "4714;Kuchen 12\" rund;4\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    // The first line has only three fields although the barcode is column 4, yet it is imported.
    EXPECT_EQ(feld("4711", "Name_AR").toString(), "Apfel");
    EXPECT_EQ(feld("4712", "Name_AR").toString(), "Saft; naturtrüb");
    EXPECT_DOUBLE_EQ(feld("4712", "Preis1").toDouble(), 2.5);
    EXPECT_EQ(feld("4712", "EANCode").toString(), "4000000000024");
    EXPECT_EQ(feld("4713", "Name_AR").toString(), "Zoll 12\" Teller");
    EXPECT_EQ(feld("4714", "Name_AR").toString(), "Kuchen 12\" rund");
}

// The existing article 4711 sits in group 5 with unit, barcode, slot and colour set. An update
// replaces name, unit and prices and keeps group, barcode, slot and colour. Only the new 4800 goes
// to the chosen exhibitor 1.
TEST_F(Import, VorhandenerArtikelWirdAktualisiert) {
    laden.dm().haupt().ausfuehren(
        "insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge) values (5, 'Imker', 2)");
    laden.dm().haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Einheit, Artikelgruppe, "
                                  "Preis1, Preis2, EANCode, ReihenfolgeInGruppe, "
                                  "ButtonFarbe) values ('4711', 'Alt', 'kg', 5, 1, 1, '111', 7, 255)");
    s.spaltePreis = 3;
    s.aussteller = 1;
    datei("4711;Apfel neu;2,00\n4800;Neu;1\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    EXPECT_EQ(r.neu, 1);
    EXPECT_EQ(r.aktualisiert, 1);
    EXPECT_TRUE(r.protokoll.contains("Artikel 4711 wurde aktualisiert!"));
    EXPECT_EQ(feld("4711", "Name_AR").toString(), "Apfel neu");
    EXPECT_EQ(feld("4711", "Einheit").toString(), "");
    EXPECT_EQ(feld("4711", "Artikelgruppe").toInt(), 5);
    EXPECT_EQ(feld("4711", "EANCode").toString(), "111") << "barcode column not chosen";
    // Preis2 was 1 before; the single price column overwrites every level on an update too.
    EXPECT_DOUBLE_EQ(feld("4711", "Preis2").toDouble(), 2.0);
    EXPECT_EQ(feld("4711", "ReihenfolgeInGruppe").toInt(), 7);
    EXPECT_EQ(feld("4711", "ButtonFarbe").toInt(), 255);
    EXPECT_EQ(feld("4800", "Artikelgruppe").toInt(), 1);
}

// The name is 60 characters long; only its first 50 are stored.
TEST_F(Import, NamenWerdenAufFuenfzigZeichenGekuerzt) {
    const QString name = QString(50, QLatin1Char('x')) + QStringLiteral("0123456789");
    datei(("1;" + name + "\n").toUtf8());
    ASSERT_TRUE(importieren().lauf.erfolgreich);
    EXPECT_EQ(feld("1", "Name_AR").toString(), name.left(50));
    EXPECT_EQ(feld("1", "Suchbegriff").toString(), "1");
}

// An empty file counts as a successful run with the normal message and changes nothing.
TEST_F(Import, LeereDateiIstFertigOhneAenderung) {
    datei("");
    const Importergebnis r = importieren();
    EXPECT_TRUE(r.lauf.erfolgreich);
    EXPECT_EQ(r.lauf.meldung, "Datenimport fertig !");
    EXPECT_EQ(anzahl(), 0);
    EXPECT_EQ(r.neu + r.aktualisiert + r.abgelehnt.size(), 0);
}

// The cases are plain UTF-8, UTF-8 with a byte order mark, and the same name as Windows-1252
// bytes, once detected and once chosen. The last case stores UTF-8 bytes read as Windows-1252, so
// the name comes back garbled.
TEST_F(Import, ZeichensatzWirdErkanntOderVorgegeben) {
    using Z = maintenance::Zeichensatz;
    const QString name = QStringLiteral("Bäckerei Größe – Brötchen");
    const QByteArray ansi("1;B\xE4"
                          "ckerei Gr\xF6\xDF"
                          "e \x96 Br\xF6tchen\r\n");
    // inhalt is the file's bytes, wahl the user's setting, erwartet the name that must be stored,
    // and gelesen the charset the result must report.
    struct Fall {
        QByteArray inhalt;
        Z wahl;
        QString erwartet;
        Z gelesen;
    } faelle[] = {
        {"1;" + name.toUtf8(), Z::Automatisch, name, Z::Utf8},
        {"\xEF\xBB\xBF"
         "1;" +
             name.toUtf8(),
         Z::Automatisch, name, Z::Utf8},
        {ansi, Z::Automatisch, name, Z::Windows1252},
        {ansi, Z::Windows1252, name, Z::Windows1252},
        // The user's choice wins over what the bytes suggest.
        {"1;" + name.toUtf8(), Z::Windows1252, QStringLiteral("BÃ¤ckerei GrÃ¶ÃŸe â€\u201C BrÃ¶tchen"),
         Z::Windows1252},
    };
    for (const Fall& f : faelle) {
        // The table is emptied for each case so that every case imports article "1" as new.
        laden.dm().haupt().ausfuehren("delete from Artikelstamm");
        datei(f.inhalt);
        s.zeichensatz = f.wahl;
        const Importergebnis r = importieren();
        ASSERT_TRUE(r.lauf.erfolgreich);
        EXPECT_EQ(r.zeichensatz, f.gelesen);
        // Article "1" is found even with a byte order mark, so the mark is not part of the first
        // field.
        EXPECT_EQ(feld("1", "Name_AR").toString(), f.erwartet);
    }
}

TEST_F(Import, FehlerInDateizeileSiebenSetztAllesZurueck) {
    laden.dm().haupt().ausfuehren(
        "insert into Artikelstamm (Artikel, Name_AR, Preis1) values ('1', 'Alt', 9)");
    s.abZeile = 2;
    s.spaltePreis = 3;
    datei("Kopf\n1;Neu;1\n2;B;2\n3;C;3\n4;D;4\n5;E;5\n6;F;zwei Euro\n7;G;7\n");
    const Importergebnis r = importieren();
    EXPECT_FALSE(r.lauf.erfolgreich);
    // lauf.zeile is the file line counted with the header, not the data line.
    EXPECT_EQ(r.lauf.zeile, 7);
    EXPECT_TRUE(r.lauf.meldung.endsWith("Bei Zeile : 7")) << qPrintable(r.lauf.meldung);
    EXPECT_TRUE(r.lauf.meldung.startsWith("Ein Fehler ist aufgetreten .Daten werden zurückgesetzt."));
    EXPECT_TRUE(r.lauf.fehler.contains("zwei Euro"));
    EXPECT_EQ(anzahl(), 1);
    EXPECT_EQ(feld("1", "Name_AR").toString(), "Alt");
    EXPECT_EQ(r.neu + r.aktualisiert, 0);
    // The register's database is usable afterwards: the next run stores.
    datei("Kopf\n2;B;2\n");
    EXPECT_TRUE(importieren().lauf.erfolgreich);
    EXPECT_EQ(anzahl(), 2);
}

// A missing file and a missing column choice are thrown as Fehler rather than returned as a failed
// run.
TEST_F(Import, FehlendeDateiOderSpaltenwahlWerdenGemeldet) {
    s.datei = laden.u.pfad("gibtesnicht.csv");
    try {
        importieren();
        FAIL();
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), "Artikeldatei existiert nicht!\r\rÜberprüfen sie den Pfad.");
    }
    s.datei = laden.u.pfad("artikel.csv");
    datei("1;A\n");
    s.datei = "\"" + s.datei + "\""; // a pasted path in quotes is found
    // Column 0 means the name column is not chosen.
    s.spalteName = 0;
    try {
        importieren();
        FAIL();
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), "Artikelnummer und Artikelbezeichnung muß befüllt werden!");
    }
    s.spalteName = 2;
    EXPECT_TRUE(importieren().lauf.erfolgreich);
}

// PreisLesen takes the thousands separator as a parameter. An empty field reads as 0, surrounding
// spaces are dropped, and "3,456.70" with ',' as separator gives 3456,70. "12 €" is refused, and
// so is "3.456,70" when no separator is given.
TEST_F(Import, PreiseNachTausendertrenner) {
    struct Fall {
        const char* feld;
        char tausender;
        const char* preis; // empty: not an amount
    } faelle[] = {
        {"3.456,70", '.', "3456,70"}, {"", '.', "0"},    {" 2,5 ", '.', "2,50"}, {"3,456.70", ',', "3456,70"},
        {"1'234,5", '\'', "1234,50"}, {"12 €", '.', ""}, {"3.456,70", 0, ""},
    };
    for (const Fall& f : faelle) {
        Geld g;
        const bool ok =
            Artikelimport::PreisLesen(QLatin1String(f.feld), f.tausender ? QChar(f.tausender) : QChar(), g);
        // An empty expected price marks a field that must be refused; only the first character is
        // tested.
        EXPECT_EQ(ok, *f.preis != 0) << f.feld;
        if (ok) {
            EXPECT_EQ(g, G(f.preis)) << f.feld;
        }
    }
}

// The button pages are started before the import and only refreshed afterwards. Group 4 is stored
// with Reihenfolge -1, yet after the import it must have a group button.
TEST_F(Import, KasseZeigtImportierteArtikelSofort) {
    laden.dm().haupt().ausfuehren(
        "insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge) values (4, 'Markt', -1)");
    s.aussteller = 4;
    datei("A1;Apfel\nA2;Birne\n");
    kasse::Knopfseiten seiten(laden.dm(), laden.e(), laden.u.pfad());
    seiten.start();
    ASSERT_TRUE(importieren().lauf.erfolgreich);
    seiten.auffrischen();
    int knopf = 0;
    for (int i = 0; i < kasse::Knopfseiten::kGruppen; ++i)
        if (seiten.gruppen()[i].text == "Markt") knopf = i + 1;
    ASSERT_GT(knopf, 0) << "the exhibitor receiving the articles got a group button";
    seiten.gruppeDruecken(knopf);
    EXPECT_EQ(seiten.artikel()[0].text, "Apfel");
    EXPECT_EQ(seiten.artikel()[1].text, "Birne");
}

// 4711 already matches its file line except for the barcode. 5000 appears twice: the first line
// creates it, and the second counts as an update whose values win.
TEST_F(Import, NummerZweimalInDerDateiUndNurNeuerBarcode) {
    // Already as the file's line has it, but for the barcode.
    laden.dm().haupt().ausfuehren(
        "insert into Artikelstamm (Artikel, Name_AR, Einheit, Suchbegriff, Buttontext1, EANCode, MWST, Preis1, "
        "Preis2, Preis3, Preis4, Preis5, Preis6) values ('4711', 'Alt', '', 'Alt', 'Alt', '111', 1, 1, 1, 1, 1, 1, 1)");
    s.spalteBarcode = 3;
    s.spaltePreis = 4;
    datei("5000;Erst;;1\n4711;Alt;222;1\n5000;Zweit;333;2,50\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    EXPECT_EQ(r.neu, 1);
    // The barcode-only change to 4711 still counts as an update, so there are two updates and one
    // new article.
    EXPECT_EQ(r.aktualisiert, 2);
    EXPECT_EQ(r.protokoll, QStringList({"Artikel 4711 wurde aktualisiert!", "Artikel 5000 wurde aktualisiert!"}));
    EXPECT_EQ(anzahl(), 2);
    EXPECT_EQ(feld("4711", "EANCode").toString(), "222");
    EXPECT_EQ(feld("5000", "Name_AR").toString(), "Zweit");
    EXPECT_EQ(feld("5000", "Buttontext1").toString(), "Zweit");
    EXPECT_EQ(feld("5000", "EANCode").toString(), "333");
    EXPECT_DOUBLE_EQ(feld("5000", "Preis6").toDouble(), 2.5);
    EXPECT_EQ(feld("5000", "ReihenfolgeInGruppe").toInt(), 1) << "one slot for the one new article";
}

// More lines than one statement carries on a server, with every tenth number already in the shop
// and two numbers twice; a refusal of the database after the last line takes the whole file back.
TEST_F(Import, GrosseDateiGanzOderGarNicht) {
    // Every tenth number from N10 to N1200 exists, which is 120 rows. The file adds N1 to N1200
    // and then N3 and N1200 once more, 1202 lines in all.
    data::Verbindung& v = laden.dm().haupt();
    for (int i = 10; i <= 1200; i += 10)
        v.ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Preis1) values (?, 'Alt', 9)",
                     {QStringLiteral("N%1").arg(i)});
    s.spaltePreis = 3;
    QByteArray inhalt;
    for (int i = 1; i <= 1200; ++i)
        inhalt += QStringLiteral("N%1;Neu %1;%1,25\n").arg(i).toUtf8();
    inhalt += "N3;Drei;3\nN1200;Letzter;1\n";
    datei(inhalt);

    FehlerBei(v, "voll", "Artikelstamm", "insert", "new.Artikel = 'N1199'", "Platte voll");
    Importergebnis r = importieren();
    EXPECT_FALSE(r.lauf.erfolgreich);
    EXPECT_EQ(r.lauf.zeile, 1203) << "after the last line";
    EXPECT_TRUE(r.lauf.fehler.contains("Platte voll")) << qPrintable(r.lauf.fehler);
    EXPECT_EQ(anzahl(), 120);
    // All 120 existing rows still hold the name "Alt" and price 9, so the updates were taken back
    // together with the inserts.
    EXPECT_EQ(laden.wert("select count(*) from Artikelstamm where Name_AR = 'Alt' and Preis1 = 9").toInt(), 120);
    FehlerBeenden(v, "voll", "Artikelstamm");

    r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    // The retry gives 1200 - 120 = 1080 new articles, and 120 existing rows plus the 2 repeated
    // lines = 122 updates, each with one log line.
    EXPECT_EQ(r.neu, 1080);
    EXPECT_EQ(r.aktualisiert, 122);
    EXPECT_EQ(anzahl(), 1200);
    EXPECT_EQ(r.protokoll.size(), 122);
    EXPECT_EQ(r.protokoll.last(), "Artikel N1200 wurde aktualisiert!");
    EXPECT_EQ(feld("N3", "Name_AR").toString(), "Drei");
    EXPECT_DOUBLE_EQ(feld("N3", "Preis4").toDouble(), 3);
    EXPECT_EQ(feld("N1200", "Name_AR").toString(), "Letzter");
    EXPECT_EQ(feld("N640", "Name_AR").toString(), "Neu 640");
    EXPECT_DOUBLE_EQ(feld("N640", "Preis1").toDouble(), 640.25);
    EXPECT_DOUBLE_EQ(feld("N1001", "Preis6").toDouble(), 1001.25);
    EXPECT_EQ(feld("N1001", "Buttontext1").toString(), "Neu 1001");
    // New articles take consecutive slots in the order of their first line.
    const int erster = feld("N1", "ReihenfolgeInGruppe").toInt();
    EXPECT_EQ(feld("N2", "ReihenfolgeInGruppe").toInt(), erster + 1);
    EXPECT_EQ(feld("N11", "ReihenfolgeInGruppe").toInt(), erster + 9);
    EXPECT_EQ(feld("N1199", "ReihenfolgeInGruppe").toInt(), erster + 1079);
}
