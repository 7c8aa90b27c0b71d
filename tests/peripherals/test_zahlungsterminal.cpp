// Card payments and the end-of-day cut through our driver program, with a
// real register core on a temporary data folder.
#include "Terminalladen.h"
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "peripherals/Zahlungsterminal.h"
#include "peripherals/ZvtAuftrag.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>

using namespace basis;
using namespace kasse;
using namespace peripherals;

namespace {

// Fixture for card-payment tests: a test shop with the ZVT switch on and a terminal IP padded with
// spaces. The expected journal lines below show the address without the spaces. The fake driver is
// built on the same environment as the shop.
struct Kartenzahlung : ::testing::Test {
    Testladen laden{[](Einstellungen& e) {
        e.setzen("sw_terminal_zvt.StateOn", true);
        e.setzen("ed_IPTerminal.Text", " 127.0.0.1 ");
    }};
    // Members are initialised in declaration order, so `laden` and its environment `u` exist
    // before the driver is built from them.
    Zvttreiber treiber{laden.u};
    // These references point into `laden` and stay valid only while the fixture lives.
    Einstellungen& e = laden.e();
    Verkauf& v = laden.verkauf();

    void SetUp() override {
        laden.artikel("A", 1, 12.50);
        laden.artikel("B", 2, 3.00);
    }
    // Completes the current sale with the given button and returns the stored receipt number. Any
    // exception from the completion passes straight to the caller.
    int abschliessen(Zahlknopf knopf) { return laden.kasse().abschliessen(knopf).nummer; }
    // The text the completion refused or rolled back with; empty when it stored the sale.
    template <class Fehlerart> QString scheitert(Zahlknopf knopf) {
        try {
            abschliessen(knopf);
        } catch (const Fehlerart& f) {
            return f.text();
        }
        // This is reached only when the completion returned normally. An exception of any type
        // other than `Fehlerart` escapes and fails the test instead.
        ADD_FAILURE() << "stored";
        return {};
    }
    // Checks that a failed completion left the sale open: no rows in the main database, and the
    // same number of local rows and on-screen positions as before.
    void nichtsGespeichert(int positionen) {
        EXPECT_TRUE(laden.zeilen().isEmpty());
        EXPECT_EQ(laden.lokaleZeilen(), positionen);
        EXPECT_EQ(v.positionen().size(), positionen);
    }
    // Taking the minimum over all rows of the receipt turns the per-row payment type into one
    // value.
    int zahlungsart(int nummer) {
        return laden.wert("select min(Zahlungsart) from Barverkaeufe where Barverkauf_nr = ?", {nummer}).toInt();
    }
    // Makes every insert into Barverkaeufe abort with "Platte voll". The steps before the insert,
    // such as the card payment, still run, and then the transaction fails.
    void sperren() {
        laden.dm().haupt().ausfuehren("create trigger sperre before insert on Barverkaeufe "
                                      "begin select raise(abort, 'Platte voll'); end");
    }
    // Drops the trigger with no IF EXISTS, so it must follow a `sperren()`.
    void entsperren() { laden.dm().haupt().ausfuehren("drop trigger sperre"); }
};

using Werte = QList<QPair<QString, QVariant>>;

} // namespace

