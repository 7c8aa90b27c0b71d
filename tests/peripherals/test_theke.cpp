// The register as cashiers met it: at 1024×768 and 1920×1080, by touch, by
// keyboard and through a screen reader.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "data/Demodaten.h"
#include "data/Tdm_datenbank.h"
#include "peripherals/Kassenlade.h"
#include "register/KassenSeite.h"
#include "register/Verkauf.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QStyle>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace basis;
using namespace kasse;

namespace {

// Ean13 turns the 12 digits into a full 13-digit code. This article is inserted in SetUp at
// 999.999,99.
const QString kGross = data::Ean13("400000900001"); // 999.999,99: the largest position
const QString kHonig = data::Ean13("400000300001"); // Blütenhonig 500 g, 7,90

// Each test gets a fresh environment, dialog answerer and program. SetUp fills the main database
// with demo data plus the expensive article before any start.
struct Theke : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm f;

    void SetUp() override {
        data::Tdm_datenbank dm("demo");
        dm.HauptdatenbankOeffnen(u.hauptdatei());
        data::DemodatenAnlegen(dm);
        dm.haupt().ausfuehren(
            "insert into Artikelstamm (Artikel, Name_AR, Einheit, MWST, Preis1, Einkaufspreis, "
            "EANCode) values ('FEST', 'Festzelt komplett', 'Stk', 1, 999999.99, 1, ?)",
            {kGross});
    }
    // Settings are written to the ini file before starting, so they apply from launch. A failed
    // start or activation stops the test.
    void starten(int breite = 1024, int hoehe = 768, const std::function<void(Einstellungen&)>& setzen = {}) {
        f.reset();
        if (setzen) {
            Einstellungen e(u.iniDatei());
            e.laden();
            setzen(e);
            e.speichern();
        }
        ASSERT_TRUE(f.starten(u, breite, hoehe));
        aktivieren();
    }
    // Key events from QTest reach the window only while it is active.
    void aktivieren() {
        f->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(f.get()));
    }
    // A missing widget records a failure and returns nullptr.
    template <class W = QWidget> W* w(const char* name) {
        auto* x = f->findChild<W*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
    void klick(const char* name) { QTest::mouseClick(w(name), Qt::LeftButton); }
    QString text(const char* name) { return w<QLineEdit>(name)->text(); }
    Verkauf& verkauf() { return f.kasse->verkauf(); }
    // F4 comes first, then the code and Return go to whichever widget holds focus after it.
    void scannen(const QString& code) {
        aktivieren();
        QTest::keyClick(f.get(), Qt::Key_F4);
        QTest::keyClicks(QApplication::focusWidget(), code);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Presses btn_200 before the digits. A comma maps to btn_10, and every other character maps to
    // btn_<character>.
    void tippen(const char* ziffern, const char* taste) {
        klick("btn_200");
        for (const char* c = ziffern; *c; ++c) {
            const QString name = *c == ',' ? QString("btn_10") : QString("btn_%1").arg(*c);
            QTest::mouseClick(w(qPrintable(name)), Qt::LeftButton);
        }
        klick(taste);
    }
    // The sale of the screenshots: nearly the largest total a sale may have, and the most cash.
    void grosserVerkauf() {
        for (int i = 0; i < 10; ++i)
            scannen(kGross);
        tippen("9999999,99", "btn_bar");
        ASSERT_EQ(text("ed_gesamtbetrag"), "9.999.999,90 €");
        ASSERT_EQ(text("ed_baranzeige"), "9.999.999,99 €");
        ASSERT_EQ(text("ed_wechselgeld"), "0,09 €");
    }
    // What a screen reader says for the widget.
    static QString vorgelesen(QWidget* x) {
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(x);
        return a ? a->text(QAccessible::Name) : QString();
    }
    // Only visible push buttons and line edits inside the cash-sale page are counted.
    QList<QWidget*> sichtbareBedienelemente() {
        QList<QWidget*> liste;
        for (QWidget* x : w("ts_barverkauf")->findChildren<QWidget*>())
            if (x->isVisible() && (qobject_cast<QPushButton*>(x) || qobject_cast<QLineEdit*>(x))) liste << x;
        return liste;
    }
};

// The whole amount is visible: nothing cut at either end.
void ganzSichtbar(QLineEdit* feld, const char* wo) {
    // The text must fit within the field width minus the frame on both sides and a 4-pixel margin,
    // and the font must be at least 8 points.
    const int rahmen = feld->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, feld);
    EXPECT_LE(QFontMetrics(feld->font()).horizontalAdvance(feld->text()), feld->width() - 2 * rahmen - 4)
        << qPrintable(feld->objectName() + " " + feld->text()) << " " << wo;
    EXPECT_GE(feld->font().pointSizeF(), 8) << qPrintable(feld->objectName()) << " " << wo;
}

} // namespace

