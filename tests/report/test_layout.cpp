// Layout files: precise errors for broken ones, the built-in fallback.
#include "BerichtBeispiel.h"

#include "report/Layout.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using report::LayoutAusText;
using report::LayoutFehler;

namespace {

// One broken layout text with the line and column the error must report, both counted from 1, as
// the [1, 2] case at 1, 1 shows.
struct Kaputt {
    const char* text;
    int zeile, spalte;
    const char* meldung; // part of the message
};

} // namespace

TEST(Layout, FehlerNennenZeileUndSpalte) {
    const std::vector<Kaputt> faelle{
        // JSON syntax: position from the parser
        {"{\n  \"seite\": {\"breite\": 80},\n  \"titel\": {\"elemente\": [\n    {\"art\": \"text\" \"text\": "
         "\"x\"}\n  ]}\n}",
         4, 21, "kein gültiges JSON"},
        {"{\n  \"seite\": {\"breite\": 80,}\n}", 2, 27, "kein gültiges JSON"},
        // unknown property: points at the key
        {"{\n  \"seite\": {\"breite\": 80},\n  \"detail\": {\"elemente\": [\n    {\"art\": \"text\", "
         "\"farbe\": \"rot\"}\n  ]}\n}",
         4, 21, "unbekannte Eigenschaft \"farbe\""},
        {"{\"seite\": {\"breite\": 80, \"rand\": 2}}", 1, 26, "unbekannte Eigenschaft \"rand\""},
        {"{\"seite\": {\"breite\": 80}, \"fusszeile\": {}}", 1, 27, "unbekannte Eigenschaft \"fusszeile\""},
        // unknown element kind: points at the value
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"diagramm\"}]}}", 2, 33,
         "unbekannte Elementart \"diagramm\""},
        // barcodes: a data source, a kind and a height
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"barcode\", \"typ\": \"ean13\", "
         "\"hoehe\": 20}]}}",
         2, 25, "ein Barcode nennt genau eines von \"feld\", \"parameter\""},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"barcode\", \"feld\": \"x\", "
         "\"hoehe\": 20}]}}",
         2, 25, "ein Barcode braucht \"typ\""},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"barcode\", \"feld\": \"x\", "
         "\"typ\": \"qr\", \"hoehe\": 20}]}}",
         2, 64, "\"qr\" ist keiner von: ean13, code39"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"barcode\", \"feld\": \"x\", "
         "\"typ\": \"ean13\"}]}}",
         2, 25, "ein Barcode braucht \"hoehe\""},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"barcode\", \"feld\": \"x\", "
         "\"typ\": \"ean13\", \"hoehe\": 20, \"format\": \"0\"}]}}",
         2, 86, "unbekannte Eigenschaft \"format\""},
        // wrong types and values
        {"{\"seite\": {\"breite\": \"80\"}}", 1, 22, "\"breite\" muss eine Zahl sein"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"text\", \"ausrichtung\": "
         "\"zentriert\"}]}}",
         2, 56, "\"zentriert\" ist keiner von: links, mitte, rechts"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"text\", \"x\": 60, "
         "\"breite\": 30}]}}",
         2, 60, "ragt über den Rand"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"regionen\": [{\"name\": \"a\"},\n {\"name\": "
         "\"a\"}]}}",
         3, 11, "\"a\" ist schon vergeben"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"feld\"}]}}", 2, 25, "genau eines von"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"text\"}, {\"art\": "
         "\"unterbericht\", \"daten\": \"x\"}]}}",
         2, 42, "allein in seiner Region"},
        {"{\"seite\": {\"breite\": 80},\n\"detail\": {\"elemente\": [{\"art\": \"unterbericht\", \"daten\": "
         "\"x\",\n \"seitenkopf\": {}}]}}",
         3, 2, "unbekannte Eigenschaft \"seitenkopf\""},
        {"[1, 2]", 1, 1, "JSON-Objekt"},
    };
    // In the margin case, x 60 plus width 30 is 90, past the page width 80, and the error points
    // at the width value in column 60; for the duplicate region it points at the second name's
    // value.
    for (const Kaputt& f : faelle) {
        try {
            LayoutAusText(f.text, QStringLiteral("test.json"));
            // Reaching this line means the broken text was accepted.
            ADD_FAILURE() << "kein Fehler für: " << f.text;
        } catch (const LayoutFehler& e) {
            EXPECT_EQ(e.zeile(), f.zeile) << e.text().toStdString();
            EXPECT_EQ(e.spalte(), f.spalte) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(f.meldung))) << e.text().toStdString();
            // Every message carries the file name given to LayoutAusText, then line and column,
            // before the text.
            EXPECT_TRUE(e.text().startsWith(
                QStringLiteral("test.json, Zeile %1, Spalte %2: ").arg(f.zeile).arg(f.spalte)))
                << e.text().toStdString();
        }
    }
}

