// The layout pass: regions, groups, sub-reports, rolls, columns, pages.
#include "report/Daten.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/Seiten.h"

#include <QDate>
#include <gtest/gtest.h>

using report::Bindung;
using report::Daten;
using report::Seiten;

namespace {

// Parses the layout JSON and sets it with the binding in one step. The binding carries the data,
// parameters, data sets and the sichtbar and texte overrides that the tests vary.
Seiten setze(const char* json, const Bindung& b) {
    return report::setzen(report::LayoutAusText(json), b);
}

// Returns the first part on the given page whose text equals text exactly, or nullptr. seite must
// be a valid page index because at() is used.
const report::Teil* teil(const Seiten& s, const QString& text, int seite = 0) {
    for (const report::Teil& t : s.seiten.at(seite).teile)
        if (t.text == text) return &t;
    return nullptr;
}

// Top edge of that part, or -1 after a failure naming the missing text, so a missing part fails
// the test instead of dereferencing null.
double oben(const Seiten& s, const QString& text, int seite = 0) {
    const report::Teil* t = teil(s, text, seite);
    EXPECT_NE(t, nullptr) << text.toStdString() << " fehlt";
    return t ? t->rechteck.top() : -1;
}

// For row i, the first n/2 rows (integer division) are Getränke and the rest Speisen. Menge is i+1
// and Betrag is cent(100*(i+1)+5). For n = 5, A1 and A2 give Menge 3 and 1,05 + 2,05 = 3,10, while
// A3 to A5 give Menge 12 and 12,15.
Daten artikel(int n) {
    Daten d({"Gruppe", "Name", "Menge", "Betrag"});
    for (int i = 0; i < n; ++i)
        d.zeileAnhaengen({i < n / 2 ? "Getränke" : "Speisen", QStringLiteral("A%1").arg(i + 1), i + 1,
                          report::cent(100 * (i + 1) + 5)});
    return d;
}

// r1 and r2 are 5 high, r3 is hidden by the layout, and r4 and r5 take their height from their
// content. In r4, lang is 20 wide and wraps, daneben sits beside it at x 30 and darunter 4.6 below
// the region's top.
const char* kRegionen = R"J({
  "seite": {"breite": 80},
  "titel": {"regionen": [
    {"name": "r1", "hoehe": 5, "elemente": [{"art": "text", "text": "eins"}]},
    {"name": "r2", "hoehe": 5, "elemente": [{"art": "text", "name": "t2", "text": "zwei"}]},
    {"name": "r3", "sichtbar": false, "hoehe": 5, "elemente": [{"art": "text", "text": "drei"}]},
    {"name": "r4", "elemente": [
      {"art": "text", "name": "lang", "text": "kurz", "breite": 20, "umbruch": true},
      {"art": "text", "text": "daneben", "x": 30, "y": 0},
      {"art": "text", "text": "darunter", "y": 4.6}]},
    {"name": "r5", "elemente": [{"art": "text", "text": "ende"}]}
  ]}
})J";

} // namespace

