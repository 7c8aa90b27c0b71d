/*
 * Drives the main window through the Programm helper f. It covers the start-up PIN and fiscal
 * checks, and the switch between cashier and administration view by double-clicking the total. It
 * also covers settings mirrored into the database, start-up errors, hidden keys, shut-down,
 * screenshots and the information text. Settings written with vorher before starten act as the ini
 * file of an earlier run. antwort supplies the PIN answers and collects the messages and PIN
 * prompts, and tests that start again call f.reset() in between. Database state is checked through
 * a separate Tdm_datenbank opened on the same file.
 */
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "shell/Tfrm_barverkauf.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBrowser>
#include <QTextCursor>
#include <QTextEdit>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>

using namespace basis;
using namespace data;
using namespace kasse;
using namespace shell;

namespace {

// Members are built in the order declared, u first, and destroyed in reverse, so the window in f
// goes before the test folder.
struct Hauptfenster : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    // The administration view asks for the PIN every installation starts with.
    Hauptfenster() { antwort.pin = "9481"; }

    // Stored settings as a previous run left them.
    void vorher(const std::function<void(Einstellungen&)>& setzen) {
        // Loads what the file already holds before applying the changes, so repeated calls add to
        // earlier values instead of replacing the whole file.
        Einstellungen e(u.iniDatei());
        e.laden();
        setzen(e);
        e.speichern();
    }
    // Shows the window the way the program does and waits for the start-up sequence.
    bool starten() { return f.starten(u); }
    QStringList sichtbareTabs() { return f.sichtbareTabs(); }
    void doppelklickAufBetrag() { f.doppelklickAufBetrag(); }
    // Uses its own connection named "pruefen", so it can count while the window holds its own
    // connection and also after f.reset(); the match on Aufzeichnung is exact.
    int protokollZeilen(const QString& text) {
        Tdm_datenbank dm("pruefen");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        return dm.haupt().wert("select count(*) from Protokoll where Aufzeichnung = ?", {text}).toInt();
    }
};

// The VAT rates the Austrian mode accepts.
void oesterreichischeSaetze(Einstellungen& e) {
    // Slots a to d get 20, 10, 13, 0, the order the RKSV start check demands according to its own
    // message.
    e.setzen("ed_mwst_a.Text", "20");
    e.setzen("ed_mwst_b.Text", "10");
    e.setzen("ed_mwst_c.Text", "13");
    e.setzen("ed_mwst_d.Text", "0");
}

// sichtbareTabs is compared with this list exactly, so both the order and all eight names must
// match the administration view.
const QStringList kAlleTabs{"ts_barverkauf", "ts_tagesabrechnung", "ts_kassenjournal", "ts_journal",
                            "ts_artikel",    "ts_einstellungen",   "ts_beschleunigen", "ts_zahlungsterminal"};

} // namespace

TEST_F(Hauptfenster, KassiereransichtUndVerwaltungsansichtPerDoppelklick) {
    ASSERT_TRUE(starten());
    // After start only the register tab shows, and the second footer panel stays hidden until the
    // administration view.
    EXPECT_EQ(sichtbareTabs(), QStringList{"ts_barverkauf"});
    EXPECT_FALSE(f->findChild<QWidget*>("pnl_fuss2")->isVisible());

    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), kAlleTabs);
    EXPECT_TRUE(f->findChild<QWidget*>("pnl_fuss2")->isVisible());
    // No login at the start, but the way into the administration view is guarded by default.
    EXPECT_EQ(antwort.pinAbfragen, 1);

    // Leaving the administration view from another tab goes back to the register.
    f->findChild<QTabWidget*>("pc_main")->setCurrentIndex(5);
    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), QStringList{"ts_barverkauf"});
    EXPECT_EQ(f->findChild<QTabWidget*>("pc_main")->currentWidget()->objectName(), "ts_barverkauf");
    EXPECT_EQ(antwort.pinAbfragen, 1); // the way back needs none
    // A single KASSENSTART row, because the window was started once.
    EXPECT_EQ(protokollZeilen("KASSENSTART"), 1);

    // Without the PIN the cashier stays in the cashier view; switched off on the settings page, none is asked.
    antwort.pin = "";
    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), QStringList{"ts_barverkauf"});
    EXPECT_EQ(antwort.texte.last(), "falscher PIN!");
    // The change acts at once through the running Kasse's settings, without a restart.
    f.kasse->einstellungen().setzen("cb_verwaltungspin.Checked", false);
    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), kAlleTabs);
    // Two prompts in all: the first way in and the attempt answered with an empty PIN; with
    // cb_verwaltungspin off the last double click asks none.
    EXPECT_EQ(antwort.pinAbfragen, 2);
}

