/*
 * Tests the daily closing: one closing-number sequence per company across registers, how each
 * closed row is stamped, sums per payment type and per article group, and period queries over
 * whole days. They also cover the full rollback on failure, rebuilding kept sums for closings
 * whose rows were moved, the register's closing with a card-terminal end-of-day, and the location
 * record built from settings. The Abrechnung fixture sets up a shop with the cash book off and two
 * articles, with B in group 5. fremderBeleg writes open rows straight into the table, as another
 * register or older data would.
 */
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "closing/Kassenschnitt.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QProcess>
#include <gtest/gtest.h>

using namespace basis;
using namespace closing;
using namespace kasse;

namespace {

struct Abrechnung : ::testing::Test {
    // The settings hook turns the cash book off, so nothing here depends on cash-book entries.
    Testladen laden{[](Einstellungen& e) { e.setzen("sw_kassenbuch.StateOn", false); }};
    data::Tdm_datenbank& dm = laden.dm();
    // Declared after laden, and members are initialised in declaration order, so laden.dm()
    // already exists when t is built.
    Tagesabrechnung t{laden.dm(), laden.e()};

    void SetUp() override {
        laden.artikel("A", 1, 12.00, {}, "Kerze");
        laden.artikel("B", 2, 5.50, {}, "Honig");
        // Gives B the group Imkerei, while A stays in its default group.
        dm.haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (5, 'Imkerei')");
        dm.haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 5 where Artikel = 'B'");
    }
    int verkaufen(const QList<std::pair<const char*, const char*>>& positionen,
                  Zahlknopf knopf = Zahlknopf::Speichern) {
        for (const auto& [nr, preis] : positionen)
            laden.erfassen(QLatin1String(nr), QString::fromUtf8(preis));
        return laden.kasse().abschliessen(knopf).nummer;
    }
    // A receipt written by another register (its own Kassa), straight into the table.
    void fremderBeleg(int kassa, int nr, double betrag, int zahlungsart = 0) {
        // Writes one open row (Status 0, placeholder closing time). BarBetrag and NettoABetrag are
        // set to the amount, VAT is 0 and Barbetrag2 is not given.
        dm.haupt().ausfuehren(
            "insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, Barverkauf_nr, Position_X, "
            "Filiale, "
            "Kassa, Erfassung, Kunde, Artikel, Menge, Preis, Rabatt, Einkaufspreis, Status, Tagesabrechnung, "
            "BarBetrag, "
            "Zahlungsart, KundeBruttoNetto, MWSTABetrag, NettoABetrag) values (?, 1, 20120101, ?, 1, 0, ?, "
            "'2026-12-12 09:00:00', 0, 'A', 1, ?, 0, 0, 0, '1899-12-30 00:00:00', ?, ?, 0, 0, ?)",
            {dm.NeueBarverkaufspositionID(), nr, kassa, betrag, betrag, zahlungsart, betrag});
    }
};

} // namespace

