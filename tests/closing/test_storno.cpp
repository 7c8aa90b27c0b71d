// Cancelling open receipts and changing their payment type, on a real shop
// file: the counter-receipt column by column, the cash book, the next daily
// closing, and failures half-way.
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Bondruck.h"
#include "closing/Kassenbuch.h"
#include "closing/Storno.h"
#include "closing/Tagesabrechnung.h"
#include "closing/Zahlungsartwechsel.h"
#include "data/Satz.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <gtest/gtest.h>

using namespace basis;
using namespace closing;
using kasse::Zahlknopf;

namespace {

// Each test gets a fresh Testladen with articles A at 4,50 and B at 4,00. The helpers fix company
// 1, register 1 and period 20120101, so every call here works on the same register and period.
struct StornoTest : ::testing::Test {
    Testladen laden;
    // Taken once when the fixture is built and passed as both the from and the to date of the
    // cash-book queries, so they see only this day's entries.
    const QDate heute = QDate::currentDate();

    void SetUp() override {
        laden.artikel("A", 1, 4.50);
        laden.artikel("B", 2, 4.00);
    }
    Storno& storno() { return laden.kasse().storno(); }
    Kassenbuch& kb() { return laden.kasse().kassenbuch(); }
    // 4,50 at 20 % and 2 × 4,00 at 10 %: 12,50.
    int verkaufen(Zahlknopf knopf = Zahlknopf::Bargeld) {
        laden.erfassen("A", "4,50");
        laden.erfassen("B", "4", "2");
        // The receipt number comes from completing the sale. One call writes two rows, one for A
        // and one for B.
        return laden.kasse().abschliessen(knopf).nummer;
    }
    kasse::Beleg stornieren(int nummer) {
        // pruefen comes first, as in the register's dialog. stornieren repeats the refusal checks
        // itself, as the double-cancellation test shows for both steps.
        storno().pruefen(1, 20120101, nummer);
        return storno().stornieren(1, 20120101, nummer, QDateTime::currentDateTime());
    }
    // Total of receipts not yet taken into a daily closing for company 1 and register 1. It is
    // 12,50 after one sale and 0 once that sale is cancelled.
    Geld offen() { return Tagesabrechnung(laden.dm(), laden.e()).SummeOffeneBons(1, 1); }
    // Counts rows, not receipts. A sale adds two rows, and so does its cancellation.
    int zeilen() { return laden.wert("select count(*) from Barverkaeufe").toInt(); }
    int kassenbuchzeilen() { return laden.wert("select count(*) from Kassenbuch").toInt(); }
};

} // namespace

