// Cancellations in the Austrian mode, against the real card program: each one
// joins the register's chain as a cancellation ("U1RP") and lowers the
// counter; the stored chain is checked with OpenSSL alone.
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Storno.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Rksv.h"
#include "register/Fiskalzustand.h"
#include "shell/Kasse.h"

#include <gtest/gtest.h>

using kasse::Zahlknopf;

namespace {

kasse::Beleg stornieren(RksvLaden& l, int nummer) {
    // pruefen runs before stornieren; 20120101 is the prefix seen in the stored receipt numbers.
    l.kasse().storno().pruefen(1, 20120101, nummer);
    return l.kasse().storno().stornieren(1, 20120101, nummer, QDateTime::currentDateTime());
}

QStringList nutzdaten(RksvLaden& l, int nummer) {
    // Split on '_', so index 0 is empty and the fields start at 1.
    return l.wert("select JWSString from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toString().split('_');
}

qint64 zaehler(RksvLaden& l, int nummer) {
    return l.wert("select Umsatzzaehler from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toLongLong();
}

int kassenbuch(RksvLaden& l) {
    return l.wert("select count(*) from Kassenbuch").toInt();
}

} // namespace

// Each sale is cancelled right after it, so the counter before the cancellation is the sale's own
// counter.
TEST(RksvStorno, StornosImVerkettetenBelegstrom) {
    RksvLaden l;
    l.startbeleg();
    const struct {
        Zahlknopf knopf;
        QList<RksvLaden::Posten> posten;
    } verkaeufe[] = {
        {Zahlknopf::Bargeld, {{"A20", "12,50"}, {"B10", "1,10", "2"}}},
        {Zahlknopf::Kreditkarte, {{"C13", "7"}, {"D0", "0,50", "3"}}},
        {Zahlknopf::Gutschrift, {{"A20", "3,05"}}},
        {Zahlknopf::Bargeld, {{"B10", "99,99"}}},
    };
    for (const auto& v : verkaeufe) {
        const kasse::Beleg bon = l.verkaufen(v.knopf, v.posten);
        const qint64 vorher = zaehler(l, bon.nummer);
        const kasse::Beleg storno = stornieren(l, bon.nummer);
        SCOPED_TRACE(storno.nummer);
        EXPECT_EQ(storno.gesamtbetrag, -bon.gesamtbetrag);
        const QStringList f = nutzdaten(l, storno.nummer);
        // A cancellation payload has 13 fields, like a sale's, with "U1RP" in field 10.
        ASSERT_EQ(f.size(), 13);
        EXPECT_EQ(f[3], QStringLiteral("20120101-%1").arg(storno.nummer));
        EXPECT_EQ(f[10], "U1RP");
        // The cancellation lowers the counter by the sale's total; for the credit note the total
        // is negative, so the counter rises.
        EXPECT_EQ(zaehler(l, storno.nummer), vorher - bon.gesamtbetrag.wert());
        // Its amounts mirror the sale's.
        const QStringList g = nutzdaten(l, bon.nummer);
        for (int i = 5; i <= 8; ++i)
            EXPECT_EQ(f[i], g[i] == "0,00" ? g[i] : g[i].startsWith('-') ? g[i].mid(1) : "-" + g[i]) << i;
    }
    // A cancelled cancellation, and a sale after it all.
    const int letzter = l.wert("select max(Barverkauf_nr) from Barverkaeufe").toInt();
    stornieren(l, letzter);
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "2,50"}});

    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // Receipts: the start receipt, four sales and four cancellations, the cancelled cancellation
    // and the last sale.
    EXPECT_EQ(k.belege, 1 + 4 * 2 + 1 + 1);
    // Only 99,99 and 2,50 are left, so the total is 250 + 9999 cents.
    EXPECT_EQ(k.umsatz, 250 + 9999);
    EXPECT_EQ(zaehler(l, l.wert("select max(Barverkauf_nr) from Barverkaeufe").toInt()), 250 + 9999);
}