TEST(Setzen, RegionenEinUndAusblendenSchiebtNach) {
    Bindung b;
    Seiten s = setze(kRegionen, b);
    EXPECT_EQ(s.text(0), "eins\nzwei\nkurz daneben\ndarunter\nende");
    const double zwei = oben(s, "zwei"), kurz = oben(s, "kurz"), ende = oben(s, "ende");
    // r1 fills 0 to 5, so r2 starts at 5 and, with r3 hidden, r4 starts at 10.
    EXPECT_DOUBLE_EQ(zwei, 5);
    EXPECT_DOUBLE_EQ(kurz, 10);

    // Hiding r2 and showing r3 at run time: r3 takes r2's place, nothing else moves.
    b.sichtbar = {{"r2", false}, {"r3", true}};
    s = setze(kRegionen, b);
    EXPECT_EQ(s.text(0), "eins\ndrei\nkurz daneben\ndarunter\nende");
    EXPECT_DOUBLE_EQ(oben(s, "drei"), 5);
    // r3 is as high as r2, so swapping them leaves ende where it was.
    EXPECT_DOUBLE_EQ(oben(s, "ende"), ende);

    // A hidden region takes no space.
    b.sichtbar = {{"r2", false}};
    s = setze(kRegionen, b);
    // Without r2 or r3, everything after r1 moves up by r2's 5.
    EXPECT_DOUBLE_EQ(oben(s, "ende"), ende - 5);

    // Text that wraps to three lines pushes down what lies below it, in its region and after.
    b.sichtbar.clear();
    // A text bound by element name replaces the layout's text of lang.
    b.texte = {{"lang", "ein viel zu langer Text für diese schmale Spalte"}};
    s = setze(kRegionen, b);
    int zeilen = 0;
    double zeilenhoehe = 0;
    // Each wrapped line of lang is a separate part carrying the element name lang. The loop counts
    // them and keeps the last line's height.
    for (const report::Teil& t : s.seiten[0].teile) {
        if (t.element != "lang") continue;
        ++zeilen;
        zeilenhoehe = t.rechteck.height();
    }
    ASSERT_GE(zeilen, 3);
    // darunter belongs 4.6 below r4's top (kurz), so what remains is how far it was pushed. That
    // must equal the extra lines, one fewer than the line count, times the line height.
    const double wachstum = oben(s, "darunter") - kurz - 4.6;
    EXPECT_NEAR(wachstum, (zeilen - 1) * zeilenhoehe, 1e-9);
    EXPECT_DOUBLE_EQ(oben(s, "daneben"), kurz) << "beside the text: stays";
    // r5 moves by the same amount as darunter, so the growth carries past the end of the region.
    EXPECT_NEAR(oben(s, "ende"), ende + wachstum, 1e-9);
}

TEST(Setzen, SichtbarWennJeZeile) {
    const char* json = R"J({
      "seite": {"breite": 80},
      "detail": {"regionen": [
        {"elemente": [{"art": "feld", "feld": "Name"}]},
        {"name": "reg_rabatt", "sichtbarWenn": "Rabatt", "elemente": [
          {"art": "text", "text": "Rabatt", "breite": 20}, {"art": "feld", "feld": "Rabatt", "x": 20, "format": ",0.00%"}]},
        {"name": "reg_ohne", "sichtbarWenn": "!Rabatt", "elemente": [{"art": "text", "text": "ohne Rabatt"}]},
        {"name": "reg_text", "sichtbarWenn": ["Info", "Hinweis"], "elemente": [{"art": "feld", "feld": "Info", "x": 4}]}
      ]}
    })J";
    Bindung b;
    b.daten = Daten({"Name", "Rabatt", "Info"});
    b.daten.zeileAnhaengen({"A", 0.0, "  "});
    b.daten.zeileAnhaengen({"B", 10, "x"});
    b.daten.zeileAnhaengen({"C", QVariant(), "Info C"});
    b.parameter.insert("Hinweis", false);
    // Row A has Rabatt 0.0, which counts as false, so reg_ohne shows; its Info of only spaces,
    // with Hinweis false, hides reg_text. Row B's 10 shows as 10,00%, so the percent format
    // multiplies by nothing. Row C's null Rabatt also counts as false.
    EXPECT_EQ(setze(json, b).text(0), "A\nohne Rabatt\nB\nRabatt 10,00%\nx\nC\nohne Rabatt\nInfo C");
    b.parameter.insert("Hinweis", true); // a parameter when no field has the name
    // With Hinweis true, reg_text's list condition also holds for row A. That adds one line: 9
    // lines, 8 newlines instead of 7.
    EXPECT_EQ(setze(json, b).text(0).count("\n"), 8);
}