TEST_F(StornoTest, Bon41WirdSpiegelbildlichStorniert) {
    // An earlier, closed receipt 40: the sale becomes 41.
    laden.dm().haupt().ausfuehren("insert into Barverkaeufe (ID_Barverkaufspositionen, Firma, Periode_bv, "
                                  "Barverkauf_nr, Position_X, Filiale, Kassa, Erfassung, Kunde, Artikel, Menge, Preis, "
                                  "Rabatt, Einkaufspreis, Status, Tagesabrechnung, Zahlungsart, KundeBruttoNetto) "
                                  "values (1, 1, 20120101, 40, 1, 0, 1, '2020-01-01 10:00:00', 0, 'A', 1, 1, 0, 0, 1, "
                                  "'2020-01-01 18:00:00', 0, 0)");
    // Turns on the RTF receipt copy so that the archive-file check at the end has a file to find.
    laden.e().setzen("cb_rtfbonerzeugen.Checked", true);
    ASSERT_EQ(verkaufen(), 41);
    EXPECT_EQ(offen(), G("12,50"));

    // The press time carries milliseconds. The cash-book date compared below has whole seconds
    // only, so the milliseconds are dropped when the entry is written.
    const QDateTime gedrueckt(heute, QTime(11, 22, 33, 456));
    storno().pruefen(1, 20120101, 41);
    const kasse::Beleg s = storno().stornieren(1, 20120101, 41, gedrueckt);
    // The counter-receipt takes the next free number, one above the cancelled receipt.
    EXPECT_EQ(s.nummer, 42);
    EXPECT_TRUE(s.storno);
    EXPECT_EQ(s.gesamtbetrag, G("-12,50"));
    EXPECT_EQ(offen(), G("0"));

    // Every column of every row copied by name; only these differ.
    const QStringList negiert = [] {
        QStringList l{"menge", "barbetrag", "barbetrag2"};
        for (int i = 1; i <= 30; ++i)
            l << QStringLiteral("menge%1").arg(i);
        for (const char* b : {"a", "b", "c", "d"})
            l << QStringLiteral("mwst%1betrag").arg(b) << QStringLiteral("netto%1betrag").arg(b);
        return l;
    }();
    // Columns that get fresh values and are left out of the equality check. All except
    // benutzerdatum are checked one by one below.
    const QStringList neu{"id_barverkaufspositionen", "barverkauf_nr", "erfassung", "hinweis", "benutzerdatum"};
    const QList<data::Zeile> original = laden.zeilen("Barverkauf_nr = 41");
    const QList<data::Zeile> gegen = laden.zeilen("Barverkauf_nr = 42");
    ASSERT_EQ(original.size(), 2);
    ASSERT_EQ(gegen.size(), 2);
    // Rows are paired by position, so this relies on laden.zeilen returning both receipts' rows in
    // the same order.
    for (int r = 0; r < 2; ++r) {
        const data::Zeile &o = original[r], &g = gegen[r];
        for (int i = 0; i < o.anzahl(); ++i) {
            // Lower-cased because both lists above are in lower case while the table's column
            // names are mixed case.
            const QString name = o.spalten().at(i).toLower();
            if (negiert.contains(name)) {
                // Compared as doubles so that stored forms such as 4.5 and -4.5 compare by value.
                EXPECT_EQ(g[i].toDouble(), -o[i].toDouble()) << qPrintable(name);
            } else if (!neu.contains(name)) {
                EXPECT_EQ(g[i], o[i]) << qPrintable(name);
            }
        }
        EXPECT_EQ(g.wert(u"Barverkauf_nr").toInt(), 42);
        EXPECT_EQ(laden.dm().dialekt().zeitLesen(g.wert(u"Erfassung")).toString("yyyy-MM-dd HH:mm:ss"),
                  gedrueckt.toString("yyyy-MM-dd HH:mm:ss"));
        EXPECT_EQ(g.wert(u"Hinweis").toString(), "Storno von Barverkauf Nr. 41");
        EXPECT_EQ(g.wert(u"BarBetrag").toDouble(), -12.5);
        EXPECT_EQ(g.wert(u"Barbetrag2").toDouble(), -12.5);
        // Status 0 keeps the counter-receipt open, so it goes into the next daily closing together
        // with the sale.
        EXPECT_EQ(g.wert(u"Status").toInt(), 0);
    }
    // Per row, A's quantity 1 becomes -1 and B's quantity 2 becomes -2.
    EXPECT_EQ(gegen[0].wert(u"Menge").toDouble(), -1);
    EXPECT_EQ(gegen[1].wert(u"Menge").toDouble(), -2);
    // With n as the original's last row id, the counter rows get n+1 and n+2, so no row was
    // written between the sale and its cancellation.
    EXPECT_EQ(gegen[0].wert(u"ID_Barverkaufspositionen").toInt(),
              original[1].wert(u"ID_Barverkaufspositionen").toInt() + 1);
    EXPECT_EQ(gegen[1].wert(u"ID_Barverkaufspositionen").toInt(),
              original[1].wert(u"ID_Barverkaufspositionen").toInt() + 2);

    // The cash book: the cancellation's negative amounts under its own number, same VAT split.
    const auto e = kb().eintraege(1, heute, heute, true);
    // Two entries per receipt, one per VAT rate, and the cancellation's entries come first.
    ASSERT_EQ(e.size(), 4);
    EXPECT_EQ(e[1].Belegnummer, "42");
    EXPECT_EQ(e[1].EinnahmenBrutto, G("-4,50"));
    // 4,50 × 20/120 = 0,75. Below, 8 × 10/110 = 0,727, which rounds to 0,73.
    EXPECT_EQ(e[1].EnthalteneUmsatzsteuer, G("-0,75"));
    EXPECT_EQ(e[1].Umsatzsteuer, 20);
    EXPECT_EQ(e[0].Belegnummer, "42");
    EXPECT_EQ(e[0].EinnahmenBrutto, G("-8"));
    EXPECT_EQ(e[0].EnthalteneUmsatzsteuer, G("-0,73"));
    EXPECT_EQ(e[0].Datum, QDateTime(heute, QTime(11, 22, 33)));
    EXPECT_EQ(e[0].Vorgang, "Umsatz");
    // Sale and cancellation offset each other exactly, so the drawer's balance for the day is back
    // to 0.
    EXPECT_EQ(kb().stand(1, heute, heute).stand(), G("0"));

    // The archive copy under the cancellation's own number.
    EXPECT_TRUE(QFileInfo::exists(laden.kasse().bondruck().rtfDatei(20120101, 42)));
}

