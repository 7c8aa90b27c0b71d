// The TSE settings page and the German start as the program runs them.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "TseGeraet.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/tse/Betrieb.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using namespace basis;

namespace {

// Members are built in the order declared and torn down in reverse, so the program ends before the
// dialog answerer, the device folder and the test environment go away.
struct KassenSichVSeiteTest : ::testing::Test {
    Testumgebung u;
    TseGeraet geraet;
    Dialogbeantworter antwort;
    Programm f;

    // The settings go into the environment's ini file before the program starts, because the start
    // reads them from there. The inner block ends the settings object before that happens.
    // `laufwerk` is the folder searched for the device's marker file.
    bool starten(const QString& laufwerk) {
        QDir().mkpath(geraet.pfad("export"));
        {
            Einstellungen e(u.iniDatei());
            e.laden();
            e.setzen("sw_kassensichv.StateOn", true);
            e.setzen("ed_laufwerk.Text", laufwerk);
            e.setzen("ed_tar.Text", geraet.pfad("export"));
            e.speichern();
        }
        const bool ok = f.starten(u);
        f.kasse->verwaltungsmodusSetzen(true); // the settings are an administration tab
        return ok;
    }
    // Finds a child of the main window by object name. A missing widget is reported by name, but
    // the null pointer is still returned.
    template <class W = QWidget> W* w(const char* name) {
        W* gefunden = f->findChild<W*>(QLatin1String(name));
        EXPECT_NE(gefunden, nullptr) << name;
        return gefunden;
    }
};

} // namespace

TEST_F(KassenSichVSeiteTest, GuterStartZeigtGeraetUndSperrtDieEinstellungen) {
    // The mount folder holds the marker file, so the start finds a device there.
    ASSERT_TRUE(starten(geraet.mount()));
    // A good start shows no dialog text at all.
    EXPECT_TRUE(antwort.texte.isEmpty()) << qPrintable(antwort.texte.join('|'));
    const tse::Geraetedaten& d = f.kasse->tse().daten();
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "TSE OK");
    EXPECT_EQ(w<QCheckBox>("sw_kassensichv")->text(), "TSE aktiviert");
    EXPECT_FALSE(w("sw_kassensichv")->isEnabled());
    EXPECT_FALSE(w("pnl_tseeinstellungen")->isEnabled());
    EXPECT_TRUE(w("btn_tse_export")->isEnabled());
    EXPECT_EQ(w<QLineEdit>("ed_seriennummer")->text().size(), 64);
    EXPECT_EQ(w<QLineEdit>("ed_seriennummer")->text(), d.seriennummer);
    EXPECT_EQ(w<QPlainTextEdit>("me_publickey")->toPlainText(), d.publicKey);
    EXPECT_TRUE(w<QPlainTextEdit>("me_zertifikat")->toPlainText().startsWith("-----BEGIN CERTIFICATE-----"));
    EXPECT_EQ(w<QDateEdit>("dt_ablaufatum")->date(), d.ablauf);
    // A plain lookup, because the wait window may never have been created. A window that is absent
    // or hidden both count as gone.
    const QWidget* warten = f->findChild<QWidget*>("frm_warten");
    EXPECT_TRUE(!warten || !warten->isVisible()); // the wait window is gone

    // Shift+F2: the open transaction ends as an abandoned receipt (never left open in the TSE), the
    // clock and failure-print options show.
    kasse::TArtikelDatenX artikel;
    artikel.Artikel = "X";
    // Entering a position opens a TSE transaction for the sale.
    f.kasse->verkauf().ArtikelHinzufuegen(artikel);
    EXPECT_TRUE(f.kasse->fiskal().tseTransaktionOffen());
    EXPECT_TRUE(w("cb_zeitaktualisieren")->isHidden());
    // The shortcut only reaches the window once it is active, so the test waits for that before
    // pressing keys.
    f->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    QTest::keyPress(f.get(), Qt::Key_F2, Qt::ShiftModifier);
    EXPECT_FALSE(f.kasse->fiskal().tseTransaktionOffen());
    // The ended transaction is recorded with its remark in the TSE transactions table.
    EXPECT_EQ(f.kasse->datenbank().haupt().wert("select Bemerkung from TseTransaktionen").toString(),
              "vom Service beendet");
    for (const char* name : {"cb_zeitaktualisieren", "ed_zeitaktualisieren", "cb_fehlfunktionaufrechnung"})
        EXPECT_FALSE(w(name)->isHidden()) << name;

    // A single export writes exactly one archive, and the one dialog text names that file and its
    // folder.
    QTest::mouseClick(w("btn_tse_export"), Qt::LeftButton);
    const QStringList tars = QDir(geraet.pfad("export")).entryList({"Export_*.tar"});
    ASSERT_EQ(tars.size(), 1);
    EXPECT_EQ(antwort.texte,
              QStringList{"Die Datei " + tars.first() + " finden Sie im Ordner: " + geraet.pfad("export")});
}

TEST_F(KassenSichVSeiteTest, FehlstartBleibtBedienbarUndTseInitialisierenHoltNach) {
    // The export folder has no marker file, so the start fails with NO_WORM_CARD, yet it still
    // returns true.
    ASSERT_TRUE(starten(geraet.pfad("export"))); // no TSE there (nor anywhere mounted)
    EXPECT_EQ(antwort.texte, QStringList{"Fehler tse_init:NO_WORM_CARD"});
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "TSE NICHT OK");
    EXPECT_TRUE(w("pnl_tseeinstellungen")->isEnabled());
    EXPECT_TRUE(w("sw_kassensichv")->isEnabled());

    // The stick is plugged in where the setting says; "TSE initialisieren" starts it.
    f.kasse->einstellungen().setzen("ed_laufwerk.Text", geraet.mount());
    QSignalSpy gewartet(&f.kasse->tse(), &tse::Betrieb::warten);
    QTest::mouseClick(w("btn_neuekarte2"), Qt::LeftButton);
    // One wait signal carries the loading text. The dialog texts stay at the single start error,
    // so the successful start adds no message.
    EXPECT_EQ(gewartet.size(), 1);
    EXPECT_EQ(gewartet.value(0).value(0).toString(), "TSE wird geladen");
    EXPECT_EQ(antwort.texte.size(), 1);
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "TSE OK");
    EXPECT_FALSE(w("pnl_tseeinstellungen")->isEnabled());
    // Only a successful start arms the daily self-test timer.
    EXPECT_TRUE(f.kasse->tse().selbsttestTimer().isActive());
}
