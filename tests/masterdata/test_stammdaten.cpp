// Exhibitors and register articles on a real shop database.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikelpflege.h"
#include "masterdata/Aussteller.h"
#include "register/Knopfseiten.h"

#include <gtest/gtest.h>

using namespace basis;
using namespace masterdata;

namespace {

// laden is declared first, so it is built before the two helpers that take its database. "Chefin"
// is the user written into each saved article.
struct Stammdaten : ::testing::Test {
    Testladen laden;
    Ausstellerpflege aussteller{laden.dm()};
    Artikelpflege artikel{laden.dm(), laden.e(), QStringLiteral("Chefin")};

    // Inserts an exhibitor straight into the table, with kasse as its register flag.
    void gruppe(int nr, const QString& name, int platz, int kasse = 1) {
        laden.dm().haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge, "
                                      "IstKassaGruppe) values (?, ?, ?, ?)",
                                      {nr, name, platz, kasse});
    }
    // Starts from the defaults for exhibitor 1, fills the other price levels from Preis1, and
    // saves it as new, which is why no old state is passed.
    Kassenartikel neuerArtikel(const QString& nr, const QString& name, const char* preis) {
        Kassenartikel a = artikel.neu(1);
        a.Artikel = nr;
        a.Name_AR = name;
        a.Preis[0] = G(preis);
        Artikelpflege::PreiseAuffuellen(a);
        EXPECT_TRUE(artikel.speichern(a, std::nullopt));
        return a;
    }
    QStringList nummern(const QString& suche) {
        QStringList l;
        for (const Artikellistenzeile& z : artikel.liste(suche))
            l << z.Artikel;
        return l;
    }
};

} // namespace

// A new exhibitor's number is the highest in the whole table plus one. Groups 2 and 7 give 8 even
// when 7 is not a register group.
TEST_F(Stammdaten, NeuerAusstellerBekommtHoechsteNummerDerGanzenTabellePlusEins) {
    struct Fall {
        QList<std::pair<int, int>> weitere; // number, register group?
        int erwartet;
    } faelle[] = {
        {{}, 2},               // the fresh database holds "Allgemein" (1)
        {{{2, 1}, {7, 1}}, 8}, //
        {{{2, 1}, {7, 0}}, 8}, // a group outside the register still counts
    };
    for (const Fall& f : faelle) {
        // Every case starts again from the one default group "Allgemein".
        laden.dm().haupt().ausfuehren("delete from Artikelgruppen where Artikelgruppe <> 1");
        for (auto [nr, kasse] : f.weitere)
            gruppe(nr, QStringLiteral("G%1").arg(nr), nr, kasse);
        const Aussteller a = aussteller.neu();
        EXPECT_EQ(a.Artikelgruppe, f.erwartet);
        EXPECT_GE(a.Reihenfolge, 1) << "a new exhibitor gets a button on the register";
    }
}

TEST_F(Stammdaten, AusstellerOhneNamenWirdNichtGespeichertUndStandardBleibt) {
    Aussteller a = aussteller.neu();
    a.Name_AG = QStringLiteral("   ");
    // A name of only spaces counts as empty and is not stored.
    EXPECT_FALSE(aussteller.speichern(a, true));
    EXPECT_EQ(laden.wert("select count(*) from Artikelgruppen").toInt(), 1);

    a.Name_AG = QStringLiteral("Töpferei");
    EXPECT_TRUE(aussteller.speichern(a, true));
    EXPECT_EQ(laden.wert("select Name_AG from Artikelgruppen where Artikelgruppe = ?", {a.Artikelgruppe})
                  .toString(),
              "Töpferei");

    // Exhibitor 1 cannot be deleted and throws Fehler. Deleting another exhibitor writes exactly
    // one log line.
    try {
        aussteller.loeschen(1, QString());
        FAIL() << "exhibitor 1 was deleted";
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), "Aussteller Standard darf nicht gelöscht werden!");
    }
    aussteller.loeschen(a.Artikelgruppe, QString());
    EXPECT_EQ(laden.wert("select count(*) from Artikelgruppen").toInt(), 1);
    EXPECT_EQ(laden.protokoll(QStringLiteral("Artikelgruppe: %1 wurde gelöscht").arg(a.Artikelgruppe)), 1);
}

