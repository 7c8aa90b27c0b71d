// The settings page "BON-Drucker", the report target dialog and the printer
// notice on the register tab.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testumgebung.h"

#include "basis/Einstellungen.h"
#include "closing/Bondruck.h"
#include "closing/DruckerSeite.h"
#include "closing/Tfrm_reportzielauswahl.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "report/Designer.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <gtest/gtest.h>

using namespace basis;

namespace {

// Installed printers as CUPS would list them: a receipt printer with a roll
// paper and a second bin beside the built-in PDF printer (its jobs become PDFs).
class ZweiDrucker : public report::PdfDrucksystem {
public:
    using PdfDrucksystem::PdfDrucksystem;
    QStringList druckerListe() const override { return {kPdf, "Bondrucker 58"}; }
    QStringList papiere(const QString& d) const override {
        return d == "Bondrucker 58" ? QStringList{"Custom", "58mm x 210mm"} : PdfDrucksystem::papiere(d);
    }
    QStringList zufuehrungen(const QString& d) const override {
        return d == "Bondrucker 58" ? QStringList{"Default", "Rolle 2"} : PdfDrucksystem::zufuehrungen(d);
    }
    report::Route route(const QString& d) const override {
        if (d != "Bondrucker 58") return PdfDrucksystem::route(d);
        report::Route r;
        r.angefragt = d;
        r.drucker = kPdf;
        return r;
    }
};

struct DruckerSeiteTest : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm p;

    void vorher(const std::function<void(Einstellungen&)>& setzen) {
        Einstellungen e(u.iniDatei());
        e.laden();
        setzen(e);
        e.speichern();
    }
    // The program's start with the printers installed before the window.
    bool starten() {
        p.kasse = std::make_unique<shell::Kasse>(u.datenordner(), u.iniDatei());
        Programm::firmendatenEintragen(p.kasse->einstellungen());
        p.kasse->drucksystemSetzen(std::make_unique<ZweiDrucker>(u.datenordner()));
        p.fenster = std::make_unique<shell::Tfrm_barverkauf>(*p.kasse);
        QSignalSpy fertig(p.get(), &shell::Tfrm_barverkauf::startBeendet);
        p->resize(1024, 768);
        p->show();
        return fertig.wait(5000) && fertig.first().first().toBool();
    }
    QStringList eintraege(const char* name) {
        auto* cb = p->findChild<QComboBox*>(name);
        QStringList r;
        for (int i = 0; i < cb->count(); ++i)
            r << cb->itemText(i);
        return r;
    }
    Einstellungen& e() { return p.kasse->einstellungen(); }
};

} // namespace

TEST_F(DruckerSeiteTest, ListenFolgenDemDrucker) {
    vorher([](Einstellungen& e) {
        e.setzen("cb_drucker.Text", "Bondrucker 58");
        e.setzen("cb_zufuhr.Text", "Rolle 2");
    });
    ASSERT_TRUE(starten());
    ASSERT_TRUE(p->findChild<closing::DruckerSeite*>("ts_drucker"));
    // The stored choice comes back with the lists of its printer.
    EXPECT_EQ(eintraege("cb_drucker"), (QStringList{"PDF", "Bondrucker 58"}));
    EXPECT_EQ(p->findChild<QComboBox*>("cb_drucker")->currentText(), "Bondrucker 58");
    EXPECT_EQ(eintraege("cb_papier"), (QStringList{"Custom", "58mm x 210mm"}));
    EXPECT_EQ(p->findChild<QComboBox*>("cb_zufuhr")->currentText(), "Rolle 2");

    // Another printer: its papers and bins, the first of each chosen and stored.
    p->findChild<QComboBox*>("cb_drucker")->setCurrentText("PDF");
    EXPECT_EQ(e().text("cb_drucker.Text"), "PDF");
    EXPECT_EQ(eintraege("cb_papier"), (QStringList{"Custom", "A4"}));
    EXPECT_EQ(eintraege("cb_zufuhr"), QStringList{"Default"});
    EXPECT_EQ(e().text("cb_zufuhr.Text"), "Default");
    p->findChild<QComboBox*>("cb_papier")->setCurrentText("A4");
    EXPECT_EQ(e().text("cb_papier.Text"), "A4");

    // Every control of the page is tied to its setting.
    for (const char* name :
         {"ed_anzahl_bons", "ed_firma", "cb_firma", "ed_strasse", "cb_strasse", "ed_ort", "cb_ort", "ed_telefon",
          "cb_telefon", "ed_firmennummer", "cb_firmennummer", "ed_floskel1", "ed_floskel2", "cb_floskel",
          "cb_rtfbonerzeugen", "cb_ticketdruck", "rg_bonformat", "cb_reports", "btn_designer"})
        EXPECT_TRUE(p->findChild<QWidget*>(name)) << name;
    e().setzen("ed_firma.Text", "Zum Löwen");
    EXPECT_EQ(p->findChild<QLineEdit*>("ed_firma")->text(), "Zum Löwen");
}

