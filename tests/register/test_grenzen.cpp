/*
 * Checks that typed values, master prices and totals beyond what a receipt can hold are refused
 * with a message and leave the sale as it was. The first test runs a table of typed values through
 * the keys against one scanned position, and each case starts from the state the previous one
 * left. The second scans up to the total limit and then presses money buttons up to the limit of
 * the given field. A Stand snapshot taken before each refusal must equal the one taken after it.
 */
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "register/Verkauf.h"

#include <gtest/gtest.h>

using namespace basis;
using namespace kasse;

namespace {

// What the cashier sees and what is stored locally, to prove a refusal changed nothing.
struct Stand {
    // Each position becomes "menge|preis|rabatt" as text, so a change to any of the three shows up
    // as an unequal snapshot.
    QList<QString> positionen;
    Geld gesamt, gegeben;
    // The defaulted comparison lets EXPECT_EQ compare a whole snapshot in one step.
    bool operator==(const Stand&) const = default;
};

Stand standVon(Testladen& l) {
    Stand s;
    for (const Position& p : l.verkauf().positionen())
        s.positionen << p.menge.text() + "|" + p.preis.text() + "|" + p.rabatt.text();
    s.gesamt = l.verkauf().gesamtbetrag();
    s.gegeben = l.verkauf().baranzeige();
    return s;
}

} // namespace

TEST(Grenzen, WasBelegeUndFiskalformateNichtFassenWirdAbgelehnt) {
    Testladen laden([](Einstellungen& e) { e.setzen("cb_rabattpositionen.Checked", false); });
    laden.artikel("A", 1, 10.00, "4000000000017");
    Verkauf& v = laden.verkauf();
    v.BarcodeEingeben("4000000000017");
    // The cases build on each other: once 999.999,99 is accepted as the price, quantity 2 would
    // give 1.999.999,98, which is refused. The accepted discounts of 100 and then 0 leave the
    // total at 999.999,99.
    const struct {
        const char* getippt;
        int taste;
        const char* meldung; // nullptr: accepted
    } faelle[] = {
        {"101", Taste::Rabatt, "Rabatt 101,00 % ist nicht möglich: erlaubt sind 0 bis 100 %."},
        {"-1", Taste::Rabatt, "Rabatt -1,00 % ist nicht möglich"},
        {"1000000", Taste::Preis, "Preis 1.000.000,00 ist zu groß: erlaubt sind höchstens 999.999,99."},
        {"100000", Taste::Menge, "Menge 100.000,000 ist zu groß"},
        {"-100000", Taste::Menge, "Menge -100.000,000 ist zu groß"},
        {"999999,99", Taste::Preis, nullptr},
        {"2", Taste::Menge, "Der Betrag der Position wäre 1.999.999,98: erlaubt sind höchstens 999.999,99."},
        {"-2", Taste::Menge, "Der Betrag der Position wäre -1.999.999,98"},
        {"100", Taste::Rabatt, nullptr},
        {"0", Taste::Rabatt, nullptr},
        {"10000000", Taste::Bar, "Gegeben 10.000.000,00 ist nicht möglich: erlaubt sind 0 bis 9.999.999,99."},
        {"-5", Taste::Bar, "Gegeben -5,00 ist nicht möglich"},
        {"9999999,99", Taste::Bar, nullptr},
    };
    for (const auto& f : faelle) {
        const Stand vorher = standVon(laden);
        try {
            laden.tippen(QString::fromUtf8(f.getippt), f.taste);
            EXPECT_EQ(f.meldung, nullptr) << f.getippt << " was accepted";
        } catch (const Fehler& fehler) {
            // ASSERT stops the test on a refusal the table did not expect, so that a wrong case
            // does not go on to check the state.
            ASSERT_NE(f.meldung, nullptr) << f.getippt << ": " << qPrintable(fehler.text());
            EXPECT_TRUE(fehler.text().startsWith(QString::fromUtf8(f.meldung))) << qPrintable(fehler.text());
            EXPECT_EQ(standVon(laden), vorher) << f.getippt;
            // After a refusal, the typed text stays in the input field, so the cashier can correct
            // it instead of typing it again.
            EXPECT_EQ(v.bar(), QString::fromUtf8(f.getippt)) << "the typed value stays to be corrected";
        }
    }
    EXPECT_EQ(v.gesamtbetrag(), G("999999,99"));
    EXPECT_EQ(v.baranzeige(), G("9999999,99"));
}

TEST(Grenzen, SummeUndArtikelUeberDerGrenzeKommenNichtInDenVerkauf) {
    Testladen laden;
    laden.artikel("H", 1, 999999.99, "4000000000017");
    laden.artikel("T", 1, 1200000.00, "4000000000024"); // a master price beyond a position
    Verkauf& v = laden.verkauf();
    // A master price of 1.200.000,00 is above the position limit, so the scan itself is refused.
    EXPECT_THROW(v.BarcodeEingeben("4000000000024"), Fehler);
    // Ten scans at 999.999,99 give 9.999.999,90. An eleventh would make 10.999.999,89.
    for (int i = 0; i < 10; ++i)
        v.BarcodeEingeben("4000000000017");
    try {
        v.BarcodeEingeben("4000000000017");
        FAIL() << "a total of 10.999.999,89 was accepted";
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(),
                  "Die Summe des Verkaufs wäre 10.999.999,89: erlaubt sind höchstens 9.999.999,99.");
    }
    EXPECT_EQ(v.positionen().size(), 10);
    // The refused scan left no row in the local database either.
    EXPECT_EQ(laden.lokaleZeilen(), 10);
    EXPECT_EQ(v.gesamtbetrag(), G("9999999,90"));
    // Money buttons stop at the limit of the given field.
    for (int i = 0; i < 19; ++i)
        v.Geldtaste(G("500000"));
    EXPECT_THROW(v.Geldtaste(G("500000")), Fehler);
    EXPECT_EQ(v.baranzeige(), G("9500000"));
}