// Checks that the jobs for the driver carry their keys in a fixed order. Serial jobs leave out IP
// and Port. The "Dialog" key appears only when the last argument of `Zahlungsauftrag` is true. A
// cut (Funktion 2) carries no amount. Amounts are in cents: 1250 for 12,50.
TEST(ZvtAuftrag, WerteInIhrerReihenfolge) {
    const Terminalanschluss lan{"LAN", "127.0.0.1", 22000};
    const Terminalanschluss seriell{"COM3", "", 0};
    const struct {
        const char* fall;
        Zvtwerte auftrag;
        Werte erwartet;
    } faelle[] = {
        {"Zahlung LAN",
         Zahlungsauftrag(1250, lan, 3, true, true),
         {{"Funktion", 0},
          {"Betrag", 1250},
          {"COM", "LAN"},
          {"IP", "127.0.0.1"},
          {"Port", 22000},
          {"KasseNr", 3},
          {"Kassedruck", 1},
          {"Dialog", 1}}},
        {"Zahlung seriell, ohne Dialog",
         Zahlungsauftrag(499, seriell, 1, false, false),
         {{"Funktion", 0}, {"Betrag", 499}, {"COM", "COM3"}, {"KasseNr", 1}, {"Kassedruck", 0}}},
        {"Kassenschnitt LAN",
         Kassenschnittauftrag(lan, 2),
         {{"Funktion", 2}, {"COM", "LAN"}, {"IP", "127.0.0.1"}, {"Port", 22000}, {"KasseNr", 2}}},
        {"Kassenschnitt seriell", Kassenschnittauftrag(seriell, 2), {{"Funktion", 2}, {"COM", "COM3"}, {"KasseNr", 2}}},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // The sizes are asserted first so the index loop cannot run past the shorter list.
        ASSERT_EQ(f.auftrag.size(), f.erwartet.size());
        for (qsizetype i = 0; i < f.auftrag.size(); ++i) {
            EXPECT_EQ(f.auftrag[i].first, f.erwartet[i].first);
            // Values are compared by their text form, so an expected 1250 matches a stored number
            // or string that prints as 1250.
            EXPECT_EQ(f.auftrag[i].second.toString(), f.erwartet[i].second.toString())
                << f.erwartet[i].first.toStdString();
        }
    }
}

// A debit-card payment over LAN and then a credit-card payment over serial. Each checks the stored
// payment type, the key file the driver reads (`treiber.wert`) and the driver's journal.
TEST_F(Kartenzahlung, LanUndSeriellSoWieDerTreiberSieLiest) {
    treiber.installieren();
    e.setzen("ed_kassanummer.Text", "3");
    e.setzen("cb_zusaetzlicherTerminaldruck.Checked", true);
    laden.erfassen("A", "12,50");
    // The Bankomat button stores payment type 1 and Kreditkarte stores 2, as the checks below
    // expect.
    const int eins = abschliessen(Zahlknopf::Bankomat);
    EXPECT_EQ(zahlungsart(eins), 1);
    EXPECT_EQ(laden.wert("select BarBetrag from Barverkaeufe where Barverkauf_nr = ?", {eins}).toDouble(), 12.5);
    // In the journal line, 1250 is the amount in cents, then come the LAN address with port,
    // register number 3, and 1 for the extra terminal print and for the dialog option.
    EXPECT_EQ(treiber.journal(), QStringList{"Zahlung;1250;LAN 127.0.0.1:22000;3;1;1;0;Zahlung erfolgt"});

    // Serial: "IP" and "Port" of the earlier job stay, and so does "Dialog" = 1 with the option off.
    e.setzen("rg_zahlterminalsetting.ItemIndex", 1);
    // The COM list index maps to COM(index+1), so index 2 becomes "COM3".
    e.setzen("cb_zahlterminalcom.ItemIndex", 2);
    e.setzen("cb_zusaetzlicherTerminaldruck.Checked", false);
    e.setzen("cb_dialogklein.Checked", false);
    laden.erfassen("B", "4,99");
    const int zwei = abschliessen(Zahlknopf::Kreditkarte);
    EXPECT_EQ(zahlungsart(zwei), 2);
    const std::pair<const char*, QVariant> schluessel[] = {
        {"Funktion", 0}, {"Betrag", 499}, {"COM", "COM3"},   {"IP", "127.0.0.1"},
        {"Port", 22000}, {"KasseNr", 3},  {"Kassedruck", 0}, {"Dialog", 1},
    };
    // The key file holds the serial job's values next to the IP and Port left from the LAN job.
    for (const auto& [name, wert] : schluessel)
        EXPECT_EQ(treiber.wert(name).toString(), wert.toString()) << name;
    EXPECT_EQ(treiber.journal().last(), "Zahlung;499;COM3;3;0;1;0;Zahlung erfolgt");

    // Cash never touches the key, with the terminal switched on.
    QFile datei(treiber.schluessel());
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    const QByteArray vorher = datei.readAll();
    datei.close();
    laden.erfassen("A", "12,50");
    abschliessen(Zahlknopf::Bargeld);
    laden.erfassen("A", "12,50");
    abschliessen(Zahlknopf::Speichern);
    ASSERT_TRUE(datei.open(QIODevice::ReadOnly));
    EXPECT_EQ(datei.readAll(), vorher);
    // The journal still has only the two card payments, so neither the cash sale nor the save
    // started the driver.
    EXPECT_EQ(treiber.journal().size(), 2);
}

