/*
 * Drives the whole register window through clicks, key presses and scans against demo data, and
 * checks the displayed fields, the sale's positions and the rows in the local and main databases.
 * SetUp fills the main database, and each test then calls starten, optionally after rewriting the
 * ini file. The helpers look up widgets by object name. Dialogbeantworter records each message
 * text and answers questions according to antwortJa.
 */
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testladen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "register/KassenSeite.h"
#include "register/Verkauf.h"
#include "basis/Einstellungen.h"
#include "shell/Tfrm_barverkauf.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace basis;
using namespace data;
using namespace kasse;
using namespace shell;

namespace {

struct Kassenbildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        data::Tdm_datenbank dm("demo");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        data::DemodatenAnlegen(dm);
    }
    void starten(const std::function<void(Einstellungen&)>& setzen = {}) {
        // The settings are written to the ini file before the program starts, so the started
        // program sees them.
        if (setzen) {
            Einstellungen e(u.iniDatei());
            e.laden();
            setzen(e);
            e.speichern();
        }
        // Both steps are ASSERT: until the window is active, clicks and key presses would not
        // reach it.
        ASSERT_TRUE(f.starten(u));
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // This is EXPECT rather than ASSERT because the helper returns a value. A missing name fails
    // the test and yields nullptr.
    QWidget* w(const char* name) {
        auto* x = f->findChild<QWidget*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    void klick(const char* name) { QTest::mouseClick(w(name), Qt::LeftButton); }
    QString text(const char* name) { return static_cast<QLineEdit*>(w(name))->text(); }
    QString knopftext(const char* name) { return static_cast<QPushButton*>(w(name))->text(); }
    const QVector<Position>& positionen() { return f.kasse->verkauf().positionen(); }
    // Counts the positions held in the local database. It gives -1 if the query returns no row.
    int lokaleZeilen() {
        QSqlQuery q(f.kasse->datenbank().lokal().db());
        q.exec("select count(*) from Artikelpositionen");
        return q.next() ? q.value(0).toInt() : -1;
    }
    void scannen(const QString& code) {
        // A message box closed before: the offscreen platform does not hand the focus back by itself.
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
        // After F4 the typed code and Return go to whatever widget holds the focus. The scanner
        // test checks that this widget is ed_barcode.
        QTest::keyClick(f.get(), Qt::Key_F4); // scanners send F4 first
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
};

} // namespace

TEST_F(Kassenbildschirm, KassiererTipptArtikelMengeRabattUndBargeld) {
    starten();
    EXPECT_EQ(text("ed_gesamtbetrag"), "0,00 €");
    EXPECT_EQ(static_cast<QLabel*>(w("l_bar_artikel"))->text(), "Favoriten");
    EXPECT_EQ(knopftext("bg_1"), "Töpferei Huber");

    // The group button switches the article buttons b_1, b_2 and so on to that group's articles.
    klick("bg_1");
    EXPECT_EQ(static_cast<QLabel*>(w("l_bar_artikel"))->text(), "Artikelgruppe  Töpferei Huber");
    EXPECT_TRUE(knopftext("b_1").startsWith("Kaffeebecher\nblau"));
    klick("b_1"); // 14.90
    klick("b_3"); // Müslischale 12.50
    ASSERT_EQ(positionen().size(), 2);
    EXPECT_EQ(lokaleZeilen(), 2);
    EXPECT_EQ(text("ed_gesamtbetrag"), "27,40 €");

    // Quantity 2 on the selected (last) position, then 10 % on it.
    klick("btn_2");
    EXPECT_EQ(text("ed_bar"), "2");
    klick("btn_menge");
    EXPECT_EQ(positionen().at(1).menge, M("2"));
    // Applying the quantity resets the input field to "0" before the next entry.
    EXPECT_EQ(text("ed_bar"), "0");
    klick("btn_1");
    klick("btn_0");
    klick("btn_rabatt");
    EXPECT_EQ(positionen().at(1).rabatt, P("10"));
    EXPECT_EQ(positionen().at(0).rabatt, P("0"));
    EXPECT_EQ(text("ed_gesamtbetrag"), "37,40 €"); // 14.90 + 2 × 12.50 × 0.9

    // Select the first row in the grid and delete it.
    auto* grid = static_cast<QTableView*>(w("gr_barverkauf"));
    // Clicking the centre of the first cell selects the first row, so the delete removes the first
    // position and leaves 2 × 12,50 × 0,9 = 22,50.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(grid->model()->index(0, 0)).center());
    klick("btn_loeschen");
    EXPECT_EQ(positionen().size(), 1);
    EXPECT_EQ(text("ed_gesamtbetrag"), "22,50 €");

    klick("b3"); // 50 €
    EXPECT_EQ(text("ed_baranzeige"), "50,00 €");
    // 50,00 − 22,50 = 27,50. One more euro makes 51,00 given and 28,50 change.
    EXPECT_EQ(text("ed_wechselgeld"), "27,50 €");
    klick("b8"); // 1 €
    EXPECT_EQ(text("ed_wechselgeld"), "28,50 €");
}

TEST_F(Kassenbildschirm, ScannerMitF4UndUnbekannterCode) {
    starten();
    scannen(Ean13("400000300001")); // Blütenhonig 500 g
    ASSERT_EQ(positionen().size(), 1);
    EXPECT_EQ(positionen().at(0).artikelName, "Blütenhonig 500 g");
    EXPECT_EQ(text("ed_gesamtbetrag"), "7,90 €");
    EXPECT_EQ(QApplication::focusWidget()->objectName(), "ed_barcode");

    // Scanning an unknown code only shows the message and adds no position.
    scannen("4000000000000");
    EXPECT_EQ(positionen().size(), 1);
    EXPECT_EQ(antwort.texte.last(), "Artikel zu Barcode konnte nicht gefunden werden!");

    scannen(Ean13("400000300001"));
    EXPECT_EQ(positionen().size(), 2);
    EXPECT_EQ(text("ed_gesamtbetrag"), "15,80 €");
}

TEST_F(Kassenbildschirm, AbbrechenFragtNachUndNeuerVerkaufLeert) {
    starten();
    klick("b_1"); // favourites page
    klick("b_2");
    ASSERT_EQ(positionen().size(), 2);
    antwort.antwortJa = false;
    // With the answer "no" the question is shown but the positions are kept.
    klick("btn_barverkauf_abbrechen");
    EXPECT_EQ(antwort.texte.last(), "Barverkauf wirklich abbrechen!");
    EXPECT_EQ(positionen().size(), 2);
    antwort.antwortJa = true;
    klick("btn_barverkauf_abbrechen");
    EXPECT_TRUE(positionen().isEmpty());
    EXPECT_EQ(lokaleZeilen(), 0);

    klick("b_1");
    // A favourite and 500 € given are put in first, so that the new sale visibly clears both.
    klick("b0"); // 500 €
    klick("btn_neuerbarverkauf");
    EXPECT_TRUE(positionen().isEmpty());
    EXPECT_EQ(text("ed_baranzeige"), "0,00 €");
    EXPECT_EQ(text("ed_gesamtbetrag"), "0,00 €");
}

TEST_F(Kassenbildschirm, ZahlenknoepfeAusDenEinstellungen) {
    starten([](Einstellungen& e) {
        // Item index 2 shows the panel of number buttons instead of the euro panel.
        e.setzen("rg_banknoten.ItemIndex", 2);
        e.setzen("bz_8.Text", "0.5"); // a point reads as the decimal separator, as a comma does
        e.setzen("bz_7.Text", "5 Euro");
    });
    EXPECT_TRUE(w("pnl_rueckgeldzahlen")->isVisible());
    EXPECT_FALSE(w("pnl_euro")->isVisible());
    EXPECT_EQ(knopftext("bz1"), "1000");
    klick("bz9"); // 0,1
    EXPECT_EQ(text("ed_baranzeige"), "0,10 €");
    // 0,10 + 0,5 = 0,60.
    klick("bz8");
    EXPECT_EQ(text("ed_baranzeige"), "0,60 €");
    // "5 Euro" is not a number, so pressing the button shows a message and leaves the given amount
    // unchanged.
    klick("bz7");
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_TRUE(antwort.texte.last().startsWith("Falsches Zahlenformat auf Schaltfläche!"));
    EXPECT_EQ(text("ed_baranzeige"), "0,60 €");
}

TEST_F(Kassenbildschirm, PositionenEinesFrueherenLaufsWerdenBeimStartGeloescht) {
    starten();
    klick("b_1");
    f->close();
    // The program object is destroyed after one position was stored locally, so the next start
    // finds that leftover.
    f.reset();
    starten();
    EXPECT_TRUE(positionen().isEmpty());
    EXPECT_EQ(lokaleZeilen(), 0);
}

TEST_F(Kassenbildschirm, BarzahlungSpeichertUndFehlerLassenDiePositionen) {
    starten();
    klick("b_1");
    klick("b_2");
    klick("b3"); // 50 € given
    klick("btn_bargeld");
    EXPECT_TRUE(positionen().isEmpty());
    EXPECT_EQ(text("ed_gesamtbetrag"), "0,00 €");
    EXPECT_TRUE(w("ts_barverkauf")->isEnabled());
    QSqlQuery q(f.kasse->datenbank().haupt().db());
    // One receipt with two position rows has number 1 and a total of 53,90. The cash button stores
    // Zahlungsart 0.
    ASSERT_TRUE(q.exec("select count(*), min(Barverkauf_nr), max(BarBetrag), min(Zahlungsart) from Barverkaeufe"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 2);
    EXPECT_EQ(q.value(1).toInt(), 1);
    EXPECT_DOUBLE_EQ(q.value(2).toDouble(), 14.90 + 39.00); // the first two favourites
    EXPECT_EQ(q.value(3).toInt(), 0);

    // A price of 0 with the zero-price check on: the message names the reason, the sale stays.
    f.kasse->einstellungen().setzen("cb_nullpreise.Checked", true);
    // The favourite is given price 0 and booked as a credit, which the zero-price check refuses.
    klick("b_1");
    klick("btn_0");
    klick("btn_preis");
    klick("btn_gutschrift");
    EXPECT_TRUE(antwort.texte.last().startsWith("Ein Fehler ist aufgetreten!Transaktion wurde zurückgesetzt.Fehler:"));
    EXPECT_TRUE(antwort.texte.last().endsWith("Abrechnung nicht möglich!"));
    // After the rollback the position is still in the sale and the buttons stay usable.
    EXPECT_EQ(positionen().size(), 1);
    EXPECT_TRUE(w("ts_barverkauf")->isEnabled());
    EXPECT_TRUE(w("btn_bargeld")->isEnabled());
    EXPECT_FALSE(w("btn_bankomat")->isVisible()); // no card terminal configured
}

// The card button speaks the country's word: "Bankomat" only in the Austrian mode.
TEST_F(Kassenbildschirm, KartenknopfSprichtDieSpracheDesLandes) {
    starten();
    EXPECT_EQ(knopftext("btn_bankomat"), "Kartenzahlung");
    // Changing the setting while the program runs renames the button at once, without a restart.
    f.kasse->einstellungen().setzen("sw_rksv2017.StateOn", true);
    EXPECT_EQ(knopftext("btn_bankomat"), "Bankomatzahlung");
    f.kasse->einstellungen().setzen("sw_rksv2017.StateOn", false);
    EXPECT_EQ(knopftext("btn_bankomat"), "Kartenzahlung");
}
