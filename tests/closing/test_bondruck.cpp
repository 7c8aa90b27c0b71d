// Stored sales printed through BonDrucken to the built-in PDF printer and read
// back: the rules of the receipt, its archive copy, its fiscal regions and
// where its layout comes from.
#include "Bonladen.h"
#include "Rueckleser.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "closing/Belegvorlagen.h"
#include "closing/Bondruck.h"
#include "closing/QrCode.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "register/Fiskalzustand.h"
#include "report/Maler.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

using namespace basis;
using Posten = Bonladen::Posten;

namespace {

QString zeilenText(const QStringList& z) {
    // Lines are joined with newlines, so a text spanning lines, or part of a line, can be searched
    // in one string.
    return z.join(QLatin1Char('\n'));
}

// The QR code in a picture, as a phone would read it (zbarimg).
QString qrLesen(const QImage& bild) {
    QTemporaryDir dir;
    // The picture is saved as PNG in a temporary folder, which is removed when dir goes out of
    // scope.
    const QString datei = dir.filePath("bon.png");
    bild.save(datei);
    QProcess p;
    // With --raw only the decoded data is printed and --quiet drops the status line; if zbarimg is
    // missing or finds no code the result is empty and the comparison fails.
    p.start("zbarimg", {"--quiet", "--raw", datei});
    p.waitForFinished(30000);
    // The wait is at most 30 seconds; trimmed drops the newline that ends zbarimg's output.
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

TEST(Bondruck, RegelnDesBons) {
    // Each case sells its items, may then change stored data, settings or state, and checks the
    // printed lines; in the discount case 10 less 10 % gives 9,00, and 9,00 + 5,50 = 14,50.
    const struct {
        const char* fall;
        // As the cases use it, a Posten is article and price, optionally followed by quantity,
        // discount percent and an extra text.
        QList<Posten> posten;
        std::function<void(Bonladen&, int& nummer)> danach; // after storing: change data, settings, state
        QStringList erwartet;                               // lines (blanks collapsed) the receipt holds
        QStringList nicht;                                  // texts it must not hold
    } faelle[] = {
        {"nur Kategorie B",
         {{"B", "5,50"}},
         {},
         {"Blütenhonig 1,00 5,50 B", "Netto MwSt MwSt-Betrag", "B 5,00 10,0% 0,50", "Gesamt: 5,50 €", "Beleg Nr.: 1",
          "BARZAHLUNG", "Kasse Nr.: 1"},
         {"20,0%", "10,7%", "Rabatt"}},
        {"gespeichertes Netto 0 blendet die Zeile aus",
         {{"A", "12"}, {"C", "10,70"}},
         [](Bonladen& b, int& n) {
             // Only the stored C net is zeroed; the C item still prints, but its tax line and 10,7
             // % rate are gone.
             b.laden.dm().haupt().ausfuehren("update Barverkaeufe set NettoCBetrag = 0 where Barverkauf_nr = ?", {n});
         },
         {"A 10,00 20,0% 2,00", "Kräutersalz 1,00 10,70 C", "Gesamt: 22,70 €"},
         {"10,7%"}},
        {"ohne MwSt-Zeilen keine Spaltentitel",
         {{"A", "12"}},
         [](Bonladen& b, int& n) {
             // With the only tax line hidden, the header row of the tax table goes too.
             b.laden.dm().haupt().ausfuehren("update Barverkaeufe set NettoABetrag = 0 where Barverkauf_nr = ?", {n});
         },
         {"Gesamt: 12,00 €"},
         {"Netto", "MwSt"}},
        {"Rabattzeile nur mit Rabatt",
         {{"A", "10", "1", "10"}, {"B", "5,50"}},
         {},
         {"Kaffeebecher 1,00 9,00 A", "Rabatt 10,00%", "Blütenhonig 1,00 5,50 B", "Gesamt: 14,50 €"},
         {"Rabatt 0,00%"}},
        {"Zusatztext unter der Position",
         {{"A", "12", "2", "0", "ohne Henkel"}, {"B", "5,50", "1", "0", "   "}, {"C", "1", "1", "0", "0"}},
         {},
         {"Kaffeebecher 2,00 24,00 A", "ohne Henkel", "Blütenhonig 1,00 5,50 B", "Kräutersalz 1,00 1,00 C", "0"},
         {}},
        {"ohne Kunden-, Länder- und Firmenzeile",
         {{"A", "12"}},
         [](Bonladen& b, int&) {
             // Removing customers, countries and company data must not stop the receipt; items and
             // total still print.
             for (const char* t : {"Kundenstamm", "Laender", "Firmenstamm"})
                 b.laden.dm().haupt().ausfuehren(QStringLiteral("delete from %1").arg(QLatin1String(t)));
         },
         {"Kaffeebecher 1,00 12,00 A", "Gesamt: 12,00 €"},
         {}},
        {"Währung $ wird USD",
         {{"A", "12,50"}},
         [](Bonladen& b, int&) { b.laden.kasse().zustand().Waehrungssymbol = "$"; },
         {"Gesamt: 12,50 USD"},
         {"€", "$"}},
        {"leere Währung wird €",
         {{"A", "12,50"}},
         [](Bonladen& b, int&) { b.laden.kasse().zustand().Waehrungssymbol = ""; },
         {"Gesamt: 12,50 €"},
         {}},
        {"Währung mit Punkt bleibt Text",
         {{"A", "12,50"}},
         [](Bonladen& b, int&) { b.laden.kasse().zustand().Waehrungssymbol = "Fr."; },
         {"Gesamt: 12,50 Fr."},
         {}},
        {"negativer Gesamtbetrag",
         {{"A", "12,50", "-1"}},
         {},
         {"Kaffeebecher -1,00 -12,50 A", "Gesamt: -12,50 €", "A -10,42 20,0% -2,08"},
         {}},
        {"negative Belegnummer druckt eine leere Zeile",
         {{"A", "12"}},
         [](Bonladen& b, int& n) {
             // The sale gets a negative number and n follows it, so the receipt is still found by
             // it, while its number line is left empty.
             b.laden.dm().haupt().ausfuehren("update Barverkaeufe set Barverkauf_nr = -7 where Barverkauf_nr = ?", {n});
             n = -7;
         },
         {"BARZAHLUNG", "Gesamt: 12,00 €"},
         {"Beleg Nr."}},
        {"gelöschter Artikel mit gespeicherter Nummer",
         {{"A", "12"}, {"B", "5,50"}},
         [](Bonladen& b, int&) { b.laden.dm().haupt().ausfuehren("delete from Artikelstamm where Artikel = 'B'"); },
         {"Kaffeebecher 1,00 12,00 A", "B 1,00 5,50 B", "A 10,00 20,0% 2,00", "B 5,00 10,0% 0,50", "Gesamt: 17,50 €"},
         {}},
        {"Satz nach dem Verkauf geändert",
         {{"A", "12"}, {"B", "5,50"}},
         [](Bonladen& b, int&) {
             // New rates are set after the sale; the receipt keeps the stored 20 % and 10 %, so
             // the A line still shows 10,00 net and 2,00 tax.
             b.laden.e().setzen("ed_mwst_a.Text", "19");
             b.laden.e().setzen("ed_mwst_b.Text", "7");
         },
         {"A 10,00 20,0% 2,00", "B 5,00 10,0% 0,50"},
         {"19,0%", "7,0%"}},
        {"Kopfzeilen nach ihren Haken",
         {{"A", "12"}},
         [](Bonladen& b, int&) {
             // With cb_ort off the village line goes, and with cb_floskel off the closing phrases;
             // the phone line keeps its default text.
             Einstellungen& e = b.laden.e();
             e.setzen("ed_firma.Text", "Zum Löwen");
             e.setzen("ed_strasse.Text", "Hauptstraße 1");
             e.setzen("cb_ort.Checked", false);
             e.setzen("ed_firmennummer.Text", "UID ATU12345678");
             e.setzen("cb_floskel.Checked", false);
         },
         {"Zum Löwen", "Hauptstraße 1", "Tel.: Your number here", "UID ATU12345678"},
         {"Your ZIP/Village", "Vielen Dank für Ihren Einkauf!", "Auf Wiedersehen"}},
    };
    // A new Bonladen per case keeps one case's deletions and settings out of the next; in the
    // negative case, -12,50 at 20 % gives 12,50 / 1,2 = 10,4167, rounded to -10,42 net and -2,08
    // tax.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        Bonladen b;
        int nummer = b.verkaufen(f.posten);
        // nummer is passed by reference, so a case that renumbers the sale also changes what is
        // printed next.
        if (f.danach) f.danach(b, nummer);
        bool gedruckt = false;
        // Expected lines are matched whole against the list; excluded texts are matched as
        // substrings of the joined receipt.
        const QStringList zeilen = b.bonZeilen(nummer, &gedruckt);
        EXPECT_TRUE(gedruckt);
        for (const QString& z : f.erwartet)
            EXPECT_TRUE(zeilen.contains(z)) << qPrintable(z) << "\n" << qPrintable(zeilenText(zeilen));
        for (const QString& t : f.nicht)
            EXPECT_FALSE(zeilenText(zeilen).contains(t)) << qPrintable(t) << "\n" << qPrintable(zeilenText(zeilen));
    }
}

TEST(Bondruck, GanzerBonUndRtfArchivMitDemselbenText) {
    Bonladen b;
    Einstellungen& e = b.laden.e();
    e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    e.setzen("ed_strasse.Text", "Marktplatz 3");
    e.setzen("ed_ort.Text", "4020 Linz");
    e.setzen("ed_telefon.Text", "Tel.: 0732 123456");
    // Quantities 2 and 0,5, and a 10 % discount with an extra text, put those columns into the
    // reference text.
    const int n = b.verkaufen({{"A", "12", "2"}, {"B", "5,50", "1", "10", "Geschenk"}, {"C", "10,70", "0,5"}});
    // The entry time is fixed, so the printed receipt can equal the stored reference file.
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set Erfassung = ? where Barverkauf_nr = ?",
                                    {QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9)), n});
    // The reference text bon_80mm.txt is compared with the receipt lines, ending in a newline.
    mitBelegErwartet("bon_80mm.txt", b.bonZeilen(n).join('\n') + '\n');

    // The archive copy: no print, the folder made when missing, the same text in an independent reader.
    const QString bons = QDir(b.laden.u.datenordner()).filePath("Sicherungen/BONS");
    // The archive folder is deleted first, so the job has to create it.
    QDir(bons).removeRecursively();
    // neueDrucke takes the print files made so far, so the call after the job lists only that
    // job's files.
    b.neueDrucke();
    // Only the last flag is set: the receipt goes to the RTF archive, named after the date
    // argument and the receipt number, and no print file appears.
    ASSERT_TRUE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, n, "PDF", "Custom", "Default", 1, false, false,
                                                      false, true));
    EXPECT_TRUE(b.neueDrucke().isEmpty());
    const QString rtf = QDir(bons).filePath(QStringLiteral("BON_Nr_20120101_%1.rtf").arg(n));
    QFile f(rtf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << rtf.toStdString();
    const QStringList rtfZeilen = Bonladen::zeilen(lesen::rtfText(f.readAll()));
    // The RTF text, split into lines the same way, must equal the printed receipt line by line.
    EXPECT_EQ(rtfZeilen.join('\n').toStdString(), b.bonZeilen(n).join('\n').toStdString());
}

