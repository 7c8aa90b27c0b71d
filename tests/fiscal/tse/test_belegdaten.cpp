// Process data, times and QR text of a TSE receipt.
#include "Testladen.h"
#include "fiscal/tse/Belegdaten.h"
#include "fiscal/tse/Vorgaenge.h"
#include "register/Abschlussports.h"

#include <gtest/gtest.h>

using namespace tse;

namespace {
// A split with the given gross per band (VAT and net as the completion forms them).
kasse::TMwStAufteilung aufteilung(const char* a, const char* b, const char* c, const char* d) {
    kasse::TMwStAufteilung m;
    // Any split of a gross into VAT and net must add up again.
    m.MwStA = G("0,01"), m.NettoA = G(a) - G("0,01");
    m.NettoB = G(b), m.NettoC = G(c), m.NettoD = G(d);
    return m;
}
} // namespace

TEST(Belegdaten, Prozessdaten) {
    const struct {
        kasse::TMwStAufteilung mwst;
        const char* gesamt;
        int zahlungsart;
        const char* erwartet;
    } faelle[] = {
        {aufteilung("2,55", "0", "0", "0"), "2,55", 0, "Beleg^2.55_0.00_0.00_0.00_0.00^2.55:Bar"},
        {aufteilung("-6", "0", "0", "0"), "-6", 5, "Beleg^-6.00_0.00_0.00_0.00_0.00^-6.00:Unbar"},
        {aufteilung("-0,05", "0", "0", "0"), "-0,05", 0, "Beleg^-0.05_0.00_0.00_0.00_0.00^-0.05:Bar"},
        {aufteilung("12", "5,50", "1,07", "3"), "21,57", 1, "Beleg^12.00_5.50_1.07_0.00_3.00^21.57:Unbar"},
        {aufteilung("0", "0", "0", "1234,5"), "1234,5", 2, "Beleg^0.00_0.00_0.00_0.00_1234.50^1234.50:Unbar"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Prozessdaten(f.mwst, G(f.gesamt), f.zahlungsart), QLatin1String(f.erwartet));
}

TEST(Belegdaten, ZeitUndQrText) {
    EXPECT_EQ(Zeittext(0), "1970-01-01T00:00:00.000Z");
    EXPECT_EQ(Zeittext(1767225599), "2025-12-31T23:59:59.000Z");

    Transaktionsdaten t;
    t.clientId = "KASSE1";
    t.prozessdaten = "Beleg^2.55_0.00_0.00_0.00_0.00^2.55:Bar";
    t.transaktionsnummer = 17;
    t.signaturzaehler = 42;
    t.startzeit = 1767225590;
    t.endzeit = 1767225599;
    t.algorithmus = "ecdsa-plain-SHA384";
    t.signatur = "c2ln";
    t.publicKey = "BPub==\r\n"; // as a memo holds it
    EXPECT_EQ(QrText(t),
              "V0;KASSE1;Kassenbeleg-V1;Beleg^2.55_0.00_0.00_0.00_0.00^2.55:Bar;17;42;"
              "2025-12-31T23:59:50.000Z;2025-12-31T23:59:59.000Z;ecdsa-plain-SHA384;unixTime;c2ln;BPub==");
}

// The cash book's plain words name the published business cases; anything else is a deposit or withdrawal.
TEST(Belegdaten, GeschaeftsvorfallDerKassenbewegung) {
    const struct {
        const char* vorgang;
        bool einlage;
        const char* gv;
    } faelle[] = {
        {"Differenz Soll/Ist", true, "DifferenzSollIst"}, {"Trinkgeld Arbeitgeber", true, "TrinkgeldAG"},
        {"Trinkgeld Arbeitnehmer", true, "TrinkgeldAN"},  {"TrinkgeldAN", true, "TrinkgeldAN"},
        {" geldtransit ", false, "Geldtransit"},         {"Privatentnahme", false, "Privatentnahme"},
        {"Wechselgeld", true, "Einzahlung"},             {"Bank", false, "Auszahlung"},
    };
    for (const auto& f : faelle)
        EXPECT_EQ(Geschaeftsvorfall(QString::fromUtf8(f.vorgang), f.einlage), f.gv) << f.vorgang;
}
