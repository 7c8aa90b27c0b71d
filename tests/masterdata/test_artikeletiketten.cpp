// Article labels: new in-store EAN-13 codes, the label rows and their barcode
// data, the runs of a preview and a print, the layout with its original, the
// form's stored settings; labels printed to the PDF printer and read back with
// pdftotext and an independent barcode reader (zbarimg on pdftoppm's pictures).
#include "Rueckleser.h"
#include "Testladen.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "closing/Belegvorlagen.h"
#include "closing/Bondruck.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "masterdata/Artikeletiketten.h"
#include "report/Drucksystem.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using masterdata::Artikeletiketten;
using masterdata::Etikettenbarcode;
using masterdata::Etikettenwahl;

// Expected digits follow the GS1 rule: weights alternate 1 and 3 from the left, and the check
// digit brings the sum up to a multiple of 10. For example, 430000000003 gives 4·1 + 3·3 + 3·3 =
// 22, so the check digit is 8.
TEST(Ean13, PruefzifferNachGs1) {
    const struct {
        const char* zwoelf;
        int pruefziffer;
    } faelle[] = {
        {"430000000003", 8}, // the in-store code with part 00003
        {"430000000001", 4}, {"430000000002", 1},
        {"430000000000", 7}, {"400638133393", 1}, // a manufacturer's code from a shelf
        {"000000000000", 0}, {"999999999999", 4},
    };
    for (const auto& f : faelle) {
        EXPECT_EQ(data::Ean13Pruefziffer(f.zwoelf), f.pruefziffer) << f.zwoelf;
        // Ean13 returns the twelve input characters with the check digit appended.
        EXPECT_EQ(data::Ean13(f.zwoelf), QString::fromLatin1(f.zwoelf) + QString::number(f.pruefziffer));
    }
    // Twelve characters that are not all digits, or not twelve: a conversion error.
    for (const char* falsch : {"43000a000003", "4300000000 3", "43000000000", "4300000000038", ""})
        EXPECT_THROW(data::Ean13Pruefziffer(QString::fromLatin1(falsch)), basis::Fehler) << falsch;
}

namespace {

struct Etiketten : ::testing::Test {
    Testladen laden;
    // Built on the shop's data module; each test writes articles straight into its main database.
    Artikeletiketten etiketten{laden.dm()};

    void SetUp() override {
        // A second article group; its name Imkerei appears later in the expected group columns.
        laden.dm().haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG) values (2, 'Imkerei')");
    }
    void artikel(const QString& nr, const QString& ean, int gruppe = 1, const QString& name = {}) {
        laden.dm().haupt().ausfuehren(
            "insert into Artikelstamm (Artikel, Name_AR, Artikelgruppe, Preis1, EANCode) values (?, ?, ?, 2.5, ?)",
            {nr, name.isEmpty() ? "Name " + nr : name, gruppe, ean});
    }
    QString code(const QString& nr) {
        return laden.wert("select EANCode from Artikelstamm where Artikel = ?", {nr}).toString();
    }
    report::Layout layout() { return laden.kasse().bondruck().vorlagen().layout(closing::Vorlage::Etiketten, true); }
    // Runs a preview or print, fetching the layout through a callback and printing through the
    // register's print system.
    masterdata::Etikettenlauf lauf(const Etikettenwahl& w, bool drucken) {
        return etiketten.ausfuehren(
            w, drucken, [this] { return layout(); }, &laden.kasse().drucksystem());
    }
    QStringList druckdateien() {
        // Printed PDFs land in this folder; the tests count its files to see how many print jobs a
        // run produced.
        return QDir(laden.u.datenordner() + "/Sicherungen/Druck").entryList({"*.pdf"}, QDir::Files, QDir::Name);
    }
    static Etikettenwahl artikelseite(const QString& nr) {
        Etikettenwahl w;
        w.einzelartikel = true;
        w.artikel = nr;
        return w;
    }
};

// Collects one column over all rows, in the order daten returned them.
QStringList spalte(const report::Daten& d, const QString& name) {
    QStringList r;
    for (int i = 0; i < d.zeilen(); ++i)
        r << d.wert(i, name).toString();
    return r;
}

} // namespace

