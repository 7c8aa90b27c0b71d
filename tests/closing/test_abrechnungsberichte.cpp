// The closing reports and the journal report, printed to the built-in PDF
// printer with the delivered layouts and read back with pdftotext.
#include "Rueckleser.h"
#include "Testladen.h"

#include "basis/Einstellungen.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Bondruck.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "report/Drucksystem.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

using namespace basis;
using namespace closing;
using namespace kasse;

namespace {

struct Berichte : ::testing::Test {
    // The shop starts with the cash book switch off and a company name, which the report headers
    // below are checked for.
    Testladen laden{[](Einstellungen& e) {
        e.setzen("sw_kassenbuch.StateOn", false);
        e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    }};
    data::Tdm_datenbank& dm = laden.dm();
    // Members are initialised in declaration order, so laden and dm exist before berichte is built
    // from the same register's state, layouts and printing system.
    Abrechnungsberichte berichte{dm, laden.e(), laden.kasse().zustand(), laden.kasse().bondruck().vorlagen(),
                                 laden.kasse().drucksystem()};

    void SetUp() override {
        // Two article groups, 5 and 6, are created and the articles H and K assigned to them, so
        // the exhibitor section lists Honig under Imkerei and Krug under Töpferei.
        dm.haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (5, 'Imkerei'), "
                              "(6, 'Töpferei')");
        laden.artikel("H", 2, 0, {}, "Honig");
        laden.artikel("K", 1, 0, {}, "Krug");
        dm.haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 5 where Artikel = 'H'");
        dm.haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 6 where Artikel = 'K'");
    }
    int verkaufen(const QList<std::pair<const char*, const char*>>& p, Zahlknopf knopf) {
        // Each pair is an article number and a gross price typed as at the register, with a
        // decimal comma; the sale is closed with the given button and its receipt number returned.
        for (const auto& [nr, preis] : p) laden.erfassen(QLatin1String(nr), QString::fromUtf8(preis));
        return laden.kasse().abschliessen(knopf).nummer;
    }
    // A day: cash 12 (A) + 5,50 (B), cash 5,50 (B), card 12 (A).
    void tag() {
        // Worked sums for the tests: Imkerei gets 5,50 + 5,50 = 11,00, Töpferei 12 + 12 = 24,00,
        // 35,00 in all; a 12 splits into 10,00 net and 2,00 tax at 20 %, a 5,50 into 5,00 and 0,50
        // at 10 %.
        verkaufen({{"K", "12"}, {"H", "5,50"}}, Zahlknopf::Bargeld);
        verkaufen({{"H", "5,50"}}, Zahlknopf::Bargeld);
        verkaufen({{"K", "12"}}, Zahlknopf::Kreditkarte);
    }
    // Printed on the receipt printer (the built-in PDF printer) and read back, blanks squeezed.
    QString drucken(Vorlage v, const report::Bindung& b) {
        // setzen binds the data to the layout and drucken sends it; the route must be the PDF
        // printer, since the text is read back from the file it wrote.
        const report::Druckergebnis r = berichte.drucken(berichte.setzen(v, b));
        EXPECT_TRUE(r.route.pdf());
        QFile f(r.datei);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << qPrintable(r.datei);
        QString text = lesen::pdfText(f.readAll());
        // Runs of blanks and tabs become one space, so column alignment does not matter, while
        // line breaks stay.
        text.replace(QRegularExpression(QStringLiteral("[ \\t]+")), QStringLiteral(" "));
        return text;
    }
};

// Each expected line must appear, in this order.
void zeilenInFolge(const QString& text, const QStringList& zeilen) {
    // Each search resumes after the previous match, so a line expected twice, like the tax line in
    // both payment groups, must occur twice; a failed ASSERT_GE leaves only this helper, not the
    // calling test.
    qsizetype ab = 0;
    for (const QString& z : zeilen) {
        const qsizetype i = text.indexOf(z, ab);
        ASSERT_GE(i, 0) << "fehlt (oder steht zu früh): \"" << qPrintable(z) << "\"\n" << qPrintable(text);
        ab = i + z.size();
    }
}

} // namespace

