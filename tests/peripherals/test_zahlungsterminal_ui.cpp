// The tab "Kartenzahlungen" and a card payment at the register screen, with
// our driver program answering.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Terminalladen.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "shell/EinstellungBinder.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

using namespace basis;

namespace {

// Fixture for the register screen: the program runs on a temporary environment, `antwort` collects
// the texts of message boxes, and the fake driver shares the environment. `SetUp` creates the demo
// main database before any start.
struct Kartenbildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;
    Zvttreiber treiber{u};

    void SetUp() override {
        data::Tdm_datenbank dm("demo");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        data::DemodatenAnlegen(dm);
    }
    // Settings given here are written to the ini file before the start, so the program reads them
    // while starting. The window must then become active before any clicks.
    void starten(const std::function<void(Einstellungen&)>& setzen = {}) {
        if (setzen) {
            Einstellungen e(u.iniDatei());
            e.laden();
            setzen(e);
            e.speichern();
        }
        ASSERT_TRUE(f.starten(u));
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // Finds a child widget of the main window by object name, and records a test failure when none
    // has that name.
    template <class W = QWidget> W* w(const char* name) {
        auto* x = f->findChild<W*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    Einstellungen& e() { return f.kasse->einstellungen(); }
    // The tab belongs to the administration view.
    void reiterZeigen() {
        f.kasse->verwaltungsmodusSetzen(true);
        w<QTabWidget>("pc_main")->setCurrentWidget(w("ts_zahlungsterminal"));
        // Processing events here applies the tab switch before the widgets are checked.
        QApplication::processEvents();
    }
};

} // namespace

// The "Kartenzahlungen" tab is hidden until administration mode. Its switch shows or hides the
// Bankomat button straight away. All fields on the tab survive a restart. The driver label says
// "nicht installiert" until the driver exists, and after that it shows the program path.
TEST_F(Kartenbildschirm, ReiterSpeichertAllesUndSchaltetDenBankomatknopf) {
    starten();
    auto* pc = w<QTabWidget>("pc_main");
    EXPECT_EQ(pc->tabText(pc->indexOf(w("ts_zahlungsterminal"))), "Kartenzahlungen");
    EXPECT_FALSE(pc->isTabVisible(pc->indexOf(w("ts_zahlungsterminal"))));
    reiterZeigen();
    auto* schalter = w<QCheckBox>("sw_terminal_zvt");
    EXPECT_EQ(schalter->text(), "Terminal nicht verwenden");
    EXPECT_TRUE(w("btn_bankomat")->isHidden());
    schalter->click();
    EXPECT_EQ(schalter->text(), "Terminal verwenden");
    EXPECT_FALSE(w("btn_bankomat")->isHidden()); // at once, without a restart
    EXPECT_TRUE(e().an("sw_terminal_zvt.StateOn"));

    auto* com = w<QComboBox>("cb_zahlterminalcom");
    ASSERT_EQ(com->count(), 20);
    EXPECT_EQ(com->itemText(0), "COM1");
    EXPECT_EQ(com->itemText(19), "COM20");
    // The port field shows 22000 before any port has been set.
    EXPECT_EQ(w<QLineEdit>("ed_PortTerminal")->text(), "22000");
    // The small-dialog option is hidden but checked, which is what kept "Dialog" = 1 in the serial
    // job of the other test file.
    EXPECT_TRUE(w("cb_dialogklein")->isHidden());
    EXPECT_TRUE(w<QCheckBox>("cb_dialogklein")->isChecked());
    w<shell::RadioGruppe>("rg_zahlterminalsetting")->setItemIndex(1);
    com->setCurrentIndex(4);
    w<QLineEdit>("ed_IPTerminal")->setText("127.0.0.2");
    w<QLineEdit>("ed_PortTerminal")->setText("22001");
    w<QCheckBox>("cb_kassenschnitt")->click();
    w<QCheckBox>("cb_zusaetzlicherTerminaldruck")->click();
    EXPECT_TRUE(w<QLabel>("lbl_zvttreiber")->text().startsWith("orvenpos-zvt ist nicht installiert."));

    // Stored: a new start shows what was set.
    f.reset();
    treiber.installieren();
    starten();
    reiterZeigen();
    EXPECT_TRUE(w<QCheckBox>("sw_terminal_zvt")->isChecked());
    EXPECT_FALSE(w("btn_bankomat")->isHidden());
    EXPECT_EQ(w<shell::RadioGruppe>("rg_zahlterminalsetting")->itemIndex(), 1);
    EXPECT_EQ(w<QComboBox>("cb_zahlterminalcom")->currentText(), "COM5");
    EXPECT_EQ(w<QLineEdit>("ed_IPTerminal")->text(), "127.0.0.2");
    EXPECT_EQ(w<QLineEdit>("ed_PortTerminal")->text(), "22001");
    EXPECT_TRUE(w<QCheckBox>("cb_kassenschnitt")->isChecked());
    EXPECT_TRUE(w<QCheckBox>("cb_zusaetzlicherTerminaldruck")->isChecked());
    EXPECT_EQ(w<QLabel>("lbl_zvttreiber")->text(), "Treiber: " + Zvttreiber::programm());

    w<QCheckBox>("sw_terminal_zvt")->click();
    EXPECT_TRUE(w("btn_bankomat")->isHidden());
}

// A card is refused once after a 1 s delay. During the wait the register is locked while events
// keep running, and afterwards the sale stays open with every button enabled. A second card is
// then approved without a message.
TEST_F(Kartenbildschirm, AbgelehnteKarteLaesstDenVerkaufOffen) {
    treiber.installieren();
    // Two script lines: refuse once with "Karte gesperrt", and answer after 1 s.
    treiber.steuerung("zahlung = abgelehnt Karte gesperrt x1\ndauer = 1\n");
    starten([](Einstellungen& e) {
        e.setzen("sw_terminal_zvt.StateOn", true);
        e.setzen("ed_IPTerminal.Text", "127.0.0.1");
    });
    // The "b_1" button rings up one position.
    QTest::mouseClick(w("b_1"), Qt::LeftButton);
    ASSERT_EQ(f.kasse->verkauf().positionen().size(), 1);

    // While the driver waits the window keeps running, with the register locked.
    int gesehen = 0;
    bool gesperrt = true;
    QTimer blick;
    QObject::connect(&blick, &QTimer::timeout, [&] {
        // A tick after the completion has ended is not counted, because by then the tab and the
        // tab bar may already be enabled again.
        if (!f.kasse->beschaeftigt()) return; // the completion has ended, its message may show
        ++gesehen;
        gesperrt = gesperrt && !w("ts_barverkauf")->isEnabled() && !w<QTabWidget>("pc_main")->tabBar()->isEnabled();
    });
    // Looking every 200 ms through a wait of about 1 s gives up to five looks, and the test
    // requires at least three.
    blick.start(200);
    QTest::mouseClick(w("btn_bankomat"), Qt::LeftButton);
    blick.stop();
    EXPECT_GE(gesehen, 3);
    EXPECT_TRUE(gesperrt);

    ASSERT_FALSE(antwort.texte.isEmpty());
    // The message box shows "\n" where the completion's text had "\r".
    EXPECT_EQ(antwort.texte.last(), "Fehler bei Terminalbezahlung!\nKarte gesperrt");
    EXPECT_EQ(f.kasse->verkauf().positionen().size(), 1);
    for (const char* knopf : {"btn_bankomat", "btn_bargeld", "btn_kreditkarte", "btn_speichern", "btn_gutschrift"})
        EXPECT_TRUE(w(knopf)->isEnabled()) << knopf;
    EXPECT_TRUE(w("ts_barverkauf")->isEnabled());
    EXPECT_TRUE(w<QTabWidget>("pc_main")->tabBar()->isEnabled());
    EXPECT_EQ(f.kasse->datenbank().haupt().wert("select count(*) from Barverkaeufe").toInt(), 0);

    // The customer tries another card: approved, stored as a debit card sale.
    const int meldungen = antwort.texte.size();
    QTest::mouseClick(w("btn_bankomat"), Qt::LeftButton);
    // The approved second card opens no message box, and the stored sale empties the positions.
    EXPECT_EQ(antwort.texte.size(), meldungen);
    EXPECT_TRUE(f.kasse->verkauf().positionen().isEmpty());
    EXPECT_EQ(f.kasse->datenbank().haupt().wert("select min(Zahlungsart) from Barverkaeufe").toInt(), 1);
    EXPECT_EQ(treiber.belastungen(), 1);
}