// An empty number and a number of only spaces are both refused, and nothing reaches the table or
// the log.
TEST_F(Stammdaten, ArtikelOhneNummerWirdNichtGespeichert) {
    for (const char* nummer : {"", "   "}) {
        Kassenartikel a = artikel.neu(1);
        a.Artikel = QLatin1String(nummer);
        a.Name_AR = QStringLiteral("Apfel");
        EXPECT_FALSE(artikel.speichern(a, std::nullopt)) << '"' << nummer << '"';
    }
    EXPECT_EQ(laden.wert("select count(*) from Artikelstamm").toInt(), 0);
    EXPECT_EQ(laden.protokoll("Artikel:%"), 0);
}

TEST_F(Stammdaten, VorDemSpeichernSuchbegriffSteuerKnopftextUndPlatz) {
    Kassenartikel a = artikel.neu(1);
    a.Artikel = QStringLiteral(" 4711 ");
    a.Name_AR = QStringLiteral("Apfelkuchen mit Sahne und Streuseln"); // 35 characters
    a.MWST = 2;
    a.NichtSteuerpflichtig = true;
    ASSERT_TRUE(artikel.speichern(a, std::nullopt));
    const auto z = laden.dm().haupt().ersteZeile("select * from Artikelstamm where Artikel = '4711'");
    ASSERT_TRUE(z);
    // The number is trimmed before saving, since the row is found as '4711'. The search term is
    // the first 20 characters of the 35-character name.
    EXPECT_EQ(z->wert(u"Suchbegriff").toString(), "Apfelkuchen mit Sahn");
    // Tax rate 2 together with NichtSteuerpflichtig is stored as MWST 4.
    EXPECT_EQ(z->wert(u"MWST").toInt(), 4);
    EXPECT_EQ(z->wert(u"Buttontext1").toString(), a.Name_AR);
    EXPECT_EQ(z->wert(u"ReihenfolgeInGruppe").toInt(), 1);
    EXPECT_EQ(z->wert(u"IstKassaArtikel").toInt(), 1);
    // A saved article gets revenue account "0", while the import leaves it empty.
    EXPECT_EQ(z->wert(u"ErloesKontoInland").toString(), "0");
    EXPECT_EQ(z->wert(u"Benutzer").toString(), "Chefin");
    // The next new article of the exhibitor takes the next slot.
    EXPECT_EQ(artikel.neu(1).ReihenfolgeInGruppe, 2);
    // A number already given is refused, not overwritten.
    Kassenartikel zweiter = artikel.neu(1);
    zweiter.Artikel = QStringLiteral("4711");
    zweiter.Name_AR = QStringLiteral("Birne");
    // Saving a second article under a taken number throws rather than returning false.
    EXPECT_THROW(artikel.speichern(zweiter, std::nullopt), Fehler);
}

// Levels still at zero copy Preis1, and levels already set keep their value, so Preis3 stays 3,00.
TEST_F(Stammdaten, PreiseWerdenNurBeimNeuanlegenAufgefuellt) {
    Kassenartikel a;
    a.Preis[0] = G("2,50");
    a.Preis[2] = G("3,00");
    Artikelpflege::PreiseAuffuellen(a);
    const char* erwartet[] = {"2,50", "2,50", "3,00", "2,50", "2,50", "2,50"};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(a.Preis[i], G(erwartet[i])) << "Preis" << i + 1;
}

