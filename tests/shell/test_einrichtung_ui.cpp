// The first start of a real shop as its owner sees it: the set-up form over
// the register, typed and confirmed, gone at the next start; cancelled, the
// shop prints its placeholders but says so.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "shell/Reiter.h"
#include "shell/Tfrm_barverkauf.h"

#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace shell;

namespace {

struct Einrichtungsstart : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        f.neueInstallation = true;
        data::Tdm_datenbank dm("demo");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        data::DemodatenAnlegen(dm);
    }
    QDialog* dialog() { return f->einrichtung(); }
    template <class W> W* im(const char* name) {
        W* w = dialog() ? dialog()->findChild<W*>(QLatin1String(name)) : nullptr;
        EXPECT_TRUE(w) << name;
        return w;
    }
    // The owner types into a field as on a keyboard: what was there is replaced.
    void tippen(const char* name, const QString& text) {
        QLineEdit* ed = im<QLineEdit>(name);
        QTest::mouseClick(ed, Qt::LeftButton);
        ed->selectAll();
        QTest::keyClick(ed, Qt::Key_Backspace);
        QTest::keyClicks(ed, text);
    }
    void klick(QWidget* w) { QTest::mouseClick(w, Qt::LeftButton); }
    QString ini(const char* schluessel) {
        QSettings s(u.iniDatei(), QSettings::IniFormat);
        return s.value(QStringLiteral("Tfrm_barverkauf/") + QLatin1String(schluessel)).toString();
    }
    QStringList sichtbareTabs() { return f.sichtbareTabs(); }
    void doppelklickAufBetrag() { f.doppelklickAufBetrag(); }
};

} // namespace

TEST_F(Einrichtungsstart, ErsterStartFragtDieFirmendatenUndDerNaechsteNichtMehr) {
    ASSERT_TRUE(f.starten(u));
    ASSERT_TRUE(dialog());
    EXPECT_EQ(dialog()->objectName(), "dlg_einrichtung");
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_NE(dialog()->windowModality(), Qt::NonModal);
    // On the smallest screen the register is laid out for.
    EXPECT_LE(dialog()->width(), 1024);
    EXPECT_LE(dialog()->height(), 768);
    EXPECT_LE(dialog()->minimumSizeHint().width(), 1024);
    EXPECT_LE(dialog()->minimumSizeHint().height(), 768);
    // The placeholders are not offered as the shop's data.
    EXPECT_TRUE(im<QLineEdit>("ed_firma")->text().isEmpty());
    EXPECT_TRUE(im<QLineEdit>("ed_strasse")->text().isEmpty());
    EXPECT_TRUE(im<QLineEdit>("ed_telefon")->text().isEmpty());
    auto* land = im<QComboBox>("cb_land");
    EXPECT_EQ(land->currentText(), "Deutschland");
    EXPECT_EQ(im<QLabel>("lbl_uidnummer")->text(), "USt-IdNr. (DE…)");
    EXPECT_EQ(im<QComboBox>("cb_drucker")->currentText(), "PDF");

    // The tax field is named as the chosen country names it.
    land->setFocus();
    QTest::keyClick(land, Qt::Key_Down);
    EXPECT_EQ(land->currentText(), "Österreich");
    EXPECT_EQ(im<QLabel>("lbl_uidnummer")->text(), "UID-Nummer (ATU…)");
    EXPECT_EQ(im<QLabel>("lbl_steuernummer")->text(), "Steuernummer");
    QTest::keyClick(land, Qt::Key_Up);
    EXPECT_EQ(land->currentText(), "Deutschland");

    tippen("ed_firma", "Kunsthandwerk am Markt");
    tippen("ed_strasse", "Marktplatz 3");
    tippen("ed_plz", "9304");
    tippen("ed_ort", "Regensburg");
    tippen("ed_telefon", "0941 123456");
    tippen("ed_steuernummer", "12/345/67890");
    tippen("ed_verwaltungspin", "2468");
    tippen("ed_verwaltungspin2", "2486");

    // Wrong fields: each named, nothing lost, nothing written.
    klick(im<QPushButton>("btn_einrichtung_ok"));
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_EQ(antwort.texte.last(), "PLZ: in Deutschland fünf Ziffern, z. B. 80331.\n"
                                    "PIN wiederholen: stimmt nicht mit der Verwaltungs-PIN überein.");
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(dialog()->isVisible());
    EXPECT_EQ(im<QLineEdit>("ed_firma")->text(), "Kunsthandwerk am Markt");
    EXPECT_EQ(f.kasse->einstellungen().text("ed_firma.Text"), "Company");
    EXPECT_FALSE(im<QLineEdit>("ed_plz")->styleSheet().isEmpty()); // marked
    EXPECT_TRUE(im<QLineEdit>("ed_ort")->styleSheet().isEmpty());

    // The screen a reviewer looks at: the form over the register at 1024×768, two fields marked.
    const QString ziel = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots");
    QDir().mkpath(ziel);
    QImage bild = f->grab().toImage();
    ASSERT_EQ(bild.size(), QSize(1024, 768));
    {
        QPainter p(&bild);
        p.fillRect(bild.rect(), QColor(0, 0, 0, 90));
        const QPixmap form = dialog()->grab();
        p.drawPixmap((bild.width() - form.width()) / 2, (bild.height() - form.height()) / 2, form);
    }
    ASSERT_TRUE(bild.save(QDir(ziel).filePath("einrichtung.png")));

    tippen("ed_plz", "93047");
    tippen("ed_verwaltungspin2", "2468");
    klick(im<QPushButton>("btn_einrichtung_ok"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 2000));
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_TRUE(antwort.texte.last().startsWith("Die Kasse ist eingerichtet.\n\n")) << qPrintable(antwort.texte.last());
    // The country presets no device: the owner reads where to switch the TSE on.
    EXPECT_TRUE(antwort.texte.last().contains("Der deutsche Modus (TSE-KassenSichV) ist noch nicht eingeschaltet."));
    EXPECT_FALSE(f.kasse->einstellungen().an("sw_kassensichv.StateOn"));

    // In the settings file at once.
    EXPECT_EQ(ini("ed_firma.Text"), "Kunsthandwerk am Markt");
    EXPECT_EQ(ini("ed_strasse.Text"), "Marktplatz 3");
    EXPECT_EQ(ini("ed_plz.Text"), "93047");
    EXPECT_EQ(ini("ed_ort.Text"), "93047 Regensburg");
    EXPECT_EQ(ini("ed_telefon.Text"), "Tel.: 0941 123456");
    EXPECT_EQ(ini("ed_steuernummer.Text"), "12/345/67890");
    EXPECT_EQ(ini("ed_firmennummer.Text"), "St.-Nr.: 12/345/67890");
    EXPECT_EQ(ini("ed_login.Text"), "2468");
    EXPECT_EQ(ini("cb_drucker.Text"), "PDF");
    EXPECT_TRUE(f->findChild<QLabel*>("lbl_firmenhinweis")->isHidden());

    // The next start goes straight to the register.
    f.reset();
    ASSERT_TRUE(f.starten(u));
    EXPECT_FALSE(dialog());
    EXPECT_EQ(f.kasse->einstellungen().text("ed_firma.Text"), "Kunsthandwerk am Markt");
    // The administration view opens with the shop's own PIN, not with the one every installation has.
    antwort.pin = "9481";
    doppelklickAufBetrag();
    EXPECT_EQ(antwort.texte.last(), "falscher PIN!");
    EXPECT_EQ(sichtbareTabs(), QStringList{"ts_barverkauf"});
    antwort.pin = "2468";
    doppelklickAufBetrag();
    EXPECT_TRUE(sichtbareTabs().contains("ts_einstellungen"));
}