TEST_F(Abrechnung, NummernUeberAlleKassenUndWerteAufJederZeile) {
    // An empty shop starts its closings at number 1.
    EXPECT_EQ(t.NaechsteTagesabrechnungNummer(1), 1);
    verkaufen({{"A", "12"}, {"B", "5,50"}});
    verkaufen({{"A", "12"}});
    verkaufen({{"B", "5,50"}});
    // This receipt belongs to register 2, so register 1's closing must leave it alone.
    fremderBeleg(2, 99, 7.0);
    // The surrounding spaces and the ; disappear in the stamped tax record, leaving Kunsthandwerk.
    laden.e().setzen("ed_firma.Text", " Kunst;handwerk ");
    laden.e().setzen("ed_kassenID2.Text", "KASSE1");
    const QDateTime zeit(QDate(2026, 12, 12), QTime(18, 30, 0));
    const Tagesabrechnung::Ergebnis e = t.abrechnen(1, 1, zeit);
    EXPECT_EQ(e.nummer, 1);
    // Three receipts of register 1; register 2's receipt is not counted.
    EXPECT_EQ(e.belege, 3);
    // Four rows: 2 + 1 + 1 from the three sales.
    const auto zeilen = laden.zeilen("Kassa = 1");
    ASSERT_EQ(zeilen.size(), 4);
    for (const data::Zeile& z : zeilen) {
        EXPECT_EQ(z.wert(u"Status").toInt(), 1);
        EXPECT_EQ(z.wert(u"TagesabrechnungNummer").toInt(), 1);
        // Every row of the closing gets the same number, time and tax stamp.
        EXPECT_EQ(dm.dialekt().zeitLesen(z.wert(u"Tagesabrechnung")), zeit);
        EXPECT_EQ(z.wert(u"SeqNoTransaction").toInt(), 1);
        EXPECT_EQ(z.wert(u"SteuerIDNr").toInt(), 3);
        EXPECT_EQ(z.wert(u"SteuerID").toString(), "Kunsthandwerk;Your Streetname;;Your ZIP/Village;DE;;KASSE1;");
    }
    // The other register's receipt stays open; its closing takes the next number.
    EXPECT_EQ(laden.zeilen("Kassa = 2")[0].wert(u"Status").toInt(), 0);
    // Numbers run per company across registers, so register 2's closing takes 2.
    EXPECT_EQ(t.abrechnen(1, 2, zeit.addSecs(60)).nummer, 2);
    EXPECT_EQ(t.NaechsteTagesabrechnungNummer(1), 3);
    // Nothing open: the number is not used.
    EXPECT_EQ(t.abrechnen(1, 1, zeit.addSecs(120)).belege, 0);
    EXPECT_EQ(t.NaechsteTagesabrechnungNummer(1), 3);
}

TEST_F(Abrechnung, SummenZaehlenJedenBelegEinmalUndNurZahlungsartenNullBisFuenf) {
    verkaufen({{"A", "12"}, {"B", "5,50"}, {"B", "5,50"}}, Zahlknopf::Bargeld); // one receipt, three rows
    verkaufen({{"A", "12"}}, Zahlknopf::Kreditkarte);
    // Two receipts alike in time and amounts are still two receipts.
    fremderBeleg(1, 50, 3.0);
    fremderBeleg(1, 51, 3.0);
    // Type 6 is closed with the rest but left out of every sum.
    fremderBeleg(1, 52, 100.0, 6); // closed, but in no sum
    // 12 + 5,50 + 5,50 = 23 cash, 12 card, 3 + 3 written straight, and the 100 of type 6 left out.
    EXPECT_EQ(t.SummeOffeneBons(1, 1), G("12") + G("11") + G("12") + G("6"));
    const QDateTime zeit(QDate(2026, 12, 12), QTime(19, 0, 0));
    t.abrechnen(1, 1, zeit);
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 0);
    EXPECT_EQ(t.SummeOffeneBons(1, 1), G("0"));

    const TAbrechnungsSummen s = t.SummeTagesabrechnung(1, 1, zeit);
    // 41 = 23 + 12 + 6.
    EXPECT_EQ(s.Brutto, G("41"));
    EXPECT_EQ(s.Brutto2, G("23")); // the cash part of the cash sale; the rows written straight carry none
    // 12 × 20/120 = 2 per sale of A. The rows written straight carry net amounts with no VAT,
    // which is why the check below compares net plus VAT against gross.
    EXPECT_EQ(s.MwStA, G("4"));    // 2 × 12 at 20 %
    // 11 × 10/110 = 1.
    EXPECT_EQ(s.MwStB, G("1"));    // 11 at 10 %
    EXPECT_EQ(s.NettoA + s.NettoB + s.MwStA + s.MwStB, s.Brutto);
    EXPECT_EQ(t.SummeTagesabrechnungZahlart(1, 1, zeit, 2), G("12"));
    EXPECT_EQ(t.SummeTagesabrechnungZahlart(1, 1, zeit, 6), G("0"));

    const auto aussteller = t.AusstellerDerTagesabrechnung(1, 1, zeit);
    ASSERT_EQ(aussteller.size(), 2);
    // Allgemein holds A's sales and the rows written straight for A. Imkerei holds B.
    EXPECT_EQ(aussteller[0].Name_AG, "Allgemein");
    EXPECT_EQ(aussteller[0].Betrag, G("30")); // 12 + 12 + 3 + 3
    EXPECT_EQ(aussteller[1].Name_AG, "Imkerei");
    EXPECT_EQ(aussteller[1].Betrag, G("11"));
}