// Reads the checked-in sample layout and spot-checks what the other tests rely on: document name,
// margin, region order and visibility, inherited fonts and visibility conditions.
TEST(Layout, BeispielWirdVollstaendigGelesen) {
    const report::Layout l = report::LayoutLaden(beispiel::layoutDatei());
    EXPECT_EQ(l.dokument, "BON");
    EXPECT_TRUE(l.seite.rolle());
    EXPECT_EQ(l.seite.links, 3);
    ASSERT_EQ(l.baender.titel.regionen.size(), 8);
    // The sixth title region is the customer block, hidden by default, which is why Max Kunde does
    // not show on the receipt.
    const report::Region& kunde = l.baender.titel.regionen.at(5);
    EXPECT_EQ(kunde.name, "reg_kunde");
    EXPECT_FALSE(kunde.sichtbar);
    const report::Element& firma = l.baender.titel.regionen.at(0).elemente.at(0);
    EXPECT_EQ(firma.schrift,
              (report::Schrift{"Arial", 22, true, false, false})); // inherits the name, sets size and bold
    EXPECT_EQ(firma.ausrichtung, report::Ausrichtung::Mitte);
    EXPECT_EQ(firma.breite, 74); // to the right margin
    const report::Element& zusatz = l.baender.detail.regionen.at(2).elemente.at(0);
    EXPECT_TRUE(zusatz.schrift.kursiv);
    EXPECT_EQ(zusatz.zeile, 37); // the line of its opening brace
    // The first summary region names two fields in sichtbarWenn, in file order.
    EXPECT_EQ(l.baender.zusammenfassung.regionen.at(0).sichtbarWenn,
              QStringList({"NettoABetrag", "NettoBBetrag"}));
    // The sample defines a page footer but no page header.
    EXPECT_TRUE(l.baender.seitenfuss.vorhanden);
    EXPECT_FALSE(l.baender.seitenkopf.vorhanden);
}

TEST(Layout, FaelltAufEingebautesZurueckUndSagtWarum) {
    // The built-in text stands in whenever the file cannot be used.
    const QByteArray eingebaut = R"({"dokument": "Eingebaut", "seite": {"breite": 72}})";
    QTemporaryDir dir;
    const QString datei = dir.filePath(QStringLiteral("Ticket.json"));

    // The file does not exist yet, so the built-in layout is used and the reason names the path.
    report::GeladenesLayout g = report::LayoutLaden(datei, eingebaut);
    EXPECT_TRUE(g.eingebaut);
    EXPECT_EQ(g.layout.dokument, "Eingebaut");
    EXPECT_TRUE(g.grund.contains(datei)) << g.grund.toStdString();

    QFile f(datei);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{\"dokument\": \"Ticket\",\n \"seite\": {\"breite\": 72, \"farbe\": 1}}");
    f.close();
    g = report::LayoutLaden(datei, eingebaut);
    EXPECT_TRUE(g.eingebaut);
    EXPECT_TRUE(g.grund.contains(QStringLiteral("Zeile 2, Spalte 26: unbekannte Eigenschaft \"farbe\"")))
        << g.grund.toStdString();

    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("{\"dokument\": \"Ticket\", \"seite\": {\"breite\": 72}}");
    f.close();
    // A valid file is used as it is: not the built-in one, and with no reason.
    g = report::LayoutLaden(datei, eingebaut);
    EXPECT_FALSE(g.eingebaut);
    EXPECT_TRUE(g.grund.isEmpty());
    EXPECT_EQ(g.layout.dokument, "Ticket");

    // When the file is missing and the built-in text is itself broken, LayoutLaden throws
    // LayoutFehler instead of returning.
    EXPECT_THROW(report::LayoutLaden(dir.filePath("fehlt.json"), "{kaputt"), LayoutFehler)
        << "a broken built-in layout is a fault";
}