// A refused card: the completion is refused before anything is stored, the message is logged once,
// and a second attempt on the same sale is approved.
TEST_F(Kartenzahlung, AbgelehntMeldetProtokolliertUndSpeichertNichts) {
    treiber.installieren();
    // The script makes the fake driver refuse with code 3 and "Karte abgelehnt". The approved
    // retry below shows that the refusal applies only once.
    treiber.steuerung("zahlung = code 3 Karte abgelehnt x1\n");
    laden.erfassen("A", "12,50");
    // The cashier's text joins the two parts with "\r". The audit entry joins them with no
    // separator and appends "Fehlerkode:3".
    EXPECT_EQ(scheitert<AbschlussAbgelehnt>(Zahlknopf::Bankomat), "Fehler bei Terminalbezahlung!\rKarte abgelehnt");
    EXPECT_EQ(laden.protokoll("Fehler bei Terminalbezahlung!Karte abgelehnt Fehlerkode:3"), 1);
    EXPECT_EQ(laden.protokoll("Fehler Barverkaufspeicherung%"), 0); // once, by the terminal step
    nichtsGespeichert(1);
    EXPECT_FALSE(v.speichern()); // the total follows the positions again

    // The cashier tries again: the terminal approves this time.
    EXPECT_EQ(zahlungsart(abschliessen(Zahlknopf::Bankomat)), 1);
    // Only the approved attempt charged the card, but both attempts are in the journal.
    EXPECT_EQ(treiber.belastungen(), 1);
    EXPECT_EQ(treiber.journal().size(), 2);
}

// `installieren()` is not called, so there is no key file and the driver counts as not installed.
// A card completion is then rolled back, with the `sm_13` text in front of the
// `nichtInstalliert()` message.
TEST_F(Kartenzahlung, TreiberNichtInstalliert) {
    laden.erfassen("A", "12,50");
    const QString text = Zahlungsterminal::nichtInstalliert();
    EXPECT_TRUE(text.startsWith("orvenpos-zvt ist nicht installiert. Bitte mit \""));
    EXPECT_TRUE(text.endsWith("/orvenpos-zvt --installieren\" installieren!"));
    EXPECT_EQ(laden.kasse().zahlungsterminal().konfigurationPruefen(), text);
    EXPECT_EQ(scheitert<AbschlussZurueckgesetzt>(Zahlknopf::Kreditkarte), Tfrm_strings::text("sm_13") + text);
    // The expected entry is cut to 150 characters, matching the form in which the audit log holds
    // it.
    EXPECT_EQ(laden.protokoll(text.left(150)), 1);
    // A second entry with the `sm_14` prefix is matched by the start of the message and a
    // wildcard.
    EXPECT_EQ(laden.protokoll(Tfrm_strings::text("sm_14") + "orvenpos-zvt ist nicht installiert.%"), 1);
    nichtsGespeichert(1);
    EXPECT_FALSE(QFileInfo::exists(treiber.schluessel())); // asking does not install it
}