TEST_F(Abrechnung, ZeitraumUmfasstGanzeTageUndDieListeNurGezaehlteArten) {
    const QDate tag(2026, 3, 15);
    const struct {
        QTime zeit;
        int tagVersatz;
    } abrechnungen[] = {{QTime(23, 59, 59), -1}, {QTime(0, 0, 0), 0}, {QTime(23, 59, 59), 0}, {QTime(0, 0, 0), 1}};
    for (const auto& a : abrechnungen) {
        verkaufen({{"A", "1"}});
        t.abrechnen(1, 1, QDateTime(tag.addDays(a.tagVersatz), a.zeit));
    }
    // A row of type 7, closed on its own at noon on the 15th.
    fremderBeleg(1, 90, 9.0, 7);
    t.abrechnen(1, 1, QDateTime(tag, QTime(12, 0)));
    const auto liste = t.Tagesabrechnungen(1, 1, 1, tag, tag);
    // The list is newest first and contains only closings with receipts of counted types.
    ASSERT_EQ(liste.size(), 2); // 00:00:00 and 23:59:59 of the 15th; the payment-type-7 closing is not listed
    EXPECT_EQ(liste[0].Tagesabrechnung, QDateTime(tag, QTime(23, 59, 59)));
    EXPECT_EQ(liste[1].Tagesabrechnung, QDateTime(tag, QTime(0, 0, 0)));
    // Two sales of 1 on the 15th, four across the 14th to the 16th, and none for register 2.
    EXPECT_EQ(t.SummeTagesabrechnungen(1, 1, 1, tag, tag).Brutto, G("2"));
    EXPECT_EQ(t.SummeTagesabrechnungen(1, 1, 1, tag.addDays(-1), tag.addDays(1)).Brutto, G("4"));
    EXPECT_EQ(t.SummeTagesabrechnungen(1, 2, 2, tag, tag).Brutto, G("0"));
}

TEST_F(Abrechnung, FehlerRolltJedeZeileZurueck) {
    verkaufen({{"A", "12"}});
    verkaufen({{"B", "5,50"}});
    // Only the update of receipt 2 fails, so receipt 1's row has already changed when the error
    // comes, and the rollback has to undo it.
    FehlerBei(dm.haupt(), "kaputt", "Barverkaeufe", "update", "new.Barverkauf_nr = 2", "Platte voll");
    EXPECT_THROW(t.abrechnen(1, 1, QDateTime::currentDateTime()), Fehler);
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 2);
    EXPECT_EQ(laden.wert("select count(*) from Tagesabrechnungen").toInt(), 0);
    EXPECT_EQ(laden.wert("select count(*) from TagesabrechnungSummen").toInt(), 0);
    // Depth 0 means the failure left no transaction open on the connection.
    EXPECT_EQ(dm.haupt().transaktionsTiefe(), 0);
}