TEST(Bondruck, OhneVerkaufNichtsUndKopienInEinemAuftrag) {
    Bonladen b;
    bool gedruckt = true;
    // Receipt 42 was never sold: no lines, and gedruckt is reset to false.
    EXPECT_TRUE(b.bonZeilen(42, &gedruckt).isEmpty());
    EXPECT_FALSE(gedruckt);
    // BonDrucken reports false and writes no archive file.
    EXPECT_FALSE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, 42, "PDF", "", "", 1, false, false, false, true));
    EXPECT_FALSE(QDir(b.laden.u.datenordner()).exists("Sicherungen/BONS/BON_Nr_20120101_42.rtf"));

    // Found, but asked for no run at all.
    const int n = b.verkaufen({{"A", "12"}});
    // With all four flags false there is nothing to do, so the result is false.
    EXPECT_FALSE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, n, "PDF", "", "", 1, false, false, false, false));

    // Kopien: one job with that many copies.
    b.neueDrucke();
    // Three copies with the ninth argument set make a single PDF with three pages, each showing
    // the receipt number.
    ASSERT_TRUE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, n, "PDF", "", "", 3, false, true, false, false));
    const QStringList drucke = b.neueDrucke();
    ASSERT_EQ(drucke.size(), 1);
    QFile pdf(drucke.first());
    ASSERT_TRUE(pdf.open(QIODevice::ReadOnly));
    const QByteArray bytes = pdf.readAll();
    EXPECT_EQ(lesen::pdfSeiten(bytes), 3);
    EXPECT_EQ(lesen::pdfText(bytes).count("Beleg Nr.: 1"), 3);

    // A preview without a screen to show it on is refused, not dropped.
    EXPECT_THROW(b.laden.kasse().bondruck().BonDrucken(1, 20120101, n, "PDF", "", "", 1, true, true, false, false),
                 Fehler);
    report::Seiten gezeigt;
    // With a handler, the pages go to it and no print file appears, even though the print flag is
    // set too.
    b.laden.kasse().bondruck().vorschauSetzen([&](const report::Seiten& s) { gezeigt = s; });
    EXPECT_TRUE(b.laden.kasse().bondruck().BonDrucken(1, 20120101, n, "PDF", "", "", 1, true, true, false, false));
    EXPECT_TRUE(gezeigt.text(0).contains("Beleg Nr.: 1"));
    EXPECT_TRUE(b.neueDrucke().isEmpty());
}