// Each changed price is logged as "PreisN old>new" in German number format, followed by a group
// change. With no changes, or with no old state for a new article, the text is only "Artikel:
// 4711".
TEST_F(Stammdaten, ProtokolltextMitAltenUndNeuenPreisen) {
    Kassenartikel alt;
    alt.Artikel = QStringLiteral("4711");
    alt.Preis.fill(G("1,50"));
    struct Fall {
        std::function<void(Kassenartikel&)> aendern;
        bool neu;
        QString text;
    } faelle[] = {
        {[](Kassenartikel& a) { a.Preis[0] = G("1,80"); }, false, "Artikel: 4711 Preis1 1,50>1,80"},
        {[](Kassenartikel& a) { a.Preis[0] = a.Preis[1] = G("1,80"); }, false,
         "Artikel: 4711 Preis1 1,50>1,80 Preis2 1,50>1,80"},
        {[](Kassenartikel&) {}, false, "Artikel: 4711"},
        {[](Kassenartikel& a) {
             a.Preis[5] = G("1234,5");
             a.Artikelgruppe = 3;
         },
         false, "Artikel: 4711 Preis6 1,50>1.234,50 Artikelgruppe 1>3"},
        {[](Kassenartikel& a) { a.Preis[0] = G("-2"); }, false, "Artikel: 4711 Preis1 1,50>-2,00"},
        {[](Kassenartikel& a) { a.Preis[0] = G("9"); }, true, "Artikel: 4711"},
    };
    for (const Fall& f : faelle) {
        Kassenartikel neu = alt;
        f.aendern(neu);
        EXPECT_EQ(Artikelpflege::Protokolltext(f.neu ? nullptr : &alt, neu), f.text);
    }
}

TEST_F(Stammdaten, PreisaenderungSchreibtDenProtokolltext) {
    neuerArtikel("4711", "Apfel", "1,50");
    std::optional<Kassenartikel> alt = artikel.lesen("4711");
    ASSERT_TRUE(alt);
    Kassenartikel a = *alt;
    a.Preis[0] = G("1,80");
    ASSERT_TRUE(artikel.speichern(a, alt));
    EXPECT_EQ(laden.protokoll("Artikel: 4711 Preis1 1,50>1,80"), 1);
    EXPECT_DOUBLE_EQ(laden.wert("select Preis1 from Artikelstamm where Artikel = '4711'").toDouble(), 1.8);
    // Preis2 keeps 1,50 after the update, so saving an existing article does not fill the price
    // levels.
    EXPECT_DOUBLE_EQ(laden.wert("select Preis2 from Artikelstamm where Artikel = '4711'").toDouble(), 1.5);

    artikel.loeschen("4711");
    EXPECT_EQ(laden.wert("select count(*) from Artikelstamm").toInt(), 0);
    EXPECT_EQ(laden.protokoll("Artikel: 4711 wurde gelöscht"), 1);
}

// With 22 as the weight prefix and 29 as the price prefix, a 13-digit code keeps its first seven
// digits and the rest become zeros, after trimming spaces. A length other than 13, or an unknown
// prefix, gives no value.
TEST_F(Stammdaten, WaagenUndPreisBarcodesWerdenNormalisiert) {
    laden.e().setzen("ed_prefixbarcode1.Text", "22");
    laden.e().setzen("ed_prefixbarcode2preis.Text", "29");
    struct Fall {
        const char* code;
        const char* gespeichert; // empty: stays as typed
    } faelle[] = {
        {"2212345004508", "2212345000000"}, // weight prefix
        {"2998765012345", "2998765000000"}, // price prefix
        {" 2212345004508 ", "2212345000000"},
        {"221234500450", ""},   // 12 digits
        {"22123450045081", ""}, // 14 digits
        {"4012345678901", ""},  // no configured prefix
    };
    for (const Fall& f : faelle) {
        const std::optional<QString> c = Artikelpflege::WaagenBarcode(QLatin1String(f.code), laden.e());
        EXPECT_EQ(c.value_or(QString()), QLatin1String(f.gespeichert)) << f.code;
    }
    EXPECT_EQ(Artikelpflege::BarcodePraefix("2998765012345", laden.e()), 5);
}

