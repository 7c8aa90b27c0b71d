// The article journal over stored sales, its sorting by title clicks, and the
// export of a list as the grid shows it.
#include "Rueckleser.h"
#include "Testladen.h"

#include "basis/Einstellungen.h"
#include "closing/Artikeljournal.h"
#include "closing/Export.h"
#include "closing/Listenmodelle.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "register/Abschluss.h"
#include "shell/Kasse.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace basis;
using namespace closing;
using namespace kasse;

namespace {

// The store is built with the setting "sw_kassenbuch.StateOn" switched off before any sale is
// made.
struct Journaltest : ::testing::Test {
    Testladen laden{[](Einstellungen& e) { e.setzen("sw_kassenbuch.StateOn", false); }};
    data::Tdm_datenbank& dm = laden.dm();

    // Creates exhibitor groups 5 and 6, and puts H and W in group 5 and K in group 6. H is created
    // with 2 and K and W with 1; the journal later shows Honig at 10 % and the other two at 20 %.
    void SetUp() override {
        dm.haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (5, 'Imkerei'), "
                              "(6, 'Töpferei')");
        laden.artikel("H", 2, 0, {}, "Honig");
        laden.artikel("K", 1, 0, {}, "Krug");
        laden.artikel("W", 1, 0, {}, "Wachs");
        dm.haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 5 where Artikel in ('H', 'W')");
        dm.haupt().ausfuehren("update Artikelstamm set Artikelgruppe = 6 where Artikel = 'K'");
    }
    // One sale at the given time; positions as (article, price, quantity, discount).
    int verkaufen(const QDateTime& zeit, const QList<std::tuple<const char*, const char*, const char*, const char*>>& p,
                  Zahlknopf knopf = Zahlknopf::Speichern) {
        // Article numbers are taken as Latin-1 and price, quantity and discount as UTF-8, so
        // German commas reach the register as typed.
        for (const auto& [nr, preis, menge, rabatt] : p)
            laden.erfassen(QLatin1String(nr), QString::fromUtf8(preis), QString::fromUtf8(menge), QString::fromUtf8(rabatt));
        // The sale is closed first, then its Erfassung is overwritten, so the period tests depend
        // on fixed times and not on the clock.
        const int n = laden.kasse().abschliessen(knopf).nummer;
        dm.haupt().ausfuehren("update Barverkaeufe set Erfassung = ? where Barverkauf_nr = ?", {zeit, n});
        return n;
    }
    Journal lesen(const QDateTime& von, const QDateTime& bis, int gruppe = -1) {
        // Passing -1 as the group keeps every exhibitor.
        return JournalLesen(dm, Journalfilter{1, 1, von, bis, gruppe});
    }
};

// The month is fixed to March 2026, so the day, hour, minute and second alone pick the moment.
QDateTime um(int tag, int stunde, int minute = 0, int sekunde = 0) {
    return QDateTime(QDate(2026, 3, tag), QTime(stunde, minute, sekunde));
}

} // namespace