TEST_F(Theke, BetraegeGanzSichtbarUndSchriftenWachsenMitDemFenster) {
    const struct {
        int breite, hoehe;
        const char* datei;
    } groessen[] = {{1024, 768, "kasse_1024x768.png"}, {1920, 1080, "kasse_1920x1080.png"}};
    // Text heights that follow the window, by control.
    const char* mitwachsend[] = {"b_1",
                                 "bg_1",
                                 "btn_7",
                                 "btn_menge",
                                 "btn_bargeld",
                                 "b0",
                                 "l_bar_artikel",
                                 "lbl_betrag",
                                 "btn_neuerbarverkauf",
                                 "lbl_letzterverkauf",
                                 "gr_barverkauf",
                                 "ed_barcode"};
    // Heights measured at 1024×768 are stored, and at 1920×1080 each must be at least 1.3 times
    // larger in integer arithmetic (20 px needs 26). This relies on 1024 coming first in groessen.
    QHash<QString, int> hoehe1024;
    for (const auto& g : groessen) {
        starten(g.breite, g.hoehe);
        const QString wo = QString("%1x%2").arg(g.breite).arg(g.hoehe);
        grosserVerkauf();
        for (const char* feld : {"ed_gesamtbetrag", "ed_baranzeige", "ed_wechselgeld", "ed_bar"})
            ganzSichtbar(w<QLineEdit>(feld), qPrintable(wo));
        QDir().mkpath(ORVENPOS_BIN_DIR "/../screenshots");
        EXPECT_TRUE(f->grab().save(QString(ORVENPOS_BIN_DIR "/../screenshots/") + g.datei)) << g.datei;

        // After the sale the VAT fields hold their amounts in full too.
        klick("btn_bargeld");
        for (const char* feld : {"ed_mwsta", "ed_gesamtbetrag"})
            ganzSichtbar(w<QLineEdit>(feld), qPrintable(wo));
        // 9.999.999,90 × 19 / 119 = 1.596.638,64.
        EXPECT_EQ(text("ed_mwsta"), "1.596.638,64 €"); // 19 % in 9.999.999,90
        for (const char* name : mitwachsend) {
            const int h = w(name)->fontMetrics().height();
            if (g.breite == 1024)
                hoehe1024.insert(name, h);
            else
                EXPECT_GE(h, hoehe1024.value(name) * 13 / 10) << name << " stays small at " << qPrintable(wo);
        }
    }
}

