// Every window of the register on the screens it is sold with: a 1024×768 touch
// screen and a 1920×1080 monitor (two offscreen screens, tests/support/fixtures/bildschirme.json).
// Each window must fit its screen and show every button caption in full.
#include "Dialogbeantworter.h"
#include "Layoutpruefung.h"
#include "Programm.h"
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "register/Verkauf.h"
#include "report/Maler.h"
#include "report/Vorschau.h"
#include "shell/Reiter.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextCursor>
#include <QUrl>
#include <functional>
#include <gtest/gtest.h>

namespace {

QScreen* bildschirm(const QString& name) {
    for (QScreen* s : QGuiApplication::screens())
        if (s->name() == name) return s;
    return nullptr;
}

const QString kBilder = QStringLiteral(ORVENPOS_BIN_DIR "/../screenshots");

// An exhibitor and an article whose names are longer than any button: the
// register shortens them and shows them whole in the tooltip.
const char* const kLangerAussteller = "Kunstschmiede Oberhuber-Wallnöfer und Söhne";
const char* const kLangerArtikel = "Adventkranzgesteckunterlage";

struct Bildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;
    QStringList maengel;
    QStringList fenster; // every window looked at, by object name
    // What to do with a window of our own once it has been looked at (default: close it).
    std::function<void(QWidget*)> danach;

    void SetUp() override {
        antwort.pin = "9481"; // the administration view's PIN of a shop that never set its own
        {
            data::Tdm_datenbank dm("demo");
            dm.HauptdatenbankOeffnen(u.hauptdatei());
            data::DemodatenAnlegen(dm);
            dm.haupt().ausfuehren("update Artikelgruppen set Reihenfolge = Reihenfolge + 1 where Reihenfolge > 0");
            dm.haupt().ausfuehren("insert into Artikelgruppen (Artikelgruppe, Name_AG, Reihenfolge, IstKassaGruppe) "
                                  "values (90, ?, 1, 1)",
                                  {QString::fromUtf8(kLangerAussteller)});
            dm.haupt().ausfuehren("insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Preis1, Artikelgruppe, "
                                  "Buttontext1, Buttontext2, IstKassaArtikel, IstFavorit, Favoritenreihenfolge) "
                                  "values ('LANG', ?, 'Stk', 1, 12.5, 90, ?, '12,50 €', 1, 1, 13)",
                                  {QString::fromUtf8(kLangerArtikel), QString::fromUtf8(kLangerArtikel)});
        }
        {
            basis::Einstellungen e(u.iniDatei());
            e.laden();
            e.setzen("sw_terminal_zvt.StateOn", true); // the widest payment row: the card button shows
            e.setzen("cb_drucker.Text", "PDF");
            e.setzen("ed_kassenID.Text", "KASSE1");
            e.speichern();
        }
        // A modal window is looked at when it comes up, then closed; messages are answered.
        antwort.gesehen = [this](QWidget* w) {
            ansehen(w);
            if (qobject_cast<QMessageBox*>(w) || w->objectName() == QLatin1String("Tfrm_tastatur")) return;
            if (danach) return danach(w);
            w->close();
        };
    }
    void ansehen(QWidget* w) {
        fenster << w->objectName();
        maengel << layoutMaengel(w);
    }
    // The register as the program starts it on the screen: maximised.
    bool starten(const QString& name) {
        f.erzeugen(u);
        QSignalSpy fertig(f.get(), &shell::Tfrm_barverkauf::startBeendet);
        f->setGeometry(bildschirm(name)->availableGeometry());
        f->showMaximized();
        if (!fertig.wait(5000)) return false;
        return fertig.first().first().toBool();
    }
    template <class W = QWidget> W* w(const char* name) {
        W* x = f->findChild<W*>(QLatin1String(name));
        EXPECT_TRUE(x) << name;
        return x;
    }
    void klick(const char* name) { QTest::mouseClick(w(name), Qt::LeftButton); }
    void reiter(const char* name) { w<QTabWidget>("pc_main")->setCurrentWidget(f->reiter(name)); }
    void hauptfensterAnsehen() {
        QTest::qWait(10);
        ansehen(f.get());
    }
    void verkaufen() {
        for (const char* k : {"b_1", "b_2", "b_3"})
            klick(k);
        klick("b2"); // 100 € given
    }
    // A window that is not modal, found among the top-level windows.
    QWidget* oben(const char* name) {
        for (QWidget* x : QApplication::topLevelWidgets())
            if (x->objectName() == QLatin1String(name) && x->isVisible()) return x;
        return nullptr;
    }
};

struct Fenster : Bildschirm, ::testing::WithParamInterface<const char*> {};