TEST_F(Journaltest, FilterZeitraumBetraegeUndGespeicherteReihenfolge) {
    const int erster = verkaufen(um(10, 9), {{"K", "12,00", "1", "0"}, {"H", "5,50", "2", "10"}});
    verkaufen(um(10, 23, 59, 59), {{"W", "3,33", "3", "0"}});
    verkaufen(um(11, 0), {{"H", "5,50", "1", "0"}}, Zahlknopf::Kreditkarte);
    // Payment type 6 is in the journal (it is in no closing list).
    dm.haupt().ausfuehren("update Barverkaeufe set Zahlungsart = 6 where Barverkauf_nr = ?", {erster});
    // An article deleted since: its number, no exhibitor.
    verkaufen(um(10, 12), {{"K", "1,00", "1", "0"}});
    // Only the sale at 12:00 has this time. The article 'WEG' is not in Artikelstamm, so its row
    // has an empty exhibitor and shows the number as its name.
    dm.haupt().ausfuehren("update Barverkaeufe set Artikel = 'WEG' where Erfassung = ?", {um(10, 12)});

    // "-1": every exhibitor; the end moment itself is not in the period.
    const Journal j = lesen(um(10, 0), um(11, 0));
    // The 09:00 sale gives two positions, and the 23:59:59 and 12:00 sales give one each. The sale
    // at day 11, 00:00 lies on the end moment and is excluded.
    ASSERT_EQ(j.zeilen.size(), 4);
    QStringList folge;
    for (const Journalzeile& z : j.zeilen) folge << z.Name_AG + "/" + z.Name_AR + "/" + z.MwStProzent.text();
    // By VAT rate, exhibitor, article.
    EXPECT_EQ(folge, (QStringList{"Imkerei/Honig/10,00", "/WEG/20,00", "Imkerei/Wachs/20,00", "Töpferei/Krug/20,00"}))
        << qPrintable(folge.join(" | "));
    const Journalzeile& honig = j.zeilen[0];
    EXPECT_EQ(honig.Menge, M("2"));
    // The comma strings go through G and M, so "9,90" means nine euros ninety.
    EXPECT_EQ(honig.Betrag, G("9,90")); // 2 × 5,50 less 10 %
    EXPECT_EQ(honig.Erfassung, um(10, 9));
    EXPECT_EQ(honig.Einheit, "Stk");
    // Wachs is 3 × 3,33 = 9,99.
    EXPECT_EQ(j.zeilen[2].Betrag, G("9,99"));
    // The total is 32,89, the sum of the four Betrag values.
    EXPECT_EQ(j.gesamt, G("1") + G("9,90") + G("9,99") + G("12"));
    // VAT of each position, rounded once from the exact net: 0,17 + 0,90 + 1,66 + 2,00.
    EXPECT_EQ(JournalMwSt(P("10"), G("9,90")), G("0,90"));
    // Here 9,99 / 1,2 gives a net of 8,325, and 9,99 − 8,325 = 1,665.
    EXPECT_EQ(JournalMwSt(P("20"), G("9,99")), G("1,66")); // 1,665 → 1,66
    EXPECT_EQ(JournalMwSt(P("19"), G("1,03")), G("0,16")); // the net rounded first would give 0,87 × 19 % = 0,17
    EXPECT_EQ(j.gesamtMwSt, G("4,73"));

    // One exhibitor.
    const Journal imkerei = lesen(um(10, 0), um(12, 0), 5);
    // Group 5 over two days holds Honig and Wachs from day 10 and the card sale of Honig on day
    // 11. WEG has no group and Krug is in group 6.
    ASSERT_EQ(imkerei.zeilen.size(), 3);
    for (const Journalzeile& z : imkerei.zeilen) EXPECT_EQ(z.Name_AG, "Imkerei");
    // The group number 99 matches no exhibitor, so the journal is empty.
    EXPECT_TRUE(lesen(um(10, 0), um(12, 0), 99).zeilen.isEmpty());
    // Closed sales stay in the journal.
    Tagesabrechnung(dm, laden.e()).abrechnen(1, 1, um(11, 20));
    EXPECT_EQ(lesen(um(10, 0), um(12, 0)).zeilen.size(), 5);

    // The tab's period: dates and times of day.
    const Journalfilter f = JournalZeitraum(1, 1, QDate(2026, 3, 10), QTime(0, 0), QDate(2026, 3, 11), QTime(23, 59, 59), -1);
    EXPECT_EQ(f.von, um(10, 0));
    // The times of day are combined with the dates as given, so the end second is 23:59:59 on day
    // 11.
    EXPECT_EQ(f.bis, um(11, 23, 59, 59));
}

// Clicking the same column title toggles between ascending and descending. A new column starts
// ascending. The direction word is padded to four characters, which gives the two spaces before
// ASC.
TEST(Journalsortierung, TitelklicksWechselnZwischenAufUndAbsteigend) {
    const struct {
        QList<Journalspalte> klicks;
        const char* text;
    } faelle[] = {
        {{}, ""},
        {{Journalspalte::Nr}, "Barverkauf_nr  ASC"},
        {{Journalspalte::Nr, Journalspalte::Nr}, "Barverkauf_nr DESC"},
        {{Journalspalte::Nr, Journalspalte::Nr, Journalspalte::Nr}, "Barverkauf_nr  ASC"},
        {{Journalspalte::Nr, Journalspalte::Nr, Journalspalte::Bezeichnung}, "Name_AR  ASC"},
        {{Journalspalte::Erfassung, Journalspalte::Betrag}, "erfassung  ASC"}, // the amount cannot be sorted
        {{Journalspalte::Aussteller, Journalspalte::MwSt, Journalspalte::MwSt}, "MwStProzent DESC"},
    };
    for (const auto& f : faelle) {
        Journalsortierung s;
        // The expectation is checked on each click: klicken returns false only for Betrag, and the
        // earlier order stays.
        for (Journalspalte k : f.klicks) EXPECT_EQ(s.klicken(k), k != Journalspalte::Betrag);
        EXPECT_EQ(s.text(), f.text);
    }

    // Equal keys keep the stored order, in both directions.
    QVector<Journalzeile> z(4);
    const int nr[] = {7, 3, 7, 5};
    for (int i = 0; i < 4; ++i) z[i].Barverkauf_nr = nr[i], z[i].Artikel = QString::number(i);
    Journalsortierung s;
    s.klicken(Journalspalte::Nr);
    // With the numbers 7, 3, 7, 5, ascending order gives 3 (index 1), 5 (index 3), then both 7s in
    // stored order (0, 2).
    EXPECT_EQ(s.reihenfolge(z), (QVector<int>{1, 3, 0, 2}));
    s.klicken(Journalspalte::Nr);
    // Descending order keeps the two 7s as 0 before 2, so equal keys are not reversed.
    EXPECT_EQ(s.reihenfolge(z), (QVector<int>{0, 2, 3, 1}));
}

