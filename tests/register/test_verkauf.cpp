/*
 * Tests for Verkauf, the entry of a sale: the keypad builds a number in bar(), which Menge, Preis,
 * Rabatt and Bar then apply to the selected position or the cash given. Barcodes and article
 * buttons add positions, which are mirrored into the local table so that a new Verkauf on the same
 * databases finds them with laden(). Testladen supplies the databases, settings and two articles;
 * settings changed through e take effect on the next call.
 */
#include "Testladen.h"
#include "data/Tdm_datenbank.h"
#include "register/Kundenanzeige.h"
#include "register/Verkauf.h"
#include "basis/Einstellungen.h"

#include <QSqlQuery>
#include <gtest/gtest.h>

using namespace basis;
using namespace data;
using namespace kasse;

namespace {

struct VerkaufTest : ::testing::Test {
    Testladen laden;
    Tdm_datenbank& dm = laden.dm();
    Einstellungen& e = laden.e();
    KeineKundenanzeige anzeige;
    Verkauf* v = &laden.verkauf();

    void SetUp() override {
        // HON has an ordinary EAN; KAE's code is the base that weight and price barcodes below
        // build on.
        laden.artikel("HON", 2, 7.90, "4001234567893", "Honig");
        laden.artikel("KAE", 1, 12.00, "2200001000000", "Käse am Stück"); // in-store code base
    }
    void tippen(const QList<int>& tasten) {
        for (int t : tasten) v->tasteDruecken(t);
    }
    int lokaleZeilen() { return laden.lokaleZeilen(); }
    // A button article needs no database row: number, name, unit and price come with it.
    TArtikelDatenX knopf(const QString& nr, double preis) {
        TArtikelDatenX d;
        d.Artikel = nr;
        d.Name = "Knopfartikel";
        d.Einheit = "Stk";
        d.Artikelpreis_1 = preis;
        return d;
    }
};

} // namespace

TEST_F(VerkaufTest, TastenfeldBautDieZahlAuf) {
    const struct {
        QList<int> tasten;
        const char* ergebnis;
    } faelle[] = {
        {{0, 5}, "5"},
        {{5, 0}, "50"},
        {{Taste::Minus, 5}, "-5"},
        {{1, 2, Taste::Komma, 5}, "12,5"},
        {{7, Taste::Loeschen}, "0"},
        {{3, Taste::Minus}, "-3"},
    };
    // Loeschen first, so one case's input never carries into the next; a leading 0 is replaced,
    // and Minus sets the sign whether typed before or after the digits.
    for (const auto& f : faelle) {
        v->tasteDruecken(Taste::Loeschen);
        tippen(f.tasten);
        EXPECT_EQ(v->bar(), QLatin1String(f.ergebnis));
    }
}

TEST_F(VerkaufTest, BarcodeUndArtikelknopfFuegenPositionenHinzu) {
    v->BarcodeEingeben("  4001234567893 ");
    v->ArtikelHinzufuegen(knopf("KNOPF", 2.5));
    // A button numbered "-1" is empty: no position, no row.
    v->ArtikelHinzufuegen(knopf("-1", 9)); // an empty button adds nothing
    ASSERT_EQ(v->positionen().size(), 2);
    EXPECT_EQ(v->positionen().at(0).artikelName, "Honig");
    EXPECT_EQ(v->positionen().at(0).menge, M("1"));
    EXPECT_EQ(v->positionen().at(0).preis, G("7,90"));
    EXPECT_EQ(v->positionen().at(1).artikel, "KNOPF");
    // The newly added position becomes the selection; total 7,90 + 2,50 = 10,40.
    EXPECT_EQ(v->auswahl(), 1);
    EXPECT_EQ(v->gesamtbetrag(), G("10,40"));
    EXPECT_EQ(lokaleZeilen(), 2);

    // A restart finds the positions of the sale being entered.
    Verkauf neu(dm, e, anzeige);
    neu.laden();
    EXPECT_EQ(neu.positionen().size(), 2);
    EXPECT_EQ(neu.gesamtbetrag(), G("10,40"));
}

TEST_F(VerkaufTest, UnbekannteBarcodesFuegenNichtsHinzu) {
    EXPECT_THROW(v->BarcodeEingeben("4009999999999"), BarcodeUnbekannt);
    // Blank input is trimmed to nothing and neither adds nor throws.
    v->BarcodeEingeben("   "); // empty: nothing, no message
    EXPECT_EQ(lokaleZeilen(), 0);
    EXPECT_TRUE(v->positionen().isEmpty());
}

