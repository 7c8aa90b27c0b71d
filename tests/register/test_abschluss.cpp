/*
 * Tests of completing a sale on a real test shop. They cover the columns and VAT split stored in
 * Barverkaeufe, the payment type for each button, and how each failure leaves the sale: checks
 * before the transaction, errors inside it, and a printer, drawer, card terminal or another
 * register that fails. Two doubles replace the receipt printer and the card terminal through the
 * completion's ports, which `portsAendern` reads, changes and writes back. `nichtsGespeichert` is
 * the common check that a failed completion kept the sale for another try.
 */
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "data/SqlDialect.h"
#include "data/Tdm_datenbank.h"
#include "peripherals/Kassenlade.h"
#include "register/Abschluss.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace basis;
using namespace data;
using namespace kasse;

namespace {

// A receipt printer that fails as a real one can.
class BrennenderDrucker : public Belegdrucker {
public:
    // Counts `vorbereiten` calls. `gedruckt` collects the numbers of printed receipts, and while
    // `brennt` is true every print throws `DruckFehler`.
    int vorbereitet = 0;
    QList<int> gedruckt;
    bool brennt = true;
    void vorbereiten() override { ++vorbereitet; }
    void drucken(const Beleg& b) override {
        if (brennt) throw DruckFehler("Drucker brennt");
        gedruckt << b.nummer;
    }
};

// A card terminal that refuses every payment and counts its calls.
class AbgelehnteKarte : public Kartenterminal {
public:
    int versuche = 0;
    Antwort bezahlen(Geld) override {
        ++versuche;
        return {Ergebnis::Abgelehnt, QStringLiteral("Fehler bei Terminalbezahlung!\rKarte abgelehnt")};
    }
};

struct AbschlussTest : ::testing::Test {
    Testladen laden;
    Tdm_datenbank& dm = laden.dm();
    Einstellungen& e = laden.e();
    Verkauf& v = laden.verkauf();

    void SetUp() override {
        laden.artikel("A", 1, 12.00);
        laden.artikel("B", 2, 5.50);
        laden.artikel("C", 1, 3.00);
        laden.artikel("N", 7, 1.00); // no VAT band
    }
    int abschliessen(Zahlknopf knopf) { return laden.kasse().abschliessen(knopf).nummer; }
    // Price and quantity are passed as text in the register's decimal form, with quantity "1" by
    // default.
    void erfassen(const QString& nr, const char* preis, const char* menge = "1") {
        laden.erfassen(nr, QString::fromUtf8(preis), QString::fromUtf8(menge));
    }
    // `p` is a copy of the ports, so a change takes effect only through the `portsSetzen` call at
    // the end.
    void portsAendern(const std::function<void(Abschlussports&)>& aendern) {
        Abschlussports p = laden.kasse().abschluss().ports();
        aendern(p);
        laden.kasse().abschluss().portsSetzen(p);
    }
    // The sale stays for another try: local positions and screen unchanged, nothing stored.
    void nichtsGespeichert(int positionen) {
        EXPECT_TRUE(laden.zeilen().isEmpty());
        EXPECT_EQ(laden.lokaleZeilen(), positionen);
        EXPECT_EQ(v.positionen().size(), positionen);
    }
};

} // namespace