TEST_F(Theke, BarcodefeldWirdNachJedemScanUndNachDemVerkaufGeleert) {
    starten();
    const struct {
        QString code;
        int positionen;
        const char* meldung;
    } scans[] = {
        {"4000000000000", 0, "Artikel zu Barcode konnte nicht gefunden werden!"},
        {kHonig, 1, nullptr}, // not appended to the unknown code
        {"123", 1, "Artikel zu Barcode konnte nicht gefunden werden!"},
        {kHonig, 2, nullptr},
    };
    for (const auto& s : scans) {
        // The message count before the scan points at the message the scan should add.
        const int meldungen = antwort.texte.size();
        scannen(s.code);
        EXPECT_EQ(verkauf().positionen().size(), s.positionen) << qPrintable(s.code);
        EXPECT_EQ(text("ed_barcode"), "") << qPrintable(s.code);
        if (s.meldung)
            EXPECT_EQ(antwort.texte.value(meldungen), s.meldung);
        else
            EXPECT_EQ(antwort.texte.size(), meldungen);
    }
    // Typed by hand without F4 after a sale: a fresh field.
    w("ed_barcode")->setFocus();
    // Digits typed without F4 and then a completed sale still leave an empty field.
    QTest::keyClicks(w("ed_barcode"), "99");
    klick("btn_bargeld");
    EXPECT_EQ(text("ed_barcode"), "");
}

TEST_F(Theke, RueckgeldBleibtNachDerBarzahlungStehenBisZurNaechstenPosition) {
    starten();
    scannen(kHonig);
    klick("b3"); // 50 €
    // 50 − 7,90 = 42,10.
    EXPECT_EQ(text("ed_wechselgeld"), "42,10 €");
    auto* status = w<QLabel>("lbl_letzterverkauf");
    EXPECT_FALSE(status->isVisible());
    klick("btn_bargeld");
    // After completion the change field is reset, while the status line keeps the last sale's
    // figures.
    EXPECT_EQ(text("ed_wechselgeld"), "0,00 €");
    EXPECT_TRUE(status->isVisible());
    EXPECT_EQ(status->text(), "Letzter Verkauf: BON Nr. 1  –  Summe 7,90 €  –  Gegeben 50,00 €  –  Rückgeld 42,10 €");
    klick("btn_neuerbarverkauf"); // clearing the screen does not hide it
    EXPECT_TRUE(status->isVisible());
    scannen(kHonig);
    EXPECT_FALSE(status->isVisible());
}

TEST_F(Theke, FragenUndEingabenHabenDeutscheKnoepfeFuerDenFinger) {
    // Every dialog the register opens, as it appears.
    struct Knopf {
        QString dialog, text;
        QSize groesse;
    };
    QList<Knopf> gesehen;
    // Collects every visible, labelled button of each dialog when it is shown. It returns false so
    // the event still goes through.
    struct Beobachter : QObject {
        QList<Knopf>* liste;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() == QEvent::Show && qobject_cast<QDialog*>(o))
                for (QPushButton* b : o->findChildren<QPushButton*>())
                    if (b->isVisibleTo(static_cast<QWidget*>(o)) && !b->text().isEmpty())
                        *liste << Knopf{o->objectName(), b->text().remove('&'), b->size()};
            return false;
        }
    } beobachter;
    beobachter.liste = &gesehen;
    // Installed before the start, so dialogs opened during start-up are seen too.
    qApp->installEventFilter(&beobachter);
    starten();

    const struct {
        const char* was;
        std::function<void()> tun;
        QStringList knoepfe;
    } dialoge[] = {
        {"Frage", [&] { scannen(kHonig), klick("btn_barverkauf_abbrechen"); }, {"Ja", "Nein"}},
        {"Meldung", [&] { tippen("150", "btn_rabatt"); }, {"OK"}},
        {"Zusatztext",
         [&] { scannen(kHonig), antwort.pin = "ohne Zwiebel", klick("btn_text"); },
         {"Übernehmen", "Abbrechen"}},
        {"PIN",
         [&] {
             // With login on, a double-click on the amount label asks for the PIN. The answerer's
             // pin supplies the input here, and also in the text step before.
             f.kasse->einstellungen().setzen("cb_login.Checked", true),
                 antwort.pin = "9481", QTest::mouseDClick(w("lbl_betrag"), Qt::LeftButton);
         },
         {"Übernehmen", "Abbrechen"}},
    };
    // For each dialog, every button seen must be finger-sized, and each expected label must be
    // among them.
    for (const auto& d : dialoge) {
        gesehen.clear();
        d.tun();
        QStringList texte;
        for (const Knopf& k : gesehen) {
            texte << k.text;
            EXPECT_GE(k.groesse.width(), 60) << d.was << " " << qPrintable(k.text);
            EXPECT_GE(k.groesse.height(), 44) << d.was << " " << qPrintable(k.text);
        }
        for (const QString& k : d.knoepfe)
            EXPECT_TRUE(texte.contains(k)) << d.was << ": " << qPrintable(texte.join(", "));
    }
    qApp->removeEventFilter(&beobachter);

    // What the dialogs did: the discount was refused with nothing changed, the text stored, the view
    // switched.
    EXPECT_TRUE(antwort.texte.contains("Rabatt 150,00 % ist nicht möglich: erlaubt sind 0 bis 100 %."));
    ASSERT_EQ(verkauf().positionen().size(), 2);
    EXPECT_EQ(verkauf().positionen().at(1).rabatt, P("0"));
    EXPECT_EQ(verkauf().positionen().at(1).zusatztext1, "ohne Zwiebel");
    // The extra text reaches the newest position row in the local database.
    EXPECT_EQ(f.kasse->datenbank()
                  .lokal()
                  .wert("select Zusatztext1 from Artikelpositionen order by ID_Artikelposition "
                        "desc")
                  .toString(),
              "ohne Zwiebel");
    EXPECT_TRUE(f.kasse->zustand().Verwaltungsmodus);
}

