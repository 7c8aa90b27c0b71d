#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "closing/Kassenbuch.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"

#include <gtest/gtest.h>

using namespace basis;
using namespace closing;
using namespace kasse;

namespace {

// A fiscal log that records what it was given, or refuses.
class Protokoll : public Kassenbewegungsprotokoll {
public:
    bool an = true, scheitern = false;
    QList<std::pair<Geld, Prozent>> buchungen;
    int gespeichertGemeldet = 0, verworfenGemeldet = 0;
    bool aktiv() const override { return an; }
    void protokollieren(const Kassenbewegung& b) override {
        if (scheitern) throw Fehler("TSE-Transaktion abschließen fehlgeschlagen!4");
        buchungen.append({b.betrag, b.satz});
    }
    void gespeichert() noexcept override { ++gespeichertGemeldet; }
    QString verworfen(const QString&) noexcept override {
        ++verworfenGemeldet;
        return {};
    }
};

struct KassenbuchTest : ::testing::Test {
    Testladen laden;
    Kassenbuch& kb = laden.kasse().kassenbuch();
    const QDate heute = QDate::currentDate();

    void SetUp() override {
        laden.artikel("A", 1, 12.00);
        laden.artikel("B", 2, 5.50);
    }
    int verkaufen(Zahlknopf knopf) {
        laden.erfassen("A", "12");
        laden.erfassen("B", "5,50");
        return laden.kasse().abschliessen(knopf).nummer;
    }
};

} // namespace

TEST_F(KassenbuchTest, VerkaufBuchtJeSteuerklasseEineZeile) {
    verkaufen(Zahlknopf::Bargeld);
    const auto e = kb.eintraege(1, heute, heute, true);
    ASSERT_EQ(e.size(), 2);
    // Newest first: band B was written after band A.
    EXPECT_EQ(e[1].EinnahmenBrutto, G("12"));
    EXPECT_EQ(e[1].Umsatzsteuer, 20);
    EXPECT_EQ(e[1].EnthalteneUmsatzsteuer, G("2"));
    EXPECT_EQ(e[0].EinnahmenBrutto, G("5,50"));
    EXPECT_EQ(e[0].Umsatzsteuer, 10);
    EXPECT_EQ(e[0].EnthalteneUmsatzsteuer, G("0,50"));
    for (const auto& x : e) {
        EXPECT_EQ(x.Belegnummer, "1");
        EXPECT_EQ(x.Vorgang, "Umsatz");
        EXPECT_EQ(x.Zahlungsart, 0);
    }
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("17,50"));

    // A card sale is listed with its payment type but never changes the cash.
    verkaufen(Zahlknopf::Kreditkarte);
    EXPECT_EQ(kb.eintraege(1, heute, heute, true).size(), 2);
    EXPECT_EQ(kb.eintraege(1, heute, heute, false).size(), 4);
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("17,50"));

    // With the cash book off a sale books nothing.
    laden.e().setzen("sw_kassenbuch.StateOn", false);
    verkaufen(Zahlknopf::Bargeld);
    EXPECT_EQ(kb.eintraege(1, heute, heute, false).size(), 4);
    EXPECT_EQ(laden.protokoll("Kassenbuch Off"), 1);
}

TEST_F(KassenbuchTest, EinlageUndEntnahmeMitEnthaltenerSteuer) {
    Protokoll p;
    kb.protokollSetzen(&p);
    const Kassenbucheintrag ein = kb.einlage(" 7 ", " Anfangsbestand ", G("100"), P("20"));
    EXPECT_EQ(ein.EnthalteneUmsatzsteuer, G("16,67"));
    const Kassenbucheintrag aus = kb.entnahme("8", "Privatentnahme", G("100"), P("20"));
    EXPECT_EQ(aus.EnthalteneVorsteuer, G("16,67"));
    EXPECT_EQ(aus.AusgabenNetto, G("83,33"));
    EXPECT_EQ(p.buchungen, (QList<std::pair<Geld, Prozent>>{{G("100"), P("20")}, {G("-100"), P("20")}}));

    const auto zeile = laden.dm().haupt().ersteZeile("select Belegnummer, Vorgang, Sonstiges3, Zahlungsart from "
                                                     "Kassenbuch where ID_Kassenbuch = ?",
                                                     {ein.ID_Kassenbuch});
    ASSERT_TRUE(zeile);
    EXPECT_EQ((*zeile)[0].toString(), "7");
    EXPECT_EQ((*zeile)[1].toString(), "Anfangsbestand");
    EXPECT_EQ((*zeile)[2].toString(), "1"); // the closing it will belong to
    EXPECT_EQ((*zeile)[3].toInt(), 0);
    const Kassenstand s = kb.stand(1, heute, heute);
    EXPECT_EQ(s.Einlagen, G("100"));
    EXPECT_EQ(s.Entnahmen, G("100"));
    EXPECT_EQ(s.stand(), G("0"));

    EXPECT_EQ(p.gespeichertGemeldet, 2);

    // The fiscal log fails: no entry without its log, and the error reaches the caller.
    p.scheitern = true;
    EXPECT_THROW(kb.einlage("9", "Einzahlung", G("5"), P("0")), Fehler);
    EXPECT_EQ(kb.stand(1, heute, heute).Einlagen, G("100"));
    EXPECT_EQ(p.verworfenGemeldet, 1);
}