TEST_P(Fenster, PassenAufDenBildschirmUndZeigenJedeBeschriftungGanz) {
    ASSERT_TRUE(bildschirm(GetParam())) << "ohne die Bildschirme aus bildschirme.json gestartet "
                                           "(QT_QPA_PLATFORM=offscreen:configfile=...)";
    ASSERT_TRUE(starten(GetParam()));
    EXPECT_EQ(f->screen()->name(), GetParam());

    // Names from the data that no button can hold: shortened, whole in the tooltip.
    auto gezeichnet = [](QWidget* x) { return x->property("beschriftung").toString(); };
    auto* aussteller = w<QPushButton>("bg_1");
    EXPECT_TRUE(gezeichnet(aussteller).contains(QChar(0x2026))) << qPrintable(gezeichnet(aussteller));
    EXPECT_EQ(aussteller->toolTip(), QString::fromUtf8(kLangerAussteller));
    auto* artikel = w<QPushButton>("b_13");
    EXPECT_TRUE(gezeichnet(artikel).startsWith(QString::fromUtf8(kLangerArtikel).left(8)))
        << qPrintable(gezeichnet(artikel));
    EXPECT_TRUE(gezeichnet(artikel).contains(QChar(0x2026))) << qPrintable(gezeichnet(artikel));
    EXPECT_EQ(artikel->toolTip(), QString::fromUtf8(kLangerArtikel) + " 12,50 €");
    klick("bg_1");
    auto* titel = w<QLabel>("l_bar_artikel");
    const QString ganzerTitel = "Artikelgruppe  " + QString::fromUtf8(kLangerAussteller);
    EXPECT_EQ(titel->text(), ganzerTitel);
    EXPECT_LE(titel->fontMetrics().horizontalAdvance(gezeichnet(titel)), titel->contentsRect().width());
    EXPECT_TRUE(gezeichnet(titel) == ganzerTitel || titel->toolTip() == ganzerTitel) << qPrintable(gezeichnet(titel));
    hauptfensterAnsehen();
    klick("bg_alle");

    // The cashier: a sale, the keyboard for a position's text, a question, an unknown code, the sale stored.
    verkaufen();
    hauptfensterAnsehen();
    klick("btn_text");
    klick("btn_barverkauf_abbrechen");
    QTest::keyClicks(w("ed_barcode"), "4000000000000");
    QTest::keyClick(w("ed_barcode"), Qt::Key_Return);
    klick("btn_bargeld");
    hauptfensterAnsehen();

    // The administrator: every tab and settings page; the Austrian words on the register.
    QTest::mouseDClick(w("lbl_betrag"), Qt::LeftButton);
    auto* pc = w<QTabWidget>("pc_main");
    auto* innen = w<QTabWidget>("pc_einstellungen");
    for (int i = 0; i < pc->count(); ++i) {
        pc->setCurrentIndex(i);
        for (int s = 0; s < (pc->currentWidget()->objectName() == "ts_einstellungen" ? innen->count() : 1); ++s) {
            innen->setCurrentIndex(s);
            hauptfensterAnsehen();
        }
    }
    reiter("ts_barverkauf");
    f.kasse->einstellungen().setzen("sw_rksv2017.StateOn", true);
    EXPECT_EQ(w<QPushButton>("btn_bankomat")->text(), "Bankomatzahlung");
    EXPECT_TRUE(w("btn_nullbelege")->isVisible());
    hauptfensterAnsehen();
    klick("btn_nullbelege");
    f.kasse->einstellungen().setzen("sw_rksv2017.StateOn", false);

    // The dialogs behind the buttons.
    reiter("ts_tagesabrechnung");
    klick("btn_bonvorschau_heute");
    danach = [](QWidget* d) {
        if (auto* b = d->findChild<QPushButton*>("btn_vorschau"); b && d->objectName() == "Tfrm_reportzielauswahl")
            return b->click();
        d->close();
    };
    klick("btn_tagesabrechnung");
    danach = nullptr;
    antwort.antwortJa = true;
    klick("btn_zahlungsartaendern");
    antwort.antwortJa = false;
    reiter("ts_kassenjournal");
    klick("btn_exportA");
    reiter("ts_journal");
    klick("btn_export");
    reiter("ts_artikel");
    klick("btn_artikel");
    klick("btn_Austeller");
    antwort.antwortJa = true;
    klick("btn_datenbankleeren");
    antwort.antwortJa = false;
    klick("btn_barcodes");
    QWidget* etiketten = oben("Tfrm_ArtikelEtiketten");
    ASSERT_TRUE(etiketten);
    // A window of its own opens where the register is.
    etiketten->move(f->screen()->availableGeometry().center() - etiketten->rect().center());
    QTest::qWait(10);
    ansehen(etiketten);
    QTest::mouseClick(etiketten->findChild<QWidget*>("btn_vorschau"), Qt::LeftButton);
    etiketten->close();
    reiter("ts_einstellungen");
    innen->setCurrentWidget(f->findChild<QWidget*>("ts_drucker"));
    w<QComboBox>("cb_reports")->setCurrentIndex(1); // the shop's receipt
    klick("btn_designer");
    klick("btn_hilfe");
    QWidget* hilfe = oben("dlg_hilfe");
    ASSERT_TRUE(hilfe);
    QTest::qWait(10);
    ansehen(hilfe);
    hilfe->close();

    for (const char* name :
         {"Tfrm_tastatur", "frage", "meldung", "frm_vorschau", "Tfrm_reportzielauswahl", "Tfrm_zahlungsart",
          "sm_export", "Tfrm_artikelzuordnen", "Tfrm_artikelgruppezuordnen", "Tfrm_datenbankinitialisieren",
          "Tfrm_ArtikelEtiketten", "ds_report", "dlg_hilfe", "Tfrm_nullbelegwaehlen"})
        EXPECT_TRUE(fenster.contains(name)) << name << " nicht erreicht; gesehen: " << qPrintable(fenster.join(", "));
    EXPECT_TRUE(maengel.isEmpty()) << qPrintable(maengel.join("\n"));
}