// A at 12 and B at 5,50 make 17,50. A is taxed at 20 %, so gross 12 splits into net 10 and VAT 2;
// B at 10 % splits 5,50 into net 5 and VAT 0,50. Each row of the receipt carries the same
// receipt-level columns, and a cash sale puts the full amount in Barbetrag2.
TEST_F(AbschlussTest, MwStAufteilungUndAlleSpaltenEinesBarverkaufs) {
    erfassen("A", "12");
    erfassen("B", "5,50");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1); // the first receipt on an empty table
    const auto r = laden.zeilen();
    ASSERT_EQ(r.size(), 2);
    const struct {
        const char* spalte;
        QVariant wert;
    } erwartet[] = {
        {"Barverkauf_nr", 1},        {"Firma", 1},          {"Periode_bv", 20120101}, {"Filiale", 0},
        {"Kassa", 1},                {"Kunde", 0},          {"Status", 0},            {"BarBetrag", 17.50},
        {"Barbetrag2", 17.50},       {"Zahlungsart", 0},    {"Zahlungsart2", 0},      {"MWSTABetrag", 2.00},
        {"MWSTBBetrag", 0.50},       {"MWSTCBetrag", 0.0},  {"NettoABetrag", 10.00},  {"NettoBBetrag", 5.00},
        {"KundeBruttoNetto", 0},     {"AngNr", -1},         {"KartenBelegNr", -1},    {"Periode_au_merken", -1},
        {"Auftrag_nr_merken", -1},   {"AusserhausMwSt", -1}, {"KassenID", "1"},       {"JWSSignatur", "A"},
        {"Signaturzertifikat", "A"}, {"Anfangsbestand", 0}, {"TagesabrechnungNummer", 0}, {"Angestellte", ""},
        {"Benutzer", ""},
    };
    // The receipt-level values are checked on each row. Doubles are compared as numbers and
    // everything else as text.
    for (const Zeile& zeile : r)
        for (const auto& x : erwartet) {
            const QVariant ist = zeile.wert(QLatin1String(x.spalte));
            if (x.wert.typeId() == QMetaType::Double) EXPECT_DOUBLE_EQ(ist.toDouble(), x.wert.toDouble()) << x.spalte;
            else EXPECT_EQ(ist.toString(), x.wert.toString()) << x.spalte;
        }
    EXPECT_EQ(r[0].wert(u"Position_X").toInt(), 1);
    EXPECT_EQ(r[1].wert(u"Position_X").toInt(), 2);
    EXPECT_EQ(r[0].wert(u"ArtikelMwSt").toDouble(), 20);
    EXPECT_EQ(r[1].wert(u"MwStProzent").toDouble(), 10);
    // Both rows share one capture time.
    EXPECT_EQ(r[0].wert(u"Erfassung"), r[1].wert(u"Erfassung"));
    // The closing time stays at the null time until a daily closing sets it.
    EXPECT_EQ(dm.dialekt().zeitLesen(r[0].wert(u"Tagesabrechnung")), Nullzeit());
    EXPECT_EQ(r[0].wert(u"ID_Barverkaufspositionen").toInt() + 1, r[1].wert(u"ID_Barverkaufspositionen").toInt());
    // The next sale starts empty; the stored split is on screen.
    EXPECT_EQ(laden.lokaleZeilen(), 0);
    EXPECT_TRUE(v.positionen().isEmpty());
    EXPECT_EQ(v.gesamtbetrag(), G("0"));
    EXPECT_EQ(v.mwst()[0], G("2"));
    EXPECT_EQ(v.mwst()[1], G("0,50"));
}