TEST_F(StornoTest, EinBonWirdNurEinmalStorniertEinStornoAberSchon) {
    const int bon = verkaufen();
    const int gegen = stornieren(bon).nummer;
    // Counts are taken after the first cancellation so that each refusal can be shown to write
    // nothing.
    const int vorher = zeilen(), buchungen = kassenbuchzeilen();
    // The expected text names both the receipt and its counter-receipt. \r is the line break
    // inside the message.
    const QString meldung = QStringLiteral("BON Nr. %1 ist bereits storniert (Storno BON Nr. %2)!\rEin BON kann nur "
                                           "einmal storniert werden.")
                                .arg(bon)
                                .arg(gegen);
    // Refused before the question and again inside the lock.
    for (auto schritt : {+[](Storno&s, int n) { s.pruefen(1, 20120101, n); },
                         +[](Storno&s, int n) { s.stornieren(1, 20120101, n, QDateTime::currentDateTime()); }}) {
        try {
            schritt(storno(), bon);
            ADD_FAILURE() << "zweimal storniert";
        } catch (const StornoAbgelehnt& x) {
            EXPECT_EQ(x.text(), meldung);
        }
        EXPECT_EQ(zeilen(), vorher);
        EXPECT_EQ(kassenbuchzeilen(), buchungen);
    }
    // A refusal writes no log entry with the sm_17 prefix, which is the prefix used for failures
    // rolled back mid-way.
    EXPECT_EQ(laden.protokoll(Tfrm_strings::text("sm_17") + "%"), 0);

    // Cancelling the cancellation puts the sale back.
    const kasse::Beleg zurueck = stornieren(gegen);
    EXPECT_EQ(zurueck.gesamtbetrag, G("12,50"));
    EXPECT_EQ(laden.wert("select Hinweis from Barverkaeufe where Barverkauf_nr = ?", {zurueck.nummer}).toString(),
              QStringLiteral("Storno von Barverkauf Nr. %1").arg(gegen));
    // wert takes the first row, which is A's row once ordered by id. Its quantity is -(-1) = 1.
    EXPECT_EQ(laden
                  .wert("select Menge from Barverkaeufe where Barverkauf_nr = ? order by ID_Barverkaufspositionen",
                        {zurueck.nummer})
                  .toDouble(),
              1);
}

TEST_F(StornoTest, NurOffeneBonsWerdenStorniert) {
    const int bon = verkaufen();
    Tagesabrechnung(laden.dm(), laden.e()).abrechnen(1, 1, QDateTime::currentDateTime());
    // 999 is a number that does not exist. A closed receipt and a missing one get the same sm_58
    // refusal at both steps.
    for (int nummer : {bon, 999}) {
        EXPECT_THROW(storno().pruefen(1, 20120101, nummer), StornoAbgelehnt);
        try {
            storno().stornieren(1, 20120101, nummer, QDateTime::currentDateTime());
            ADD_FAILURE();
        } catch (const StornoAbgelehnt& x) {
            EXPECT_EQ(x.text(), Tfrm_strings::text("sm_58"));
        }
    }
    // Only the sale's two rows remain, so no counter rows were written.
    EXPECT_EQ(zeilen(), 2);
}

