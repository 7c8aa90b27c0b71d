// The export buttons as the administrator presses them: "Export DSFinV-K" on
// the TSE page of the running program, "FA" and "DEP Export" for the closings tab.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Pruefer.h"
#include "RksvLaden.h"
#include "TseGeraet.h"
#include "basis/Einstellungen.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "export/Dep.h"
#include "export/DepKnoepfe.h"
#include "register/Abschluss.h"
#include "register/ArtikelDatenX.h"
#include "register/Verkauf.h"

#include <QFile>
#include <QPushButton>
#include <gtest/gtest.h>

// Settings switch the fiscal mode on, point it at the TSE device's mount and the target folder,
// and give a tax number. Three sales are then closed in one closing before the button is pressed.
TEST(ExportKnoepfe, DsfinvkAufDerTseSeite) {
    Testumgebung u;
    TseGeraet geraet;
    Dialogbeantworter antwort;
    Programm f;
    const QString ziel = geraet.pfad("fa");
    QDir().mkpath(ziel);
    {
        // The settings are written and the object is released before the program starts, so the
        // program starts with these values.
        basis::Einstellungen e(u.iniDatei());
        e.laden();
        e.setzen("sw_kassensichv.StateOn", true);
        e.setzen("ed_laufwerk.Text", geraet.mount());
        e.setzen("ed_dsfinv.Text", ziel);
        e.setzen("ed_firmennummer.Text", "12/345/67890");
        e.speichern();
    }
    ASSERT_TRUE(f.starten(u));
    f.kasse->verwaltungsmodusSetzen(true);
    // The article name contains a semicolon, so that the CSV quoting can be checked at the end.
    f.kasse->datenbank().haupt().ausfuehren(
        "insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Preis1) values ('A', 'Apfel; rot', 'Stk', 1, 2.5)");
    kasse::TArtikelDatenX a;
    a.Artikel = "A";
    a.Name = "Apfel; rot";
    a.Artikelpreis_1 = 2.5;
    for (int i = 0; i < 3; ++i) {
        f.kasse->verkauf().NeuerVerkauf();
        f.kasse->verkauf().ArtikelHinzufuegen(a);
        // Only the second sale is paid by card, so the export holds two payment kinds.
        f.kasse->abschliessen(i == 1 ? kasse::Zahlknopf::Kreditkarte : kasse::Zahlknopf::Bargeld);
    }
    closing::Tagesabrechnung(f.kasse->datenbank(), f.kasse->einstellungen())
        .abrechnen(1, 1, QDateTime::currentDateTime());
    // Messages shown during setup are dropped, so only the two messages of the export are counted.
    antwort.texte.clear();

    auto* knopf = f->findChild<QPushButton*>("btn_dsfinv_export");
    ASSERT_NE(knopf, nullptr);
    knopf->click();
    ASSERT_EQ(antwort.texte.size(), 2) << qPrintable(antwort.texte.join('|'));
    EXPECT_EQ(antwort.texte[0], "Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: " + ziel);
    EXPECT_TRUE(antwort.texte[1].contains("Ergebnis: in Ordnung")) << qPrintable(antwort.texte[1]);
    // Three sales give three receipts, and since each sale has one item, lines.csv has three rows.
    const DsfinvkBefund b = DsfinvkOrdnerPruefen(ziel);
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.belege, 3);
    const CsvDatei lines = CsvLesen(QDir(ziel).filePath("lines.csv"));
    ASSERT_EQ(lines.zeilen.size(), 3);
    // The semicolon survives only if the exporter quoted the field and the reader honours the
    // quotes.
    EXPECT_EQ(lines.wert(lines.zeilen[0], "ARTIKELTEXT"), "Apfel; rot"); // quoted in the file
}

// The start receipt and one cash sale give two receipts. The callback stands for the closing list:
// it returns nothing while the list is closed and today's range once it is open.
TEST(ExportKnoepfe, FinanzamtDepUndVerkaufszeilen) {
    RksvLaden l;
    Dialogbeantworter antwort;
    l.startbeleg();
    l.verkaufen(kasse::Zahlknopf::Bargeld, {{"A20", "1234,50"}});
    bool listeOffen = false;
    exporte::DepKnoepfe k(l.kasse(), [&]() -> std::optional<exporte::Listenzeitraum> {
        if (!listeOffen) return std::nullopt;
        return exporte::Listenzeitraum{QDate::currentDate(), QDate::currentDate()};
    });
    auto* fa = k.findChild<QPushButton*>("btn_finanzamt");
    ASSERT_NE(fa, nullptr);
    EXPECT_FALSE(fa->isHidden());
    const QString dep =
        exporte::DepDateiname(l.u.pfad("daten/Sicherungen"), QDate::currentDate(), QDate::currentDate());

    fa->click(); // the closing list is not open: nothing happens
    EXPECT_TRUE(antwort.texte.isEmpty());
    EXPECT_FALSE(QFile::exists(dep));
    listeOffen = true;
    fa->click();
    ASSERT_EQ(antwort.texte.size(), 2) << qPrintable(antwort.texte.join('|'));
    EXPECT_EQ(antwort.texte[0], "Exportdatei DEPExport befindet sich im Ordner " + l.u.pfad("daten/Sicherungen") + "!");
    EXPECT_TRUE(antwort.texte[1].contains("Ergebnis: in Ordnung")) << qPrintable(antwort.texte[1]);
    // The crypto container's file name is derived from the DEP file's name.
    const DepBefund b = DepPruefen(dep, exporte::KryptoDateiname(dep));
    EXPECT_TRUE(b.probleme.isEmpty()) << qPrintable(b.probleme.join('\n'));
    EXPECT_EQ(b.belege, 2);

    // "DEP Export": the register's whole DEP since the start receipt, with its check.
    antwort.texte.clear();
    // The file is removed first, so the check below shows that the second button writes it again
    // under the same name.
    QFile::remove(dep);
    k.findChild<QPushButton*>("btn_dep_export")->click();
    ASSERT_EQ(antwort.texte.size(), 2) << qPrintable(antwort.texte.join('|'));
    EXPECT_TRUE(antwort.texte[1].contains("Ergebnis: in Ordnung")) << qPrintable(antwort.texte[1]);
    EXPECT_EQ(DepPruefen(dep, exporte::KryptoDateiname(dep)).belege, 2);

    // The raw rows, named as what they are.
    k.findChild<QPushButton*>("btn_verkaufszeilen_csv")->click();
    QFile csv(l.u.pfad("daten/Sicherungen/Barverkaeufe_Zeilen.csv"));
    ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
    const QList<QByteArray> zeilen = csv.readAll().split('\n');
    EXPECT_TRUE(zeilen[0].startsWith("Firma;") || zeilen[0].contains(";Barverkauf_nr;")) << zeilen[0].constData();
    EXPECT_EQ(zeilen.size(), 1 + 2 + 1); // header, two receipt rows, the end of the last line
    // The entered price appears in German number format, with a dot for thousands and a comma for
    // decimals.
    EXPECT_TRUE(zeilen[1].contains(";1.234,50;")) << zeilen[1].constData();

    // Turning the mode off in the settings hides the button on the existing widget, without it
    // being built again.
    l.e().setzen("sw_rksv2017.StateOn", false);
    EXPECT_TRUE(fa->isHidden());
}