TEST_F(Hauptfenster, PinBeimStartUndVorDerVerwaltungsansicht) {
    vorher([](Einstellungen& e) {
        e.setzen("cb_login.Checked", true);
        e.setzen("ed_login.Text", "2468");
    });
    antwort.pin = "3607"; // the service PIN opens as well
    ASSERT_TRUE(starten());
    // Login is on, so the start asks once; the answer is the service PIN, not the stored 2468.
    EXPECT_EQ(antwort.pinAbfragen, 1);

    // 1111 matches neither the login PIN nor the service PIN, so the view stays closed.
    antwort.pin = "1111";
    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), QStringList{"ts_barverkauf"});
    EXPECT_EQ(antwort.texte.last(), "falscher PIN!");

    // The keyboard does not reach the hidden tabs either.
    auto* pc = f->findChild<QTabWidget*>("pc_main");
    // Ten rounds of Ctrl+Tab and Right arrow would reach any of the eight tabs if the hidden ones
    // could be selected.
    for (int i = 0; i < 10; ++i) {
        QTest::keyClick(pc, Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClick(pc->tabBar(), Qt::Key_Right);
    }
    EXPECT_EQ(pc->currentWidget()->objectName(), "ts_barverkauf");

    // The stored login PIN also opens the administration view.
    antwort.pin = "2468";
    doppelklickAufBetrag();
    EXPECT_EQ(sichtbareTabs(), kAlleTabs);
}

TEST_F(Hauptfenster, FalscherPinBeimStartSchliesstDasFenster) {
    // A wrong PIN and an empty answer are both refused; each round writes the ini again, starts,
    // and resets f so the next round builds a new window.
    for (const QString& pin : {QStringLiteral("0000"), QString()}) {
        vorher([](Einstellungen& e) { e.setzen("cb_login.Checked", true); });
        antwort.pin = pin;
        EXPECT_FALSE(starten());
        EXPECT_FALSE(f->isVisible()) << qPrintable(pin);
        EXPECT_EQ(antwort.texte.last(), "falscher PIN!");
        f.reset();
    }
    // The databases were never opened.
    EXPECT_FALSE(QFile::exists(u.hauptdatei()));
}

TEST_F(Hauptfenster, RksvSchalterUndKassenIdWerdenInDieDatenbankGespiegelt) {
    ASSERT_TRUE(starten());
    f.kasse->einstellungen().setzen("sw_rksv2017.StateOn", true);
    f.kasse->einstellungen().setzen("ed_kassenID.Text", "KASSE7");
    f->findChild<QWidget*>("btn_schliessen")->setVisible(true);
    // Closing writes the RKSV switch and the Kassen-ID into the settings row of the main database
    // and logs one KASSENENDE.
    f->close();
    {
        Tdm_datenbank dm("pruefen");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        const TEinstellungen zeile = dm.EinstellungenLesen();
        EXPECT_EQ(zeile.RKSV, 1);
        EXPECT_EQ(zeile.KassenID, "KASSE7");
    }
    EXPECT_EQ(protokollZeilen("KASSENENDE"), 1);

    // A new installation on the same database: its own settings file is empty.
    QFile::remove(u.iniDatei());
    // The values are taken over before the VAT order check fails, so starten returns false while
    // the settings already hold them.
    EXPECT_FALSE(starten()); // the default VAT rates do not fit the Austrian mode
    EXPECT_TRUE(f.kasse->einstellungen().an("sw_rksv2017.StateOn"));
    EXPECT_EQ(f.kasse->einstellungen().text("ed_kassenID.Text"), "KASSE7");
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_TRUE(antwort.texte.last().startsWith("MwSt Reihenfolge (soll 20%,10%,13%,0 sein) stimmt nicht"));
    f.reset();
    // The protocol stores the full message including its "\r" line break, so the row must match
    // both lines exactly.
    EXPECT_EQ(protokollZeilen("MwSt Reihenfolge (soll 20%,10%,13%,0 sein) stimmt nicht für RKSV 2017!\r"
                              "Bitte wenden Sie sich an Ihren Kassenbetreuer."),
              1);
}