TEST_F(Etiketten, FreieNummerFolgtDerLetztenBelegtenOhneLuecke) {
    // Seven-digit prefix; with a five-digit part and a check digit this makes a 13-digit code.
    const QString p = "4300000";
    const struct {
        const char* fall;
        QStringList codes;
        int frei;
    } faelle[] = {
        {"noch keine Codes", {}, 0},
        {"1 und 2 belegt", {"4300000000014", "4300000000021"}, 3},
        {"1, 2 und 7 belegt", {"4300000000014", "4300000000021", "4300000000076"}, 3},
        {"0 belegt", {"4300000000007"}, 1},
        {"doppelt vergeben", {"4300000000021", "4300000000021"}, 3},
        // Other prefixes cannot collide with ours; their parts do not count.
        {"andere Vorbelegung", {"4300001000033", "4000002000034", "4006381333931"}, 0},
        {"andere Vorbelegung neben eigenen", {"4300000000014", "4300001000026", "4300001000033"}, 2},
        // Only 13-character codes with five digits in the part count.
        {"kurze, lange und unlesbare Codes", {"430000000001", "43000000000140", "43000001234X5", "EAN4711"}, 0},
        {"99999 belegt, davor frei", {"4300000000052", "4300000999998"}, 6},
        {"99999 zuletzt belegt", {"4300000999981", "4300000999998"}, 100000},
    };
    for (const auto& f : faelle) {
        laden.dm().haupt().ausfuehren("delete from Artikelstamm");
        for (int i = 0; i < f.codes.size(); ++i)
            artikel(QString::number(100 + i), f.codes.at(i));
        EXPECT_EQ(etiketten.freieNummer(p), f.frei) << f.fall;
        // Only a number that fits in five digits yields a code; the part is zero-padded, so 3
        // becomes 00003.
        if (f.frei <= 99999)
            EXPECT_EQ(etiketten.neuerCode(p), data::Ean13(p + QString("%1").arg(f.frei, 5, 10, QChar('0')))) << f.fall;
        else
            EXPECT_THROW(etiketten.neuerCode(p), basis::Fehler) << f.fall << ": no code wraps round to 00000";
    }
    laden.dm().haupt().ausfuehren("delete from Artikelstamm");
    artikel("1", "4300000000014");
    artikel("2", "4300000000021");
    // Parts 00001 and 00002 are taken, so the next part is 00003 with check digit 8.
    EXPECT_EQ(etiketten.neuerCode(p), "4300000000038");
    // A six-character prefix and a prefix with a letter are both refused.
    EXPECT_THROW(etiketten.neuerCode("430000"), basis::Fehler);
    EXPECT_THROW(etiketten.neuerCode("43a0000"), basis::Fehler);
}

TEST_F(Etiketten, AutomatischerCodeNurAufDerArtikelseite) {
    artikel("1", "4300000000014");
    artikel("ohne", "");
    artikel("leer", "   ");
    artikel("hat", "4006381333931");

    Etikettenwahl gruppe;
    gruppe.e.autoEan13 = true;
    // autoEan13 is set, but this is a group selection (einzelartikel false), so no code is handed
    // out.
    EXPECT_FALSE(lauf(gruppe, false).neuerCode) << "the group page never hands out codes";
    EXPECT_EQ(code("ohne"), "");

    Etikettenwahl aus = artikelseite("ohne");
    const masterdata::Etikettenlauf ohneAuto = lauf(aus, false);
    // Without a code the article has no EAN-13 label, so the run reports keineDaten.
    EXPECT_TRUE(ohneAuto.keineDaten) << "switched off: no code, and no EAN-13 label without one";
    EXPECT_EQ(code("ohne"), "");

    Etikettenwahl an = artikelseite("ohne");
    an.e.autoEan13 = true;
    const masterdata::Etikettenlauf r = lauf(an, false);
    // Part 00001 is taken by article 1, so the article gets part 00002: 4300000000021. The code is
    // stored in Artikelstamm at once.
    EXPECT_EQ(r.neuerCode.value_or(""), "4300000000021");
    EXPECT_EQ(code("ohne"), "4300000000021");
    EXPECT_EQ(r.etiketten, 1);
    EXPECT_TRUE(r.seiten.text(0).contains("Name ohne"));

    an.artikel = "leer";
    an.e.praefix = "2012345";
    // A whitespace-only code counts as missing. No code has this prefix yet, so the first part is
    // 00000.
    EXPECT_EQ(lauf(an, false).neuerCode.value_or(""), data::Ean13("201234500000"));
    an.artikel = "hat";
    EXPECT_FALSE(lauf(an, false).neuerCode) << "a code stays as it is";
    EXPECT_EQ(code("hat"), "4006381333931");
    // An unknown article number gets no code and produces no labels.
    an.artikel = "gibt es nicht";
    const masterdata::Etikettenlauf unbekannt = lauf(an, false);
    EXPECT_FALSE(unbekannt.neuerCode);
    EXPECT_TRUE(unbekannt.keineDaten);

    // The number range used up: the user is told and the article keeps no code.
    artikel("voll", "4300000999998");
    artikel("noch ohne", "");
    an.artikel = "noch ohne";
    an.e.praefix = "4300000";
    // After deleting the holders of parts 00001 and 00002, the lowest used part is 99999, so the
    // next number would be 100000 and the run throws.
    laden.dm().haupt().ausfuehren("delete from Artikelstamm where Artikel in ('1', 'ohne')");
    EXPECT_THROW(lauf(an, false), basis::Fehler);
    // The throw leaves the article without a stored code.
    EXPECT_EQ(code("noch ohne"), "");
}