TEST_F(Theke, BildschirmleserHoerenJedesFeldUndJedenKnopfEindeutig) {
    starten();
    scannen(kHonig);
    const struct {
        const char* name;
        const char* vorgelesen;
    } namen[] = {
        {"ed_gesamtbetrag", "Zahlbetrag"},
        {"ed_baranzeige", "Gegeben"},
        {"ed_wechselgeld", "Rückgeld"},
        {"ed_mwsta", "MwSt A"},
        {"ed_mwstd", "MwSt D"},
        {"ed_bar", "Eingabe des Zahlenfelds"},
        {"ed_barcode", "Barcode"},
        {"btn_positionen_up", "Vorherige Position"},
        {"btn_artikel_down", "Nächste Artikelseite"},
        {"btn_artikelgruppe_up", "Vorherige Gruppenseite"},
        {"b6", "5 €"},
        {"btn_5", "5"},
        {"b_28", "Artikelknopf 28: leer"},
        {"btn_kassenlade", "Kassenlade öffnen"},
    };
    // The failure message names the widget.
    for (const auto& n : namen)
        EXPECT_EQ(vorgelesen(w(n.name)), QString::fromUtf8(n.vorgelesen)) << n.name;

    // Every visible control says something, and no two buttons say the same.
    QSet<QString> knoepfe;
    // Every visible control must have a name, and no two buttons may share one.
    for (QWidget* x : sichtbareBedienelemente()) {
        const QString name = vorgelesen(x);
        EXPECT_FALSE(name.trimmed().isEmpty()) << qPrintable(x->objectName());
        if (qobject_cast<QPushButton*>(x)) {
            EXPECT_FALSE(knoepfe.contains(name)) << qPrintable(x->objectName() + ": " + name);
            knoepfe.insert(name);
        }
    }
}