TEST_F(Hauptfenster, OesterreichUndDeutschlandSchliessenEinanderAus) {
    // Valid Austrian rates are set, so only the check that the two fiscal modes exclude each other
    // can refuse the start.
    vorher([](Einstellungen& e) {
        e.setzen("sw_rksv2017.StateOn", true);
        e.setzen("sw_kassensichv.StateOn", true);
        oesterreichischeSaetze(e);
    });
    EXPECT_FALSE(starten());
    EXPECT_TRUE(antwort.texte.last().startsWith("Es kann nicht RKSV und KassenSichV"));
}

TEST_F(Hauptfenster, RksvNurMitEinerFirma) {
    {
        Tdm_datenbank dm("vorbereiten");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        // A second Firmenstamm row makes two companies, which RKSV refuses even with valid rates.
        dm.haupt().ausfuehren("insert into Firmenstamm (Firma, Name_FI) values (2, 'Zweite')");
    }
    vorher([](Einstellungen& e) {
        e.setzen("sw_rksv2017.StateOn", true);
        oesterreichischeSaetze(e);
    });
    EXPECT_FALSE(starten());
    EXPECT_EQ(antwort.texte.last(), "RKSV 2017 Funktion geht nur mit einer Firma!");
}

TEST_F(Hauptfenster, VerbindungsfehlerZeigenMeldungUndLassenDasFensterOffen) {
    const struct {
        const char* datei;
        const char* meldung;
    } faelle[] = {{"ZumoVarelo.db", "Verbindung zur Datenbank fehlgeschlagen!"},
                  {"ZumoVarelo_Lokal.db", "Fehler bei der Verbindung zur lokalen Datenbank!"}};
    // Each case uses its own Testumgebung and a bare Kasse with Tfrm_barverkauf, without Programm,
    // so the return of FormShow can be checked directly.
    for (const auto& fall : faelle) {
        Testumgebung eigene;
        // A folder where the file should be: the driver cannot open it.
        QDir().mkpath(QDir(eigene.datenordner()).filePath(QLatin1String(fall.datei)));
        Kasse kasse(eigene.datenordner(), eigene.iniDatei());
        Tfrm_barverkauf fenster(kasse);
        EXPECT_FALSE(fenster.FormShow()) << fall.datei;
        // Our message, then the driver's own words through the global handler.
        ASSERT_GE(antwort.texte.size(), 2);
        EXPECT_EQ(antwort.texte.at(antwort.texte.size() - 2), QString::fromUtf8(fall.meldung));
        // The handler's text starts with the exception's class name followed by a line break.
        EXPECT_TRUE(antwort.texte.last().startsWith("DatenbankFehler\n")) << qPrintable(antwort.texte.last());
        // DatenbankFehlgeschlagen is set only when the main database fails, not the local one.
        EXPECT_EQ(kasse.zustand().DatenbankFehlgeschlagen, QLatin1String(fall.datei) == "ZumoVarelo.db");
    }
}

TEST_F(Hauptfenster, StartBringtAlteDatenbankAufStandUndRaeumtProtokollAuf) {
    // An old schema is loaded and given a protocol entry dated 4000 days back, so the start has
    // both a column to add and an old row to delete.
    FixtureLaden(QStringLiteral(ORVENPOS_FIXTURES "/altschema.sql"), u.hauptdatei());
    {
        Tdm_datenbank dm("vorbereiten");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        dm.ProtokollEintragen("", "uralt", QDateTime::currentDateTime().addDays(-4000));
    }
    ASSERT_TRUE(starten());
    Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    // The start adds the Umsatzzaehler column to Barverkaeufe of the old schema.
    EXPECT_TRUE(dm.haupt().spalten("Barverkaeufe").contains("Umsatzzaehler"));
    // The 4000-day-old entry is deleted during the start.
    EXPECT_EQ(protokollZeilen("uralt"), 0);
    EXPECT_EQ(protokollZeilen("KASSENSTART"), 2); // the old database's own start entry stays
    // After the upgrade the currency symbol in the state is "€".
    EXPECT_EQ(f.kasse->zustand().Waehrungssymbol, "€");
}