// Closings made before the sums were kept get the same sums from their rows.
TEST_F(Abrechnung, NachgetrageneSummenGleichenDenBeimAbrechnenGeschriebenen) {
    for (int tag = 0; tag < 3; ++tag) {
        verkaufen({{"A", "12"}, {"B", "5,50"}}, Zahlknopf::Bargeld);
        verkaufen({{"B", "5,50"}}, Zahlknopf::Bankomat);
        // Three closings on consecutive days, each with a cash receipt and a Bankomat receipt.
        t.abrechnen(1, 1, QDateTime(QDate(2026, 1, 10 + tag), QTime(18, 0)));
    }
    // Snapshots of the sums abrechnen wrote, to compare with the rebuilt ones.
    const auto vorher = dm.haupt().lesen("select * from TagesabrechnungSummen order by Tagesabrechnung, Zahlungsart");
    const auto ausstellerVorher =
        dm.haupt().lesen("select * from TagesabrechnungAussteller order by Tagesabrechnung, Artikelgruppe");
    // One closing moved to the archive, as the speed-up does.
    dm.haupt().ausfuehren(
        "insert into BarverkaeufeVerschieben select * from Barverkaeufe where TagesabrechnungNummer = 1");
    dm.haupt().ausfuehren("delete from Barverkaeufe where TagesabrechnungNummer = 1");
    // All kept closing data is deleted, so every closing has to be rebuilt.
    for (const char* tabelle : {"Tagesabrechnungen", "TagesabrechnungSummen", "TagesabrechnungAussteller"})
        dm.haupt().ausfuehren(QStringLiteral("delete from %1").arg(QLatin1String(tabelle)));

    // Three closings are rebuilt. A second run finds nothing missing and returns 0.
    EXPECT_EQ(t.summenNachtragen(), 3);
    EXPECT_EQ(t.summenNachtragen(), 0);
    const auto nachher = dm.haupt().lesen("select * from TagesabrechnungSummen order by Tagesabrechnung, Zahlungsart");
    ASSERT_EQ(nachher.size(), vorher.size());
    for (int i = 0; i < vorher.size(); ++i)
        EXPECT_EQ(nachher[i].werte(), vorher[i].werte()) << i;
    const auto ausstellerNachher =
        dm.haupt().lesen("select * from TagesabrechnungAussteller order by Tagesabrechnung, Artikelgruppe");
    ASSERT_EQ(ausstellerNachher.size(), ausstellerVorher.size());
    for (int i = 0; i < ausstellerVorher.size(); ++i)
        EXPECT_EQ(ausstellerNachher[i].werte(), ausstellerVorher[i].werte());
    // Closing 1, rebuilt from the moved rows, is marked Verschoben.
    EXPECT_EQ(laden.wert("select Verschoben from Tagesabrechnungen where TagesabrechnungNummer = 1").toInt(), 1);
    // Numbering continues after the rebuilt closings.
    EXPECT_EQ(t.NaechsteTagesabrechnungNummer(1), 4);
}

namespace {
// The card terminal's end-of-day as the terminal part will plug it in: it
// records the register it was asked for, or fails the way a driver does.
struct Terminal : Kassenschnitt {
    // The registers asked for an end-of-day, in order.
    QList<int> kassen;
    QString fehler;
    void ausfuehren(int kassa) override {
        kassen << kassa;
        // The register is recorded before the throw, so a failing call is still counted.
        if (!fehler.isEmpty()) throw Fehler(fehler);
    }
};
} // namespace