TEST(Setzen, GruppenMitSummenKopfUndFuss) {
    const char* json = R"J({
      "seite": {"breite": 100},
      "gruppen": [{"feld": "Gruppe",
        "kopf": {"elemente": [{"art": "feld", "feld": "Gruppe", "breite": 50},
                              {"art": "summe", "feld": "Betrag", "x": 50, "format": ",0.00"}]},
        "fuss": {"elemente": [{"art": "text", "text": "Summe", "breite": 20},
                              {"art": "summe", "funktion": "anzahl", "x": 20, "breite": 10},
                              {"art": "summe", "feld": "Menge", "x": 30, "breite": 10},
                              {"art": "summe", "feld": "Betrag", "x": 50, "format": ",0.00"}]}}],
      "detail": {"elemente": [{"art": "feld", "feld": "Name", "breite": 20},
                              {"art": "summe", "feld": "Betrag", "x": 50, "format": ",0.00"}]},
      "zusammenfassung": {"regionen": [
        {"elemente": [{"art": "text", "text": "Gesamt", "breite": 20},
                      {"art": "summe", "feld": "Betrag", "x": 50, "ueber": "bericht", "format": ",0.00"}]},
        {"name": "nie", "sichtbarWenn": "summe(Leer)", "elemente": [{"art": "text", "text": "nie"}]}]}
    })J";
    Bindung b;
    b.daten = artikel(5);
    // A computed column that is null in every row, so summe(Leer) never makes region nie visible.
    b.daten.spalteBerechnen("Leer", [](int) { return QVariant(); });
    // The group header already shows its group's total before the rows, and a summe in the detail
    // band repeats that total on each row. The footer counts 2 rows with Menge 3 for drinks and 3
    // rows with Menge 12 for dishes. ueber bericht totals all five rows: 3,10 + 12,15 = 15,25.
    EXPECT_EQ(setze(json, b).text(0), "Getränke 3,10\n"
                                      "A1 3,10\n"
                                      "A2 3,10\n"
                                      "Summe 2 3 3,10\n"
                                      "Speisen 12,15\n"
                                      "A3 12,15\n"
                                      "A4 12,15\n"
                                      "A5 12,15\n"
                                      "Summe 3 12 12,15\n"
                                      "Gesamt 15,25");
}

TEST(Setzen, VerschachtelteGruppenUndNeueSeiteJeGruppe) {
    const char* json = R"J({
      "seite": {"breite": 100, "hoehe": 100},
      "gruppen": [
        {"feld": "Gruppe", "neueSeite": true, "kopf": {"elemente": [{"art": "feld", "feld": "Gruppe"}]}},
        {"feld": "Teil", "fuss": {"elemente": [{"art": "text", "text": "Teil", "breite": 10},
                                               {"art": "feld", "feld": "Teil", "x": 10, "breite": 10},
                                               {"art": "summe", "feld": "Menge", "x": 20}]}}],
      "detail": {"elemente": [{"art": "feld", "feld": "Name"}]}
    })J";
    Bindung b;
    b.daten = artikel(4);
    // Teil by row index is 0 x, 1 y, 2 x, 3 x. A1 and A2 therefore close separate Teil groups,
    // while A3 and A4 share x.
    b.daten.spalteBerechnen("Teil", [](int i) { return i % 2 == 0 || i == 3 ? "x" : "y"; });
    const Seiten s = setze(json, b);
    ASSERT_EQ(s.anzahl(), 2);
    EXPECT_EQ(s.text(0), "Getränke\nA1\nTeil x 1\nA2\nTeil y 2");
    // The change of the outer group starts page 2, and the Teil footer for A3 and A4 sums Menge 3
    // + 4 = 7.
    EXPECT_EQ(s.text(1), "Speisen\nA3\nA4\nTeil x 7");
}