TEST_F(Berichte, TagesabrechnungDerOffenenVerkaeufe) {
    // Before any sale nothing is open, so no binding comes back.
    EXPECT_FALSE(berichte.offen(1, 1, QDateTime::currentDateTime())); // "keine Daten für Druck!"
    tag();
    const QDateTime druck(QDate(2026, 7, 1), QTime(18, 45));
    // Cash 12 + 5,50 + 5,50 = 23,00 gives A 10,00/2,00/12,00 and B 10,00/1,00/11,00; the card
    // group holds A only; together 30,00 net, 5,00 tax, 35,00 gross.
    const QString text = drucken(Vorlage::Tagesabrechnung, *berichte.offen(1, 1, druck));
    zeilenInFolge(text, {"Tagesabrechnung", "01.07.2026 18:45", "Kunsthandwerk am Markt", "Verkauf nach Aussteller",
                         "Imkerei 11,00", "Töpferei 24,00", "Summe Gesamt 35,00", "Verkauf nach Zahlungsarten",
                         "Netto Ust. Brutto", "BARZAHLUNG", "20,00% 10,00 2,00 12,00", "10,00% 10,00 1,00 11,00",
                         "20,00 3,00 23,00", "KREDITKARTE", "20,00% 10,00 2,00 12,00", "10,00 2,00 12,00",
                         "Summen Verkauf:", "30,00 5,00 35,00"});
    // The card payment had no B band: no B line in its group.
    const QString karte = text.mid(text.indexOf("KREDITKARTE"));
    // The card section runs from its title up to the summary, so a 10 % line inside it would
    // belong to the card payment.
    EXPECT_FALSE(karte.left(karte.indexOf("Summen")).contains("10,00%")) << qPrintable(karte);
    // The receipt lines and the page footer are in the layout but hidden.
    EXPECT_FALSE(text.contains(QDateTime::currentDateTime().toString("dd.MM.yyyy hh:mm")));
}

TEST_F(Berichte, WiederholungEinerTagesabrechnungUndZeitraum) {
    tag();
    const QDateTime erste(QDate(2026, 3, 14), QTime(19, 0));
    // The three sales become closing 1; the sale after it is closed a day later as a second
    // closing.
    Tagesabrechnung(dm, laden.e()).abrechnen(1, 1, erste);
    verkaufen({{"H", "5,50"}}, Zahlknopf::Bargeld);
    Tagesabrechnung(dm, laden.e()).abrechnen(1, 1, QDateTime(QDate(2026, 3, 15), QTime(19, 0)));

    // The key selects company, register, closing number 1 and its time; the reprint shows only
    // that closing's 35,00, not the later 5,50.
    const QString w = drucken(Vorlage::TagesabrechnungW, *berichte.abrechnung({1, 1, 1, erste}));
    zeilenInFolge(w, {"Tagesabrechnung", "Nr.: 1", "Datum: 14.03.2026 19:00", "Firma: Kunsthandwerk am Markt",
                      "Verkauf nach Aussteller", "Imkerei 11,00", "Töpferei 24,00", "Summe Gesamt 35,00", "BARZAHLUNG",
                      "KREDITKARTE", "Summen Verkauf:", "30,00 5,00 35,00", "Tagesabrechnung Gesamt:", "35,00 €"});
    // The range line belongs to the period report only.
    EXPECT_FALSE(w.contains("Von-Bis:"));

    // The period: both closings, from their kept sums; no number, no date, no exhibitors.
    const QString z = drucken(Vorlage::TagesabrechnungW,
                              *berichte.zeitraum(1, 1, 1, QDate(2026, 3, 1), QDate(2026, 3, 31)));
    // The two closings add up: cash B net 10,00 + 5,00 = 15,00 and tax 1,00 + 0,50 = 1,50 give
    // 16,50, and the grand total is 35,00 + 5,50 = 40,50.
    zeilenInFolge(z, {"Abrechnungen", "Von-Bis:01.03.2026 - 31.03.2026", "Firma: Kunsthandwerk am Markt",
                      "Verkauf nach Zahlungsarten", "BARZAHLUNG", "20,00% 10,00 2,00 12,00",
                      "10,00% 15,00 1,50 16,50", "25,00 3,50 28,50", "KREDITKARTE", "Summen Verkauf:",
                      "35,00 5,50 40,50"});
    for (const char* nicht : {"Nr.:", "Datum:", "Verkauf nach Aussteller", "Tagesabrechnung Gesamt:"})
        EXPECT_FALSE(z.contains(QLatin1String(nicht))) << nicht;
    // The 15th alone; a period without closings has nothing to print.
    zeilenInFolge(drucken(Vorlage::TagesabrechnungW,
                          *berichte.zeitraum(1, 1, 1, QDate(2026, 3, 15), QDate(2026, 3, 15))),
                  {"Summen Verkauf:", "5,00 0,50 5,50"});
    // The month holds no closing, so there is no report.
    EXPECT_FALSE(berichte.zeitraum(1, 1, 1, QDate(2026, 4, 1), QDate(2026, 4, 30)));
    // There is no closing number 9, so nothing comes back.
    EXPECT_FALSE(berichte.abrechnung({1, 1, 9, erste.addDays(5)}));
}