TEST_F(Etiketten, ZeilenUndBarcodedatenJeEtikett) {
    artikel("1", "4300000000014", 1, "Apfel");
    artikel("2", "430000000002", 2, "Birne"); // 12 characters
    artikel("3", "", 2, "Quitte");
    // The four articles cover a valid 13-digit code, a 12-character code, an empty code and a code
    // with letters.
    artikel("4", "ABC-4", 1, "Zwetschke");

    Etikettenwahl w;
    report::Daten d = etiketten.daten(w);
    // Quitte is missing because it has no code. Apfel and Zwetschke (group 1) come before Birne
    // (group 2) and are sorted by name within the group.
    EXPECT_EQ(spalte(d, "Name_AR"), QStringList({"Apfel", "Zwetschke", "Birne"})) << "by exhibitor and name";
    // Codes that are not a valid 13-digit EAN become thirteen zeros in the EAN-13 column.
    EXPECT_EQ(spalte(d, "BarcodeEAN13"), QStringList({"4300000000014", "0000000000000", "0000000000000"}));
    // The Code 39 column carries the stored code unchanged, whatever its form.
    EXPECT_EQ(spalte(d, "BarcodeCode39"), QStringList({"4300000000014", "ABC-4", "430000000002"}));
    EXPECT_EQ(spalte(d, "Name_AG"), QStringList({"Allgemein", "Allgemein", "Imkerei"}));
    w.e.f4 = true;
    // With f4 set, an "s" is put in front of every Code 39 value.
    EXPECT_EQ(spalte(etiketten.daten(w), "BarcodeCode39"), QStringList({"s4300000000014", "sABC-4", "s430000000002"}));

    w.e.barcode = Etikettenbarcode::Keiner;
    // Without a barcode, Quitte's empty code no longer excludes it, so all four rows appear.
    EXPECT_EQ(etiketten.daten(w).zeilen(), 4) << "without barcode also the articles without code";
    w.alleGruppen = false;
    w.artikelgruppe = 2;
    EXPECT_EQ(spalte(etiketten.daten(w), "Name_AR"), QStringList({"Birne", "Quitte"}));
    w.e.barcode = Etikettenbarcode::Code39;
    // With Code 39 chosen, only articles with a non-empty code remain, so Quitte drops out of
    // group 2.
    EXPECT_EQ(spalte(etiketten.daten(w), "Name_AR"), QStringList({"Birne"}));
    w.artikelgruppe = 0;
    // Group 0 does not exist, so the selection is empty.
    EXPECT_TRUE(etiketten.daten(w).leer());

    // Regions: the group header on the group page when asked; one barcode region by the choice.
    const struct {
        bool einzelartikel, gruppenkopf;
        Etikettenbarcode barcode;
        bool gruppe, ean13, code39;
    } sichtbar[] = {
        {false, true, Etikettenbarcode::Ean13, true, true, false},
        {false, false, Etikettenbarcode::Code39, false, false, true},
        {true, true, Etikettenbarcode::Keiner, false, false, false},
    };
    for (const auto& s : sichtbar) {
        Etikettenwahl x;
        x.einzelartikel = s.einzelartikel;
        x.e.gruppenkopf = s.gruppenkopf;
        x.e.barcode = s.barcode;
        // bindung shows reg_gruppe only for a group selection with gruppenkopf set, and shows the
        // one barcode region that matches the choice.
        const report::Bindung b = etiketten.bindung(x, {});
        EXPECT_EQ(b.sichtbar.value("reg_gruppe"), s.gruppe);
        EXPECT_EQ(b.sichtbar.value("reg_ean13"), s.ean13);
        EXPECT_EQ(b.sichtbar.value("reg_code39"), s.code39);
    }
}