TEST(Setzen, UnterberichtNurMitPassendenZeilen) {
    const char* json = R"J({
      "seite": {"breite": 100},
      "detail": {"regionen": [
        {"elemente": [{"art": "feld", "feld": "Beleg", "breite": 30}]},
        {"name": "reg_sub", "elemente": [{"art": "unterbericht", "daten": "Zahlungen", "schluessel": "Bon",
          "masterSchluessel": "Beleg", "x": 10, "breite": 60,
          "detail": {"elemente": [{"art": "feld", "feld": "Art", "breite": 30},
                                  {"art": "feld", "feld": "Betrag", "x": 30, "format": ",0.00"}]},
          "zusammenfassung": {"elemente": [{"art": "text", "text": "zusammen", "breite": 30},
                                           {"art": "summe", "feld": "Betrag", "x": 30, "format": ",0.00"}]}}]},
        {"elemente": [{"art": "text", "text": "---"}]}
      ]}
    })J";
    Bindung b;
    b.daten = Daten({"Beleg"});
    for (int i : {1, 2, 3})
        b.daten.zeileAnhaengen({i});
    Daten z({"Bon", "Art", "Betrag"});
    z.zeileAnhaengen({1, "Bar", 10.0});
    z.zeileAnhaengen({3, "Karte", 4.5});
    z.zeileAnhaengen({1, "Gutschein", 2.25});
    b.datenmengen.insert("Zahlungen", z);
    const Seiten s = setze(json, b);
    // Payments are matched by Bon = Beleg and kept in data order, so Beleg 1 gets Bar and
    // Gutschein, 10,00 + 2,25 = 12,25. Beleg 2 matches nothing but still prints the summary with
    // 0,00.
    EXPECT_EQ(s.text(0), "1\nBar 10,00\nGutschein 2,25\nzusammen 12,25\n---\n"
                         "2\nzusammen 0,00\n---\n"
                         "3\nKarte 4,50\nzusammen 4,50\n---");
    // The sub-report element's x of 10 shifts its detail fields, which set no x, to 10.
    EXPECT_DOUBLE_EQ(teil(s, "Bar")->rechteck.left(), 10);

    b.sichtbar.insert("reg_sub", false);
    // With reg_sub hidden, setting still succeeds after the Zahlungen set is removed.
    b.datenmengen.clear(); // a hidden sub-report needs no data
    EXPECT_EQ(setze(json, b).text(0), "1\n---\n2\n---\n3\n---");
}

TEST(Setzen, RolleWaechstMitDemInhalt) {
    const char* json = R"J({
      "seite": {"breite": 80, "hoehe": 0, "raender": {"oben": 3, "unten": 7}},
      "titel": {"elemente": [{"art": "text", "text": "Kopf", "hoehe": 10}]},
      "detail": {"elemente": [{"art": "feld", "feld": "Name", "hoehe": 4}]},
      "seitenfuss": {"elemente": [{"art": "text", "text": "Fuss", "hoehe": 6}]}
    })J";
    Bindung b;
    b.daten = artikel(5);
    const Seiten fuenf = setze(json, b);
    b.daten = artikel(30);
    const Seiten dreissig = setze(json, b);
    ASSERT_EQ(fuenf.anzahl(), 1);
    ASSERT_EQ(dreissig.anzahl(), 1) << "a roll never breaks";
    // A page height of 0 lets the page grow: top margin 3, title 10, 4 per row, footer 6, bottom
    // margin 7. That gives 46 for five rows and 156 for thirty.
    EXPECT_DOUBLE_EQ(fuenf.seiten[0].groesse.height(), 3 + 10 + 5 * 4 + 6 + 7);
    EXPECT_DOUBLE_EQ(dreissig.seiten[0].groesse.height(), 3 + 10 + 30 * 4 + 6 + 7);
    // The page footer follows right after the last row rather than at a fixed page bottom.
    EXPECT_DOUBLE_EQ(oben(dreissig, "Fuss"), 3 + 10 + 30 * 4);
}