TEST_F(Berichte, ArtikeljournalMitUndOhneArtikelzeilen) {
    // A dollar sign is printed as USD in the totals.
    laden.kasse().zustand().Waehrungssymbol = "$";
    tag();
    const QDate heute = QDate::currentDate();
    // The filter runs from midnight today to the end of tomorrow, so the sales just made fall
    // inside it.
    const Journalfilter f{1, 1, QDateTime(heute, QTime(0, 0)), QDateTime(heute.addDays(1), QTime(23, 59, 59)), -1};
    const Journal j = JournalLesen(dm, f);
    // With false the article lines stay; the same journal with true prints only group and band
    // sums.
    const QString voll = drucken(Vorlage::Artikeljournal, *berichte.journal(j, f, false));
    const QString d = heute.toString("dd.MM.yyyy");
    // Items are grouped by tax rate, then exhibitor: two Honig at 5,50 = 11,00 under 10 %, two
    // Krug at 12 = 24,00 under 20 %; tax 1,00 + 4,00 = 5,00.
    zeilenInFolge(voll,
                  {"Artikeljournal", "von Datum: " + d + " 00:00:00",
                   "bis Datum: " + heute.addDays(1).toString("dd.MM.yyyy") + " 23:59:59",
                   "Firma: Kunsthandwerk am Markt", "Abgerechnet mit MwSt % 10,00", "Ausst.: Imkerei",
                   "Honig 2 Stk 11,00", "Summe: Imkerei 11,00", "Gesamt mit MwSt % 10,00 11,00",
                   "Abgerechnet mit MwSt % 20,00", "Ausst.: Töpferei", "Krug 2 Stk 24,00", "Summe: Töpferei 24,00",
                   "Gesamt mit MwSt % 20,00 24,00", "Summe Gesamt 35,00 USD", "Gesamt MwSt 5,00 USD"});

    const QString summen = drucken(Vorlage::Artikeljournal, *berichte.journal(j, f, true));
    zeilenInFolge(summen, {"Abgerechnet mit MwSt % 10,00", "Summe: Imkerei 11,00", "Abgerechnet mit MwSt % 20,00",
                           "Summe: Töpferei 24,00", "Summe Gesamt 35,00 USD"});
    for (const char* nicht : {"Ausst.:", "Honig", "Krug"}) EXPECT_FALSE(summen.contains(QLatin1String(nicht))) << nicht;
    // An empty journal has nothing to print.
    EXPECT_FALSE(berichte.journal(Journal{}, f, false));
}

// A shop layout that names a field the report does not have: ours prints, the audit log says why.
TEST_F(Berichte, KaputtesLayoutDesLadensWeichtDemEingebauten) {
    tag();
    const QString datei = laden.kasse().bondruck().vorlagen().bearbeitbareDatei(Vorlage::Tagesabrechnung);
    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray inhalt = f.readAll();
    f.close();
    // The editable copy of the layout is changed so one field reference names Zahlart, which the
    // report does not supply.
    inhalt.replace("\"feld\": \"ArtZahlung\", \"y\"", "\"feld\": \"Zahlart\", \"y\"");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(inhalt);
    f.close();
    const QString text = drucken(Vorlage::Tagesabrechnung, *berichte.offen(1, 1, QDateTime::currentDateTime()));
    // The built-in layout prints instead, so BARZAHLUNG still appears.
    EXPECT_TRUE(text.contains("BARZAHLUNG")) << qPrintable(text);
    // Exactly one audit entry names the layout file and the unknown field.
    EXPECT_EQ(laden.protokoll("Layout Tagesabrechnung_bonformat.json:%Zahlart%"), 1);
}

// A busy year's sums still stand apart: every column holds 9.999.999,99.
TEST_F(Berichte, SpaltenFassenSiebenstelligeBetraege) {
    const QDateTime zeit(QDate(2026, 5, 2), QTime(19, 0));
    // A closing and its sums are written directly, gross 9.999.999,99 split into 8.403.361,34 net
    // and 1.596.638,65 tax, so the period report reads them without any sale.
    dm.haupt().ausfuehren("insert into Tagesabrechnungen (Firma, Kassa, Tagesabrechnung, TagesabrechnungNummer, "
                          "Belege) values (1, 1, ?, 1, 1)",
                          {zeit});
    dm.haupt().ausfuehren("insert into TagesabrechnungSummen (Firma, Kassa, Tagesabrechnung, TagesabrechnungNummer, "
                          "Zahlungsart, Belege, Brutto, NettoA, MwStA) values (1, 1, ?, 1, 0, 1, ?, ?, ?)",
                          {zeit, 9999999.99, 8403361.34, 1596638.65});
    const QString text =
        drucken(Vorlage::TagesabrechnungW, *berichte.zeitraum(1, 1, 1, QDate(2026, 5, 1), QDate(2026, 5, 31)));
    // Each figure must appear whole, with its thousands dots, and separated by a blank from its
    // neighbour.
    zeilenInFolge(text, {"BARZAHLUNG", "20,00% 8.403.361,34 1.596.638,65 9.999.999,99",
                         "Summen Verkauf:", "8.403.361,34 1.596.638,65 9.999.999,99"});
}
