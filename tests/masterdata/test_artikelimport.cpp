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

struct Import : ::testing::Test {
    Testladen laden;
    Importeinstellungen s;

    void SetUp() override {
        s.datei = laden.u.pfad("artikel.csv");
        s.spalteArtikel = 1;
        s.spalteName = 2;
    }
    void datei(const QByteArray& inhalt) {
        QFile f(s.datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(inhalt);
    }
    Importergebnis importieren() { return Artikelimport(laden.dm(), laden.e()).ausfuehren(s); }
    QVariant feld(const QString& artikel, const char* spalte) {
        return laden.wert(
            QStringLiteral("select %1 from Artikelstamm where Artikel = ?").arg(QLatin1String(spalte)),
            {artikel});
    }
    int anzahl() { return laden.wert("select count(*) from Artikelstamm").toInt(); }
};

} // namespace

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
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(feld("4711", QStringLiteral("Preis%1").arg(i).toLatin1()).toDouble(), 3456.7);
    EXPECT_EQ(feld("4711", "MWST").toInt(), 1);
    EXPECT_EQ(feld("4712", "MWST").toInt(), 2);
    EXPECT_EQ(feld("4713", "MWST").toInt(), 1) << "no rate matches: A";
    EXPECT_EQ(feld("4711", "EANCode").toString(), "");
    EXPECT_EQ(feld("4712", "EANCode").toString(), "4000000000017");
    EXPECT_EQ(feld("4711", "Buttontext1").toString(), "Apfel");
    EXPECT_EQ(feld("4711", "Suchbegriff").toString(), "Apfel");
    EXPECT_EQ(feld("4711", "Artikelgruppe").toInt(), 1);
    EXPECT_EQ(feld("4711", "Lagerfuehrung").toInt(), 1);
    EXPECT_EQ(feld("4711", "Subnummer").toString(), "1");
    EXPECT_EQ(feld("4711", "ErloesKontoInland").toString(), "");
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
    EXPECT_EQ(r.abgelehnt[1].text, "3;;3,00");
    EXPECT_EQ(r.abgelehnt[1].grund, "Artikelbezeichnung in Zeile 3 darf nicht leer sein!");
    EXPECT_EQ(r.zusammenfassung(), "1 neu, 0 aktualisiert, 2 abgelehnt (gelesen als UTF-8)");
}

TEST_F(Import, AnfuehrungszeichenUndTrennzeichenInnerhalbDerAnfuehrungszeichen) {
    s.spaltePreis = 3;
    s.spalteBarcode = 4;
    datei("\"4711\";\"Apfel\";1,00\n"
          "\"4712\";\"Saft; naturtrüb\";\"2,50\";\"4000000000024\"\n"
          "4713;\"Zoll 12\"\" Teller\";3\n"
          "4714;Kuchen 12\" rund;4\n");
    const Importergebnis r = importieren();
    ASSERT_TRUE(r.lauf.erfolgreich) << qPrintable(r.lauf.meldung);
    EXPECT_EQ(feld("4711", "Name_AR").toString(), "Apfel");
    EXPECT_EQ(feld("4712", "Name_AR").toString(), "Saft; naturtrüb");
    EXPECT_DOUBLE_EQ(feld("4712", "Preis1").toDouble(), 2.5);
    EXPECT_EQ(feld("4712", "EANCode").toString(), "4000000000024");
    EXPECT_EQ(feld("4713", "Name_AR").toString(), "Zoll 12\" Teller");
    EXPECT_EQ(feld("4714", "Name_AR").toString(), "Kuchen 12\" rund");
}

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
    EXPECT_DOUBLE_EQ(feld("4711", "Preis2").toDouble(), 2.0);
    EXPECT_EQ(feld("4711", "ReihenfolgeInGruppe").toInt(), 7);
    EXPECT_EQ(feld("4711", "ButtonFarbe").toInt(), 255);
    EXPECT_EQ(feld("4800", "Artikelgruppe").toInt(), 1);
}

TEST_F(Import, NamenWerdenAufFuenfzigZeichenGekuerzt) {
    const QString name = QString(50, QLatin1Char('x')) + QStringLiteral("0123456789");
    datei(("1;" + name + "\n").toUtf8());
    ASSERT_TRUE(importieren().lauf.erfolgreich);
    EXPECT_EQ(feld("1", "Name_AR").toString(), name.left(50));
    EXPECT_EQ(feld("1", "Suchbegriff").toString(), name.left(20));
}

TEST_F(Import, LeereDateiIstFertigOhneAenderung) {
    datei("");
    const Importergebnis r = importieren();
    EXPECT_TRUE(r.lauf.erfolgreich);
    EXPECT_EQ(r.lauf.meldung, "Datenimport fertig !");
    EXPECT_EQ(anzahl(), 0);
    EXPECT_EQ(r.neu + r.aktualisiert + r.abgelehnt.size(), 0);
}

TEST_F(Import, ZeichensatzWirdErkanntOderVorgegeben) {
    using Z = maintenance::Zeichensatz;
    const QString name = QStringLiteral("Bäckerei Größe – Brötchen");
    const QByteArray ansi("1;B\xE4"
                          "ckerei Gr\xF6\xDF"
                          "e \x96 Br\xF6tchen\r\n");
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
        laden.dm().haupt().ausfuehren("delete from Artikelstamm");
        datei(f.inhalt);
        s.zeichensatz = f.wahl;
        const Importergebnis r = importieren();
        ASSERT_TRUE(r.lauf.erfolgreich);
        EXPECT_EQ(r.zeichensatz, f.gelesen);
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
        EXPECT_EQ(ok, *f.preis != 0) << f.feld;
        if (ok) {
            EXPECT_EQ(g, G(f.preis)) << f.feld;
        }
    }
}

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