// When the driver program cannot be started, because the path in "START" does not exist or is
// empty, this is a refused payment: `AbschlussAbgelehnt` with error code -1.
TEST_F(Kartenzahlung, TreiberStartetNichtIstEineGescheiterteZahlung) {
    treiber.installieren();
    const QString weg = laden.u.pfad("weg/orvenpos-zvt");
    const struct {
        const char* fall;
        QString start;
        QString grund;
    } faelle[] = {
        {"Programm fehlt", weg, "Treiberprogramm " + weg + " kann nicht gestartet werden"},
        {"START leer", "", "Kein Treiberprogramm eingetragen (\"START\" fehlt)"},
    };
    laden.erfassen("A", "12,50");
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        treiber.setzen("START", f.start);
        // What an earlier job left must not be taken for this one's answer.
        treiber.setzen("ErgebnisText", "Zahlung erfolgt");
        // `konfigurationPruefen()` reports a problem in both cases before any completion is tried.
        EXPECT_FALSE(laden.kasse().zahlungsterminal().konfigurationPruefen().isEmpty());
        EXPECT_EQ(scheitert<AbschlussAbgelehnt>(Zahlknopf::Bankomat), "Fehler bei Terminalbezahlung!\r" + f.grund);
        EXPECT_EQ(laden.protokoll(("Fehler bei Terminalbezahlung!" + f.grund + " Fehlerkode:-1").left(150)), 1);
        nichtsGespeichert(1);
    }
    // The driver program never ran, so it wrote no journal line.
    EXPECT_TRUE(treiber.journal().isEmpty());
}

// The card is approved but the sale fails to store. The approval is kept for the same sale and
// reused on each retry until the sale is stored. After that the next sale is charged again, and an
// approval that ends in a cash sale is logged as unused.
TEST_F(Kartenzahlung, GenehmigtAberNichtGespeichertBelastetBeimNaechstenVersuchNichtNochmal) {
    treiber.installieren();
    laden.erfassen("A", "12,50");
    sperren();
    const QString text = scheitert<AbschlussZurueckgesetzt>(Zahlknopf::Bankomat);
    EXPECT_TRUE(text.startsWith(Tfrm_strings::text("sm_13"))) << qPrintable(text);
    EXPECT_TRUE(text.contains("Platte voll")) << qPrintable(text);
    EXPECT_TRUE(text.endsWith("\rDie Kartenzahlung über 12,50 ist genehmigt. Beim nächsten Abschluss dieses Verkaufs "
                              "wird die Karte nicht noch einmal belastet."));
    // The audit entry names the amount and today's date in dd.MM.yyyy form.
    EXPECT_EQ(laden.protokoll("Kartenzahlung genehmigt, Barverkauf nicht gespeichert: 12,50 vom " +
                              QDate::currentDate().toString("dd.MM.yyyy") + " %"),
              1);
    nichtsGespeichert(1);
    EXPECT_EQ(treiber.belastungen(), 1);

    // Still failing, then stored: the card is charged once in all.
    scheitert<AbschlussZurueckgesetzt>(Zahlknopf::Bankomat);
    entsperren();
    const int nr = abschliessen(Zahlknopf::Bankomat);
    EXPECT_EQ(zahlungsart(nr), 1);
    EXPECT_EQ(laden.zeilen().size(), 1);
    EXPECT_EQ(treiber.belastungen(), 1);
    // Two entries: one from the retry that failed again and one from the retry that stored the
    // sale. Both reused the first approval.
    EXPECT_EQ(laden.protokoll("Kartenzahlung 12,50 vom % bereits genehmigt: Karte nicht erneut belastet"), 2);

    // The approval went with that sale: the next one is charged.
    laden.erfassen("A", "12,50");
    // The approval was used up by the stored sale, so this sale charges the card again, which
    // makes two charges.
    abschliessen(Zahlknopf::Kreditkarte);
    EXPECT_EQ(treiber.belastungen(), 2);

    // An approval the cashier does not use (the sale stored as cash) is said in the audit log.
    laden.erfassen("B", "3");
    sperren();
    scheitert<AbschlussZurueckgesetzt>(Zahlknopf::Bankomat);
    entsperren();
    const int bar = abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(zahlungsart(bar), 0);
    // The blocked Bankomat attempt charged the card (the third charge), and the sale was then
    // stored as cash with payment type 0.
    EXPECT_EQ(treiber.belastungen(), 3);
    EXPECT_EQ(laden.protokoll(QStringLiteral("Kartenzahlung 3,00 vom % nicht verwendet: BON Nr. %1 mit Zahlungsart 0 "
                                             "gespeichert")
                                  .arg(bar)),
              1);
}