// A sale and its cancellation go into the next closing together: every sum of
// the closing report is 0, per payment type and per exhibitor.
TEST_F(StornoTest, StornoUndBonNettenSichInDerTagesabrechnungAus) {
    // A moves to group 7 while B keeps its own group, so the closing has two exhibitor sums.
    laden.dm().haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (7, 'Töpferei')");
    laden.dm().haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 7 where Artikel = 'A'");
    // Three sales paid by cash, card and credit note, each cancelled straight away.
    for (Zahlknopf k : {Zahlknopf::Bargeld, Zahlknopf::Kreditkarte, Zahlknopf::Gutschrift})
        stornieren(verkaufen(k));
    Tagesabrechnung t(laden.dm(), laden.e());
    const Tagesabrechnung::Ergebnis r = t.abrechnen(1, 1, QDateTime::currentDateTime());
    // Six receipts in total: three sales and three cancellations.
    EXPECT_EQ(r.belege, 6);
    const TAbrechnungsSummen s = t.SummeTagesabrechnung(1, 1, r.zeit);
    for (const Geld& g :
         {s.Brutto, s.Brutto2, s.MwStA, s.MwStB, s.MwStC, s.MwStD, s.NettoA, s.NettoB, s.NettoC, s.NettoD})
        EXPECT_EQ(g, G("0"));
    // Payment types 0 to 5 are the ones the closing sums count.
    for (int art = 0; art <= 5; ++art)
        EXPECT_EQ(t.SummeTagesabrechnungZahlart(1, 1, r.zeit, art), G("0")) << art;
    const QList<Ausstellersumme> aussteller = t.AusstellerDerTagesabrechnung(1, 1, r.zeit);
    ASSERT_EQ(aussteller.size(), 2);
    for (const Ausstellersumme& a : aussteller) {
        EXPECT_EQ(a.Menge, M("0")) << qPrintable(a.Name_AG);
        EXPECT_EQ(a.Betrag, G("0")) << qPrintable(a.Name_AG);
    }
    const TAbrechnungsSummen zeitraum = t.SummeTagesabrechnungen(1, 1, 1, heute, heute);
    EXPECT_EQ(zeitraum.Brutto, G("0"));
    EXPECT_EQ(offen(), G("0"));
    EXPECT_EQ(kb().stand(1, heute, heute).stand(), G("0"));
}

// Whatever fails inside the cancellation, nothing of it stays: no rows, no
// cash-book entry, no archive file; the error is logged with sm_17.
TEST_F(StornoTest, FehlerMittendrinHinterlaesstNichts) {
    laden.e().setzen("cb_rtfbonerzeugen.Checked", true);
    const int bon = verkaufen();
    // The folder that receives the RTF receipt copies.
    const QString bons = laden.u.pfad("daten/Sicherungen/BONS");
    // The file the counter-receipt would get, since it would take the number bon+1.
    const QString rtf = laden.kasse().bondruck().rtfDatei(20120101, bon + 1);
    // Each case has a name, a step that plants the fault, a step that removes it, and a piece of
    // text the error must contain.
    const struct {
        const char* fall;
        std::function<void()> stoeren, beheben;
        const char* fehler;
    } faelle[] = {
        {"Archiv",
         [&] {
             QDir(bons).removeRecursively();
             // A plain file at the folder's path means the folder cannot be created, so writing
             // the archive copy fails.
             QFile(bons).open(QIODevice::WriteOnly); // a file where the folder belongs
         },
         [&] { QFile::remove(bons); }, "Ordner kann nicht angelegt werden: "},
        {"Kassenbuch",
         [&] {
             // Sets up a fault named "voll" on inserts into Kassenbuch. Its text, Kassenbuch voll,
             // is expected inside the error.
             FehlerBei(laden.dm().haupt(), "voll", "Kassenbuch", "insert", {}, "Kassenbuch voll");
         },
         [&] { FehlerBeenden(laden.dm().haupt(), "voll", "Kassenbuch"); }, "Kassenbuch voll"},
    };
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        // Counts are taken per case, so each case shows on its own that nothing stayed behind.
        const int vorher = zeilen(), buchungen = kassenbuchzeilen();
        f.stoeren();
        try {
            storno().stornieren(1, 20120101, bon, QDateTime::currentDateTime());
            ADD_FAILURE() << "nicht zurückgesetzt";
        } catch (const StornoZurueckgesetzt& x) {
            EXPECT_TRUE(x.text().startsWith(Tfrm_strings::text("sm_13"))) << qPrintable(x.text());
            EXPECT_TRUE(x.text().contains(QString::fromUtf8(f.fehler))) << qPrintable(x.text());
        }
        // The fault is removed before the checks, so the counting queries, the next case and the
        // final cancellation run without it.
        f.beheben();
        EXPECT_EQ(zeilen(), vorher);
        EXPECT_EQ(kassenbuchzeilen(), buchungen);
        EXPECT_FALSE(QFileInfo::exists(rtf));
        // Exactly one log entry per case, matched on the sm_17 prefix and the case's error text.
        EXPECT_EQ(laden.protokoll(Tfrm_strings::text("sm_17") + "%" + f.fehler + "%"), 1);
    }
    // With the fault gone the same receipt is cancelled.
    EXPECT_EQ(stornieren(bon).nummer, bon + 1);
    EXPECT_TRUE(QFileInfo::exists(rtf));
}

