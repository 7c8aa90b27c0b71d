// Signing in the completion, against the real card program; the stored chain
// is checked with OpenSSL alone.
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "maintenance/Kabinett.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <functional>
#include <gtest/gtest.h>

using kasse::Zahlknopf;

namespace {

// An unreadable or missing file yields an empty string, so a comparison against the expected text
// fails instead of throwing.
QString dateiText(const QString& pfad) {
    QFile f(pfad);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The payload of the stored receipt.
QString nutzdaten(RksvLaden& l, int nummer) {
    return l.wert("select JWSString from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toString();
}

// Read as a 64-bit value so that counters past 2^31, as in ZaehlerUeber32Bit, come back exact.
qint64 zaehler(RksvLaden& l, int nummer) {
    return l.wert("select Umsatzzaehler from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toLongLong();
}

// A sale rung up on a core object of its own (a restarted or a second register).
kasse::Beleg verkaufenAuf(shell::Kasse& k, double preis) {
    kasse::TArtikelDatenX a;
    a.Artikel = "A20";
    a.Name = "A20";
    a.Artikelpreis_1 = preis;
    // NeuerVerkauf has to open the sale before the position is added; abschliessen then signs and
    // stores it on this core object's own connection.
    k.verkauf().NeuerVerkauf();
    k.verkauf().ArtikelHinzufuegen(a);
    return k.abschliessen(Zahlknopf::Bargeld);
}

} // namespace

TEST(RksvBeleg, NutzdatenAusDenFeldern) {
    rksv::Signaturauftrag a;
    // These fields follow the "_R1-" prefix in this order: zda, register id, receipt number, time,
    // and then the five amounts.
    a.zda = "AT1", a.kassenId = "KASSE1", a.belegnummer = "20120101-57", a.datumZeit = "2024-03-01T09:05:07";
    // A zero amount prints as "0,00", and 1234,00 is written without a thousands separator.
    a.betraege = {G("12,50"), G("-3,05"), G("0"), G("1234,00"), G("0")};
    struct Fall {
        const char* serie;
        const char* erwartet;
    } faelle[] = {
        {"1A2B", "_R1-AT1_KASSE1_20120101-57_2024-03-01T09:05:07_12,50_-3,05_0,00_1234,00_0,00_U_00001A2B_V"},
        {"ABCDEF0123456789", "_R1-AT1_KASSE1_20120101-57_2024-03-01T09:05:07_12,50_-3,05_0,00_1234,00_0,00_U_"
                             "ABCDEF0123456789_V"},
        {" 12345678 ",
         "_R1-AT1_KASSE1_20120101-57_2024-03-01T09:05:07_12,50_-3,05_0,00_1234,00_0,00_U_12345678_V"},
    };
    // The serial comes out as at least eight hex digits: "1A2B" is padded to "00001A2B", the
    // 16-digit one is kept whole, and " 12345678 " loses its spaces; the two extra arguments go
    // before and after it.
    for (const Fall& f : faelle) {
        a.seriennummerHex = f.serie;
        EXPECT_EQ(rksv::Nutzdaten(a, "U", "V"), QString(f.erwartet)) << f.serie;
    }
    // A small negative amount keeps its sign and both decimals.
    EXPECT_EQ(rksv::Betragstext(G("-0,05")), "-0,05");
    // The raw value -21474836480 lies outside 32 bits and prints as -214748364,80, so the raw unit
    // is the cent and the formatting runs in 64 bits.
    EXPECT_EQ(rksv::Betragstext(basis::Geld::roh(-2147483648LL * 10)), "-214748364,80");
}

// Start receipt, fifty mixed sales, a month receipt, a refused second start
// receipt, a new card (the register keeps its AES key) and a restart; then the whole chain.
TEST(RksvSignatur, EndeZuEnde) {
    RksvLaden l;
    const QString aes1 = l.aes();
    // The AES key has to exist before the start receipt, and it is compared again after the card
    // change and after the restart.
    ASSERT_FALSE(aes1.isEmpty());

    const kasse::Beleg start = l.startbeleg();
    EXPECT_TRUE(start.startbeleg);
    EXPECT_FALSE(l.kasse().fiskal().startbeleg()) << "the flag lives for one receipt only";
    // The start receipt opens the chain with a counter of zero.
    EXPECT_EQ(zaehler(l, start.nummer), 0);
    // The hand-over for the tax adviser.
    EXPECT_FALSE(QImage(l.sicherungen("Startbeleg.bmp")).isNull());
    // The expected hand-over text uses CRLF line ends and a fixed order: serial, AES key, hex
    // serial, validity from the card reader, and a check value derived from the key.
    const QString uebergabe =
        QStringLiteral("Kassen ID: KASSE1\r\nSeriennummer: %1\r\nAES: %2\r\nSeriennummer hex (wie auf den Belegen): "
                       "%3\r\nZDA: AT1\r\nZertifikat gültig bis: %4\r\nAES Prüfwert: %5\r\n")
            .arg(l.e().text("ed_zertifikatseriennummer.Text"), aes1, l.e().text("ed_zertifikatseriennummerhex.Text"),
                 l.rksv().kartenleser().gueltigBis(), rksv::AesPruefwert(aes1));
    EXPECT_EQ(dateiText(l.sicherungen("Fuer_Steuerberater.txt")), uebergabe);
    const QString cab = l.sicherungen("Fuer_Steuerberater.cab");
    QStringList namen;
    for (const maintenance::KabinettEintrag& m : maintenance::kabinettInhalt(cab))
        namen << m.name;
    // The cabinet holds exactly these two files, in this order.
    EXPECT_EQ(namen, QStringList({"Startbeleg.bmp", "Fuer_Steuerberater.txt"}));
    // Unpacking the text again proves that the archived copy matches the loose file.
    maintenance::kabinettEntpacken(cab, "Fuer_Steuerberater.txt", l.u.pfad("aus.txt"));
    EXPECT_EQ(dateiText(l.u.pfad("aus.txt")), uebergabe);

    // i % 5 picks the button, so i = 4, 9, … are credit notes and the first one is sale 4.
    const Zahlknopf knoepfe[] = {Zahlknopf::Bargeld, Zahlknopf::Kreditkarte, Zahlknopf::Speichern,
                                 Zahlknopf::Bargeld, Zahlknopf::Gutschrift};
    const char* preise[] = {"2,50", "12,99", "0,10", "7", "105,35", "3,33"};
    int gutschrift = -1, null = -1;
    for (int i = 0; i < 50; ++i) {
        // The third field of a position is 3 on every fourth sale, so some positions carry a
        // quantity other than one.
        QList<RksvLaden::Posten> posten{{"A20", preise[i % 6], i % 4 == 0 ? "3" : "1"}};
        if (i % 2) posten << RksvLaden::Posten{"B10", preise[(i + 1) % 6]};
        if (i % 3 == 0) posten << RksvLaden::Posten{"C13", preise[(i + 2) % 6], "2"};
        if (i % 7 == 0) posten << RksvLaden::Posten{"D0", preise[(i + 3) % 6]};
        // Sale 17 (button i % 5 = 2, Speichern) holds a single position at price zero, so all of
        // its amounts are zero.
        if (i == 17) posten = {{"A20", "0"}};
        const kasse::Beleg b = l.verkaufen(knoepfe[i % 5], posten);
        if (i == 17) null = b.nummer;
        if (knoepfe[i % 5] == Zahlknopf::Gutschrift && gutschrift < 0) gutschrift = b.nummer;
    }
    // Splitting on '_' leaves field 0 empty, with 1 = "R1-AT1", 2 = register id, 3 = number, 4 =
    // time, and 5 to 9 = the five amounts.
    EXPECT_EQ(nutzdaten(l, null).section('_', 5, 9), "0,00_0,00_0,00_0,00_0,00");
    EXPECT_TRUE(nutzdaten(l, gutschrift).section('_', 5, 5).startsWith('-'))
        << qPrintable(nutzdaten(l, gutschrift));
    EXPECT_LT(l.wert("select BarBetrag from Barverkaeufe where Barverkauf_nr = ?", {gutschrift}).toDouble(),
              0);

    // The last receipt before the month receipt is the fiftieth sale, which supplies the counter
    // to compare against.
    const int vorMonat = l.wert("select max(Barverkauf_nr) from Barverkaeufe").toInt();
    const kasse::Beleg monat = l.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Monat);
    EXPECT_EQ(zaehler(l, monat.nummer), zaehler(l, vorMonat)) << "a zero receipt keeps the counter";
    EXPECT_EQ(l.wert("select Artikel from Barverkaeufe where Barverkauf_nr = ?", {monat.nummer}).toString(),
              "MONATSBELEG");

    // The row count is taken before the second start receipt so the check can show that the
    // refusal writes nothing.
    const int zeilen = l.zeilenAnzahl();
    try {
        l.startbeleg();
        ADD_FAILURE() << "second start receipt";
    } catch (const basis::Fehler& f) {
        EXPECT_EQ(f.text(), "Es wurde bereits ein Startbeleg angelegt!");
    }
    EXPECT_EQ(l.zeilenAnzahl(), zeilen);

    // A new card: its data are read at once; the AES key belongs to the register and stays.
    const QString alteSerie = l.e().text("ed_zertifikatseriennummer.Text");
    // The card program is re-initialised with force, which gives the card a new serial; the AES
    // key stays in the register's settings.
    ASSERT_EQ(Kartenprogramm({"--card_init", "--force"}), 0);
    EXPECT_TRUE(l.rksv().neueKarte().contains("Sie müssen die neue Karte im Finanzonline registrieren!"));
    // Exactly one log entry is made per click.
    EXPECT_EQ(l.protokoll("neue Karte wurde geklickt!"), 1);
    EXPECT_NE(l.e().text("ed_zertifikatseriennummer.Text"), alteSerie);
    EXPECT_EQ(l.aes(), aes1);
    // The first core object is closed before a second one opens the same data folder and ini file.
    l.kasse().schliessen();

    shell::Kasse neu(l.u.datenordner(), l.u.iniDatei());
    // The databases open first and startAbschliessen comes after; both have to report that the
    // start may go on.
    ASSERT_TRUE(neu.datenbankenOeffnen(std::nullopt).weiter());
    const shell::Startergebnis s = neu.startAbschliessen();
    ASSERT_TRUE(s.weiter()) << qPrintable(s.meldung);
    EXPECT_EQ(neu.einstellungen().text("ed_benutzerschluessel.Text"), aes1);
    // Two sales after the restart have to chain onto the receipts written before it.
    verkaufenAuf(neu, 4.20);
    verkaufenAuf(neu, 1.00);
    neu.schliessen();

    // The expected 54 receipts are the start receipt, 50 sales, the month receipt and the 2 sales
    // after the restart; the refused start receipt adds none.
    const Kettenbericht k = l.kette({{1, aes1.toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.belege, 1 + 50 + 1 + 2);
    EXPECT_EQ(k.zertifikate.size(), 2) << "old and new card";
}

// Each failure rolls the sale back with its message, keeps the positions for
// another try, and leaves a chain that still verifies once the fault is gone.
TEST(RksvSignatur, FehlerRollenZurueck) {
    RksvLaden l;
    l.startbeleg();
    l.verkaufen(Zahlknopf::Bargeld, {{"A20", "5"}});
    rksv::Kartenprogramm& programm = l.rksv().programm();
    // The real program path and the key are kept so each case can put them back.
    const QString echt = programm.programm();
    const QString aes = l.aes();

    struct Fall {
        QString name;
        std::function<void()> stoeren, beheben;
        QString meldung;
    };
    // A card that fails is no such failure: the receipt carries the outage mark (RksvBetrieb).
    QList<Fall> faelle{
        {"falscher AES-Schlüssel", [&] { l.e().setzen("ed_benutzerschluessel.Text", "kaputt"); },
         [&] { l.e().setzen("ed_benutzerschluessel.Text", aes); }, "Fehler bei aes_encrypt 9"},
        {"Programm fehlt", [&] { programm.programmSetzen(l.u.pfad("gibtsnicht")); },
         [&] { programm.programmSetzen(echt); }, "Fehler bei aes_encrypt -1"},
    };
    // Each entry names a card-program command, a failure kind passed to stoerprogramm, and the
    // start of the expected message; the "ohne_datei" messages continue after the colon, which is
    // why the check below compares prefixes.
    const struct {
        const char* befehl;
        const char* art;
        const char* meldung;
    } stoerungen[] = {
        {"--aes_encrypt", "3", "Fehler bei aes_encrypt 3"},
        {"--aes_encrypt", "ohne_datei", "Ergebnisdatei fehlt: "},
        {"--aes_decrypt", "5", "Fehler bei aes_encrypt 5"},
        {"--aes_decrypt", "anders", "Umsatzzähler verschlüsseln und entschlüsseln fehlerhaft!"},
        {"--hash_sig_voriger_beleg", "2", "Fehler bei hash_sig_voriger_beleg! 2"},
        {"--hash_sig_voriger_beleg", "ohne_datei", "Ergebnisdatei fehlt: "},
        {"--signjws", "1", "a.sign Client nicht initialisiert!"},
        {"--signjws", "2", "Fehler beim Signieren!"},
        {"--signjws", "6", "Fehler beim Signieren Fehlerkode: 6"},
        {"--signjws", "ohne_datei", "Ergebnisdatei fehlt: "},
    };
    // s is captured by value because the lambdas are kept in faelle after this loop variable is
    // gone.
    for (const auto& s : stoerungen)
        faelle << Fall{QStringLiteral("%1 %2").arg(s.befehl, s.art),
                       [&l, &programm, s] { programm.programmSetzen(l.stoerprogramm(s.befehl, s.art)); },
                       [&programm, echt] { programm.programmSetzen(echt); }, QString::fromUtf8(s.meldung)};

    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.name));
        // Rows and matching log entries are counted before the fault so the rollback can be
        // checked as "nothing added".
        const int zeilen = l.zeilenAnzahl();
        // The trailing % in the log pattern matches whatever follows the message, such as a file
        // path.
        const QString eintrag = basis::Tfrm_strings::text("sm_14") + f.meldung + "%";
        const int eintraege = l.protokoll(eintrag);
        // Each case rings up two positions anew, so every retry completes a fresh sale.
        l.verkauf().NeuerVerkauf();
        l.erfassen("A20", "3,10");
        l.erfassen("B10", "1,50", "2");
        f.stoeren();
        try {
            // abschliessen must throw AbschlussZurueckgesetzt; reaching the next line would mean
            // the sale was stored despite the fault.
            l.kasse().abschliessen(Zahlknopf::Bargeld);
            ADD_FAILURE() << "stored despite the fault";
        } catch (const kasse::AbschlussZurueckgesetzt& z) {
            EXPECT_TRUE(z.text().startsWith(basis::Tfrm_strings::text("sm_13") + f.meldung))
                << qPrintable(z.text());
        }
        EXPECT_EQ(l.zeilenAnzahl(), zeilen);
        // The two entered positions stay in the local list, so the same sale can be completed
        // after beheben.
        EXPECT_EQ(l.lokaleZeilen(), 2) << "positions stay for another try";
        EXPECT_EQ(l.protokoll(eintrag), eintraege + 1);
        f.beheben();
        // After the repair the same positions complete, so every case adds exactly one receipt.
        EXPECT_NO_THROW(l.kasse().abschliessen(Zahlknopf::Bargeld));
    }
    const Kettenbericht k = l.kette({{1, aes.toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // The total is the start receipt, the first sale and one receipt per case: 2 + 12 = 14.
    EXPECT_EQ(k.belege, 2 + faelle.size());
}

TEST(RksvSignatur, OhneStartbelegKeineKette) {
    RksvLaden l;
    // The same text, with \r as the line separator, is expected from both the sale and the month
    // receipt.
    const QString fehlt =
        basis::Tfrm_strings::text("sm_13") +
        "Keinen vorherigen Beleg für Verknüpfung gefunden!\rEventuell Startbeleg falls nicht "
        "vorhanden erstellen!";
    try {
        l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
        ADD_FAILURE();
    } catch (const kasse::AbschlussZurueckgesetzt& f) {
        EXPECT_EQ(f.text(), fehlt);
    }
    // A month receipt needs the start receipt just as a sale does.
    try {
        l.rksv().sonderbelege().erstellen(rksv::Nullbelegart::Monat);
        ADD_FAILURE();
    } catch (const kasse::AbschlussZurueckgesetzt& f) {
        EXPECT_EQ(f.text(), fehlt);
    }
    // Nothing was stored at all, and the start-receipt flag was never set.
    EXPECT_EQ(l.zeilenAnzahl(), 0);
    EXPECT_FALSE(l.kasse().fiskal().startbeleg());
}

// A card found deactivated at the start stops no sale: it is stored with the outage mark.
TEST(RksvSignatur, KarteNichtBereitVermerktDenAusfall) {
    RksvLaden l;
    l.startbeleg();
    // An empty "deaktiviert" file in the card folder makes the card report itself as inactive.
    QFile(l.kartenordner() + "/deaktiviert").open(QIODevice::WriteOnly);
    // Start-up still goes on, but the fiscal state is not ready.
    EXPECT_TRUE(l.kasse().startAbschliessen().weiter());
    EXPECT_FALSE(l.kasse().fiskal().bereit());
    const kasse::Beleg b = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "1"}});
    // The signature field ends with the outage mark instead of a card signature.
    EXPECT_TRUE(l.wert("select JWSSignatur from Barverkaeufe where Barverkauf_nr = ?", {b.nummer})
                    .toString()
                    .endsWith(".U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg"));
    EXPECT_EQ(l.protokoll("Karte nicht aktiv!%"), 0);
    // Two rows: the start receipt and the one-position sale.
    EXPECT_EQ(l.zeilenAnzahl(), 2);
}

// Two registers on one database: each chains to its own receipts. The second
// register is the demo tool, a process of its own with its own data folder.
TEST(RksvSignatur, ZweiKassenZweiKetten) {
    RksvLaden a;
    a.startbeleg();
    const QString ordner = a.u.pfad("kasse2");
    const QString ini = ordner + "/config/orvenpos/orvenpos.ini";
    // The second register gets its own data folder; its ini file sits under config so that
    // XDG_CONFIG_HOME below points the tool at it.
    QDir().mkpath(ordner + "/config/orvenpos");
    {
        basis::Einstellungen e(ini);
        e.laden();
        // The network-drive folder points at the first register's data folder, so both registers
        // write to one database; "KASSE2" keeps its chain separate.
        for (const auto& [k, v] : {std::pair{"sw_rksv2017.StateOn", QVariant(true)},
                                   {"ed_kassenID.Text", "KASSE2"},
                                   {"ed_kassanummer.Text", "2"},
                                   {"ed_mwst_a.Text", "20"},
                                   {"ed_mwst_b.Text", "10"},
                                   {"ed_mwst_c.Text", "13"},
                                   {"ed_mwst_d.Text", "0"},
                                   {"ed_netzlaufwerkordner.Visible", true},
                                   {"ed_netzlaufwerkordner.Text", a.u.datenordner()}})
            e.setzen(k, v);
        // Saved before the tool starts, because the tool reads this file at its own start-up.
        e.speichern();
    }
    // Each call runs the tool as a separate process for the given number of sales, with the card
    // folder shared; a failed ASSERT here only leaves the lambda.
    auto zweiteKasse = [&](int verkaeufe) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("ORVENPOS_HOME", ordner);
        env.insert("XDG_CONFIG_HOME", ordner + "/config");
        env.insert("ORVENPOS_SIGNATURKARTE", a.kartenordner());
        p.setProcessEnvironment(env);
        p.start(ORVENPOS_BIN_DIR "/orvenpos-demodaten", {"--verkaeufe", QString::number(verkaeufe)});
        ASSERT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    };
    // Receipts of both registers interleave in the one database: one sale on the first, then two
    // on the second, three times over.
    for (int runde = 0; runde < 3; ++runde) {
        a.verkaufen(Zahlknopf::Bargeld, {{"A20", "2"}});
        zweiteKasse(2);
    }
    a.verkaufen(Zahlknopf::Gutschrift, {{"B10", "1"}});