TEST_F(Einrichtungsstart, AbbrechenLaesstAllesWieEsWarUndDieFrageKommtWieder) {
    ASSERT_TRUE(f.starten(u));
    ASSERT_TRUE(dialog());
    tippen("ed_firma", "Halb getippt");
    klick(im<QPushButton>("btn_einrichtung_abbrechen"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 2000));
    EXPECT_EQ(f.kasse->einstellungen().text("ed_firma.Text"), "Company");
    f->close();
    f.reset();
    EXPECT_EQ(ini("ed_firma.Text"), "Company");
    EXPECT_EQ(ini("ed_login.Text"), "9481");

    ASSERT_TRUE(f.starten(u));
    ASSERT_TRUE(dialog());
    EXPECT_TRUE(im<QLineEdit>("ed_firma")->text().isEmpty());
}

TEST_F(Einrichtungsstart, BonUndAbrechnungEinesLadensMitPlatzhalternWarnen) {
    ASSERT_TRUE(f.starten(u));
    ASSERT_TRUE(dialog());
    klick(im<QPushButton>("btn_einrichtung_abbrechen"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog(); }, 2000));
    const QString hinweis = "Firmendaten fehlen: bitte unter Einstellungen „BON-Drucker“ (Verwaltungsansicht) "
                            "eintragen (Firma, Straße, Ort, Telefon).";
    auto* rot = f->findChild<QLabel*>("lbl_firmenhinweis");
    EXPECT_FALSE(rot->isHidden());
    EXPECT_EQ(rot->text(), hinweis);

    // A sale: stored and printed, and the cashier is told why its header is wrong.
    klick(f->findChild<QWidget*>("b_1"));
    klick(f->findChild<QWidget*>("b3")); // 50 € given
    klick(f->findChild<QWidget*>("btn_bargeld"));
    data::Verbindung& v = f.kasse->datenbank().haupt();
    EXPECT_EQ(v.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 1);
    EXPECT_EQ(QDir(QDir(u.datenordner()).filePath("Sicherungen/Druck")).entryList({"*_BON.pdf"}).size(), 1);
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_EQ(antwort.texte.last(), "BON Nr. 1 ist gespeichert und gedruckt.\n" + hinweis);
    // Said once a run; the red line stays.
    klick(f->findChild<QWidget*>("b_1"));
    klick(f->findChild<QWidget*>("btn_bargeld"));
    EXPECT_EQ(v.wert("select count(distinct Barverkauf_nr) from Barverkaeufe").toInt(), 2);
    EXPECT_EQ(antwort.texte.filter("Firmendaten fehlen").size(), 1);
    EXPECT_FALSE(rot->isHidden());

    // The closing: done and its report printed, with the same warning. The administration view
    // asks for the PIN every installation starts with.
    antwort.pin = "9481";
    doppelklickAufBetrag();
    ASSERT_TRUE(sichtbareTabs().contains("ts_tagesabrechnung"));
    f->findChild<QTabWidget*>("pc_main")->setCurrentWidget(f->reiter("ts_tagesabrechnung"));
    antwort.antwortJa = true;
    klick(f->findChild<QPushButton*>("btn_kassa_abrechnen"));
    ASSERT_GE(antwort.texte.size(), 2);
    EXPECT_EQ(antwort.texte.at(antwort.texte.size() - 2), "Tagesabrechnung Nr. 1 abgeschlossen: 2 BONs.");
    EXPECT_EQ(antwort.texte.last(), hinweis);
    EXPECT_EQ(v.wert("select count(*) from Barverkaeufe where Status = 0").toInt(), 0);
}