TEST_F(VerkaufTest, WaageUndPreisBarcodes) {
    const struct {
        const char* gewicht;
        const char* preis;
        const char* code;
        const char *menge, *einzelpreis;
        bool gefunden;
    } faelle[] = {
        {"22", "", "2200001004506", "0,45", "12", true}, // weight prefix: grams
        {"", "22", "2200001004506", "1", "4,50", true},  // price prefix: cents
        {"22", "", "220000100450", "0", "0", false},     // 12 characters: looked up unchanged
        {"", "", "2200001004506", "0", "0", false},      // no prefix: looked up unchanged
    };
    // Each case starts a new sale so its one position is at index 0. With weight prefix 22,
    // 2200001004506 gives 450 g: quantity 0,45 at 12,00. With a price prefix the same code gives
    // 450 cents: quantity 1 at 4,50.
    for (const auto& f : faelle) {
        e.setzen("ed_prefixbarcode2.Text", QLatin1String(f.gewicht));
        e.setzen("ed_prefixbarcode3preis.Text", QLatin1String(f.preis));
        v->NeuerVerkauf();
        if (!f.gefunden) {
            EXPECT_THROW(v->BarcodeEingeben(QLatin1String(f.code)), BarcodeUnbekannt) << f.code;
            continue;
        }
        v->BarcodeEingeben(QLatin1String(f.code));
        ASSERT_EQ(v->positionen().size(), 1);
        EXPECT_EQ(v->positionen().at(0).artikel, "KAE");
        EXPECT_EQ(v->positionen().at(0).menge, M(f.menge));
        EXPECT_EQ(v->positionen().at(0).preis, G(f.einzelpreis));
    }
    e.setzen("ed_prefixbarcode1.Text", "22");
    try {
        v->BarcodeEingeben("22000010x4506");
        FAIL() << "no error";
    } catch (const BarcodeUnbekannt&) {
        FAIL() << "wrong error";
    } catch (const Fehler& f) {
        EXPECT_TRUE(f.text().startsWith("Gewicht aus Barcode auslesen fehlgeschalgen!"));
    }
}

TEST_F(VerkaufTest, MengePreisUndRabatt) {
    v->BarcodeEingeben("4001234567893");
    v->ArtikelHinzufuegen(knopf("KNOPF", 3.00));

    // Minus 1 Menge sets the selected position, the button article, to -1: 7,90 - 3,00 = 4,90, and
    // the input returns to "0".
    tippen({Taste::Minus, 1, Taste::Menge}); // a return position
    EXPECT_EQ(v->positionen().at(1).menge, M("-1"));
    EXPECT_EQ(v->gesamtbetrag(), G("4,90"));
    EXPECT_EQ(v->bar(), "0");

    v->auswahlSetzen(0);
    tippen({5, Taste::Komma, 5, Taste::Preis});
    EXPECT_EQ(v->positionen().at(0).preis, G("5,5"));
    EXPECT_EQ(v->positionen().at(0).info, "PM");

    // With per-position discount off, 10 % goes on every position and each info gets RM: 5,50·0,9
    // = 4,95 and -3,00·0,9 = -2,70.
    e.setzen("cb_rabattpositionen.Checked", false);
    tippen({1, 0, Taste::Rabatt});
    for (const Position& p : v->positionen()) {
        EXPECT_EQ(p.rabatt, P("10"));
        EXPECT_TRUE(p.info.endsWith("RM"));
    }
    EXPECT_EQ(v->gesamtbetrag(), G("4,95") - G("2,70"));

    e.setzen("cb_rabattpositionen.Checked", true);
    v->auswahlSetzen(1);
    // With per-position discount on, Loeschen then Rabatt sets 0 % on the selected position only;
    // position 0 keeps 10 %.
    tippen({Taste::Loeschen, Taste::Rabatt});
    EXPECT_EQ(v->positionen().at(0).rabatt, P("10"));
    EXPECT_EQ(v->positionen().at(1).rabatt, P("0"));

    // What the grid shows is what the local table holds.
    Verkauf neu(dm, e, anzeige);
    neu.laden();
    EXPECT_EQ(neu.positionen().at(0).preis, G("5,5"));
    EXPECT_EQ(neu.positionen().at(1).menge, M("-1"));
    EXPECT_EQ(neu.positionen().at(0).betrag(), G("4,95"));
    // The stored Gesamt of the first row equals its betrag() after price and discount.
    EXPECT_EQ(dm.lokal().wert("select Gesamt from Artikelpositionen order by ID_Artikelposition").toDouble(), 4.95);
}