TEST(RksvStorno, KarteNichtBereitVerweigertVorDerFrage) {
    RksvLaden l;
    l.startbeleg();
    const int bon = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "5"}}).nummer;
    const int zeilen = l.zeilenAnzahl(), buchungen = kassenbuch(l);
    // A card never checked; a card that failed while running is an outage and cancels with its mark.
    l.kasse().fiskal().statusSetzen(kasse::Geraetestatus::Warten, "auf Kartenleser warten");
    for (int versuch = 0; versuch < 2; ++versuch) {
        try {
            if (versuch == 0)
                l.kasse().storno().pruefen(1, 20120101, bon);
            else
                l.kasse().storno().stornieren(1, 20120101, bon, QDateTime::currentDateTime());
            ADD_FAILURE() << versuch;
        } catch (const closing::StornoAbgelehnt& x) {
            EXPECT_EQ(x.text(), "Fehlerhafter Kartenleser oder Karte!");
        }
    }
    EXPECT_EQ(l.protokoll("Fehlerhafter Kartenleser oder Karte!"), 2);
    // The refusal comes before anything is written: no receipt rows and no cash-book entries.
    EXPECT_EQ(l.zeilenAnzahl(), zeilen);
    EXPECT_EQ(kassenbuch(l), buchungen);

    // With the status Gestoert, the cancellation goes through and carries the outage mark.
    l.kasse().fiskal().statusSetzen(kasse::Geraetestatus::Gestoert, "Signaturkarte nicht bereit");
    l.kasse().storno().pruefen(1, 20120101, bon);
    const int storno = l.kasse().storno().stornieren(1, 20120101, bon, QDateTime::currentDateTime()).nummer;
    EXPECT_TRUE(l.wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {storno})
                    .toString()
                    .endsWith(".U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg"));
}

// A failing signature or a missing chain rolls the whole cancellation back:
// no rows, no cash-book entry; the chain verifies after a good retry.
TEST(RksvStorno, FehlerRollenDenStornoZurueck) {
    RksvLaden l;
    // Sold before the Austrian mode was on: nothing in the register's chain yet.
    l.e().setzen("sw_rksv2017.StateOn", false);
    const int alt = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "5"}}).nummer;
    l.e().setzen("sw_rksv2017.StateOn", true);
    // The card has to be ready, so the failures below come only from the injected faults.
    ASSERT_TRUE(l.kasse().fiskal().bereit());

    rksv::Kartenprogramm& programm = l.rksv().programm();
    const QString echt = programm.programm();
    const struct {
        const char* fall;
        std::function<void()> stoeren, beheben;
        QString meldung;
    } faelle[] = {
        {"ohne Startbeleg", [] {}, [&] { l.startbeleg(); },
         "Keinen vorherigen Beleg für Verknüpfung gefunden!\rEventuell Startbeleg falls nicht vorhanden erstellen!"},
        {"Signatur", [&] { programm.programmSetzen(l.stoerprogramm("--signjws", "2")); },
         [&] { programm.programmSetzen(echt); }, "Fehler beim Signieren!"},
        {"Verkettung", [&] { programm.programmSetzen(l.stoerprogramm("--hash_sig_voriger_beleg", "3")); },
         [&] { programm.programmSetzen(echt); }, "Fehler bei hash_sig_voriger_beleg! 3"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        const int zeilen = l.zeilenAnzahl(), buchungen = kassenbuch(l);
        f.stoeren();
        try {
            l.kasse().storno().stornieren(1, 20120101, alt, QDateTime::currentDateTime());
            ADD_FAILURE() << "stored despite the fault";
        } catch (const closing::StornoZurueckgesetzt& x) {
            // The thrown text is the sm_13 prefix followed by the case's message.
            EXPECT_EQ(x.text(), basis::Tfrm_strings::text("sm_13") + f.meldung);
        }
        EXPECT_EQ(l.zeilenAnzahl(), zeilen);
        EXPECT_EQ(kassenbuch(l), buchungen);
        // Exactly one log entry with the sm_17 prefix per case, since each case has its own
        // message.
        EXPECT_EQ(l.protokoll(basis::Tfrm_strings::text("sm_17") + f.meldung), 1);
        f.beheben();
    }
    // The cancellation joins the register's chain even though the sale was outside it.
    const kasse::Beleg s = stornieren(l, alt);
    // The cancellation is stored under the register id and joins the chain.
    EXPECT_EQ(l.wert("select KassenID from Barverkaeufe where Barverkauf_nr = ?", {s.nummer}).toString(), "KASSE1");
    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // Two receipts: the start receipt and the cancellation; the sale of 5 euro stays outside the
    // chain, so the turnover is -500 cents.
    EXPECT_EQ(k.belege, 2);
    EXPECT_EQ(k.umsatz, -500);
}