TEST_F(Abrechnung, KasseAbrechnenMitKassenschnittUndFehlernNachDemCommit) {
    Terminal terminal;
    // The terminal is a local variable, so the pointer is cleared at the end of the test.
    laden.kasse().kassenschnittSetzen(&terminal);
    laden.e().setzen("ed_e3.Value", 12.5);
    laden.e().setzen("ed_ei10.Value", 2.0);
    verkaufen({{"A", "12"}});
    // Terminal off: no end-of-day.
    Tagesabrechnung::Lauf l = laden.kasse().kasseAbrechnen(QDateTime(QDate(2026, 5, 4), QTime(18, 0)));
    EXPECT_TRUE(l.abgerechnet);
    EXPECT_TRUE(l.fehler.isEmpty());
    EXPECT_EQ(l.ergebnis.nummer, 1);
    EXPECT_TRUE(terminal.kassen.isEmpty());
    // kasseAbrechnen resets both settings to 0 after the closing.
    EXPECT_EQ(laden.e().wert("ed_e3.Value").toDouble(), 0.0);
    EXPECT_EQ(laden.e().wert("ed_ei10.Value").toDouble(), 0.0);

    // Terminal and its end-of-day on: also after a day without sales.
    laden.e().setzen("sw_terminal_zvt.StateOn", true);
    laden.e().setzen("cb_kassenschnitt.Checked", true);
    // The end-of-day runs even when the closing has no receipts.
    l = laden.kasse().kasseAbrechnen(QDateTime(QDate(2026, 5, 5), QTime(18, 0)));
    EXPECT_EQ(l.ergebnis.belege, 0);
    EXPECT_EQ(terminal.kassen, QList<int>{1});

    // The terminal fails: the closing stays, the user reads why, the audit log keeps it.
    verkaufen({{"B", "5,50"}});
    terminal.fehler = "Fehler bei Kassenschnitt!\rTerminal antwortet nicht";
    l = laden.kasse().kasseAbrechnen(QDateTime(QDate(2026, 5, 6), QTime(18, 0)));
    EXPECT_TRUE(l.abgerechnet);
    EXPECT_EQ(l.ergebnis.nummer, 2);
    // The user text wraps the terminal's message in the standard error prefix, while the closing
    // still counts as done.
    EXPECT_EQ(l.fehler, "Ein Fehler ist aufgetreten!Transaktion wurde zurückgesetzt.Fehler:Fehler bei Kassenschnitt!\r"
                        "Terminal antwortet nicht");
    // No row is left open, so the closing committed before the terminal failed.
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 0);
    // The audit log names the company and register, followed by the terminal's text.
    EXPECT_EQ(laden.protokoll("Fehler Tagesabrechnung:Firma 1/Kassa 1 Fehler bei Kassenschnitt!%"), 1);

    // The closing itself fails: nothing changes, the terminal is not asked.
    verkaufen({{"A", "12"}});
    // Every update of Barverkaeufe fails, so the closing itself cannot commit.
    FehlerBei(dm.haupt(), "kaputt", "Barverkaeufe", "update", {}, "Platte voll");
    terminal.kassen.clear();
    l = laden.kasse().kasseAbrechnen(QDateTime(QDate(2026, 5, 7), QTime(18, 0)));
    EXPECT_FALSE(l.abgerechnet);
    EXPECT_TRUE(l.fehler.contains("Platte voll")) << qPrintable(l.fehler);
    EXPECT_TRUE(terminal.kassen.isEmpty());
    // The one open receipt stays open.
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 1);
    EXPECT_EQ(laden.protokoll("Fehler Tagesabrechnung:Firma 1/Kassa 1 %Platte voll%"), 1);
    laden.kasse().kassenschnittSetzen(nullptr);
}