TEST(Bondruck, FiskaleRegionenAusGespeichertenDaten) {
    Bonladen b;
    Einstellungen& e = b.laden.e();
    kasse::Fiskalzustand& fiskal = b.laden.kasse().fiskal();
    closing::Bondruck& druck = b.laden.kasse().bondruck();
    const int n = b.verkaufen({{"A", "12"}});
    // The pages are rebuilt on every call, so each check sees the settings as they are at that
    // moment.
    auto seitenText = [&] { return druck.setzen(1, 20120101, n)->text(0); };

    // No fiscal mode: no QR code, no TSE data, the register number.
    EXPECT_TRUE(seitenText().contains("Kasse Nr.: 1"));
    // Without a fiscal mode there are no transaction lines.
    EXPECT_FALSE(seitenText().contains("Transaktion:"));
    // The failure notice the shop prints without a TSE.
    e.setzen("cb_fehlfunktionaufrechnung.Checked", true);
    // The notice is printed as two lines.
    EXPECT_TRUE(seitenText().contains("Sicherheitseinrichtung\nausgefallen !!!"));
    e.setzen("cb_fehlfunktionaufrechnung.Checked", false);
    EXPECT_FALSE(seitenText().contains("Sicherheitseinrichtung"));

    // Austria: the QR code of the stored JWS holds the machine-readable code and the signature in base64.
    const QByteArray payload = "_R1-AT1_KASSE1_20120101-1_2024-03-05T14:07:09_12,00_0,00_0,00_0,00_0,00_abc=_1A2B_xyz=";
    const QByteArray signatur("\x01\x02\xfe\xff signature bytes", 21);
    // The stored value is header, payload and signature, each base64url without padding, joined by
    // dots.
    const QString jws =
        "eyJhbGciOiJFUzI1NiJ9." +
        QString::fromLatin1(payload.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)) + "." +
        QString::fromLatin1(signatur.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // Signature and register ID are stored on the sale, and the receipt reads them from there.
    b.laden.dm().haupt().ausfuehren(
        "update Barverkaeufe set JWSSignatur = ?, KassenID = 'KASSE1' where Barverkauf_nr = ?", {jws, n});
    fiskal.modusSetzen(kasse::Fiskalmodus::Oesterreich);
    fiskal.statusSetzen(kasse::Geraetestatus::Bereit, "Kartenleser betriebsbereit");
    closing::Bonauftrag a;
    a.nummer = n, a.drucker = "PDF";
    closing::Bonergebnis r = druck.ausgeben(a);
    EXPECT_TRUE(r.seiten.text(0).contains("Kassen ID: KASSE1"));
    EXPECT_FALSE(r.seiten.text(0).contains("Sicherheitseinrichtung"));
    ASSERT_FALSE(r.qrBild.isNull());
    // The QR code holds the payload, an underscore and the signature re-encoded in standard base64
    // with padding, not in the stored url-safe form.
    EXPECT_EQ(qrLesen(r.qrBild), QString::fromLatin1(payload + "_" + signatur.toBase64()));
    // The same code is read from the whole page rendered at 300 dpi, so it is placed on the page
    // and not only in qrBild.
    EXPECT_EQ(qrLesen(report::bild(r.seiten, 0, 300)), QString::fromLatin1(payload + "_" + signatur.toBase64()));
    // A receipt made while the card was out says so, also when reprinted with the card back.
    const QString ausfall = jws.section('.', 0, 1) + ".U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg";
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set JWSSignatur = ? where Barverkauf_nr = ?", {ausfall, n});
    r = druck.ausgeben(a);
    EXPECT_TRUE(r.seiten.text(0).contains("Sicherheitseinrichtung\nausgefallen !!!"));
    EXPECT_EQ(qrLesen(r.qrBild),
              QString::fromLatin1(payload + "_" + QByteArray("Sicherheitseinrichtung ausgefallen").toBase64()));
    // An unsigned receipt ("A"): no QR code, and no notice whatever the card's state.
    fiskal.statusSetzen(kasse::Geraetestatus::Gestoert, "Signaturkarte nicht bereit");
    // Even with blanks around it, A marks the receipt as unsigned.
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set JWSSignatur = ' A ' where Barverkauf_nr = ?", {n});
    r = druck.ausgeben(a);
    EXPECT_FALSE(r.seiten.text(0).contains("Sicherheitseinrichtung"));
    EXPECT_TRUE(r.qrBild.isNull());

    // Germany: the QR code is the stored text; the TSE lines come from its fields.
    const QString tseText = "V0;KASSE1;Kassenbeleg-V1;Beleg^12.00_0.00_0.00_0.00_0.00^12.00:Bar;417;1033;"
                            "2024-03-05T13:07:01.000Z;2024-03-05T13:07:09.000Z;ecdsa-plain-SHA384;unixTime;"
                            "MEUCIQDsignatur+/=;BPUBKEY=";
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set JWSSignatur = ? where Barverkauf_nr = ?", {tseText, n});
    fiskal.modusSetzen(kasse::Fiskalmodus::Deutschland);
    // Error level index 3 here, compared with index 0 further down.
    e.setzen("cb_errorlevel.ItemIndex", 3);
    r = druck.ausgeben(a);
    const QString text = r.seiten.text(0);
    // Each value named as what it is; the signature last, under its label.
    for (const char* z : {"TSE-Transaktion: 417", "Sig.-Zähler: 1033",
                          "Signatur:\nMEUCIQDsignatur+/=", "Start: 2024-03-05T13:07:01.000Z",
                          "Ende: 2024-03-05T13:07:09.000Z", "TSE-Seriennr.:", "Kassen ID: KASSE1"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(z))) << z << "\n" << qPrintable(text);
    EXPECT_FALSE(text.contains("Sicherheitseinrichtung"));
    // The QR code holds the stored text unchanged.
    EXPECT_EQ(qrLesen(r.qrBild), tseText);
    // A real signature is wrapped at a fixed width: every line but the last equally long, nothing lost.
    const QString lang = QString(200, u'Q').replace(10, 3, "+/=");
    QString langer = tseText;
    langer.replace("MEUCIQDsignatur+/=", lang);
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set JWSSignatur = ? where Barverkauf_nr = ?", {langer, n});
    // The text after the label is split at its line breaks.
    const QStringList teile = druck.ausgeben(a).seiten.text(0).section("Signatur:\n", 1).split('\n');
    QString zusammen;
    int zeilen = 0;
    // Lines are joined until they reach the signature's length; zeilen counts how many it took,
    // and lines after them are other receipt content.
    for (const QString& t : teile) {
        if (zusammen.size() >= lang.size()) break;
        zusammen += t;
        ++zeilen;
    }
    EXPECT_EQ(zusammen, lang);
    ASSERT_GE(zeilen, 3);
    // The middle lines must have the first line's width; only the last may be shorter.
    for (int i = 1; i < zeilen - 1; ++i)
        EXPECT_EQ(teile[i].size(), teile[0].size()) << i;
    b.laden.dm().haupt().ausfuehren("update Barverkaeufe set JWSSignatur = ? where Barverkauf_nr = ?", {tseText, n});
    // The short signature is restored and printed at index 3, giving the width compared below.
    r = druck.ausgeben(a);

    // Errors are corrected at level H: the same text needs more modules than at L.
    e.setzen("cb_errorlevel.ItemIndex", 0);
    // Index 0 must give a narrower image than index 3 for the same text.
    EXPECT_LT(druck.ausgeben(a).qrBild.width(), r.qrBild.width());
    // The notice is about a register without TSE: not printed with the TSE on.
    e.setzen("cb_fehlfunktionaufrechnung.Checked", true);
    EXPECT_FALSE(druck.ausgeben(a).seiten.text(0).contains("Sicherheitseinrichtung"));
}