TEST(Setzen, EtikettenZweispaltigQuerDannRunter) {
    const char* json = R"J({
      "seite": {"breite": 210, "hoehe": 297, "raender": {"oben": 10, "unten": 10},
                "spalten": {"anzahl": 2, "abstand": 105}},
      "seitenkopf": {"elemente": [{"art": "text", "text": "Etiketten", "hoehe": 7}]},
      "gruppen": [{"feld": "Gruppe", "kopf": {"regionen": [{"name": "reg_gruppe", "hoehe": 8, "elemente": [
        {"art": "text", "text": "Gruppe:", "breite": 20}, {"art": "feld", "feld": "Gruppe", "x": 20}]}]}}],
      "detail": {"regionen": [
        {"name": "reg_artikel", "hoehe": 20, "elemente": [{"art": "feld", "feld": "Name", "breite": 50}]},
        {"name": "reg_ean13", "sichtbar": false, "hoehe": 15, "elemente": [{"art": "text", "text": "|||", "breite": 50}]}]},
      "seitenfuss": {"elemente": [{"art": "feld", "system": "seite", "breite": 10},
                                  {"art": "feld", "system": "seiten", "x": 10, "breite": 10}]}
    })J";
    Bindung b;
    b.daten = artikel(6); // 3 drinks, 3 dishes
    Seiten s = setze(json, b);
    ASSERT_EQ(s.anzahl(), 1);
    EXPECT_DOUBLE_EQ(teil(s, "A1")->rechteck.left(), 0);
    EXPECT_DOUBLE_EQ(teil(s, "A2")->rechteck.left(), 105);
    EXPECT_DOUBLE_EQ(teil(s, "A3")->rechteck.left(), 0);
    // Top margin 10, page header 7 and the group header region 8 put the first label row at 25. A2
    // fills the second column at x 105 on the same row.
    EXPECT_DOUBLE_EQ(oben(s, "A1"), 10 + 7 + 8);
    EXPECT_DOUBLE_EQ(oben(s, "A2"), oben(s, "A1"));
    EXPECT_DOUBLE_EQ(oben(s, "A3"), oben(s, "A1") + 20);
    // The group header starts a new row across the whole width.
    EXPECT_DOUBLE_EQ(oben(s, "Speisen"), oben(s, "A3") + 20);
    EXPECT_DOUBLE_EQ(teil(s, "A4")->rechteck.left(), 0);
    EXPECT_DOUBLE_EQ(oben(s, "A4"), oben(s, "Speisen") + 8);

    // A label is one cell: its shown regions stay together; full pages continue on the next.
    b.sichtbar.insert("reg_gruppe", false);
    b.sichtbar.insert("reg_ean13", true);
    b.daten = artikel(40);
    s = setze(json, b);
    // Each label is now reg_artikel 20 plus reg_ean13 15 = 35 high. (297 - 20 - 7 - 5) / 35 =
    // 7.57, so 7 rows of two labels fit, 14 per page, and 40 labels need 3 pages.
    const int jeSeite = 2 * int((297 - 20 - 7 - 5) / 35.0); // rows of 35 mm between header and footer
    ASSERT_EQ(s.anzahl(), (40 + jeSeite - 1) / jeSeite);
    EXPECT_DOUBLE_EQ(oben(s, "|||"), oben(s, "A1") + 20);
    // The first label of page 2 starts right under the margin and the page header, 10 + 7, because
    // no group header precedes it.
    EXPECT_DOUBLE_EQ(oben(s, QStringLiteral("A%1").arg(jeSeite + 1), 1), 10 + 7);
    EXPECT_EQ(s.text(1).split('\n').first(), "Etiketten");
    // The footer's seite and seiten fields print the current page and the page count, so page 2
    // ends with 2 and the total.
    EXPECT_EQ(s.text(1).split('\n').last(), QStringLiteral("2 %1").arg(s.anzahl()));
}

TEST(Setzen, SeitenumbruchHaeltBandZusammen) {
    const char* json = R"J({
      "seite": {"breite": 100, "hoehe": 60, "raender": {"oben": 5, "unten": 5}},
      "seitenkopf": {"elemente": [{"art": "text", "text": "Kopf", "hoehe": 5}]},
      "detail": {"regionen": [{"hoehe": 6, "elemente": [{"art": "feld", "feld": "Name"}]},
                              {"hoehe": 6, "elemente": [{"art": "feld", "feld": "Menge"}]}]},
      "seitenfuss": {"elemente": [{"art": "text", "text": "Seite", "breite": 20, "hoehe": 5},
                                  {"art": "feld", "system": "seite", "x": 20, "breite": 10, "format": "0"}]}
    })J";
    Bindung b;
    b.daten = artikel(5);
    const Seiten s = setze(json, b);
    // Room per page: 60 - 5 - 5 - 5 (header) - 5 (footer) = 40 mm: three bands of 12 mm.
    ASSERT_EQ(s.anzahl(), 2);
    // Each detail band is two 6-high regions, 12 in all. Three bands take 36 of the 40, a fourth
    // would need 48, so A4 moves whole to page 2.
    EXPECT_EQ(s.text(0), "Kopf\nA1\n1\nA2\n2\nA3\n3\nSeite 1");
    EXPECT_EQ(s.text(1), "Kopf\nA4\n4\nA5\n5\nSeite 2");
    // On the half-empty last page the footer still stands at the page bottom: 60 minus the bottom
    // margin 5 minus its own height 5.
    EXPECT_DOUBLE_EQ(oben(s, "Seite", 1), 60 - 5 - 5);
    // A page with a height keeps its size instead of growing with its content.
    EXPECT_EQ(s.seiten[1].groesse, QSizeF(100, 60));
}