TEST_F(Etiketten, LaeufeVonVorschauUndDruck) {
    artikel("1", "4300000000014");
    artikel("2", "4300000000021");
    const struct {
        const char* fall;
        bool einzelartikel;
        int druckanzahl, a4;
        bool drucken;
        int laeufe;
    } faelle[] = {
        {"Vorschau Gruppe", false, 1, 3, false, 1},   {"Vorschau Artikel mit 5", true, 5, 3, false, 1},
        {"Druck Gruppe A4 3", false, 10, 3, true, 3}, {"Druck Artikel 1", true, 1, 7, true, 1},
        {"Druck Artikel 5", true, 5, 7, true, 5},     {"Druck Artikel 10", true, 10, 1, true, 10},
    };
    for (const auto& f : faelle) {
        Etikettenwahl w = artikelseite("1");
        w.einzelartikel = f.einzelartikel;
        w.druckanzahl = f.druckanzahl;
        w.e.anzahl = f.a4;
        EXPECT_EQ(Artikeletiketten::laeufe(w, f.drucken), f.laeufe) << f.fall;
        const int vorher = int(druckdateien().size());
        const masterdata::Etikettenlauf r = lauf(w, f.drucken);
        EXPECT_EQ(r.laeufe, f.laeufe) << f.fall;
        // The group page prints both articles; the article page prints only article 1.
        EXPECT_EQ(r.etiketten, f.einzelartikel ? 1 : 2) << f.fall << ": one label per article row";
        // Each print run writes one PDF, and a preview writes none.
        EXPECT_EQ(int(druckdateien().size()) - vorher, f.drucken ? f.laeufe : 0) << f.fall;
        EXPECT_EQ(int(r.drucke.size()), f.drucken ? f.laeufe : 0) << f.fall;
    }
    Etikettenwahl nichts = artikelseite("999");
    nichts.druckanzahl = 5;
    const int vorher = int(druckdateien().size());
    // Article 999 does not exist, so the run prints nothing despite druckanzahl 5.
    const masterdata::Etikettenlauf r = lauf(nichts, true);
    EXPECT_TRUE(r.keineDaten);
    EXPECT_EQ(Artikeletiketten::kKeineDaten, "keine Daten für Druck!");
    EXPECT_EQ(int(druckdateien().size()), vorher) << "nothing printed";
}

namespace {
QString ausfuehren(const QString& programm, const QStringList& argumente) {
    QProcess p;
    p.start(programm, argumente);
    // Waits up to 60 s; on a timeout or crash the test fails and an empty string is returned.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << programm.toStdString() << " failed: " << p.readAllStandardError().toStdString();
        return {};
    }
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Every barcode zbarimg finds on the PDF's pages, rendered by pdftoppm.
QStringList barcodesLesen(const QString& pdf) {
    QTemporaryDir dir;
    // Pages are rendered at 300 dpi in grey so zbarimg can decode the bars; each page becomes its
    // own PNG.
    ausfuehren("pdftoppm", {"-r", "300", "-gray", "-png", pdf, dir.filePath("seite")});
    QStringList r;
    for (const QString& bild : QDir(dir.path()).entryList({"*.png"}, QDir::Files, QDir::Name))
        r << ausfuehren("zbarimg", {"--quiet", dir.filePath(bild)}).split('\n', Qt::SkipEmptyParts);
    // Sorted so the result can be compared with a sorted list of expected codes, whatever order
    // the layout uses.
    r.sort();
    return r;
}
} // namespace