TEST(Bondruck, LayoutAusDemDatenordnerSonstEingebautMitProtokoll) {
    Bonladen b;
    closing::Bondruck& druck = b.laden.kasse().bondruck();
    const int n = b.verkaufen({{"A", "12"}});
    const QString reports = QDir(b.laden.u.datenordner()).filePath("Reports");
    // The delivered layouts were copied into the data folder when first needed.
    EXPECT_EQ(druck.setzen(1, 20120101, n)->format.breite, 80);
    EXPECT_TRUE(QFile::exists(QDir(reports).filePath("EpsonBon80.json")));
    EXPECT_EQ(b.laden.protokoll("Layout %"), 0);

    // The 58 mm receipt by the paper width setting.
    b.laden.e().setzen("rg_bonformat.ItemIndex", 1);
    const std::optional<report::Seiten> schmal = druck.setzen(1, 20120101, n);
    EXPECT_EQ(schmal->format.breite, 58);
    // The narrow layout still carries the total.
    EXPECT_TRUE(schmal->text(0).contains("Gesamt: 12,00 €"));

    // The shop's own layout file is read, one that is broken or names an unknown field falls back.
    const struct {
        const char* fall;
        QByteArray inhalt;
        const char* protokoll;
    } faelle[] = {
        {"kaputt", "{ \"dokument\": \"BON\", \"seite\": { \"breite\": 58 }, \"farbe\": 1 }",
         "Layout EpsonBon58.json: %farbe%"},
        {"unbekanntes Feld",
         "{ \"dokument\": \"BON\", \"seite\": { \"breite\": 58 }, \"detail\": { \"elemente\": [ { \"art\": "
         "\"feld\", "
         "\"feld\": \"Gibtsnicht\" } ] } }",
         "Layout EpsonBon58.json: %Gibtsnicht%"},
    };
    // Each case overwrites EpsonBon58.json and builds fresh Belegvorlagen and Bondruck, so the
    // file is read anew; the two log patterns differ, so each count covers its own case only.
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.fall);
        closing::Belegvorlagen vorlagen(b.laden.dm(), reports, QString());
        QFile datei(QDir(reports).filePath("EpsonBon58.json"));
        ASSERT_TRUE(datei.open(QIODevice::WriteOnly | QIODevice::Truncate));
        datei.write(f.inhalt);
        datei.close();
        closing::Bondruck eigener(b.laden.dm(), b.laden.e(), b.laden.kasse().zustand(), b.laden.kasse().fiskal(),
                                  b.laden.kasse().drucksystem(), vorlagen, b.laden.u.datenordner());
        for (int i = 0; i < 2; ++i) // said once, not with every receipt
            EXPECT_TRUE(eigener.setzen(1, 20120101, n)->text(0).contains("Gesamt: 12,00 €"));
        // Exactly one entry, though two receipts were built.
        EXPECT_EQ(b.laden.protokoll(f.protokoll), 1);
        // The built-in 58 mm layout is reported as in use.
        EXPECT_TRUE(vorlagen.eingebautInGebrauch(closing::Vorlage::Bon58));
    }
    // Missing, with nothing delivered to copy: the built-in layout, said in the audit log.
    QTemporaryDir leer;
    // The layout folder is empty and the delivery path does not exist.
    closing::Belegvorlagen ohne(b.laden.dm(), leer.path(), leer.filePath("nichts"));
    EXPECT_EQ(ohne.layout(closing::Vorlage::Ticket).dokument, "Ticket");
    EXPECT_TRUE(ohne.eingebautInGebrauch(closing::Vorlage::Ticket));
    EXPECT_EQ(b.laden.protokoll("Layout Ticket.json: %eingebautes Layout verwendet"), 1);

    // Read again per sale: an edited file is read at once, even at the same size.
    closing::Belegvorlagen tickets(b.laden.dm(), reports, QString());
    QFile ticket(tickets.bearbeitbareDatei(closing::Vorlage::Ticket));
    // The true argument reads the file again rather than a kept copy.
    EXPECT_EQ(tickets.layout(closing::Vorlage::Ticket, true).dokument, "Ticket");
    ASSERT_TRUE(ticket.open(QIODevice::ReadOnly));
    QByteArray inhalt = ticket.readAll();
    ticket.close();
    // Ticket and Karte! have six characters each, so the file keeps its size and only its content
    // changes.
    inhalt.replace("\"dokument\": \"Ticket\"", "\"dokument\": \"Karte!\"");
    ASSERT_TRUE(ticket.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ticket.write(inhalt);
    ticket.close();
    // The new text is seen on the next read.
    EXPECT_EQ(tickets.layout(closing::Vorlage::Ticket, true).dokument, "Karte!");
}