    // The file is reloaded to read the AES key that the second register stored for itself.
    basis::Einstellungen zweite(ini);
    zweite.laden();
    const Kettenbericht k1 = a.kette({{1, a.aes().toLatin1()}});
    // The second chain is checked straight from the main database file under its own register id
    // and key.
    const Kettenbericht k2 =
        KettePruefen(a.u.hauptdatei(), "KASSE2", {{1, zweite.text("ed_benutzerschluessel.Text").toLatin1()}});
    EXPECT_TRUE(k1.fehler.isEmpty()) << qPrintable(k1.fehler.join('\n'));
    EXPECT_TRUE(k2.fehler.isEmpty()) << qPrintable(k2.fehler.join('\n'));
    // Five receipts: the start receipt, 3 sales at 2 euro and one credit note of 1 euro, giving
    // 600 - 100 = 500 cents.
    EXPECT_EQ(k1.belege, 5);
    EXPECT_EQ(k1.umsatz, 500);
    EXPECT_EQ(k2.belege, 7) << "its start receipt and six sales";
}

// A counter beyond 2^31 cents (21.4 million euro) stays exact in storage and on the receipt.
TEST(RksvSignatur, ZaehlerUeber32Bit) {
    RksvLaden l;
    l.startbeleg();
    // A sale holds at most 9.999.999,99 (positions up to 999.999,99): three of them near the limit.
    const QList<RksvLaden::Posten> gross(10, RksvLaden::Posten{"A20", "999999,99"});
    for (int i = 0; i < 3; ++i)
        l.verkaufen(Zahlknopf::Bargeld, gross);
    // 3 × 999999990 cents = 2999999970, plus 30 + 1 cents gives 3000000001, which is above 2^31 -
    // 1 = 2147483647.
    const kasse::Beleg b = l.verkaufen(Zahlknopf::Bargeld, {{"A20", "0,30"}, {"B10", "0,01"}});
    EXPECT_EQ(zaehler(l, b.nummer), 3000000001LL);
    // A20 lands in the first amount field and B10 in the second.
    EXPECT_EQ(nutzdaten(l, b.nummer).section('_', 5, 6), "0,30_0,01");
    const Kettenbericht k = l.kette({{1, l.aes().toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.umsatz, 3000000001LL);
}