INSTANTIATE_TEST_SUITE_P(Bildschirme, Fenster, ::testing::Values("XGA", "FullHD"));

TEST_F(Bildschirm, LetzterVerkaufLaesstDerPositionslisteIhrenPlatz) {
    ASSERT_TRUE(starten("XGA"));
    verkaufen();
    auto* liste = w<QTableView>("gr_barverkauf");
    const QRect vorher = liste->geometry();
    klick("btn_bargeld");
    auto* letzter = w<QLabel>("lbl_letzterverkauf");
    ASSERT_TRUE(letzter->isVisible());
    QTest::qWait(10);
    // Nothing moves: the last sale shows inside the list it left empty, whole.
    EXPECT_EQ(liste->geometry(), vorher);
    EXPECT_EQ(liste->model()->rowCount(), 0);
    EXPECT_EQ(letzter->parentWidget(), liste);
    EXPECT_TRUE(liste->viewport()->geometry().contains(letzter->geometry()))
        << letzter->geometry().y() << "+" << letzter->height() << " in " << liste->viewport()->geometry().height();
    EXPECT_GE(letzter->height(), letzter->heightForWidth(letzter->width()));
    // The next position has the list to itself again.
    klick("b_4");
    EXPECT_FALSE(letzter->isVisible());
    EXPECT_EQ(liste->geometry(), vorher);
}

namespace {
// Clicks the link to `ziel` in the browser where it is shown, as a finger would.
void linkKlicken(QTextBrowser* b, const QString& ziel) {
    QTextCursor c(b->document());
    bool gefunden = false;
    for (QTextBlock block = b->document()->begin(); block.isValid() && !gefunden; block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().anchorHref() == ziel) {
                c.setPosition(it.fragment().position() + it.fragment().length() / 2);
                gefunden = true;
                break;
            }
    ASSERT_TRUE(gefunden) << qPrintable(ziel);
    QTest::mouseClick(b->viewport(), Qt::LeftButton, {}, b->cursorRect(c).center());
}
} // namespace