TEST_F(StornoTest, OhneKassenbuchKeineBuchung) {
    laden.e().setzen("sw_kassenbuch.StateOn", false);
    // With the cash book off, neither the sale nor the cancellation books an entry, yet all four
    // receipt rows are written.
    stornieren(verkaufen());
    EXPECT_EQ(kassenbuchzeilen(), 0);
    EXPECT_EQ(zeilen(), 4);
}

// Cash → card → cash: the cash part and the cash-book rows follow each time;
// a deposit that happens to carry the receipt's number stays as it is.
TEST_F(StornoTest, ZahlungsartwechselBarKarteBar) {
    const int bon = verkaufen();
    // A deposit of 100 whose document number equals the receipt number. The cash book now holds
    // two sale entries plus this one.
    kb().einlage(QString::number(bon), "Einzahlung", G("100"), P("20"));
    Zahlungsartwechsel z(laden.dm());
    // Each step gives the target payment type, the expected cash part on every row and the
    // expected drawer balance.
    const struct {
        int art;
        const char* barbetrag2;
        const char* kassenstand;
    } schritte[] = {{2, "0", "100"}, {0, "12,50", "112,50"}, {1, "0", "100"}, {0, "12,50", "112,50"}};
    for (const auto& s : schritte) {
        SCOPED_TRACE(s.art);
        z.aendern(1, 20120101, bon, s.art);
        for (const data::Zeile& r : laden.zeilen("Barverkauf_nr = " + QString::number(bon))) {
            EXPECT_EQ(r.wert(u"Zahlungsart").toInt(), s.art);
            EXPECT_EQ(Geld::ausDouble(r.wert(u"Barbetrag2").toDouble()), G(s.barbetrag2));
            // BarBetrag keeps the receipt's total whatever the payment type. Only Barbetrag2
            // follows whether it is cash.
            EXPECT_EQ(Geld::ausDouble(r.wert(u"BarBetrag").toDouble()), G("12,50"));
        }
        const auto alle = kb().eintraege(1, heute, heute, false);
        ASSERT_EQ(alle.size(), 3);
        for (const Kassenbucheintrag& k : alle)
            EXPECT_EQ(k.Zahlungsart, k.Vorgang == "Umsatz" ? s.art : 0);
        // Cash only: the two sale entries plus the deposit while the type is cash, and just the
        // deposit otherwise.
        EXPECT_EQ(kb().eintraege(1, heute, heute, true).size(), s.art == 0 ? 3 : 1);
        EXPECT_EQ(kb().stand(1, heute, heute).stand(), G(s.kassenstand));
    }

    // Also with the cash book switched off meanwhile, its entries follow the receipt.
    // A credit note is settled in cash: it stays in the drawer's balance.
    laden.e().setzen("sw_kassenbuch.StateOn", false);
    // The cash book is off, yet its existing entries still follow the receipt, so the balance
    // drops to 100.
    z.aendern(1, 20120101, bon, 1);
    EXPECT_EQ(kb().stand(1, heute, heute).stand(), G("100"));
    z.aendern(1, 20120101, bon, 5);
    EXPECT_EQ(kb().stand(1, heute, heute).stand(), G("112,50"));

    // Refused without a change: an unknown type, a closed receipt.
    EXPECT_THROW(z.aendern(1, 20120101, bon, 6), Fehler);
    Tagesabrechnung(laden.dm(), laden.e()).abrechnen(1, 1, QDateTime::currentDateTime());
    try {
        z.aendern(1, 20120101, bon, 0);
        ADD_FAILURE();
    } catch (const Fehler& x) {
        EXPECT_EQ(x.text(), Tfrm_strings::text("sm_58"));
    }
    // After both refusals, the two rows and the two sale entries still carry type 5.
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Zahlungsart = 5").toInt(), 2);
    EXPECT_EQ(laden.wert("select count(*) from Kassenbuch where Zahlungsart = 5").toInt(), 2);
}

