// Preview, designer and the installed-printer system.
#include "BerichtBeispiel.h"
#include "Rueckleser.h"

#include "report/CupsDrucksystem.h"
#include "report/Designer.h"
#include "report/Layout.h"
#include "report/Vorschau.h"

#include <QAbstractButton>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The page is 40 high with one 10-high field per row, so four rows fit on a page: 12 rows make 3
// pages and 5 rows make 2. With a height of 5, eight rows fit, so 5 rows make 1.
const char* kDreiSeiten = R"J({"dokument": "Liste", "seite": {"breite": 100, "hoehe": 40},
  "detail": {"elemente": [{"art": "feld", "feld": "Name", "hoehe": 10}]}})J";

// n rows of a single Name column, Zeile 1 to Zeile n.
report::Bindung zeilen(int n) {
    report::Bindung b;
    b.daten = report::Daten({"Name"});
    for (int i = 1; i <= n; ++i)
        b.daten.zeileAnhaengen({QStringLiteral("Zeile %1").arg(i)});
    return b;
}

} // namespace

TEST(Vorschau, BlaetternUndZoomenOhneDruckknopf) {
    report::Vorschau v(report::setzen(report::LayoutAusText(kDreiSeiten), zeilen(12)));
    ASSERT_EQ(v.seitenAnzahl(), 3);
    // No button may offer printing: text, object name and tooltip are searched together,
    // lower-cased, for druck or print.
    for (QAbstractButton* b : v.findChildren<QAbstractButton*>()) {
        const QString t = (b->text() + b->objectName() + b->toolTip()).toLower();
        EXPECT_FALSE(t.contains("druck") || t.contains("print")) << t.toStdString();
    }
    auto* seite = v.findChild<QLabel*>("lbl_seite");
    EXPECT_EQ(seite->text(), "Seite 1 von 3");
    v.findChild<QAbstractButton*>("btn_weiter")->click();
    v.findChild<QAbstractButton*>("btn_weiter")->click();
    // seite() counts from 0 while the label counts from 1; after two clicks from the first page,
    // the forward button is disabled on the last page.
    EXPECT_EQ(v.seite(), 2);
    EXPECT_EQ(seite->text(), "Seite 3 von 3");
    EXPECT_FALSE(v.findChild<QAbstractButton*>("btn_weiter")->isEnabled());
    QTest::keyClick(&v, Qt::Key_Home);
    EXPECT_EQ(v.seite(), 0);

    auto* bild = v.findChild<QLabel*>("lbl_bild");
    const int breite100 = bild->pixmap().width();
    v.setZoom(200);
    // Doubling the zoom doubles the picture width, with 2 pixels allowed for rounding.
    EXPECT_NEAR(bild->pixmap().width(), 2 * breite100, 2);
}

TEST(Designer, LivevorschauFehlerUndSpeichern) {
    QTemporaryDir dir;
    const QString datei = dir.filePath("Liste.json");
    {
        QFile f(datei);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kDreiSeiten);
    }
    // The designer loads the file and previews it with five rows, which make two pages.
    report::Designer d(datei, zeilen(5));
    QSignalSpy gespeichert(&d, &report::Designer::gespeichert);
    EXPECT_TRUE(d.fehler().isEmpty()) << d.fehler().toStdString();
    EXPECT_EQ(d.vorschau().anzahl(), 2);

    // Typing updates the preview by itself shortly after.
    auto* editor = d.findChild<QPlainTextEdit*>("ed_layout");
    editor->setPlainText(QString(kDreiSeiten).replace("\"hoehe\": 10", "\"hoehe\": 5"));
    // Waits up to 3 seconds, since the preview only follows edits after a delay.
    QTRY_COMPARE_WITH_TIMEOUT(d.vorschau().anzahl(), 1, 3000);

    // A broken layout: the error with its position, the last good preview stays, nothing is saved.
    d.setText(QString(kDreiSeiten).replace("\"feld\": \"Name\"", "\"feld\": \"Name\", \"farbe\": 1"));
    EXPECT_TRUE(d.fehler().contains("Liste.json, Zeile 2, Spalte")) << d.fehler().toStdString();
    EXPECT_TRUE(d.findChild<QLabel*>("lbl_meldung")->text().contains("farbe"));
    EXPECT_EQ(d.vorschau().anzahl(), 1);
    EXPECT_FALSE(d.speichern());
    EXPECT_EQ(gespeichert.count(), 0);
    // neuLaden rereads the file, which still holds the original text because nothing was saved.
    d.neuLaden();
    EXPECT_EQ(d.text(), kDreiSeiten);

    d.setText(QString(kDreiSeiten).replace("\"Liste\"", "\"Neue Liste\""));
    // A valid text saved through the button emits gespeichert with the path and the parsed layout,
    // and the file on disk reads back with the new name.
    d.findChild<QAbstractButton*>("btn_speichern")->click();
    ASSERT_EQ(gespeichert.count(), 1);
    EXPECT_EQ(gespeichert.at(0).at(0).toString(), datei);
    EXPECT_EQ(gespeichert.at(0).at(1).value<report::Layout>().dokument, "Neue Liste");
    EXPECT_EQ(report::LayoutLaden(datei).dokument, "Neue Liste");
}

TEST(CupsDrucker, UnbekannterDruckerFaelltAufPdfZurueck) {
    QTemporaryDir daten;
    report::CupsDrucksystem drucker(daten.path());
    // The first listed printer is PDF.
    EXPECT_EQ(drucker.druckerListe().value(0), "PDF");
    const report::Route r = drucker.route("Gibt es nicht");
    EXPECT_TRUE(r.ersatz);
    EXPECT_TRUE(r.pdf());
    EXPECT_TRUE(r.grund.contains("Gibt es nicht"));

    const report::Seiten s = report::setzen(report::LayoutLaden(beispiel::layoutDatei()), beispiel::bon(2));
    report::Druckauftrag a;
    a.drucker = "Gibt es nicht";
    // A job for the unknown printer becomes a PDF file that holds the receipt text.
    const report::Druckergebnis e = drucker.drucken(s, a);
    EXPECT_TRUE(e.route.ersatz);
    ASSERT_TRUE(QFile::exists(e.datei));
    QFile f(e.datei);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(lesen::pdfText(f.readAll()).contains("Beleg Nr.: 4711"));
    // Raw bytes for an unknown printer fall back too, into a .bin file.
    EXPECT_TRUE(drucker.rohDrucken("\x1bp", "Gibt es nicht", "Lade oeffnen").datei.endsWith(".bin"));
}