TEST_F(Bildschirm, HilfeOeffnetImEigenenFensterUndFolgtLinks) {
    ASSERT_TRUE(starten("XGA"));
    QTest::mouseDClick(w("lbl_betrag"), Qt::LeftButton);
    klick("btn_hilfe");
    QWidget* hilfe = oben("dlg_hilfe");
    ASSERT_TRUE(hilfe);
    EXPECT_EQ(hilfe->parentWidget(), f.get()); // the register's own window
    auto* browser = hilfe->findChild<QTextBrowser*>("tb_hilfe");
    auto* zurueck = hilfe->findChild<QPushButton*>("btn_zurueck");
    auto* vor = hilfe->findChild<QPushButton*>("btn_vor");
    auto seite = [browser] { return browser->source().fileName(); };
    // The German start page from the folder beside the program.
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(QStringLiteral(ORVENPOS_BIN_DIR "/HTML/index.html")));
    EXPECT_EQ(hilfe->windowTitle(), "ORVEN-POS Hilfe");
    EXPECT_TRUE(browser->toPlainText().contains("Inhalt"));
    EXPECT_FALSE(zurueck->isEnabled());
    EXPECT_FALSE(vor->isEnabled());

    linkKlicken(browser, "verkaufen.html");
    EXPECT_EQ(seite(), "verkaufen.html");
    EXPECT_TRUE(browser->toPlainText().contains("Artikel über Barcode")) << qPrintable(browser->toPlainText());
    EXPECT_EQ(hilfe->windowTitle(), "Verkaufen – ORVEN-POS Hilfe");
    ASSERT_TRUE(zurueck->isEnabled());
    QTest::mouseClick(zurueck, Qt::LeftButton);
    EXPECT_EQ(seite(), "index.html");
    ASSERT_TRUE(vor->isEnabled());
    QTest::mouseClick(vor, Qt::LeftButton);
    EXPECT_EQ(seite(), "verkaufen.html");
    linkKlicken(browser, "index.html");
    EXPECT_EQ(seite(), "index.html");
    linkKlicken(browser, "datensicherung.html");
    QTest::mouseClick(hilfe->findChild<QWidget*>("btn_startseite"), Qt::LeftButton);
    EXPECT_EQ(seite(), "index.html");

    // Closed and opened again: the start page, no way back into the last visit.
    linkKlicken(browser, "beschleunigen.html");
    QTest::mouseClick(hilfe->findChild<QWidget*>("btn_schliessen"), Qt::LeftButton);
    EXPECT_FALSE(hilfe->isVisible());
    klick("btn_hilfe");
    EXPECT_TRUE(hilfe->isVisible());
    EXPECT_EQ(seite(), "index.html");
    EXPECT_FALSE(zurueck->isEnabled());
    // Any other language: the other help folder.
    f.kasse->einstellungen().setzen("rg_sprache.ItemIndex", 3);
    klick("btn_hilfe");
    EXPECT_EQ(browser->source(), QUrl::fromLocalFile(QStringLiteral(ORVENPOS_BIN_DIR "/HTMLE/index.html")));
    EXPECT_EQ(hilfe->windowTitle(), "ORVEN-POS help");
}

// Pictures for a reviewer, as a cashier sees the screens on a 1024×768 touch screen.
TEST_F(Bildschirm, BildschirmfotosBei1024x768) {
    ASSERT_TRUE(starten("XGA"));
    QDir().mkpath(kBilder);
    auto speichern = [](QWidget* x, const char* datei) {
        const QImage bild = x->grab().toImage();
        EXPECT_GE(bild.width(), 300) << datei;
        EXPECT_TRUE(bild.save(QDir(kBilder).filePath(QLatin1String(datei)))) << datei;
    };
    // One sale stored, the next one under way.
    verkaufen();
    klick("btn_bargeld");
    for (const char* k : {"b_4", "b_5", "b_6", "b_7"})
        klick(k);
    klick("b3"); // 50 € given
    speichern(f.get(), "barverkauf_1024x768.png");

    QTest::mouseDClick(w("lbl_betrag"), Qt::LeftButton);
    reiter("ts_tagesabrechnung");
    speichern(f.get(), "tagesabrechnungen_1024x768.png");
    reiter("ts_kassenjournal");
    speichern(f.get(), "kassenbuch_1024x768.png");

    // The stored receipt and the closing report as their previews have them: the pages the
    // printer (and the PDF) is drawn from, drawn the same way into a picture.
    QList<report::Seiten> vorschauen;
    danach = [&](QWidget* d) {
        if (auto* v = qobject_cast<report::Vorschau*>(d)) vorschauen << v->seiten();
        if (d->objectName() == "Tfrm_reportzielauswahl") return d->findChild<QPushButton*>("btn_vorschau")->click();
        if (d->objectName() == "Tfrm_artikelzuordnen") speichern(d, "artikelfenster_1024x768.png");
        d->close();
    };
    reiter("ts_tagesabrechnung");
    klick("btn_bonvorschau_heute");
    klick("btn_tagesabrechnung");
    ASSERT_EQ(vorschauen.size(), 2);
    const struct {
        const char* datei;
        const char* inhalt;
        double dpi;
    } belege[] = {{"beleg_bon.png", "Kaffeebecher", 203}, {"beleg_tagesabrechnung.png", "Tagesabrechnung", 150}};
    for (int i = 0; i < 2; ++i) {
        ASSERT_GE(vorschauen[i].anzahl(), 1);
        EXPECT_TRUE(vorschauen[i].text(0).contains(belege[i].inhalt)) << qPrintable(vorschauen[i].text(0));
        const QImage bild = report::bild(vorschauen[i], 0, belege[i].dpi);
        EXPECT_TRUE(bild.save(QDir(kBilder).filePath(QLatin1String(belege[i].datei)))) << belege[i].datei;
    }

    reiter("ts_artikel");
    klick("btn_artikel");
    EXPECT_TRUE(fenster.contains("Tfrm_artikelzuordnen"));
    klick("btn_hilfe");
    QWidget* hilfe = oben("dlg_hilfe");
    ASSERT_TRUE(hilfe);
    speichern(hilfe, "hilfe_1024x768.png");
    EXPECT_TRUE(maengel.isEmpty()) << qPrintable(maengel.join("\n"));
}

} // namespace