TEST_F(Etiketten, EtikettenbogenZurueckgelesen) {
    // Removes the group the fixture added, so only the demo data's groups remain.
    laden.dm().haupt().ausfuehren("delete from Artikelgruppen where Artikelgruppe = 2");
    // The demo data creates 60 articles, one label each.
    ASSERT_EQ(data::DemodatenAnlegen(laden.dm()), 60);
    QStringList codes, namen;
    for (const data::Zeile& z : laden.dm().haupt().lesen("select EANCode, Name_AR from Artikelstamm")) {
        codes << z[0].toString();
        namen << z[1].toString();
    }
    codes.sort();

    Etikettenwahl w; // all exhibitors, group header, EAN-13
    masterdata::Etikettenlauf r = lauf(w, true);
    ASSERT_EQ(r.drucke.size(), 1);
    const QString pdf = r.drucke.first().datei;
    EXPECT_EQ(r.etiketten, 60);
    // The PDF's page count must equal the pages of the rendered run.
    EXPECT_EQ(lesen::pdfSeiten([&] {
                  QFile f(pdf);
                  f.open(QIODevice::ReadOnly);
                  return f.readAll();
              }()),
              r.seiten.anzahl());

    QStringList erwartet;
    for (const QString& c : codes)
        erwartet << "EAN-13:" + c;
    EXPECT_EQ(barcodesLesen(pdf), erwartet) << "every label's bars read back as its article's code";

    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = lesen::pdfText(f.readAll());
    QString ohneLeer = text;
    // Whitespace is removed because the readable digits under a barcode may come out of pdftotext
    // split by spaces.
    ohneLeer.remove(QRegularExpression("\\s"));
    for (const QString& c : codes)
        EXPECT_TRUE(ohneLeer.contains(c)) << "human readable digits of " << c.toStdString();
    for (const QString& n : namen)
        EXPECT_TRUE(text.contains(n)) << n.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression("Gruppe:\\s+3\\s+Imkerei Sonnenhang")));
    EXPECT_TRUE(text.contains("7,90 €"));

    // The sheet for review, as the printer gets it.
    const QString ziel = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots");
    QDir().mkpath(ziel);
    // Old review pictures are deleted first, so the check below only sees PNGs from this run.
    for (const QString& alt : QDir(ziel).entryList({"artikeletiketten_demo*.png"}))
        QFile::remove(QDir(ziel).filePath(alt));
    QFile::remove(ziel + "/artikeletiketten_demo.pdf");
    QFile::copy(pdf, ziel + "/artikeletiketten_demo.pdf");
    ausfuehren("pdftoppm", {"-r", "100", "-png", pdf, ziel + "/artikeletiketten_demo"});
    EXPECT_FALSE(QDir(ziel).entryList({"artikeletiketten_demo*.png"}).isEmpty());

    // Code 39, once plain and once with "s" in front (full ASCII: the reader sees "+S").
    w.alleGruppen = false;
    w.artikelgruppe = 2;
    w.e.barcode = Etikettenbarcode::Code39;
    r = lauf(w, true);
    QStringList gruppe2;
    for (const data::Zeile& z :
         laden.dm().haupt().lesen("select EANCode from Artikelstamm where Artikelgruppe = 2 order by EANCode"))
        gruppe2 << "CODE-39:" + z[0].toString();
    EXPECT_EQ(barcodesLesen(r.drucke.first().datei), gruppe2);
    w.e.f4 = true;
    r = lauf(w, true);
    gruppe2.replaceInStrings("CODE-39:", "CODE-39:+S");
    EXPECT_EQ(barcodesLesen(r.drucke.first().datei), gruppe2);
    f.close();
    // Reopens f on the PDF of the f4 run to check that the printed text shows the "s" prefix.
    f.setFileName(r.drucke.first().datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lesen::pdfText(f.readAll()).contains("s4000002000011"));
}

TEST_F(Etiketten, VorlageMitOriginalUndWiederherstellung) {
    closing::Belegvorlagen& v = laden.kasse().bondruck().vorlagen();
    const QString datei = v.datei(closing::Vorlage::Etiketten);
    const QString original = v.originaldatei(closing::Vorlage::Etiketten);
    EXPECT_EQ(datei, laden.u.datenordner() + "/Reports/ArtikelEtiketten.json");
    EXPECT_EQ(original, laden.u.datenordner() + "/Reports_Original/ArtikelEtiketten.json");

    // First use: the original and the working copy are put in place.
    EXPECT_EQ(layout().dokument, "rp_artikeletiketten");
    ASSERT_TRUE(QFile::exists(original));
    ASSERT_TRUE(QFile::exists(datei));
    const report::Layout l = layout();
    EXPECT_EQ(l.seite.breite, 210);
    EXPECT_EQ(l.seite.hoehe, 297);
    EXPECT_EQ(l.seite.spalten, 2);
    // An A4 page in millimetres with two label columns; the spacing of 105 is half the page width.
    EXPECT_EQ(l.seite.spaltenabstand, 105);

    // The file is read before each run: a change shows at once.
    auto schreiben = [&](const QByteArray& inhalt) {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(inhalt);
    };
    QFile o(original);
    ASSERT_TRUE(o.open(QIODevice::ReadOnly));
    const QByteArray geliefert = o.readAll();
    o.close();
    // The shipped original with only the document name changed, to show that an edit takes effect
    // on the next run.
    schreiben(QByteArray(geliefert).replace("\"dokument\": \"rp_artikeletiketten\"", "\"dokument\": \"eigene\""));
    EXPECT_EQ(layout().dokument, "eigene");
    schreiben("{ kaputt");
    // Unparsable JSON falls back to the built-in layout, and that is logged exactly once.
    EXPECT_EQ(layout().dokument, "rp_artikeletiketten") << "a broken file: the built-in layout";
    EXPECT_EQ(laden.protokoll("Layout ArtikelEtiketten.json: %eingebautes Layout verwendet"), 1);

    // Restoring copies the original over the working file byte for byte.
    EXPECT_TRUE(v.originalWiederherstellen(closing::Vorlage::Etiketten));
    QFile w(datei);
    ASSERT_TRUE(w.open(QIODevice::ReadOnly));
    EXPECT_EQ(w.readAll(), geliefert);
    w.close();
    // A missing file or a missing original counts as failure.
    QFile::remove(datei);
    EXPECT_FALSE(v.originalWiederherstellen(closing::Vorlage::Etiketten));
    schreiben("{}");
    QFile::remove(original);
    EXPECT_FALSE(v.originalWiederherstellen(closing::Vorlage::Etiketten));
}