TEST_F(Hauptfenster, VersteckteTastenUndHerunterfahren) {
    ASSERT_TRUE(starten());
    doppelklickAufBetrag();
    // The key releases below go to the window, so it must be active first.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    auto* pfad = f->findChild<QWidget*>("ed_netzlaufwerkordner");
    EXPECT_FALSE(f.kasse->einstellungen().an("ed_netzlaufwerkordner.Visible"));
    // Shift+F4 on release switches ed_netzlaufwerkordner.Visible in the settings and shows the
    // field; a second release hides it again.
    QTest::keyRelease(f.get(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_TRUE(f.kasse->einstellungen().an("ed_netzlaufwerkordner.Visible"));
    EXPECT_FALSE(pfad->isHidden());
    QTest::keyRelease(f.get(), Qt::Key_F4, Qt::ShiftModifier);
    EXPECT_TRUE(pfad->isHidden());

    auto* upgrade = f->findChild<QWidget*>("btn_upgrade");
    // Shift+F2 on release shows btn_upgrade.
    QTest::keyRelease(f.get(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_FALSE(upgrade->isHidden());

    const QString marke = u.pfad("heruntergefahren");
    // The command in ORVENPOS_HERUNTERFAHREN runs at shut-down; here it only creates a marker
    // file, and the variable is set just around the click.
    qputenv("ORVENPOS_HERUNTERFAHREN", ("touch " + marke).toLocal8Bit());
    QTest::mouseClick(f->findChild<QWidget*>("btn_shutdown"), Qt::LeftButton);
    qunsetenv("ORVENPOS_HERUNTERFAHREN");
    EXPECT_FALSE(f->isVisible());
    EXPECT_TRUE(f.kasse->zustand().HerunterfahrenBeimSchliessen);
    // The command can finish after the window has closed, so the marker is awaited for up to 5
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(marke); }, 5000));
}

// Renders every screen to a PNG in the build folder for a reviewer to look at.
TEST_F(Hauptfenster, BildschirmfotosAllerTabs) {
    {
        // Demo data gives the screens content to render.
        Tdm_datenbank dm("demo");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        data::DemodatenAnlegen(dm);
    }
    ASSERT_TRUE(starten());
    QDir().mkpath(QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots"));
    // Usable on a 1024×768 touch screen.
    EXPECT_LE(f->minimumSizeHint().width(), 1024);
    EXPECT_LE(f->minimumSizeHint().height(), 768);
    // The window opens at exactly 1024×768.
    EXPECT_EQ(f->size(), QSize(1024, 768));
    // A larger screen gets larger writing, in proportion.
    auto* gesamt = f->findChild<QWidget*>("ed_gesamtbetrag");
    auto* knopf = f->findChild<QWidget*>("b_1");
    // Font sizes at the base size, to compare after resizing.
    const int gesamtKlein = gesamt->font().pointSize(), knopfKlein = knopf->font().pointSize();
    f->resize(1600, 1200);
    // The short wait lets the layout settle before the grab.
    QTest::qWait(20);
    f->grab().toImage().save(QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots/ts_barverkauf_1600x1200.png"));
    f->resize(2048, 1536);
    EXPECT_EQ(gesamt->font().pointSize(), 2 * gesamtKlein);
    // The total's size doubles with both sides; the button's doubled size is kept between 8 and
    // 48, so a base of 30 would give 48, not 60.
    EXPECT_EQ(knopf->font().pointSize(), std::clamp(2 * knopfKlein, 8, 48));
    f->resize(1024, 768);
    // Going back to 1024×768 restores the total's size.
    EXPECT_EQ(gesamt->font().pointSize(), gesamtKlein);
    // These clicks happen before the switch to the administration view, so they act on the
    // register tab.
    for (const char* knopf : {"b_1", "b_3", "b_5"})
        QTest::mouseClick(f->findChild<QWidget*>(knopf), Qt::LeftButton);
    QTest::mouseClick(f->findChild<QWidget*>("b2"), Qt::LeftButton);
    doppelklickAufBetrag();
    const QString ziel = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots");
    QDir().mkpath(ziel);
    auto* pc = f->findChild<QTabWidget*>("pc_main");
    auto* innen = f->findChild<QTabWidget*>("pc_einstellungen");
    for (int i = 0; i < pc->count(); ++i) {
        pc->setCurrentIndex(i);
        const QString name = pc->widget(i)->objectName();
        // The settings tab is saved once per inner page of pc_einstellungen, named after that
        // page; every other tab is saved once under its own name.
        const int seiten = name == "ts_einstellungen" ? innen->count() : 1;
        for (int s = 0; s < seiten; ++s) {
            if (name == "ts_einstellungen") innen->setCurrentIndex(s);
            QTest::qWait(20);
            const QString datei = QDir(ziel).filePath(
                name == "ts_einstellungen" ? innen->widget(s)->objectName() + ".png" : name + ".png");
            const QImage bild = f->grab().toImage();
            ASSERT_FALSE(bild.isNull());
            ASSERT_TRUE(bild.save(datei)) << qPrintable(datei);
        }
    }
    EXPECT_TRUE(QFile::exists(QDir(ziel).filePath("ts_barverkauf.png")));
    // ts_settings is not in kAlleTabs, so this file can only come from one of the inner settings
    // pages.
    EXPECT_TRUE(QFile::exists(QDir(ziel).filePath("ts_settings.png")));
}

TEST_F(Hauptfenster, InformationstextWirdBeimSchliessenGespeichertUndBeimStartGezeigt) {
    ASSERT_TRUE(starten());
    auto* editor = f->findChild<QTextEdit*>("me_zusatztext");
    // A new register starts with the customer instructions.
    EXPECT_TRUE(editor->toPlainText().startsWith("1) Artikel nacheinander einscannen"))
        << qPrintable(editor->toPlainText());
    // The whole document is replaced by bold text, so the check covers formatting and not just
    // plain text.
    QTextCursor c(editor->document());
    c.select(QTextCursor::Document);
    QTextCharFormat fett;
    fett.setFontWeight(QFont::Bold);
    c.insertText("Heute Kürbisfest!", fett);
    f->close();
    // Closing writes Information.rtf into the data folder; reset lets the next starten build a new
    // window from it.
    f.reset();
    EXPECT_TRUE(QFile::exists(QDir(u.datenordner()).filePath("Information.rtf")));

    ASSERT_TRUE(starten());
    auto* anzeige = f->findChild<QTextBrowser*>("me_anleitung");
    EXPECT_EQ(anzeige->toPlainText(), "Heute Kürbisfest!");
    // The next start shows the saved text in me_anleitung with the bold weight kept.
    EXPECT_EQ(anzeige->document()->find("Kürbisfest").charFormat().fontWeight(), QFont::Bold);
}

namespace {
// A card payment that takes long: meanwhile the machine asks the register to close.
class LangsameKarte : public kasse::Kartenterminal {
public:
    explicit LangsameKarte(QWidget* fenster) : m_fenster(fenster) {}
    bool offenWaehrendDerZahlung = false;
    // Closes the window during the payment and waits 50 ms so the event loop handles the close. It
    // records whether the window is still visible and returns an empty Antwort.
    Antwort bezahlen(Geld) override {
        m_fenster->close(); // as the SIGTERM handler does from the event loop
        QTest::qWait(50);
        offenWaehrendDerZahlung = m_fenster->isVisible();
        return {};
    }

private:
    QWidget* m_fenster;
};
} // namespace

TEST_F(Hauptfenster, SchliessenWartetBisDerVerkaufGespeichertIst) {
    {
        Tdm_datenbank dm("vorbereiten");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        // One article K with MWST 1 and Preis1 4.
        dm.haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, MWST, Preis1) values ('K', 'Kerze', 1, 4)");
    }
    vorher([](Einstellungen& e) { e.setzen("sw_terminal_zvt.StateOn", true); });
    ASSERT_TRUE(starten());
    LangsameKarte karte(f.get());
    // The ports are copied, only the card terminal is replaced, and the whole set is handed back.
    kasse::Abschlussports ports = f.kasse->abschluss().ports();
    ports.kartenterminal = &karte;
    f.kasse->abschluss().portsSetzen(ports);
    kasse::TArtikelDatenX k;
    k.Artikel = "K";
    k.Name = "Kerze";
    k.Artikelpreis_1 = 4;
    // The article goes straight into the sale, without the keypad.
    f.kasse->verkauf().ArtikelHinzufuegen(k);
    QTest::mouseClick(f->findChild<QWidget*>("btn_kreditkarte"), Qt::LeftButton);
    // The window stayed visible while paying: the close is held back until the sale is done.
    EXPECT_TRUE(karte.offenWaehrendDerZahlung);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !f->isVisible(); }, 5000));
    EXPECT_TRUE(f.kasse->geschlossen());
    Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    // The card sale was stored with Zahlungsart 2 before the close, and the close logged
    // KASSENENDE once.
    EXPECT_EQ(dm.haupt().wert("select count(*) from Barverkaeufe where Zahlungsart = 2").toInt(), 1);
    EXPECT_EQ(protokollZeilen("KASSENENDE"), 1);
}