TEST_F(DruckerSeiteTest, DesignerOeffnetDasGewaehlteLayoutUndGespeichertGiltSofort) {
    ASSERT_TRUE(starten());
    p.kasse->verwaltungsmodusSetzen(true); // the settings are an administration tab
    auto* seite = p->findChild<closing::DruckerSeite*>("ts_drucker");
    auto* reports = p->findChild<QComboBox*>("cb_reports");
    auto* knopf = p->findChild<QPushButton*>("btn_designer");
    // Nothing chosen: nothing opens.
    knopf->click();
    EXPECT_FALSE(seite->designer());

    // Before any sale the preview shows made-up positions with every field of a receipt.
    e().setzen("rg_bonformat.ItemIndex", 1);
    reports->setCurrentText("Shop-BON");
    knopf->click();
    ASSERT_TRUE(seite->designer());
    EXPECT_TRUE(seite->designer()->isVisible());
    EXPECT_EQ(seite->designer()->windowTitle(), "ReportBuilder");
    auto* d = seite->designer()->findChild<report::Designer*>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->datei().endsWith("/Reports/EpsonBon58.json")) << qPrintable(d->datei());
    EXPECT_TRUE(d->fehler().isEmpty()) << qPrintable(d->fehler());
    // The sample sale is shown; on 58 mm a long name wraps inside its column.
    EXPECT_TRUE(d->vorschau().text(0).contains("Beispielartik")) << qPrintable(d->vorschau().text(0));

    // Saved: the receipts of this run use it.
    d->setText(d->text().replace("\"Gesamt:\"", "\"Summe:\""));
    ASSERT_TRUE(d->speichern());
    p.kasse->datenbank().haupt().ausfuehren(
        "insert into Artikelstamm (Artikel, Name_AR, MWST) values ('A', 'Kaffeebecher', 1)");
    kasse::TArtikelDatenX a;
    a.Artikel = "A";
    a.Name = "Kaffeebecher";
    a.Artikelpreis_1 = 12;
    p.kasse->verkauf().ArtikelHinzufuegen(a);
    const int n = p.kasse->abschliessen(kasse::Zahlknopf::Speichern).nummer;
    const QString text = p.kasse->bondruck().setzen(1, 20120101, n)->text(0);
    EXPECT_TRUE(text.contains("Summe: 12,00 €")) << qPrintable(text);
    seite->designer()->close();
}

TEST_F(DruckerSeiteTest, FehlenderDruckerStehtAufDerKassenseite) {
    vorher([](Einstellungen& e) { e.setzen("cb_drucker.Text", "Epson TM-T88V"); });
    ASSERT_TRUE(starten());
    auto* hinweis = p->findChild<QLabel*>("lbl_druckerhinweis");
    ASSERT_TRUE(hinweis);
    EXPECT_FALSE(hinweis->isHidden());
    EXPECT_TRUE(hinweis->text().contains("Epson TM-T88V")) << qPrintable(hinweis->text());
    // The configured name stays in the list, so the page shows what is set.
    EXPECT_TRUE(eintraege("cb_drucker").contains("Epson TM-T88V"));
    p->findChild<QComboBox*>("cb_drucker")->setCurrentText("Bondrucker 58");
    EXPECT_TRUE(hinweis->isHidden());
}

TEST(Reportzielauswahl, JederKnopfSetztDruckzielUndSchliesst) {
    const struct {
        const char* knopf;
        int ziel;
    } faelle[] = {{"btn_druck", 1}, {"btn_vorschau", 2}, {"btn_abbrechen", 0}};
    for (const auto& f : faelle) {
        SCOPED_TRACE(f.knopf);
        closing::Druckziel = 7;
        QTimer::singleShot(0, [&] {
            auto* d = qobject_cast<closing::Tfrm_reportzielauswahl*>(QApplication::activeModalWidget());
            ASSERT_TRUE(d);
            EXPECT_EQ(d->windowTitle(), "Druck");
            d->findChild<QPushButton*>(f.knopf)->click();
        });
        EXPECT_EQ(closing::Tfrm_reportzielauswahl::fragen(), f.ziel);
        EXPECT_EQ(closing::Druckziel, f.ziel);
        EXPECT_FALSE(QApplication::activeModalWidget());
    }
}