TEST_F(Abrechnung, BonlistenEineZeileJeBelegNachZahlungsartUndNeuesteZuerst) {
    const int bar1 = verkaufen({{"A", "12"}, {"B", "5,50"}}, Zahlknopf::Bargeld);
    const int karte = verkaufen({{"B", "5,50"}}, Zahlknopf::Kreditkarte);
    const int bar2 = verkaufen({{"A", "12"}, {"A", "12"}, {"A", "12"}}, Zahlknopf::Bargeld);
    // Fixed capture times make bar2 the newer of the two cash receipts.
    dm.haupt().ausfuehren("update Barverkaeufe set Erfassung = '2026-06-01 10:00:00' where Barverkauf_nr = ?", {bar1});
    dm.haupt().ausfuehren("update Barverkaeufe set Erfassung = '2026-06-01 11:00:00' where Barverkauf_nr = ?", {bar2});
    // Changes the card receipt's KundeBruttoNetto to check that the list carries the value across.
    dm.haupt().ausfuehren("update Barverkaeufe set KundeBruttoNetto = 1 where Barverkauf_nr = ?", {karte});
    fremderBeleg(1, 70, 4.0, 6); // no counted payment type
    fremderBeleg(2, 71, 4.0, 0); // another register

    // One line per receipt, not per row. Type 6 and register 2 are left out.
    QList<Bonzeile> offen = t.Tagesbons(1, 1);
    ASSERT_EQ(offen.size(), 3);
    // Cash comes before card, and within cash the newest comes first.
    EXPECT_EQ(offen[0].Barverkauf_nr, bar2); // cash, newest first
    EXPECT_EQ(offen[1].Barverkauf_nr, bar1);
    EXPECT_EQ(offen[2].Barverkauf_nr, karte);
    // 3 × 12 = 36. 36 × 20/120 = 6 VAT, leaving 30 net.
    EXPECT_EQ(offen[0].BarBetragGesamt, G("36"));
    EXPECT_EQ(offen[0].MwSt[0], G("6"));
    EXPECT_EQ(offen[0].Netto[0], G("30"));
    EXPECT_EQ(offen[2].KundeBruttoNetto, 1);
    EXPECT_EQ(ArtZahlung(offen[2].Zahlungsart), "KREDITKARTE");
    EXPECT_EQ(offen[0].Erfassung, QDateTime(QDate(2026, 6, 1), QTime(11, 0)));

    const QDateTime zeit(QDate(2026, 6, 1), QTime(19, 0));
    t.abrechnen(1, 1, zeit);
    // After the closing the open list is empty. Details match the closing time to the second.
    EXPECT_TRUE(t.Tagesbons(1, 1).isEmpty());
    const QList<Bonzeile> details = t.TagesabrechnungDetails(1, 1, zeit);
    ASSERT_EQ(details.size(), 3);
    EXPECT_EQ(details[0].Barverkauf_nr, bar2);
    EXPECT_EQ(details[0].Tagesabrechnung, zeit);
    EXPECT_EQ(details[0].TagesabrechnungNummer, 1);
    EXPECT_TRUE(t.TagesabrechnungDetails(1, 1, zeit.addSecs(1)).isEmpty());

    // Per payment type from the kept sums; the other register's closing is not in this register's period.
    t.abrechnen(1, 2, zeit);
    // Two types are listed. Cash is 17,50 + 36 = 53,50 from two receipts, and the type 6 receipt
    // is not listed.
    const QList<Zahlartsumme> arten = t.SummenJeZahlungsart(1, 1, 1, zeit.date(), zeit.date());
    ASSERT_EQ(arten.size(), 2);
    EXPECT_EQ(arten[0].Zahlungsart, 0);
    EXPECT_EQ(arten[0].Belege, 2);
    EXPECT_EQ(arten[0].summen.Brutto, G("53,50"));
    EXPECT_EQ(arten[1].Zahlungsart, 2);
    EXPECT_EQ(arten[1].summen.Brutto, G("5,50"));
}