TEST_F(Stammdaten, SucheMitAnfuehrungszeichenUndPlatzhalternFindetNurPassendes) {
    neuerArtikel("1", "O'Brien Whiskey", "30");
    neuerArtikel("2", "Obstler", "20");
    neuerArtikel("3", "50% Rabatt-Gutschein", "0");
    neuerArtikel("4", "500 g Mehl", "1");
    // Article 2 is taken off the register to show that the list leaves it out.
    laden.dm().haupt().ausfuehren("update Artikelstamm set IstKassaArtikel = 0 where Artikel = '2'");
    struct Fall {
        const char* suche;
        QStringList erwartet;
    } faelle[] = {
        {"O'", {"1"}},         {"O'Brien' --", {}}, {"'; delete from Artikelstamm; --", {}},
        {"50%", {"3"}},        // "%" is a plain character
        {"5_0", {}},           // so is "_"
        {"", {"1", "3", "4"}}, // every register article, none outside the register
        {"o", {"1"}},
    };
    for (const Fall& f : faelle)
        EXPECT_EQ(nummern(QString::fromUtf8(f.suche)), f.erwartet) << f.suche;
    EXPECT_EQ(laden.wert("select count(*) from Artikelstamm").toInt(), 4);
}

// A second click on the same title switches to descending and a third back to ascending. A new
// column always starts ascending, and column 2, the price, gives no sorting.
TEST_F(Stammdaten, TitelklickSortiertAufUndAbPreisNicht) {
    Sortierung s;
    s = *Artikelpflege::Titelklick(1, s);
    EXPECT_EQ(s.spalte, 1);
    EXPECT_FALSE(s.absteigend);
    s = *Artikelpflege::Titelklick(1, s);
    EXPECT_TRUE(s.absteigend);
    s = *Artikelpflege::Titelklick(1, s);
    EXPECT_FALSE(s.absteigend);
    s = *Artikelpflege::Titelklick(0, *Artikelpflege::Titelklick(1, s));
    EXPECT_EQ(s.spalte, 0);
    EXPECT_FALSE(s.absteigend);
    EXPECT_FALSE(Artikelpflege::Titelklick(2, s));

    neuerArtikel("2", "Birne", "1");
    neuerArtikel("1", "Apfel", "1");
    neuerArtikel("3", "Zitrone", "1");
    QStringList namen;
    // Sorting by column 1 descending orders the names from Z to A.
    for (const Artikellistenzeile& z : artikel.liste({}, Sortierung{1, true}))
        namen << z.Name_AR;
    EXPECT_EQ(namen, QStringList({"Zitrone", "Birne", "Apfel"}));
}

// The new exhibitor's button carries its number as hint, and the saved article shows on that page
// with its number, name and colour.
TEST_F(Stammdaten, NeuerArtikelUndAusstellerErscheinenAufDerKasse) {
    Aussteller g = aussteller.neu();
    g.Name_AG = QStringLiteral("Imkerei");
    ASSERT_TRUE(aussteller.speichern(g, true));
    kasse::Knopfseiten seiten(laden.dm(), laden.e(), laden.u.pfad());
    seiten.start();
    int knopf = 0;
    for (int i = 0; i < kasse::Knopfseiten::kGruppen; ++i)
        if (seiten.gruppen()[i].hinweis == QString::number(g.Artikelgruppe)) knopf = i + 1;
    ASSERT_GT(knopf, 0) << "the new exhibitor has a group button";

    Kassenartikel a = artikel.neu(g.Artikelgruppe);
    a.Artikel = QStringLiteral("H1");
    a.Name_AR = QStringLiteral("Honig");
    a.ButtonFarbe = 65535;
    ASSERT_TRUE(artikel.speichern(a, std::nullopt));
    seiten.gruppeDruecken(knopf);
    EXPECT_EQ(seiten.artikel()[0].hinweis, "H1");
    EXPECT_EQ(seiten.artikel()[0].text, "Honig");
    EXPECT_EQ(seiten.artikel()[0].farbe, 65535);
}