TEST_F(VerkaufTest, UngueltigeTastenwerteAendernNichts) {
    v->BarcodeEingeben("4001234567893");
    const struct {
        QList<int> tasten;
        int ausloeser;
        const char* meldung;
    } faelle[] = {{{Taste::Minus, Taste::Minus, 3}, Taste::Menge, "überprüfen sie den Preis auf Korrektheit!"},
                  {{1, Taste::Komma, Taste::Komma}, Taste::Preis, "überprüfen sie den Preis auf Korrektheit!"},
                  {{Taste::Minus}, Taste::Rabatt, "überprüfen sie den Rabatt auf Korrektheit!"},
                  {{Taste::Komma, Taste::Komma}, Taste::Bar, "überprüfen sie den Barbetrag auf Korrektheit!"}};
    // Each invalid entry throws with its message and leaves the input and the position unchanged.
    for (const auto& f : faelle) {
        v->tasteDruecken(Taste::Loeschen);
        tippen(f.tasten);
        const QString vorher = v->bar();
        try {
            v->tasteDruecken(f.ausloeser);
            ADD_FAILURE() << f.meldung;
        } catch (const Fehler& fehler) {
            EXPECT_EQ(fehler.text(), QString::fromUtf8(f.meldung));
        }
        EXPECT_EQ(v->bar(), vorher);
        EXPECT_EQ(v->positionen().at(0).menge, M("1"));
        EXPECT_EQ(v->positionen().at(0).preis, G("7,90"));
    }
}

TEST_F(VerkaufTest, BargeldUndRueckgeld) {
    v->ArtikelHinzufuegen(knopf("A", 17.30));
    // Money keys add up: 20 + 5 = 25, change 25 - 17,30 = 7,70.
    v->Geldtaste(G("20"));
    v->Geldtaste(G("5"));
    EXPECT_EQ(v->baranzeige(), G("25"));
    EXPECT_EQ(v->wechselgeld(), G("7,70"));

    // Bar replaces the cash given rather than adding to it.
    tippen({1, 7, Taste::Komma, 3});
    v->tasteDruecken(Taste::Bar); // exactly the total: no change
    EXPECT_EQ(v->baranzeige(), G("17,30"));
    EXPECT_EQ(v->wechselgeld(), G("0"));

    // 12,50 is below the total 17,30: the change stays 0, never negative.
    tippen({1, 2, Taste::Komma, 5});
    v->tasteDruecken(Taste::Bar);
    EXPECT_EQ(v->baranzeige(), G("12,50"));
    EXPECT_EQ(v->wechselgeld(), G("0"));

    EXPECT_THROW(v->Zahlentaste("0,5x"), Fehler);
    EXPECT_EQ(v->baranzeige(), G("12,50"));
    // Number keys add to the cash: 12,50 + 0,5 + 10 = 23, change 23 - 17,30 = 5,70.
    v->Zahlentaste("0.5"); // a caption with a point means the same as with a comma
    v->Zahlentaste("10");
    EXPECT_EQ(v->baranzeige(), G("23"));
    EXPECT_EQ(v->wechselgeld(), G("5,70"));

    // A change of the positions recomputes the change.
    v->ArtikelHinzufuegen(knopf("B", 5.00));
    EXPECT_EQ(v->wechselgeld(), G("0,70"));
}

TEST_F(VerkaufTest, FuenfRappenUndLetztePositionLoeschen) {
    // Item 1 rounds the total to five cents: 1,02 + 2,01 = 3,03 → 3,05.
    e.setzen("rg_banknoten.ItemIndex", 1);
    v->ArtikelHinzufuegen(knopf("A", 1.02));
    v->ArtikelHinzufuegen(knopf("B", 2.01));
    EXPECT_EQ(v->gesamtbetrag(), G("3,05"));
    v->PositionLoeschen();
    v->PositionLoeschen();
    v->PositionLoeschen(); // nothing left: no error
    EXPECT_EQ(v->gesamtbetrag(), G("0"));
    EXPECT_EQ(lokaleZeilen(), 0);
    // Only the two deletions that removed a position are logged.
    QSqlQuery q(dm.haupt().db());
    q.exec("select count(*) from Protokoll where Aufzeichnung like 'Artikel Shopkasse % gelöscht'");
    q.next();
    EXPECT_EQ(q.value(0).toInt(), 2);
}

TEST_F(VerkaufTest, NeuerVerkaufUndAbbrechenLeerenDieErfassung) {
    v->ArtikelHinzufuegen(knopf("A", 4));
    v->Geldtaste(G("10"));
    tippen({3});
    // Clears positions, cash, change, the keypad and the local rows.
    v->NeuerVerkauf();
    EXPECT_TRUE(v->positionen().isEmpty());
    EXPECT_EQ(v->baranzeige(), G("0"));
    EXPECT_EQ(v->wechselgeld(), G("0"));
    EXPECT_EQ(v->bar(), "0");
    EXPECT_EQ(lokaleZeilen(), 0);

    v->ArtikelHinzufuegen(knopf("A", 4));
    // Cancelling also empties the local table and writes one Kassa line to the log with the given
    // seller name.
    v->Abbrechen("Eva");
    EXPECT_EQ(lokaleZeilen(), 0);
    QSqlQuery q(dm.haupt().db());
    q.exec("select Aufzeichnung from Protokoll where Aufzeichnung like 'Kassa:%'");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toString(), "Kassa: 1 Verk.: Eva  Barverkauf wurde abgebrochen");
}