// A credit note stores negative quantity and amount with payment type 5 and no Barbetrag2. Two of
// C at 3 give -6,00; at 20 % this is net -5 and VAT -1. Save stores type 0 with the full amount,
// and a credit card with no terminal stores type 2 with Barbetrag2 0.
TEST_F(AbschlussTest, GutschriftSpeichernUndFuenfRappen) {
    erfassen("C", "3", "2");
    EXPECT_EQ(abschliessen(Zahlknopf::Gutschrift), 1);
    auto r = laden.zeilen("Barverkauf_nr = 1");
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r[0].wert(u"Menge").toDouble(), -2);
    EXPECT_EQ(r[0].wert(u"BarBetrag").toDouble(), -6.00);
    EXPECT_EQ(r[0].wert(u"Zahlungsart").toInt(), 5);
    EXPECT_EQ(r[0].wert(u"Barbetrag2").toDouble(), 0);
    EXPECT_EQ(r[0].wert(u"MWSTABetrag").toDouble(), -1.00);

    erfassen("A", "12");
    EXPECT_EQ(abschliessen(Zahlknopf::Speichern), 2);
    r = laden.zeilen("Barverkauf_nr = 2");
    EXPECT_EQ(r[0].wert(u"Zahlungsart").toInt(), 0);
    EXPECT_EQ(r[0].wert(u"Barbetrag2").toDouble(), 12.00);

    erfassen("A", "12");
    EXPECT_EQ(abschliessen(Zahlknopf::Kreditkarte), 3); // without a terminal: no card step
    EXPECT_EQ(laden.zeilen("Barverkauf_nr = 3")[0].wert(u"Zahlungsart").toInt(), 2);
    EXPECT_EQ(laden.zeilen("Barverkauf_nr = 3")[0].wert(u"Barbetrag2").toDouble(), 0);

    // With this setting the cash total is rounded to 0,05: 1,02 + 2,01 = 3,03 becomes 3,05.
    e.setzen("rg_banknoten.ItemIndex", 1);
    erfassen("N", "1,02");
    erfassen("N", "2,01");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 4);
    r = laden.zeilen("Barverkauf_nr = 4");
    EXPECT_EQ(r[0].wert(u"BarBetrag").toDouble(), 3.05);
    EXPECT_EQ(r[0].wert(u"MWSTABetrag").toDouble(), 0); // outside every band
    EXPECT_EQ(r[0].wert(u"ArtikelMwSt").toDouble(), 0);
}

// A local position with an empty article is skipped but keeps its place, so the stored rows get
// Position_X 1 and 3.
TEST_F(AbschlussTest, PositionOhneArtikelLaesstLueckeInPositionX) {
    erfassen("A", "12");
    dm.lokal().ausfuehren("insert into Artikelpositionen (ID_Artikelposition, Artikel, Menge, Preis) values (50, '', 1, 0)");
    dm.lokal().ausfuehren("insert into Artikelpositionen (ID_Artikelposition, Artikel, Menge, Preis) values (60, 'B', 1, 5.5)");
    // Reloads the sale so the rows inserted straight into the local table become positions.
    v.laden();
    abschliessen(Zahlknopf::Bargeld);
    const auto r = laden.zeilen();
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].wert(u"Position_X").toInt(), 1);
    EXPECT_EQ(r[1].wert(u"Position_X").toInt(), 3);
}

// The Kassenbuch insert fails after the sale's rows are written, and the whole transaction rolls
// back with no transaction left open. Because nothing was committed, the retry once the trigger is
// removed gets receipt number 1 again.
TEST_F(AbschlussTest, FehlerNachDenZeilenRolltAllesZurueck) {
    FehlerBei(dm.haupt(), "voll", "Kassenbuch", "insert", {}, "Platte voll");
    erfassen("A", "12");
    erfassen("B", "5,50");
    try {
        abschliessen(Zahlknopf::Bargeld);
        FAIL();
    } catch (const AbschlussZurueckgesetzt& f) {
        EXPECT_TRUE(f.text().startsWith("Ein Fehler ist aufgetreten!Transaktion wurde zurückgesetzt.Fehler:")) << qPrintable(f.text());
        EXPECT_TRUE(f.text().contains("Platte voll")) << qPrintable(f.text());
    }
    nichtsGespeichert(2);
    EXPECT_EQ(laden.protokoll("Fehler Barverkaufspeicherung: %Platte voll%"), 1);
    EXPECT_EQ(dm.haupt().transaktionsTiefe(), 0);

    // The same sale goes through once the disk has room.
    FehlerBeenden(dm.haupt(), "voll", "Kassenbuch");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    EXPECT_EQ(laden.zeilen().size(), 2);
}

