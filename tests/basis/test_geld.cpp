/*
 * Tests the fixed-point money types: rounding half to even, position amounts and VAT, text in both
 * directions and reading typed amounts. Geld counts cents, Menge thousandths and Prozent
 * hundredths of a percent, as the cases show (Menge::roh(455) is 0,455, Prozent::roh(2000) is 20
 * %). Regional holds the locale and the place of the currency symbol used by all formatting, so
 * the text test sets it first and restores the symbol place afterwards.
 */
#include "basis/Fehler.h"
#include "basis/Geld.h"
#include "basis/Regional.h"

#include <gtest/gtest.h>

#include <limits>

using namespace basis;

// rundenHalbGerade divides once and rounds exact halves to the even result: 25/10 gives 2, 35/10
// gives 4, 4725/1000 = 4,725 gives 5. A negative denominator flips the sign: 15/-10 = -1,5 gives
// -2 and 5/-10 = -0,5 gives 0.
TEST(Geld, RundetEinmalAufDenWahrenWertHalbeZurGeradenZahl) {
    const struct {
        qint64 zaehler, nenner, ergebnis;
    } faelle[] = {
        {4725, 1000, 5},  {4715, 1000, 5},  {4735, 1000, 5},   {25, 10, 2},   {35, 10, 4},  {-25, 10, -2},
        {-35, 10, -4},    {26, 10, 3},      {-26, 10, -3},     {24, 10, 2},   {1, 3, 0},    {2, 3, 1},
        {-2, 3, -1},      {0, 7, 0},        {5, -10, 0},       {15, -10, -2},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(rundenHalbGerade(f.zaehler, f.nenner), f.ergebnis) << f.zaehler << "/" << f.nenner;
    // Beyond 64 bits on the way, and at its edges.
    const __int128 gross = (__int128(1) << 63) * 5, halb = 1 << 19, nenner = 1 << 20;
    const qint64 kern = qint64(5) << 43;
    const struct {
        __int128 zaehler, nenner;
        qint64 ergebnis;
    } breit[] = {
        {gross + halb, nenner, kern},                   // a half: to the even value
        {gross + nenner + halb, nenner, kern + 2},      // a half: up to the even value
        {-(gross + halb), nenner, -kern},
        {gross + halb + 1, nenner, kern + 1},
        {std::numeric_limits<qint64>::min(), 2, std::numeric_limits<qint64>::min() / 2},
        {std::numeric_limits<qint64>::max(), __int128(1) << 62, 2},
        {3, __int128(1) << 62, 0},
    };
    for (const auto& f : breit)
        EXPECT_EQ(rundenHalbGerade(f.zaehler, f.nenner), f.ergebnis) << qint64(f.zaehler >> 64) << ":" << qint64(f.zaehler);
}

TEST(Geld, PositionsbetragUndMehrwertsteuer) {
    // Each row is quantity in thousandths, price in cents, discount in hundredths of a percent and
    // the expected cents: 6000 × 105 with 2500 off is 6 × 1,05 × 0,75 = 4,725, an exact half, so
    // 472.
    const struct {
        qint64 menge, preis, rabatt, cent;
    } positionen[] = {
        {6000, 105, 2500, 472},   // 4,725: a true half goes to the even cent
        {3000, 5, 3000, 10},      // 0,105
        {500, 535, 0, 268},       // 2,675 (a double reads it as 2,67499…)
        {1500, 579, 0, 868},      // 8,685
        {455, 1299, 0, 591},      // 0,455 kg at 12,99 €/kg = 5,91045
        {125, 300, 0, 38},        // 0,375
        {-3000, 35, 5000, -52},   // credit note: -0,525
        {1000, 100, 10000, 0},    // 100 % off
        {999999000, 99999999, 0, 99999899000001}, // no overflow on the way
    };
    for (const auto& p : positionen)
        EXPECT_EQ(PositionsBetrag(Menge::roh(p.menge), Geld::roh(p.preis), Prozent::roh(p.rabatt)).wert(), p.cent)
            << p.menge << " × " << p.preis << " − " << p.rabatt;

    // MwStAusBrutto takes the tax contained in a gross amount: 12,00 at 20 % holds 2,00; 2,10 at
    // 10 % holds 0,1909…, rounded to 19 cents; a negative gross gives negative tax.
    EXPECT_EQ(MwStAusBrutto(Geld::roh(1200), Prozent::roh(2000)).wert(), 200);
    EXPECT_EQ(MwStAusBrutto(Geld::roh(210), Prozent::roh(1000)).wert(), 19); // 0,1909
    EXPECT_EQ(MwStAusBrutto(Geld::roh(105), Prozent::roh(1000)).wert(), 10); // 0,0954
    EXPECT_EQ(MwStAusBrutto(Geld::roh(1000), Prozent()).wert(), 0);
    EXPECT_EQ(MwStAusBrutto(Geld::roh(-600), Prozent::roh(2000)).wert(), -100);
    // 120,00 gross at 20 % is 100,00 net; a rate of 0 or of -100 % leaves the gross unchanged.
    EXPECT_EQ(NettoAusBrutto(Prozent::roh(2000), Geld::roh(12000)).wert(), 10000);
    EXPECT_EQ(NettoAusBrutto(Prozent(), Geld::roh(1250)).wert(), 1250);
    EXPECT_EQ(NettoAusBrutto(Prozent::roh(-10000), Geld::roh(1250)).wert(), 1250);
    // Rounds to the nearest five cents: 3,03 to 3,05, 3,02 to 3,00, negatives mirrored.
    EXPECT_EQ(RundenAufFuenfCent(Geld::roh(303)).wert(), 305);
    EXPECT_EQ(RundenAufFuenfCent(Geld::roh(302)).wert(), 300);
    EXPECT_EQ(RundenAufFuenfCent(Geld::roh(-303)).wert(), -305);
}

TEST(Geld, TextInBeideRichtungen) {
    // ausText reads only the set locale's format: a comma as decimal mark, no thousands dots, a
    // third decimal rounded half to even (1,005 to 1,00, 1,015 to 1,02), and too many digits
    // refused.
    Regional::setzen(QLocale(QLocale::German, QLocale::Germany));
    const struct {
        const char* eingabe;
        bool ok;
        qint64 cent;
    } faelle[] = {
        {"12,50", true, 1250}, {"-3", true, -300},  {"0,5", true, 50},    {",5", true, 50},
        {"  7 ", true, 700},   {"1,005", true, 100}, {"1,015", true, 102}, {"0.5", false, 0},
        {"1.000", false, 0},   {"abc", false, 0},    {"", false, 0},      {"-", false, 0},
        {"1,2,3", false, 0},   {"99999999999999999", false, 0},
    };
    for (const auto& f : faelle) {
        Geld g;
        EXPECT_EQ(Geld::ausText(QString::fromUtf8(f.eingabe), g), f.ok) << f.eingabe;
        if (f.ok) EXPECT_EQ(g.wert(), f.cent) << f.eingabe;
    }
    Menge m;
    ASSERT_TRUE(Menge::ausText("0,455", m));
    EXPECT_EQ(m.wert(), 455);
    EXPECT_EQ(Geld::roh(123456789).text(), "1.234.567,89");
    EXPECT_EQ(Geld::roh(-5).text(), "-0,05");
    EXPECT_EQ(Menge::roh(1500).text(), "1,500");
    EXPECT_EQ(Regional::waehrung(Geld::roh(-1250), "€"), "-12,50 €");
    // Puts the symbol in front of the amount; it is set back afterwards because Regional is shared
    // by later tests.
    Regional::symbolNachSetzen(false); // Austria
    EXPECT_EQ(Regional::waehrung(Geld::roh(-1250), "€"), "-€ 12,50");
    Regional::symbolNachSetzen(true);
    // ausDouble gives the intended cent even where a double holds the value only approximately.
    EXPECT_EQ(Geld::ausDouble(1.05).wert(), 105);
    EXPECT_EQ(Geld::ausDouble(-4.72).wert(), -472);
}

// Every amount a person types is read as a German user means it; what could be
// meant two ways, or is no amount, is refused with the field named.
TEST(Geld, EingabeWieEinDeutscherNutzerSieMeint) {
    // ausEingabe takes a dot or a comma as decimal mark and decides by the digits after it: "1.80"
    // is 1,80, one dot with three digits after it as in "1.234" is refused as mehrdeutig, while
    // several full groups as in "1.234.567" read as thousands; currency signs, spaces and a
    // trailing minus are allowed.
    const struct {
        const char* text;
        qint64 cent; // -1: refused
        const char* grund;
    } faelle[] = {
        {"1,80", 180, ""},          {"1.80", 180, ""},         {"1.234,50", 123450, ""}, {"1234.5", 123450, ""},
        {"50.00", 5000, ""},        {"50", 5000, ""},          {",5", 50, ""},          {"0,05", 5, ""},
        {"12,50 €", 1250, ""},      {"€ 12,50", 1250, ""},     {"-3", -300, ""},        {"3,00-", -300, ""},
        {"1.234.567", 123456700, ""}, {"1,234.50", 123450, ""}, {" 7 ", 700, ""},        {"1 234,50", 123450, ""},
        {"1.234", -1, "mehrdeutig"}, {"1,234,567", -1, "mehrdeutig"}, {"1.23.4", -1, "keine Zahl"},
        {"1,805", -1, "höchstens 2 Nachkommastellen"}, {"1.2.3,4", -1, "mehrdeutig"}, {"abc", -1, "keine Zahl"},
        {"", -1, "keine Zahl"},     {"1,2,3", -1, "mehrdeutig"}, {"12a", -1, "keine Zahl"}, {"--1", -1, "keine Zahl"},
        {"99999999999999", -1, "zu groß"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.text);
        Geld g;
        QString grund;
        // On refusal the reason is written to grund, which each refused case compares with its
        // expected text.
        const bool ok = Geld::ausEingabe(QString::fromUtf8(f.text), g, &grund);
        EXPECT_EQ(ok, f.cent != -1);
        if (ok) EXPECT_EQ(g.wert(), f.cent);
        else EXPECT_EQ(grund, QString::fromUtf8(f.grund));
    }
    // Quantities keep three decimals; the field's name reaches the message.
    Menge m;
    EXPECT_TRUE(Menge::ausEingabe("0,455", m));
    EXPECT_EQ(m.wert(), 455);
    // EingabeLesen returns the value or throws Fehler naming the input, the field and the reason
    // in one message.
    EXPECT_EQ(EingabeLesen<Geld>("1.80", "Preis").wert(), 180);
    try {
        EingabeLesen<Geld>("1.234", "Betrag Brutto");
        ADD_FAILURE();
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), QString::fromUtf8("Die Eingabe „1.234“ im Feld „Betrag Brutto“ ist keine gültige Zahl "
                                              "(mehrdeutig)."));
    }
}