// The two statements run together: a failing cash-book update leaves the
// receipt's rows as they were.
TEST_F(StornoTest, ZahlungsartwechselGanzOderGarNicht) {
    const int bon = verkaufen();
    // Sets up a fault on updates of Kassenbuch, so the second of the two statements fails.
    FehlerBei(laden.dm().haupt(), "gesperrt", "Kassenbuch", "update", {}, "Kassenbuch gesperrt");
    EXPECT_THROW(Zahlungsartwechsel(laden.dm()).aendern(1, 20120101, bon, 2), Fehler);
    // Both rows are still cash with 12,50, so the first statement's row update was rolled back
    // too.
    EXPECT_EQ(laden.wert("select count(*) from Barverkaeufe where Zahlungsart = 0 and Barbetrag2 = 12.5").toInt(), 2);
    EXPECT_EQ(laden.wert("select count(*) from Kassenbuch where Zahlungsart = 0").toInt(), 2);
}

// The demo tool's sales come with cancellations, payment-type changes, a
// deposit and a withdrawal, and the cash book agrees with the receipts.
TEST(Demoverkaeufe, KassenbuchIstNichtLeerUndStimmt) {
    Testumgebung u;
    QProcess p;
    // ORVENPOS_BIN_DIR comes from the build. The tool writes 20 sales into the test environment's
    // shop file.
    p.start(ORVENPOS_BIN_DIR "/orvenpos-demodaten", {"--verkaeufe", "20"});
    // Allows the tool up to two minutes.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    data::Tdm_datenbank dm("demo");
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    data::Verbindung& v = dm.haupt();
    // 20 sales plus 2 cancellations give 22 receipt numbers.
    EXPECT_EQ(v.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 22);
    EXPECT_EQ(v.wert("select count(distinct Barverkauf_nr) from Barverkaeufe where Hinweis like 'Storno von%'").toInt(),
              2);
    EXPECT_EQ(v.wert("select count(*) from Kassenbuch where Vorgang = 'Anfangsbestand'").toInt(), 1);
    EXPECT_EQ(v.wert("select count(*) from Kassenbuch where Vorgang = 'Geldtransit'").toInt(), 1);
    // Every receipt's entries carry its payment type and add up to its total.
    EXPECT_EQ(v.wert("select count(*) from Kassenbuch k join Barverkaeufe b on k.Belegnummer = "
                     "cast(b.Barverkauf_nr as text) where k.Vorgang = 'Umsatz' and k.Zahlungsart <> b.Zahlungsart")
                  .toInt(),
              0);
    Geld bar;
    // Every row of a receipt carries the receipt's total in BarBetrag, so min yields one total per
    // cash receipt, and cancellations contribute negative totals.
    for (const data::Zeile& z : v.lesen("select min(BarBetrag) from Barverkaeufe where Zahlungsart = 0 group by "
                                        "Barverkauf_nr"))
        bar += Geld::ausDouble(z[0].toDouble());
    // Cash in minus cash out must equal the cash receipts' totals plus a net 100 from the entries
    // that are not sales.
    EXPECT_EQ(
        Geld::ausDouble(
            v.wert("select sum(EinnahmenBrutto - AusgabenBrutto) from Kassenbuch where Zahlungsart = 0").toDouble()),
        bar + G("100"));
}
