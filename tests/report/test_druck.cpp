// The built-in printer "PDF": jobs become files under Sicherungen/Druck.
#include "BerichtBeispiel.h"
#include "Rueckleser.h"

#include "report/Drucksystem.h"
#include "report/Layout.h"
#include "report/RtfAusgabe.h"
#include "report/Seiten.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened is a non-fatal failure; the test goes on with whatever readAll
// returns.
QByteArray lesenDatei(const QString& pfad) {
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << pfad.toStdString();
    return f.readAll();
}

} // namespace

TEST(PdfDrucker, JederAuftragEineDateiUnterSicherungenDruck) {
    QTemporaryDir daten;
    report::PdfDrucksystem drucker(daten.path());
    EXPECT_EQ(drucker.druckerListe(), QStringList{"PDF"});
    const report::Seiten s = report::setzen(report::LayoutLaden(beispiel::layoutDatei()), beispiel::bon(2));

    report::Druckauftrag a;
    a.drucker = "PDF";
    a.kopien = 3; // copies are one job of three copies, from the one layout pass
    const report::Druckergebnis e = drucker.drucken(s, a);
    EXPECT_FALSE(e.route.ersatz);
    // Files land in Sicherungen/Druck below the data folder given to the constructor, and a job
    // without a document name ends in _BON.pdf.
    EXPECT_EQ(QFileInfo(e.datei).absolutePath(), QDir(daten.path()).filePath("Sicherungen/Druck"));
    EXPECT_TRUE(e.datei.endsWith("_BON.pdf")) << e.datei.toStdString();
    const QByteArray pdf = lesenDatei(e.datei);
    EXPECT_EQ(lesen::pdfSeiten(pdf), 3);
    // Three pages and three matches confirm that all copies went into the one file.
    EXPECT_EQ(lesen::pdfText(pdf, false).count("Beleg Nr.: 4711"), 3);

    // The archive copy from the same pass.
    EXPECT_TRUE(lesen::rtfText(report::rtf(s)).contains("Beleg Nr.: 4711"));

    // A second job with the same title never overwrites the first.
    a.kopien = 1;
    a.dokumentname = "Lade oeffnen / Test";
    const QString zweite = drucker.drucken(s, a).datei;
    const QString dritte = drucker.drucken(s, a).datei;
    EXPECT_NE(zweite, dritte);
    // Spaces and the slash in the document name come out as single underscores, so the name cannot
    // create a subfolder.
    EXPECT_TRUE(zweite.contains("Lade_oeffnen_Test")) << zweite.toStdString();
    // Three files: the three-copy job and the two single jobs.
    EXPECT_EQ(QDir(drucker.ordner()).entryList(QDir::Files).size(), 3);

    // Raw bytes go into a .bin file untouched.
    const QByteArray lade("\x1b\x70\x00\x19\xfa", 5);
    const report::Druckergebnis roh = drucker.rohDrucken(lade, "PDF", "Lade oeffnen");
    EXPECT_TRUE(roh.datei.endsWith(".bin"));
    EXPECT_EQ(lesenDatei(roh.datei), lade);
}

TEST(PdfDrucker, UnbekannterDruckerWirdPdfUndSagtEs) {
    QTemporaryDir daten;
    report::PdfDrucksystem drucker(daten.path());
    // An unknown name is routed to PDF as a replacement, keeping the requested name and naming it
    // in the reason.
    const report::Route r = drucker.route("EPSON TM-T88");
    EXPECT_TRUE(r.ersatz);
    EXPECT_TRUE(r.pdf());
    EXPECT_EQ(r.angefragt, "EPSON TM-T88");
    EXPECT_TRUE(r.grund.contains("EPSON TM-T88")) << r.grund.toStdString();
    // Default is not treated as an unknown printer.
    EXPECT_FALSE(drucker.route("Default").ersatz);

    const report::Seiten s = report::setzen(report::LayoutLaden(beispiel::layoutDatei()), beispiel::bon(1));
    report::Druckauftrag a;
    a.drucker = "EPSON TM-T88";
    // The route found beforehand is passed in, and the result still reports the replacement.
    const report::Druckergebnis e = drucker.drucken(s, a, r);
    EXPECT_TRUE(e.route.ersatz);
    EXPECT_TRUE(QFile::exists(e.datei));
}

TEST(PdfDrucker, NichtSchreibbarerOrdnerIstDruckfehler) {
    QTemporaryDir daten;
    QFile sperre(QDir(daten.path()).filePath("Sicherungen"));
    // With a plain file named Sicherungen, no folder can be created beneath it, so every write
    // path must throw DruckFehler, including the RTF archive writer.
    ASSERT_TRUE(sperre.open(QIODevice::WriteOnly)); // a file where the folder should be
    sperre.close();
    report::PdfDrucksystem drucker(daten.path());
    const report::Seiten s = report::setzen(report::LayoutLaden(beispiel::layoutDatei()), beispiel::bon(1));
    EXPECT_THROW(drucker.drucken(s, report::Druckauftrag{}), basis::DruckFehler);
    EXPECT_THROW(drucker.rohDrucken("x", "PDF", "t"), basis::DruckFehler);
    EXPECT_THROW(report::rtfSchreiben(s, QDir(daten.path()).filePath("Sicherungen/BONS/BON_Nr_1_1.rtf")),
                 basis::DruckFehler);
}