// The stored sale is the record: the receipt prints after the commit, and a
// printer that fails loses no sale; the cashier reads that it can be printed again.
TEST_F(AbschlussTest, DruckerFehlerNachDemSpeichernVerliertKeinenVerkauf) {
    BrennenderDrucker drucker;
    portsAendern([&](Abschlussports& p) { p.drucker = &drucker; });
    erfassen("A", "12");
    erfassen("B", "5,50");
    // A print failure is not thrown. It comes back in `Beleg::druckfehler`, and the sale is
    // already committed.
    const Beleg b = laden.kasse().abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(b.nummer, 1);
    EXPECT_EQ(b.druckfehler, "BON Nr. 1 ist gespeichert, wurde aber nicht gedruckt: Drucker brennt\rMit \"BON "
                             "drucken\" kann er nachgedruckt werden.");
    EXPECT_EQ(laden.zeilen().size(), 2);
    EXPECT_EQ(laden.lokaleZeilen(), 0);
    EXPECT_EQ(laden.protokoll("BON Nr. 1 nicht gedruckt: Drucker brennt"), 1);
    EXPECT_EQ(drucker.vorbereitet, 1); // found before the database was locked
    drucker.brennt = false;
    erfassen("A", "12");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 2);
    // With the printer working again, only receipt 2 is printed. Receipt 1 is not printed again by
    // itself.
    EXPECT_EQ(drucker.gedruckt, QList<int>{2});
}

// With no receipt printer and no cash book in the ports, each missing one adds one audit entry for
// the receipt.
TEST_F(AbschlussTest, OhneBondruckerUndKassenbuchWirdEsProtokolliert) {
    portsAendern([](Abschlussports& p) {
        p.drucker = nullptr;
        p.kassenbuch = nullptr;
    });
    erfassen("A", "12");
    abschliessen(Zahlknopf::Bargeld);
    EXPECT_EQ(laden.protokoll("BON Nr. 1 nicht gedruckt: kein Bondrucker eingerichtet"), 1);
    EXPECT_EQ(laden.protokoll("BON Nr. 1 nicht im Kassenbuch: Kassenbuch nicht eingerichtet"), 1);
    // "SPEICH." prints nothing unless the RTF copy is asked for; the cash book off says nothing.
    e.setzen("sw_kassenbuch.StateOn", false);
    erfassen("A", "12");
    abschliessen(Zahlknopf::Speichern);
    EXPECT_EQ(laden.protokoll("BON Nr. 2 %"), 0);
}

TEST_F(AbschlussTest, FehlerMittenImSchreibenUndNullpreiseUndFehlenderArtikel) {
    erfassen("A", "12");
    erfassen("B", "5,50");
    // The database itself refuses the second row.
    FehlerBei(dm.haupt(), "zweite", "Barverkaeufe", "insert", "new.Position_X = 2", "Platte voll");
    EXPECT_THROW(abschliessen(Zahlknopf::Bargeld), AbschlussZurueckgesetzt);
    nichtsGespeichert(2);
    FehlerBeenden(dm.haupt(), "zweite", "Barverkaeufe");

    // With this option a position priced 0 is refused inside the transaction, so the rows are
    // rolled back. The sale now holds three positions: A, B and C.
    e.setzen("cb_nullpreise.Checked", true);
    erfassen("C", "0");
    try {
        abschliessen(Zahlknopf::Bargeld);
        FAIL();
    } catch (const AbschlussZurueckgesetzt& f) {
        EXPECT_TRUE(f.text().endsWith("Eine Position mit Preis 0 ist vorhanden!Abrechnung nicht möglich!"));
    }
    nichtsGespeichert(3);
    e.setzen("cb_nullpreise.Checked", false);

    // The master row is read while storing, so deleting B now makes the completion fail. The
    // message names the article after "Artikel: ".
    dm.haupt().ausfuehren("delete from Artikelstamm where Artikel = 'B'");
    try {
        abschliessen(Zahlknopf::Bargeld);
        FAIL();
    } catch (const AbschlussZurueckgesetzt& f) {
        EXPECT_TRUE(f.text().endsWith("Artikel  nicht vorhanden!Transaktion wird abgebrochen.Artikel: B"));
    }
    nichtsGespeichert(3);
}

