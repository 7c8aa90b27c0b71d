// Half-cent cases through the whole register: what the screen shows, what
// the VAT split adds up to and what is stored agree to the cent.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <gtest/gtest.h>

using namespace basis;
using namespace kasse;

namespace {
struct Eingabe {
    const char* artikel;
    const char* preis;
    const char* menge;
    const char* rabatt;
};
} // namespace

TEST(Halbcent, BildschirmAufteilungUndGespeicherterBetragStimmenUeberein) {
    const struct {
        const char* fall;
        QList<Eingabe> positionen;
        Zahlknopf knopf;
        bool fuenfCent;
        qint64 gesamt;               // cents
        std::array<qint64, 4> mwst;  // A (20 %), B (10 %), C, D
    } faelle[] = {
        {"6 × 1,05 zu 25 %", {{"A", "1,05", "6", "25"}}, Zahlknopf::Bargeld, false, 472, {79, 0, 0, 0}},
        {"0,05 × 3 zu 30 %", {{"B", "0,05", "3", "30"}}, Zahlknopf::Bargeld, false, 10, {0, 1, 0, 0}},
        {"2,675", {{"A", "5,35", "0,5", "0"}}, Zahlknopf::Bargeld, false, 268, {45, 0, 0, 0}},
        {"8,685", {{"B", "5,79", "1,5", "0"}}, Zahlknopf::Bargeld, false, 868, {0, 79, 0, 0}},
        {"Gewicht × Kilopreis", {{"A", "12,99", "0,455", "0"}, {"A", "3", "0,125", "0"}}, Zahlknopf::Bargeld, false,
         629, {105, 0, 0, 0}},
        // The band's VAT comes from its gross (3,03 → 0,505 → 0,50), the total is rounded to five cents.
        {"Fünf-Rappen", {{"A", "1,02", "1", "0"}, {"A", "2,01", "1", "0"}}, Zahlknopf::Bargeld, true, 305,
         {50, 0, 0, 0}},
        {"Gutschrift", {{"A", "0,35", "3", "50"}}, Zahlknopf::Gutschrift, false, -52, {-9, 0, 0, 0}},
        // Per band: 2,10 at 10 % holds 0,19 VAT; per position it would be 2 × 0,10.
        {"Steuer je Band gerundet", {{"B", "1,05", "1", "0"}, {"B", "1,05", "1", "0"}}, Zahlknopf::Bargeld, false,
         210, {0, 19, 0, 0}},
        {"Band ohne Satz", {{"N", "4,99", "1", "0"}, {"A", "1,20", "1", "0"}}, Zahlknopf::Speichern, false, 619,
         {20, 0, 0, 0}},
    };
    for (const auto& f : faelle) {
        Testladen laden([&f](Einstellungen& e) { e.setzen("rg_banknoten.ItemIndex", f.fuenfCent ? 1 : 0); });
        laden.artikel("A", 1, 0);
        laden.artikel("B", 2, 0);
        laden.artikel("N", 7, 0); // a category outside A to D
        for (const Eingabe& p : f.positionen)
            laden.erfassen(QLatin1String(p.artikel), QString::fromUtf8(p.preis), QString::fromUtf8(p.menge),
                           QString::fromUtf8(p.rabatt));
        const Geld bildschirm = laden.verkauf().gesamtbetrag();
        if (f.knopf != Zahlknopf::Gutschrift) EXPECT_EQ(bildschirm.wert(), f.gesamt) << f.fall;

        const Beleg b = laden.kasse().abschliessen(f.knopf);
        EXPECT_EQ(b.gesamtbetrag.wert(), f.gesamt) << f.fall;
        EXPECT_EQ(b.mwst.Gesamt.wert(), f.gesamt) << f.fall;
        for (int i = 0; i < 4; ++i) EXPECT_EQ(b.mwst.mwst(i).wert(), f.mwst[i]) << f.fall << " band " << i;
        Geld baender;
        for (int i = 0; i < 4; ++i) baender += b.mwst.brutto(i);
        const auto zeilen = laden.zeilen();
        ASSERT_EQ(zeilen.size(), f.positionen.size()) << f.fall;
        for (const data::Zeile& z : zeilen) {
            EXPECT_EQ(Geld::ausDouble(z.wert(u"BarBetrag").toDouble()).wert(), f.gesamt) << f.fall;
            EXPECT_EQ(Geld::ausDouble(z.wert(u"MWSTABetrag").toDouble()).wert(), f.mwst[0]) << f.fall;
            EXPECT_EQ(Geld::ausDouble(z.wert(u"MWSTBBetrag").toDouble()).wert(), f.mwst[1]) << f.fall;
        }
        // Net and VAT of the bands add up to the gross of the positions in a band.
        qint64 ohneBand = 0;
        for (const data::Zeile& z : zeilen)
            if (z.wert(u"ArtikelMwSt").toDouble() == 0)
                ohneBand += PositionsBetrag(Menge::ausDouble(z.wert(u"Menge").toDouble()),
                                            Geld::ausDouble(z.wert(u"Preis").toDouble()),
                                            Prozent::ausDouble(z.wert(u"Rabatt").toDouble()))
                                .wert();
        if (!f.fuenfCent) EXPECT_EQ(baender.wert() + ohneBand, f.gesamt) << f.fall;
    }
}