TEST_F(Journaltest, ModellZeigtSortiertUndExportiertWieGezeigt) {
    const int krug = verkaufen(um(10, 9, 5, 7), {{"K", "1234,50", "1", "0"}});
    const int honig = verkaufen(um(10, 10), {{"H", "5,50", "0,5", "0"}});
    // The text holds a semicolon and double quotes, to test the quoting of each export format.
    dm.haupt().ausfuehren("update Barverkaeufe set Zusatztext1 = 'Glasur; grün \"matt\"' where Artikel = 'K'");
    Journalmodell m;
    m.setzen(lesen(um(10, 0), um(11, 0)));
    ASSERT_EQ(m.rowCount(), 2);
    // The column order, taken from the TXT title line, is Aussteller, Erfassung, Artikel,
    // Bezeichnung, Info, Menge, Betrag, MwSt. % and Nr.
    EXPECT_EQ(m.headerData(8, Qt::Horizontal, Qt::DisplayRole).toString(), "Nr.");
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "Honig"); // 10 % before 20 %
    EXPECT_EQ(m.data(m.index(1, 6), Qt::DisplayRole).toString(), "1.234,50");
    // Column 6 is Betrag, which cannot be sorted.
    EXPECT_FALSE(m.titelKlicken(6));
    // The first click sorts ascending by receipt number, which puts Krug first. The second click
    // reverses this.
    ASSERT_TRUE(m.titelKlicken(8));
    ASSERT_TRUE(m.titelKlicken(8)); // descending: the later receipt first
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "Honig");
    ASSERT_TRUE(m.titelKlicken(3)); // by name
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "Honig");
    ASSERT_TRUE(m.titelKlicken(3));
    // The export below uses this order, so Krug comes first in every file.
    EXPECT_EQ(m.data(m.index(0, 3), Qt::DisplayRole).toString(), "Krug");

    QTemporaryDir dir;
    auto lesenDatei = [](const QString& datei) {
        QFile f(datei);
        // The result of open is not checked. A file that is missing reads as empty, and the
        // comparison then fails.
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    };
    // The defaults: ANSI, CR LF, no title line, day.month.year, "." thousands, "," decimals, "€".
    Exportoptionen o;
    Exportieren(m, o, dir.filePath("j.csv"));
    const QByteArray ansi = lesenDatei(dir.filePath("j.csv"));
    // The Info field is wrapped in quotes with its inner quotes doubled. The quantity 0,5 × 5,50
    // gives 2,75 for Honig.
    const QByteArray erwartet =
        "T\xf6pferei;10.03.2026 09:05:07;K;Krug;\"Glasur; gr\xfcn \"\"matt\"\"\";1;1.234,50 \x80;20;" +
        QByteArray::number(krug) + "\r\nImkerei;10.03.2026 10:00:00;H;Honig;;0,5;2,75 \x80;10;" +
        QByteArray::number(honig) + "\r\n";
    EXPECT_EQ(ansi, erwartet) << ansi.toStdString();

    o.ansi = false;
    o.titelzeile = true;
    // A TXT export separates fields with tabs and writes UTF-8 once ansi is false.
    o.format = Exportformat::Txt;
    Exportieren(m, o, dir.filePath("j.txt"));
    const QString utf8 = QString::fromUtf8(lesenDatei(dir.filePath("j.txt")));
    EXPECT_TRUE(utf8.startsWith("Aussteller\tErfassung\tArtikel\tBezeichnung\tInfo\tMenge\tBetrag\tMwSt. %\tNr.\r\n"))
        << qPrintable(utf8);
    // A field with a quote is quoted in either text format.
    EXPECT_TRUE(utf8.contains("Töpferei\t10.03.2026 09:05:07\tK\tKrug\t\"Glasur; grün \"\"matt\"\"\"\t1\t1.234,50 €"))
        << qPrintable(utf8);

    o.format = Exportformat::Html;
    o.titel = "Artikeljournal";
    Exportieren(m, o, dir.filePath("j.html"));
    const QString html = QString::fromUtf8(lesenDatei(dir.filePath("j.html")));
    EXPECT_TRUE(html.contains("<th>MwSt. %</th>"));
    // HTML escapes quotes as entities instead of quoting the field.
    EXPECT_TRUE(html.contains("<td>Glasur; grün &quot;matt&quot;</td>")) << qPrintable(html);
    // Amount cells carry the class "z".
    EXPECT_TRUE(html.contains("<td class=\"z\">1.234,50 €</td>"));

    o.format = Exportformat::Pdf;
    Exportieren(m, o, dir.filePath("j.pdf"));
    // The PDF bytes are turned back into text by lesen::pdfText, so the title, the header and the
    // cells can be searched.
    const QString pdf = lesen::pdfText(lesenDatei(dir.filePath("j.pdf")));
    EXPECT_TRUE(pdf.contains("Artikeljournal")) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains("Bezeichnung"));
    EXPECT_TRUE(pdf.contains("1.234,50 €")) << qPrintable(pdf);
    EXPECT_TRUE(pdf.contains("10.03.2026 09:05:07"));

    // The subfolder "fehlt" does not exist in the temporary directory, so the file cannot be
    // written and Fehler is thrown.
    EXPECT_THROW(Exportieren(m, o, dir.filePath("fehlt/j.pdf")), Fehler);
}