TEST_F(KassenbuchTest, UebertragMitMitternachtsgrenzeUndArchiv) {
    const QDate tag(2026, 6, 10);
    auto eintragen = [&](const char* tabelle, const QDateTime& datum, double ein, double aus, int art = 0) {
        laden.dm().haupt().ausfuehren(QStringLiteral("insert into %1 (Firma, ID_Kassenbuch, Datum, EinnahmenBrutto, "
                                                     "AusgabenBrutto, Zahlungsart) values (1, ?, ?, ?, ?, ?)")
                                          .arg(QLatin1String(tabelle)),
                                      {laden.dm().NeueKassenbuchID(1), datum, ein, aus, art});
    };
    eintragen("Kassenbuch", QDateTime(tag, QTime(0, 0)), 50, 0);                  // in the period
    eintragen("Kassenbuch", QDateTime(tag.addDays(-1), QTime(23, 59, 59)), 20, 5); // carried forward
    eintragen("KassenbuchVerschieben", QDateTime(tag.addDays(-400), QTime(9, 0)), 100, 0); // archived
    eintragen("Kassenbuch", QDateTime(tag.addDays(-2), QTime(9, 0)), 999, 0, 1); // card: never counts
    eintragen("Kassenbuch", QDateTime(tag.addDays(1), QTime(0, 0)), 7, 0);       // after the period
    const Kassenstand s = kb.stand(1, tag, tag);
    EXPECT_EQ(s.Uebertrag, G("115"));
    EXPECT_EQ(s.Einlagen, G("50"));
    EXPECT_EQ(s.stand(), G("165"));
    EXPECT_EQ(kb.eintraege(1, tag, tag, true).size(), 1);
}

TEST_F(KassenbuchTest, FehlerBeimBuchenRolltDenVerkaufZurueck) {
    FehlerBei(laden.dm().haupt(), "voll", "Kassenbuch", "insert", {}, "Kassenbuch voll");
    laden.erfassen("A", "12");
    EXPECT_THROW(laden.kasse().abschliessen(Zahlknopf::Bargeld), AbschlussZurueckgesetzt);
    EXPECT_TRUE(laden.zeilen().isEmpty());
    EXPECT_EQ(laden.lokaleZeilen(), 1);
}

// A wrong deposit or withdrawal is taken back by its counter-entry, once; a
// sale's entries only by cancelling the receipt.
TEST_F(KassenbuchTest, GegenbuchungNimmtEineHandbuchungZurueck) {
    Protokoll p;
    kb.protokollSetzen(&p);
    const Kassenbucheintrag ein = kb.einlage("7", "Privateinlage", G("100"), P("20"));
    const Kassenbucheintrag gegen = kb.gegenbuchen(1, ein.ID_Kassenbuch);
    EXPECT_EQ(gegen.AusgabenBrutto, G("100"));
    EXPECT_EQ(gegen.EnthalteneVorsteuer, G("16,67"));
    EXPECT_EQ(gegen.Vorgang, "Privateinlage");
    EXPECT_EQ(gegen.Belegnummer, Kassenbuch::GegenbuchungBeleg(ein.ID_Kassenbuch));
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("0"));
    EXPECT_EQ(p.buchungen, (QList<std::pair<Geld, Prozent>>{{G("100"), P("20")}, {G("-100"), P("20")}}));

    const int verkauf = verkaufen(Zahlknopf::Bargeld);
    const int verkaufsEintrag =
        laden.wert("select min(ID_Kassenbuch) from Kassenbuch where Belegnummer = ?", {QString::number(verkauf)}).toInt();
    for (int id : {ein.ID_Kassenbuch, gegen.ID_Kassenbuch, verkaufsEintrag, 999}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(kb.gegenbuchen(1, id), Fehler);
    }
    EXPECT_EQ(laden.wert("select count(*) from Kassenbuch where Vorgang = 'Privateinlage'").toInt(), 2);
}