TEST_F(Theke, KnoepfeMitDerTastaturErreichbarUndDrueckbar) {
    starten();
    // Every control must accept Tab focus, or the walk below could not reach it.
    for (QWidget* x : sichtbareBedienelemente())
        EXPECT_TRUE(x->focusPolicy() & Qt::TabFocus) << qPrintable(x->objectName());
    // Tab from the barcode field walks through every control of the register and back.
    w("ed_barcode")->setFocus();
    QSet<QString> erreicht;
    // At most 300 Tab presses, so a focus chain that never returns to the barcode field ends the
    // loop.
    for (int i = 0; i < 300; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        if (QApplication::focusWidget() == w("ed_barcode")) break;
        erreicht.insert(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(QApplication::focusWidget(), w("ed_barcode"));
    for (QWidget* x : sichtbareBedienelemente())
        if (x != w("ed_barcode")) {
            EXPECT_TRUE(erreicht.contains(x->objectName())) << qPrintable(x->objectName());
        }
    // Space presses the focused button; Enter does not (it ends a scan).
    w("btn_7")->setFocus();
    QTest::keyClick(w("btn_7"), Qt::Key_Space);
    EXPECT_EQ(text("ed_bar"), "7");
    QTest::keyClick(w("btn_7"), Qt::Key_Return);
    EXPECT_EQ(text("ed_bar"), "7");
    // Space on an article button adds a position, just like a click.
    w("b_1")->setFocus();
    QTest::keyClick(w("b_1"), Qt::Key_Space);
    EXPECT_EQ(verkauf().positionen().size(), 1);
}

TEST_F(Theke, ScannerOhneBarcodefeldWirdAnDerGeschwindigkeitErkannt) {
    // 40 ms is the longest key interval still taken as a scanner.
    starten(1024, 768, [](Einstellungen& e) {
        e.setzen("sw_scanner.StateOn", true);
        e.setzen("sp_ZeitspanneZwischenZweiTasten.Value", 40);
    });
    EXPECT_FALSE(w("ed_barcode")->isVisible());
    QWidget* fokus = QApplication::focusWidget();
    ASSERT_NE(fokus, nullptr);
    // A scanner: the digits at once.
    QTest::keyClicks(fokus, kHonig);
    QTest::keyClick(fokus, Qt::Key_Return);
    // Waits up to 2 s for the position.
    EXPECT_TRUE(QTest::qWaitFor([&] { return verkauf().positionen().size() == 1; }, 2000));
    // A person: the same digits with pauses longer than the key interval.
    for (QChar c : kHonig) {
        QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        // 70 ms between keys is longer than 40 ms, so this is typing by a person.
        QTest::qWait(70);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_EQ(verkauf().positionen().size(), 1);
    // Not while another page is shown.
    f.kasse->verwaltungsmodusSetzen(true);
    f->findChild<QTabWidget*>("pc_main")->setCurrentIndex(1);
    // Focus may be lost after the page switch, so the main window takes the keys then.
    QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), kHonig);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : f.get(), Qt::Key_Return);
    QTest::qWait(100);
    EXPECT_EQ(verkauf().positionen().size(), 1);
}

TEST_F(Theke, LadeknopfSagtEineNichtErreichbareLade) {
    // The printer named cannot be reached here, so opening the drawer fails.
    starten(1024, 768, [](Einstellungen& e) { e.setzen("cb_drucker.Text", "EPSON TM-T88V"); });
    auto* hinweis = w<QLabel>("lbl_ladehinweis");
    EXPECT_FALSE(hinweis->isVisible());
    klick("btn_kassenlade");
    // Two clicks, but only one log entry.
    klick("btn_kassenlade");
    EXPECT_TRUE(hinweis->isVisible());
    EXPECT_TRUE(hinweis->text().startsWith("Kassenlade nicht geöffnet: ")) << qPrintable(hinweis->text());
    EXPECT_EQ(f.kasse->datenbank()
                  .haupt()
                  .wert("select count(*) from Protokoll where Aufzeichnung like "
                        "'Kassenlade nicht geöffnet%'")
                  .toInt(),
              1);
    // The failure is shown in the status line only: no message box.
    EXPECT_TRUE(antwort.texte.isEmpty()); // a status line, no box in the cashier's way
    // With the "PDF" printer the next click succeeds and hides the hint.
    f.kasse->einstellungen().setzen("cb_drucker.Text", "PDF");
    klick("btn_kassenlade");
    EXPECT_FALSE(hinweis->isVisible());
}