TEST(Setzen, FehlendeBindungenNennenDasElement) {
    const char* json = R"J({"seite": {"breite": 80},
      "detail": {"elemente": [{"art": "text", "text": "x", "breite": 10},
        {"art": "feld", "name": "lbl_preis", "feld": "Preis", "x": 10}]}})J";
    Bindung b;
    b.daten = Daten({"Name"});
    b.daten.zeileAnhaengen({"A"});
    try {
        setze(json, b);
        ADD_FAILURE() << "no error";
    } catch (const basis::Fehler& e) {
        // The message names the field, the element and the line of the layout text that holds the
        // element, counted from the JSON's first line.
        EXPECT_EQ(e.text(), "Feld \"Preis\" fehlt in den Daten (Element \"lbl_preis\", Layout Zeile 3)");
    }
    const char* mitParameter =
        R"J({"seite": {"breite": 80}, "titel": {"elemente": [{"art": "feld", "parameter": "Datum"}]}})J";
    // A parameter the binding lacks throws just as a missing field does.
    EXPECT_THROW(setze(mitParameter, b), basis::Fehler);
    b.parameter.insert("Datum", QDate(2024, 12, 24));
    // Once given, the date parameter prints as 24.12.2024.
    EXPECT_EQ(setze(mitParameter, b).text(0), "24.12.2024");

    // Names the layout does not know are reported, not silently dropped.
    b.texte.insert("lbl_firma", "X");
    b.sichtbar.insert("reg_gibtsnicht", true);
    const Seiten s = setze(mitParameter, b);
    // The unknown region and text element come back as hints, the region listed first.
    EXPECT_EQ(s.hinweise, QStringList({"Region \"reg_gibtsnicht\" gibt es im Layout nicht",
                                       "Textelement \"lbl_firma\" gibt es im Layout nicht"}));
}

namespace {
// The pieces one barcode element drew: bars, and the texts with their boxes.
struct Gezeichnet {
    // Rectangles of the parts of kind Linie, which are the bars.
    QVector<QRectF> balken;
    QVector<report::Teil> texte; // copies: the pages are gone once the element is measured
    // Union of every part's rectangle, which stays null when the element drew nothing.
    QRectF alles;
};
// Splits the parts of one element on page 0 into bars and texts and unites their rectangles.
Gezeichnet gezeichnet(const Seiten& s, const QString& element) {
    Gezeichnet g;
    for (const report::Teil& t : s.seiten.at(0).teile) {
        if (t.element != element) continue;
        if (t.art == report::Teil::Art::Linie)
            g.balken << t.rechteck;
        else
            g.texte << t;
        g.alles = g.alles.isNull() ? t.rechteck : g.alles.united(t.rechteck);
    }
    return g;
}
// The texts' strings in the order they were drawn.
QStringList texte(const Gezeichnet& g) {
    QStringList r;
    for (const report::Teil& t : g.texte)
        r << t.text;
    return r;
}
} // namespace