// The demo shop's four weeks: the register's own completion and daily closing, day by day.
TEST(Demoverkaeufe, TageMitVerkaeufenUndIhrerTagesabrechnung) {
    Testumgebung u;
    // Runs the demo tool for 50 sales over 7 days. The second run below checks that an existing
    // shop keeps its sales.
    auto laufen = [&] {
        QProcess p;
        p.start(QStringLiteral(ORVENPOS_BIN_DIR "/orvenpos-demodaten"), {"--verkaeufe", "50", "--tage", "7"});
        EXPECT_TRUE(p.waitForFinished(60000));
        EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    };
    laufen();
    data::Tdm_datenbank dm;
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    data::Verbindung& v = dm.haupt();
    const QString verkauft = QStringLiteral("select count(distinct Barverkauf_nr) from Barverkaeufe where Hinweis not "
                                            "like 'Storno von%'");
    EXPECT_EQ(v.wert(verkauft).toInt(), 50);
    // A cancellation and a deposit each day, all before that day's closing.
    EXPECT_EQ(v.wert("select count(distinct Barverkauf_nr) from Barverkaeufe where Hinweis like 'Storno von%'").toInt(),
              7);
    EXPECT_EQ(v.wert("select count(*) from Kassenbuch where Vorgang = 'Anfangsbestand'").toInt(), 7);
    // No cash-book entry from today on, since all demo days are past.
    EXPECT_EQ(v.wert("select count(*) from Kassenbuch where Datum >= ?",
                     {dm.dialekt().zeit(QDateTime(QDate::currentDate(), QTime(0, 0)))})
                  .toInt(),
              0);
    // Every row is closed.
    EXPECT_EQ(v.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 0);
    // One closing per past day, after that day's sales; cash, cards and credit notes.
    const auto tage =
        v.lesen("select TagesabrechnungNummer, min(Erfassung), max(Erfassung), max(Tagesabrechnung), "
                "count(distinct Barverkauf_nr) from Barverkaeufe group by TagesabrechnungNummer order by 1");
    ASSERT_EQ(tage.size(), 7);
    for (int i = 0; i < 7; ++i) {
        // i = 0 is seven days ago and i = 6 is yesterday.
        const QDate tag = QDate::currentDate().addDays(i - 7);
        EXPECT_EQ(tage[i][0].toInt(), i + 1);
        EXPECT_EQ(dm.dialekt().zeitLesen(tage[i][1]).date(), tag);
        // All of a day's sales come before its 18:30 closing.
        EXPECT_LT(dm.dialekt().zeitLesen(tage[i][2]), QDateTime(tag, QTime(18, 30)));
        EXPECT_EQ(dm.dialekt().zeitLesen(tage[i][3]), QDateTime(tag, QTime(18, 30)));
        EXPECT_GE(tage[i][4].toInt(), 7);
    }
    EXPECT_EQ(v.wert("select count(*) from Tagesabrechnungen").toInt(), 7);
    EXPECT_GE(v.wert("select count(distinct Zahlungsart) from Barverkaeufe").toInt(), 3);
    // No log line starts with BON Nr., the start of the double-cancellation refusal text.
    EXPECT_EQ(v.wert("select count(*) from Protokoll where Aufzeichnung like 'BON Nr.%'").toInt(), 0);
    // A shop with sales keeps them.
    laufen();
    EXPECT_EQ(v.wert(verkauft).toInt(), 50);
}

// The location record's tax number: its own setting once the shop entered it, before that the receipt's
// line; the VAT id follows the register id when there is one.
TEST_F(Abrechnung, OrtsdatensatzMitSteuernummerUndUstId) {
    const struct {
        const char *firmennummer, *steuernummer, *uid, *ende;
    } faelle[] = {{"12/345/67890", "", "", ";DE;12/345/67890;KASSE1;"},
                  {"USt-IdNr.: DE123456789", "12/345/67890", "DE123456789", ";DE;12/345/67890;KASSE1;DE123456789;"},
                  {"UID: ATU12345678", "", "ATU12345678", ";DE;;KASSE1;ATU12345678;"}};
    for (const auto& f : faelle) {
        laden.e().setzen("ed_firmennummer.Text", f.firmennummer);
        laden.e().setzen("ed_steuernummer.Text", f.steuernummer);
        laden.e().setzen("ed_uidnummer.Text", f.uid);
        // Built from the settings alone, which is why the loop only changes settings.
        const QString id = Tagesabrechnung::SteuerID(laden.e());
        EXPECT_TRUE(id.endsWith(f.ende)) << qPrintable(id);
    }
}

// The location record's postcode: its own setting, else a leading number of the town.
TEST_F(Abrechnung, OrtsdatensatzMitPostleitzahl) {
    const struct {
        const char *plz, *ort, *erwartet;
    } faelle[] = {{"", "80331 München", "80331;München"},
                  {"1010", "Wien", "1010;Wien"},
                  {"", "Your ZIP/Village", ";Your ZIP/Village"},
                  {"20095", "22 Hamburg", "20095;22 Hamburg"},
                  {"80331", "80331 München", "80331;München"}}; // the receipt's line, as the set-up writes it
    for (const auto& f : faelle) {
        laden.e().setzen("ed_plz.Text", QString::fromUtf8(f.plz));
        laden.e().setzen("ed_ort.Text", QString::fromUtf8(f.ort));
        // Fields 2 and 3 of the ;-separated record, counting from 0, are postcode and town.
        EXPECT_EQ(Tagesabrechnung::SteuerID(laden.e()).section(';', 2, 3), QString::fromUtf8(f.erwartet)) << f.ort;
    }
}