TEST(Bondruck, DemoBonAlsBildFuerDieDurchsicht) {
    Bonladen b;
    // The article master is cleared so the demo data can be created in full; a positive count must
    // come back.
    b.laden.dm().haupt().ausfuehren("delete from Artikelstamm");
    ASSERT_GT(data::DemodatenAnlegen(b.laden.dm()), 0);
    Einstellungen& e = b.laden.e();
    e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    e.setzen("ed_strasse.Text", "Marktplatz 3");
    e.setzen("ed_ort.Text", "4020 Linz");
    e.setzen("ed_telefon.Text", "Tel.: 0732 123456");
    e.setzen("ed_firmennummer.Text", "UID-Nr.: ATU12345678");
    QStringList artikel;
    // The four articles are looked up by name, since their numbers come from the demo data.
    for (const data::Zeile& z : b.laden.dm().haupt().lesen(
             "select Artikel from Artikelstamm where Name_AR in ('Kaffeebecher blau', 'Blütenhonig 500 g', "
             "'Schal lang', 'Kräutersalz 100 g') order by Artikel"))
        artikel << z[0].toString();
    ASSERT_EQ(artikel.size(), 4);
    QList<Posten> posten;
    QList<QByteArray> nummern;
    // nummern keeps the UTF-8 bytes alive while the Posten refer to them through constData.
    for (const QString& a : artikel)
        nummern << a.toUtf8();
    const int n = b.verkaufen({{nummern[0].constData(), "14,90", "2"},
                               {nummern[1].constData(), "7,90"},
                               {nummern[2].constData(), "35", "1", "10", "Geschenkverpackung"},
                               {nummern[3].constData(), "4,50", "3"}});
    // The pictures for review come from the SQLite run; the server's run keeps its own.
    const QString ziel = b.laden.u.aufServer() ? b.laden.u.pfad("screenshots")
                                               : QStringLiteral(ORVENPOS_BUILD_DIR "/screenshots");
    QDir().mkpath(ziel);
    // Index 0 selects the 80 mm format, index 1 the 58 mm one.
    for (const auto& [format, name, mm] : {std::tuple{0, "bon_80mm.png", 80}, std::tuple{1, "bon_58mm.png", 58}}) {
        e.setzen("rg_bonformat.ItemIndex", format);
        const report::Seiten s = *b.laden.kasse().bondruck().setzen(1, 20120101, n);
        const QImage bild = report::bild(s, 0, 203); // a receipt printer's resolution
        // At 203 dpi, 80 mm gives 80 / 25.4 × 203 ≈ 639 pixels and 58 mm about 464, each within
        // one pixel.
        EXPECT_NEAR(bild.width(), mm / 25.4 * 203, 1);
        EXPECT_TRUE(bild.save(QDir(ziel).filePath(QString::fromLatin1(name))));
        EXPECT_TRUE(s.text(0).contains("Kunsthandwerk")) << qPrintable(s.text(0));
    }
}