// Each change to a sale drops the approval it was holding. In every case the sale is cleared, rung
// up as A at 12,50 and approved, and its storage is blocked. The sale is then changed and
// completed, and the test expects a new charge for the new amount in cents.
TEST_F(Kartenzahlung, JedeAenderungDesVerkaufsVerlangtEineNeueZahlung) {
    treiber.installieren();
    const struct {
        const char* fall;
        std::function<void()> aendern;
        const char* cent;
    } faelle[] = {
        {"Position dazu", [&] { laden.erfassen("B", "3"); }, "1550"},
        {"Menge geändert", [&] { laden.tippen("2", Taste::Menge); }, "2500"},
        {"Position gelöscht und gleich wieder erfasst",
         [&] {
             v.PositionLoeschen();
             laden.erfassen("A", "12,50");
         },
         "1250"},
        // Cleared and the same sale rung up again: a new customer, even with equal rows.
        {"neu erfasst",
         [&] {
             // This clears the sale a second time after the loop's own clear, so equal rows rung
             // up again still count as a new sale.
             v.NeuerVerkauf();
             laden.erfassen("A", "12,50");
         },
         "1250"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        v.NeuerVerkauf();
        laden.erfassen("A", "12,50");
        sperren();
        scheitert<AbschlussZurueckgesetzt>(Zahlknopf::Bankomat);
        entsperren();
        const int vorher = treiber.belastungen();
        f.aendern();
        abschliessen(Zahlknopf::Bankomat);
        EXPECT_EQ(treiber.belastungen(), vorher + 1);
        // Field 1 of the journal line, counted from 0 and separated by ';', is the amount in
        // cents.
        EXPECT_EQ(treiber.journal().last().section(';', 1, 1), f.cent);
    }
    // Each approval that went with no sale is in the audit log.
    EXPECT_EQ(laden.protokoll("Kartenzahlung 12,50 vom % nicht verwendet: Verkauf geändert"), 4);
}

TEST_F(Kartenzahlung, DasFensterLebtWaehrendDerTreiberWartet) {
    treiber.installieren();
    // The script makes the fake driver take 1.5 s before it answers.
    treiber.steuerung("dauer = 1.5\n");
    laden.erfassen("A", "12,50");
    int takte = 0;
    QTimer uhr;
    QObject::connect(&uhr, &QTimer::timeout, [&] { ++takte; });
    // A 100 ms timer running for at least 1.5 s can fire up to about 15 times, and the test
    // requires at least 8.
    uhr.start(100);
    QElapsedTimer dauer;
    dauer.start();
    abschliessen(Zahlknopf::Bankomat);
    EXPECT_GE(dauer.elapsed(), 1500);
    EXPECT_GE(takte, 8); // events ran all along, not only after the driver ended
}

namespace {

// Adds a daily closing at the current time. `offen()` counts receipts whose Status is still 0; the
// checks expect it to be 0 after a closing.
struct Kassenschnitt : Kartenzahlung {
    closing::Tagesabrechnung::Lauf abrechnen() { return laden.kasse().kasseAbrechnen(QDateTime::currentDateTime()); }
    int offen() { return laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(); }
};

} // namespace

// The terminal cut runs after the daily closing. A refused cut or a missing driver does not undo
// the closing; it comes back in `Lauf::fehler` and the audit log.
TEST_F(Kassenschnitt, NachDerTagesabrechnungUndIhreFehler) {
    treiber.installieren();
    e.setzen("cb_kassenschnitt.Checked", true);
    laden.erfassen("A", "12,50");
    abschliessen(Zahlknopf::Bankomat);

    closing::Tagesabrechnung::Lauf l = abrechnen();
    EXPECT_TRUE(l.abgerechnet);
    EXPECT_EQ(l.fehler, "");
    EXPECT_EQ(l.ergebnis.belege, 1);
    EXPECT_EQ(offen(), 0);
    EXPECT_EQ(treiber.journal().last(), "Kassenschnitt;;LAN 127.0.0.1:22000;1;;;0;Kassenschnitt erfolgt");
    EXPECT_EQ(treiber.wert("Funktion").toInt(), 2);
    // The 1250 left in the key file comes from the card payment before the cut.
    EXPECT_EQ(treiber.wert("Betrag").toInt(), 1250); // the cut does not write an amount

    // Serial, nothing open, the terminal refuses: the closing stands, the error goes the closing's way.
    e.setzen("rg_zahlterminalsetting.ItemIndex", 1);
    // COM list index 19 is "COM20", which appears in the journal line.
    e.setzen("cb_zahlterminalcom.ItemIndex", 19);
    treiber.steuerung("kassenschnitt = abgelehnt Terminal gesperrt\n");
    l = abrechnen();
    EXPECT_TRUE(l.abgerechnet);
    // No receipt was open, yet the cut still ran and was refused.
    EXPECT_EQ(l.ergebnis.belege, 0);
    EXPECT_EQ(l.fehler, Tfrm_strings::text("sm_13") + "Fehler bei Kassenschnitt!\rTerminal gesperrt");
    EXPECT_EQ(laden.protokoll("Fehler Tagesabrechnung:Firma 1/Kassa 1 Fehler bei Kassenschnitt!\rTerminal gesperrt"),
              1);
    EXPECT_EQ(treiber.journal().last(), "Kassenschnitt;;COM20;1;;;1;Terminal gesperrt");

    // A sale closed although the driver is gone: the closing's message names the missing driver.
    laden.erfassen("A", "12,50");
    abschliessen(Zahlknopf::Bargeld);
    // Removing the key file leaves the driver not installed.
    QFile::remove(treiber.schluessel());
    l = abrechnen();
    EXPECT_TRUE(l.abgerechnet);
    EXPECT_EQ(offen(), 0);
    EXPECT_EQ(l.fehler, Tfrm_strings::text("sm_13") + Zahlungsterminal::nichtInstalliert());
    // There are still three journal lines: the payment and the two cuts. The cash sale and the
    // closing without a driver added none.
    EXPECT_EQ(treiber.journal().size(), 3);
}

// The cut runs only when both the terminal switch and the cut check box are on. Removing the
// journal file before each case makes the line count belong to that case alone.
TEST_F(Kassenschnitt, NurMitSchalterUndHaken) {
    treiber.installieren();
    const struct {
        bool terminal, kassenschnitt;
        int laeufe;
    } faelle[] = {{true, false, 0}, {false, true, 0}, {true, true, 1}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(testing::Message() << f.terminal << f.kassenschnitt);
        QFile::remove(treiber.journaldatei());
        e.setzen("sw_terminal_zvt.StateOn", f.terminal);
        e.setzen("cb_kassenschnitt.Checked", f.kassenschnitt);
        const closing::Tagesabrechnung::Lauf l = abrechnen();
        EXPECT_TRUE(l.abgerechnet);
        EXPECT_EQ(l.fehler, "");
        EXPECT_EQ(treiber.journal().size(), f.laeufe);
    }
}