TEST(Setzen, BarcodeAusBalkenUndKlartextImKasten) {
    const char* json = R"J({"seite": {"breite": 105},
      "detail": {"elemente": [{"art": "barcode", "name": "bc", "feld": "Code", "typ": "ean13",
                               "x": 5, "y": 1, "breite": 95, "hoehe": 23, "modul": 0.33}]}})J";
    Bindung b;
    b.daten = Daten({"Code"});
    b.daten.zeileAnhaengen({"4300000000038"});
    Gezeichnet g = gezeichnet(setze(json, b), "bc");
    // 95 modules of bars after the 11-module quiet zone that holds the first digit.
    ASSERT_FALSE(g.balken.isEmpty());
    // Running extremes over all bars: leftmost edge, rightmost edge, narrowest width and lowest
    // bottom.
    double links = 1e9, rechts = 0, schmal = 1e9, unten = 0;
    for (const QRectF& r : g.balken) {
        links = std::min(links, r.left());
        rechts = std::max(rechts, r.right());
        schmal = std::min(schmal, r.width());
        unten = std::max(unten, r.bottom());
        EXPECT_DOUBLE_EQ(r.top(), 1);
    }
    // Element x 5 plus the 11-module quiet zone at 0.33 per module puts the first bar at 8.63. The
    // bars then span 95 × 0.33 = 31.35.
    EXPECT_NEAR(links, 5 + 11 * 0.33, 1e-6);
    EXPECT_NEAR(rechts - links, 95 * 0.33, 1e-6);
    // The narrowest bar is exactly one module wide.
    EXPECT_NEAR(schmal, 0.33, 1e-6);
    // The first digit stands alone in the quiet zone, and the other twelve form two groups of six.
    EXPECT_EQ(texte(g), QStringList({"4", "300000", "000038"}));
    // Everything stays in the element's box.
    EXPECT_GE(g.alles.left(), 5);
    // The box runs to x 5 + width 95 = 100 and down to y 1 + height 23 = 24.
    EXPECT_LE(g.alles.right(), 100);
    EXPECT_LE(unten, 24);
    // The last text's vertical middle may lie no lower than 24.5.
    EXPECT_LE(g.texte.last().rechteck.top() + g.texte.last().rechteck.height() * 0.5, 24.5);
    // The digits' top lies less than 3 above the bars' bottom, so they may overlap the bars by at
    // most that.
    EXPECT_GT(g.texte.last().rechteck.top(), unten - 3) << "the digits stand under the bars";

    // A box too narrow for the module: the module shrinks, the symbol fits.
    const char* schmalJson = R"J({"seite": {"breite": 105},
      "detail": {"elemente": [{"art": "barcode", "name": "bc", "feld": "Code", "typ": "ean13",
                               "x": 10, "breite": 20, "hoehe": 15, "ausrichtung": "rechts"}]}})J";
    // With no modul and only 20 wide, the module shrinks until the whole symbol fits between x 10
    // and 30, right-aligned.
    g = gezeichnet(setze(schmalJson, b), "bc");
    EXPECT_GE(g.alles.left(), 10 - 1e-6);
    EXPECT_LE(g.alles.right(), 30 + 1e-6);
    // Shrinking keeps the whole symbol: the bar count matches the version with the 0.33 module.
    EXPECT_EQ(g.balken.size(), gezeichnet(setze(json, b), "bc").balken.size());

    // Data a scanner could not read back gets no bars: the text shows instead.
    for (const char* falsch : {"4300000000037", "430000000003", "43000a0000038"}) {
        // These differ from the valid code in the last digit, in having twelve digits and in
        // holding a letter. Each draws no bars, only its raw text.
        b.daten = Daten({"Code"});
        b.daten.zeileAnhaengen({QString::fromLatin1(falsch)});
        g = gezeichnet(setze(json, b), "bc");
        EXPECT_TRUE(g.balken.isEmpty()) << falsch;
        EXPECT_EQ(texte(g), QStringList(QString::fromLatin1(falsch)));
    }
    b.daten = Daten({"Code"});
    b.daten.zeileAnhaengen({""});
    // An empty code draws neither bars nor text.
    EXPECT_TRUE(gezeichnet(setze(json, b), "bc").alles.isNull()) << "no data, nothing drawn";
}

TEST(Setzen, Code39AusParameterMitUndOhneKlartext) {
    const char* json = R"J({"seite": {"breite": 105},
      "titel": {"elemente": [{"art": "barcode", "name": "bc", "parameter": "Code", "typ": "code39",
                              "breite": 100, "hoehe": 20, "klartext": false},
                             {"art": "barcode", "name": "mit", "parameter": "Code", "typ": "code39",
                              "y": 20, "breite": 100, "hoehe": 20}]}})J";
    Bindung b;
    b.parameter.insert("Code", "s4711");
    const Seiten s = setze(json, b);
    const Gezeichnet ohne = gezeichnet(s, "bc"), mit = gezeichnet(s, "mit");
    // klartext false drops the human-readable text, while the default keeps it.
    EXPECT_TRUE(ohne.texte.isEmpty());
    EXPECT_EQ(texte(mit), QStringList("s4711")) << "full ASCII keeps the lowercase letter";
    // Start, s as two characters (+S), four digits, stop: 8 characters of 5 bars each.
    EXPECT_EQ(ohne.balken.size(), 8 * 5);
    // Showing the text does not change the bar count.
    EXPECT_EQ(mit.balken.size(), ohne.balken.size());
}