// A credit note is paid out of the drawer: the cash goes down by it.
TEST_F(KassenbuchTest, GutschriftSenktDenBargeldbestand) {
    verkaufen(Zahlknopf::Bargeld); // 17,50 in
    laden.erfassen("A", "12");
    laden.kasse().abschliessen(Zahlknopf::Gutschrift); // 12,00 out
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("5,50"));
    EXPECT_EQ(kb.eintraege(1, heute, heute, true).size(), 3);
    EXPECT_EQ(Kassenbuch::bestand(laden.dm(), 1), G("5,50"));
}

// Counting the drawer before the closing: the difference is a cash-book entry
// of its own, the closing keeps what was expected and what was counted, and
// the next balance starts from the count.
TEST_F(KassenbuchTest, KassenzaehlungBuchtDieDifferenzUndDieAbrechnungBehaeltSie) {
    Protokoll p;
    kb.protokollSetzen(&p);
    kb.einlage("1", "Anfangsbestand", G("100"), P("0"));
    verkaufen(Zahlknopf::Bargeld); // expected now: 117,50
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("117,50"));
    EXPECT_THROW(laden.kasse().kasseAbrechnen(QDateTime::currentDateTime(), G("-1")), Fehler);

    const auto l = laden.kasse().kasseAbrechnen(QDateTime::currentDateTime(), G("115"));
    ASSERT_TRUE(l.abgerechnet) << qPrintable(l.fehler);
    // Counted 2,50 less: a withdrawal "Differenz Soll/Ist", logged like any entry.
    const auto d = laden.dm().haupt().ersteZeile(
        "select AusgabenBrutto, Belegnummer, Sonstiges3 from Kassenbuch where Vorgang = 'Differenz Soll/Ist'");
    ASSERT_TRUE(d);
    EXPECT_DOUBLE_EQ((*d)[0].toDouble(), 2.5);
    EXPECT_EQ((*d)[1].toString(), "Kassenzählung Nr. 1");
    EXPECT_EQ((*d)[2].toString(), "1");
    EXPECT_EQ(p.buchungen.last(), (std::pair<Geld, Prozent>{G("-2,50"), P("0")}));
    Tagesabrechnung t(laden.dm(), laden.e());
    const Abrechnungskopf kopf{1, 1, l.ergebnis.nummer, l.ergebnis.zeit};
    const Tagesabrechnung::Bargeld b = t.bargeld(kopf);
    EXPECT_EQ(b.soll, G("117,50"));
    EXPECT_EQ(b.gezaehlt, G("115"));
    // The difference belongs to this closing, deposits and withdrawals apart.
    const Kassenbuch::Bewegungen bew = kb.bewegungen(1, l.ergebnis.nummer);
    EXPECT_EQ(bew.einlagen, G("100"));
    EXPECT_EQ(bew.entnahmen, G("0"));
    EXPECT_EQ(bew.differenz, G("-2,50"));

    // After the closing the balance runs on from the count, and equals the whole cash book.
    verkaufen(Zahlknopf::Bargeld);
    EXPECT_EQ(Kassenbuch::bestand(laden.dm(), 1), G("132,50"));
    EXPECT_EQ(kb.stand(1, heute, heute).stand(), G("132,50"));
    // A count that agrees books nothing, but is kept.
    const int eintraege = int(kb.eintraege(1, heute, heute, false).size());
    const auto l2 = laden.kasse().kasseAbrechnen(QDateTime::currentDateTime(), G("132,50"));
    ASSERT_TRUE(l2.abgerechnet);
    EXPECT_EQ(kb.eintraege(1, heute, heute, false).size(), eintraege);
    EXPECT_EQ(t.bargeld({1, 1, l2.ergebnis.nummer, l2.ergebnis.zeit}).gezaehlt, G("132,50"));
    // A closing without a count keeps what was expected.
    verkaufen(Zahlknopf::Bargeld);
    const auto l3 = laden.kasse().kasseAbrechnen(QDateTime::currentDateTime());
    const Tagesabrechnung::Bargeld b3 = t.bargeld({1, 1, l3.ergebnis.nummer, l3.ergebnis.zeit});
    EXPECT_EQ(b3.soll, G("150"));
    EXPECT_FALSE(b3.gezaehlt);
}