TEST(Etiketteneinstellungen, EigeneGruppeNebenDenEinstellungen) {
    QTemporaryDir dir;
    const QString ini = dir.filePath("orvenpos.ini");
    // The ini file does not exist yet, so every field gets its default.
    const masterdata::Etiketteneinstellungen standard = masterdata::Etiketteneinstellungen::laden(ini);
    EXPECT_EQ(standard.drucker, "Default");
    EXPECT_EQ(standard.papier, "Custom");
    EXPECT_EQ(standard.zufuhr, "Default");
    EXPECT_EQ(standard.anzahl, 1);
    EXPECT_EQ(standard.barcode, Etikettenbarcode::Ean13);
    EXPECT_FALSE(standard.f4);
    EXPECT_FALSE(standard.autoEan13);
    EXPECT_TRUE(standard.gruppenkopf);
    EXPECT_EQ(standard.praefix, "4300000");

    basis::Einstellungen e(ini);
    // A key the main window stores under the same name; the label form keeps its own group, so
    // this value must not leak into g.f4.
    e.setzen("cb_f4.Checked", true); // the main window's own switch of the same name
    e.speichern();
    masterdata::Etiketteneinstellungen s = standard;
    s.drucker = "Etikettendrucker";
    s.anzahl = 4;
    s.barcode = Etikettenbarcode::Code39;
    s.autoEan13 = true;
    s.gruppenkopf = false;
    s.praefix = "2098765";
    // Saving the label settings must leave the main window's cb_f4 key as it was, as checked
    // below.
    s.speichern(ini);
    const masterdata::Etiketteneinstellungen g = masterdata::Etiketteneinstellungen::laden(ini);
    EXPECT_EQ(g.drucker, "Etikettendrucker");
    EXPECT_EQ(g.anzahl, 4);
    EXPECT_EQ(g.barcode, Etikettenbarcode::Code39);
    EXPECT_FALSE(g.f4) << "not the main window's cb_f4";
    EXPECT_TRUE(g.autoEan13);
    EXPECT_FALSE(g.gruppenkopf);
    EXPECT_EQ(g.praefix, "2098765");
    basis::Einstellungen wieder(ini);
    wieder.laden();
    EXPECT_TRUE(wieder.an("cb_f4.Checked"));

    // Emptied or unusable values fall back.
    {
        // Writes raw values into the form's group. When the QSettings goes out of scope at the
        // closing brace, the file is written before laden reads it.
        QSettings roh(ini, QSettings::IniFormat);
        roh.beginGroup("Tfrm_ArtikelEtiketten");
        roh.setValue("cb_drucker.Text", "");
        roh.setValue("cb_papier.Text", "");
        roh.setValue("ed_anzahl.Value", 0);
        // Item index 7 matches no barcode choice, so the default EAN-13 applies.
        roh.setValue("rg_barcode.ItemIndex", 7);
        roh.setValue("cb_3.Text", "x");
    }
    const masterdata::Etiketteneinstellungen k = masterdata::Etiketteneinstellungen::laden(ini);
    EXPECT_EQ(k.drucker, "Default");
    EXPECT_EQ(k.papier, "Custom");
    EXPECT_EQ(k.anzahl, 1);
    EXPECT_EQ(k.barcode, Etikettenbarcode::Ean13);
    EXPECT_EQ(k.praefix, "2008765");
}