// The VAT category is read when the sale is stored (inside its transaction),
// not taken from the moment the position was rung up.
TEST_F(AbschlussTest, SteuerklasseWirdInDerTransaktionGelesen) {
    erfassen("A", "12");
    // A is switched to VAT 2 after it was rung up. Gross 12 at 10 % gives VAT 12 - 12/1,1 = 1,09
    // and nothing in band A.
    dm.haupt().ausfuehren("update Artikelstamm set MWST = 2 where Artikel = 'A'");
    abschliessen(Zahlknopf::Bargeld);
    const auto r = laden.zeilen();
    EXPECT_DOUBLE_EQ(r[0].wert(u"MWSTABetrag").toDouble(), 0);
    EXPECT_DOUBLE_EQ(r[0].wert(u"MWSTBBetrag").toDouble(), 1.09);
    EXPECT_DOUBLE_EQ(r[0].wert(u"ArtikelMwSt").toDouble(), 10);
}

// Refusals that come before the transaction throw `AbschlussAbgelehnt` and leave the sale as it
// was. The cases are: no positions, either fiscal regime switched on, both regimes at once (also
// logged), and a screen total that differs from the positions.
TEST_F(AbschlussTest, PruefungenVorDerTransaktion) {
    EXPECT_THROW(abschliessen(Zahlknopf::Bargeld), AbschlussAbgelehnt); // no positions: sm_9

    erfassen("A", "12");
    const struct {
        const char* schalter;
        const char* text;
    } faelle[] = {
        {"sw_kassensichv.StateOn", "Abrechnung kann nicht durchgeführt werde wegen TSE!"},
        {"sw_rksv2017.StateOn",
         "Karte nicht aktiv!\rWarten Sie bitte bis links oben *Kartenleser betriebsbereit* steht und\r\rschließen Sie "
         "bitte diese Meldung"},
    };
    for (const auto& f : faelle) {
        e.setzen(QLatin1String(f.schalter), true);
        try {
            abschliessen(Zahlknopf::Bargeld);
            ADD_FAILURE() << f.schalter;
        } catch (const AbschlussAbgelehnt& x) {
            EXPECT_EQ(x.text(), QString::fromUtf8(f.text));
        }
        e.setzen(QLatin1String(f.schalter), false);
        nichtsGespeichert(1);
    }
    // Both regimes at once are refused and logged.
    e.setzen("sw_kassensichv.StateOn", true);
    e.setzen("sw_rksv2017.StateOn", true);
    EXPECT_THROW(abschliessen(Zahlknopf::Bargeld), AbschlussAbgelehnt);
    EXPECT_EQ(laden.protokoll("Es kann nicht RKSV und KassenSichV%"), 1);
    e.setzen("sw_kassensichv.StateOn", false);
    e.setzen("sw_rksv2017.StateOn", false);

    // The screen's total no longer matches the positions.
    dm.lokal().ausfuehren("update Artikelpositionen set Preis = 13");
    try {
        abschliessen(Zahlknopf::Bargeld);
        FAIL();
    } catch (const AbschlussAbgelehnt& x) {
        EXPECT_EQ(x.text(), "Differenz in der Kalkulation!");
    }
    // Reloading the sale makes its total match the positions again.
    v.laden();

    // A card payment with the terminal switched on but no terminal to talk to.
    e.setzen("sw_terminal_zvt.StateOn", true);
    // This failure comes from the card step inside the completion, so it is a rollback rather than
    // a refusal.
    EXPECT_THROW(abschliessen(Zahlknopf::Bankomat), AbschlussZurueckgesetzt);
    nichtsGespeichert(1);
}

// A refused card throws `AbschlussAbgelehnt` with the terminal's text, calls the terminal once and
// adds no audit entry of its own. A cash sale afterwards leaves the terminal alone.
TEST_F(AbschlussTest, AbgelehnteKarteMeldetEinmalUndSpeichertNichts) {
    AbgelehnteKarte karte;
    portsAendern([&](Abschlussports& p) { p.kartenterminal = &karte; });
    e.setzen("sw_terminal_zvt.StateOn", true);
    erfassen("A", "12");
    const int vorher = laden.wert("select count(*) from Protokoll").toInt();
    try {
        abschliessen(Zahlknopf::Kreditkarte);
        FAIL();
    } catch (const AbschlussAbgelehnt& f) {
        EXPECT_EQ(f.text(), "Fehler bei Terminalbezahlung!\rKarte abgelehnt");
    }
    EXPECT_EQ(karte.versuche, 1);
    EXPECT_EQ(laden.wert("select count(*) from Protokoll").toInt(), vorher); // the terminal step logs, not we
    nichtsGespeichert(1);
    // Cash does not touch the terminal.
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
    EXPECT_EQ(karte.versuche, 1);
}

// The drawer opens only for a button whose option is on, and only after the sale is stored. With
// cash it writes one raw job file beside the receipt. When the print folder is replaced by a plain
// file, the drawer cannot open, yet the sale is stored and the failure shows as a status text and
// one audit entry.
TEST_F(AbschlussTest, KassenladeOeffnetNachDemSpeichernUndIhrFehlerKostetDenVerkaufNicht) {
    e.setzen("cb_kassaoeffnen_bargeld.Checked", true);
    erfassen("A", "12");
    abschliessen(Zahlknopf::Speichern); // "save" has no drawer option set
    const QDir druck(laden.u.pfad("daten/Sicherungen/Druck"));
    EXPECT_TRUE(druck.entryList(QDir::Files).isEmpty());

    erfassen("A", "12");
    abschliessen(Zahlknopf::Bargeld);
    // The drawer's raw job beside the receipt.
    const QStringList jobs = druck.entryList({"*.bin"}, QDir::Files);
    ASSERT_EQ(jobs.size(), 1);
    QFile job(druck.filePath(jobs.first()));
    ASSERT_TRUE(job.open(QIODevice::ReadOnly));
    EXPECT_EQ(job.readAll(), QByteArray("\x1b\x70\x00\x37\xff", 5));

    // The drawer cannot be reached: the paid sale is stored all the same, and the
    // drawer says so (status text and one audit entry), not only a file.
    QDir(druck).removeRecursively();
    // A file now takes the print folder's path, so nothing can be written into that folder.
    QFile sperre(laden.u.pfad("daten/Sicherungen/Druck"));
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly));
    sperre.close();
    e.setzen("cb_kassaoeffnen_speichern.Checked", true); // "save" prints no receipt into the blocked folder
    erfassen("A", "12");
    EXPECT_EQ(abschliessen(Zahlknopf::Speichern), 3);
    EXPECT_EQ(laden.zeilen().size(), 3);
    EXPECT_EQ(laden.lokaleZeilen(), 0);
    EXPECT_TRUE(laden.kasse().kassenlade().hinweis().startsWith("Kassenlade nicht geöffnet: "));
    EXPECT_EQ(laden.protokoll("Kassenlade nicht geöffnet: %"), 1);
    EXPECT_EQ(laden.protokoll("Fehler Barverkaufspeicherung%"), 0);
}

// A second connection to the same main file holds a write transaction. The completion waits the
// short time set here and then rolls back with the "belegt" message while keeping the local
// position. Once the other connection commits, the same sale stores as receipt 1.
TEST_F(AbschlussTest, BelegteDatenbankGibtKlareMeldungUndVerliertNichts) {
    erfassen("A", "12");
    Tdm_datenbank andere("andereKasse");
    andere.HauptdatenbankOeffnen(laden.u.hauptdatei());
    for (const QString& s : andere.dialekt().beginSchreibtransaktion()) andere.haupt().ausfuehren(s);
    dm.haupt().wartezeitSetzen(200);
    try {
        abschliessen(Zahlknopf::Bargeld);
        FAIL();
    } catch (const AbschlussZurueckgesetzt& f) {
        EXPECT_TRUE(f.text().contains("Die Datenbank ist gerade durch eine andere Kasse belegt.")) << qPrintable(f.text());
    }
    EXPECT_EQ(laden.lokaleZeilen(), 1);
    andere.haupt().ausfuehren("COMMIT");
    EXPECT_EQ(abschliessen(Zahlknopf::Bargeld), 1);
}
