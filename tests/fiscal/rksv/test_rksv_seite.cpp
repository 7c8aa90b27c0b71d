// The Austrian mode on screen: the settings page, the status labels, the
// special-receipt button and its dialog.
#include "Dialogbeantworter.h"
#include "Programm.h"
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "fiscal/rksv/Tfrm_nullbelegwaehlen.h"
#include "shell/Kasse.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Runs the real program window. Members are built in declaration order and destroyed in reverse,
// so `p` is torn down before the dialog answerer and the test environment it was started with.
struct RksvBildschirm : ::testing::Test {
    Testumgebung u;
    Dialogbeantworter antwort;
    Programm p;

    void SetUp() override {
        qunsetenv("ORVENPOS_SIGNATURKARTE");
        // The software card must exist before the program starts, so the first start finds and
        // reads it.
        ASSERT_EQ(Kartenprogramm({"--card_init"}), 0);
        // The settings are written to the ini file before starting, because the program takes them
        // from that file when it starts.
        basis::Einstellungen e(u.iniDatei());
        e.laden();
        e.setzen("sw_rksv2017.StateOn", true);
        for (const auto& [k, v] : {std::pair{"ed_mwst_a.Text", "20"},
                                   {"ed_mwst_b.Text", "10"},
                                   {"ed_mwst_c.Text", "13"},
                                   {"ed_mwst_d.Text", "0"}})
            e.setzen(k, v);
        e.speichern();
        // A failed start aborts the test before any widget lookup.
        ASSERT_TRUE(p.starten(u));
    }
    // Finds a child widget by object name, QWidget by default. A missing name records a failure
    // and returns null.
    template <class W = QWidget> W* w(const char* name) {
        auto* x = p->findChild<W*>(QLatin1String(name));
        EXPECT_NE(x, nullptr) << name;
        return x;
    }
};

TEST_F(RksvBildschirm, SeiteZeigtDieKarte) {
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "Kartenleser betriebsbereit");
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->property("tag").toInt(), 1);
    EXPECT_TRUE(w<QCheckBox>("sw_rksv2017")->isChecked());
    EXPECT_EQ(w<QLineEdit>("ed_kassenID")->text(), "KASSE1");
    EXPECT_EQ(w<QLineEdit>("ed_zda")->text(), "AT1");
    EXPECT_FALSE(w<QLineEdit>("ed_benutzerschluessel")->text().isEmpty());
    EXPECT_EQ(w<QLineEdit>("ed_zertifikatseriennummer")->text(),
              p.kasse->einstellungen().text("ed_zertifikatseriennummer.Text"));
    EXPECT_FALSE(w<QLineEdit>("ed_zertifikatseriennummerhex")->text().isEmpty());
    EXPECT_GT(w<QPlainTextEdit>("me_Signaturzertifikat")->toPlainText().size(), 100);
    EXPECT_GT(w<QPlainTextEdit>("me_Zertifizierungsstellen")->toPlainText().size(), 100);
    // The validity date must be in dd.mm.yyyy form, for example "15.06.2030".
    EXPECT_TRUE(QRegularExpression("^\\d\\d\\.\\d\\d\\.\\d{4}$")
                    .match(w<QLabel>("lbl_kartengueltigkeit")->text())
                    .hasMatch());
    EXPECT_EQ(w<QSlider>("tb_qrcode")->value(), 2);
    // Moving the slider writes the new position to the settings at once, with no save step.
    w<QSlider>("tb_qrcode")->setValue(3);
    EXPECT_EQ(p.kasse->einstellungen().zahl("tb_qrcode.Position"), 3);
    EXPECT_TRUE(w("btn_rksvfuellen")->isHidden());

    // "neue Karte" reads the card at once and keeps the register's AES key.
    const QString aes = w<QLineEdit>("ed_benutzerschluessel")->text();
    p.kasse->verwaltungsmodusSetzen(true);
    QTest::mouseClick(w<QPushButton>("btn_neuekarte"), Qt::LeftButton);
    // The answerer records each message text shown; the last one belongs to this click.
    ASSERT_FALSE(antwort.texte.isEmpty());
    EXPECT_TRUE(antwort.texte.last().contains("Finanzonline registrieren")) << qPrintable(antwort.texte.last());
    EXPECT_EQ(w<QLineEdit>("ed_benutzerschluessel")->text(), aes);
    EXPECT_EQ(w<QLineEdit>("ed_zda")->text(), "AT1");
}

TEST_F(RksvBildschirm, NullbelegUeberDenDialog) {
    QWidget* knopf = w("btn_nullbelege");
    EXPECT_TRUE(knopf->isHidden()) << "cashier view";
    p.kasse->verwaltungsmodusSetzen(true);
    EXPECT_FALSE(knopf->isHidden());
    // Switching the setting off hides the button immediately, without reopening the page.
    p.kasse->einstellungen().setzen("sw_rksv2017.StateOn", false);
    EXPECT_TRUE(knopf->isHidden());
    p.kasse->einstellungen().setzen("sw_rksv2017.StateOn", true);
    ASSERT_FALSE(knopf->isHidden());

    // The dialog: its caption, one button per kind, the start receipt chosen.
    QString titel;
    QStringList knoepfe;
    // The click blocks inside the modal dialog's event loop, so a timer ticking every 5 ms drives
    // the dialog. Ticks that find no modal chooser dialog, such as while a message box is up,
    // return without doing anything.
    QTimer waehlen;
    QObject::connect(&waehlen, &QTimer::timeout, [&] {
        auto* d = qobject_cast<rksv::Tfrm_nullbelegwaehlen*>(QApplication::activeModalWidget());
        if (!d) return;
        titel = d->windowTitle();
        for (QPushButton* b : d->findChildren<QPushButton*>())
            knoepfe << b->text();
        // btn_nullbeleg1 is the first button, "Startbeleg" in the list checked below.
        d->findChild<QPushButton*>("btn_nullbeleg1")->click();
    });
    waehlen.start(5);
    // Answers yes to the "Wirklich ... erstellen?" question that follows the choice.
    antwort.antwortJa = true;
    QTest::mouseClick(knopf, Qt::LeftButton);
    // Stopped once the click returns, so no later tick reaches a dialog opened afterwards.
    waehlen.stop();

    EXPECT_EQ(titel, "Art des Nullbeleg wählen");
    EXPECT_EQ(knoepfe, QStringList({"Startbeleg", "Monatsbeleg", "Jahresbeleg", "Schlussbeleg", "Neubeleg",
                                    "Abbrechen"}));
    // Exactly two texts are recorded: the confirmation question and the success message. The
    // chooser dialog's own caption is not among them.
    ASSERT_EQ(antwort.texte.size(), 2) << qPrintable(antwort.texte.join('|'));
    EXPECT_EQ(antwort.texte[0], "Wirklich einen Startbeleg erstellen?");
    EXPECT_TRUE(antwort.texte[1].startsWith("Startbeleg wurde erstellt!")) << qPrintable(antwort.texte[1]);
    EXPECT_FALSE(w<QLineEdit>("ed_kassenID")->isEnabled()) << "the register id is fixed now";
    const Kettenbericht k =
        KettePruefen(u.hauptdatei(), "KASSE1",
                     {{1, p.kasse->einstellungen().text("ed_benutzerschluessel.Text").toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    EXPECT_EQ(k.belege, 1);
}

// The card fails and comes back while the register runs: the labels say so at
// each moment, "Karte prüfen" takes it back with the collective receipt.
TEST_F(RksvBildschirm, KartePruefenNachAusfall) {
    rksv::Sonderbelege& s = p.kasse->rksv().sonderbelege();
    s.kassenIdPruefen();
    s.erstellen(rksv::Nullbelegart::Start);
    p.kasse->verwaltungsmodusSetzen(true);
    const QString karte = u.datenordner() + "/Signaturkarte";
    ASSERT_TRUE(QDir(karte).exists()) << qPrintable(karte);
    // An empty file named "deaktiviert" in the card folder makes the card count as deactivated, as
    // in the outage tests.
    QFile(karte + "/deaktiviert").open(QIODevice::WriteOnly);

    QTest::mouseClick(w<QPushButton>("btn_karte_pruefen"), Qt::LeftButton);
    // Each click on "Karte prüfen" shows exactly one message.
    ASSERT_EQ(antwort.texte.size(), 1);
    EXPECT_TRUE(antwort.texte[0].startsWith("Keine aktivierte Karte gefunden!")) << qPrintable(antwort.texte[0]);
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "Signaturkarte nicht bereit");
    EXPECT_TRUE(w<QLabel>("lbl_rksvzustand")->text().contains("ausgefallen seit"))
        << qPrintable(w<QLabel>("lbl_rksvzustand")->text());

    QFile::remove(karte + "/deaktiviert");
    QTest::mouseClick(w<QPushButton>("btn_karte_pruefen"), Qt::LeftButton);
    ASSERT_EQ(antwort.texte.size(), 2);
    EXPECT_TRUE(antwort.texte[1].contains("Sammelbeleg Nr. 20120101-")) << qPrintable(antwort.texte[1]);
    EXPECT_EQ(w<QLabel>("lbl_kartenleseratrust")->text(), "Kartenleser betriebsbereit");
    EXPECT_EQ(w<QLabel>("lbl_rksvzustand")->text(), "Kartenleser betriebsbereit");
    const Kettenbericht k =
        KettePruefen(u.hauptdatei(), "KASSE1",
                     {{1, p.kasse->einstellungen().text("ed_benutzerschluessel.Text").toLatin1()}});
    EXPECT_TRUE(k.fehler.isEmpty()) << qPrintable(k.fehler.join('\n'));
    // Two receipts: the start receipt and the collective receipt issued when the card came back.
    EXPECT_EQ(k.belege, 2);
}

// After the start receipt the switch asks, names the consequences and wants the PIN.
TEST_F(RksvBildschirm, AusschaltenFragtNachPin) {
    rksv::Sonderbelege& s = p.kasse->rksv().sonderbelege();
    s.kassenIdPruefen();
    s.erstellen(rksv::Nullbelegart::Start);
    p.kasse->verwaltungsmodusSetzen(true);
    auto* schalter = w<QCheckBox>("sw_rksv2017");
    antwort.antwortJa = true;
    antwort.pin = "0000";
    // The first try answers yes but gives a wrong PIN, so the switch must snap back to checked.
    QTest::mouseClick(schalter, Qt::LeftButton);
    EXPECT_TRUE(schalter->isChecked());
    EXPECT_TRUE(p.kasse->einstellungen().an("sw_rksv2017.StateOn"));
    // The first text is the warning that names the closing receipt; the last one reports the
    // rejected PIN.
    ASSERT_GE(antwort.texte.size(), 2) << qPrintable(antwort.texte.join('|'));
    EXPECT_TRUE(antwort.texte[0].contains("Schlussbeleg")) << qPrintable(antwort.texte[0]);
    EXPECT_EQ(antwort.texte.last(), "Falscher PIN: RKSV 2017 bleibt eingeschaltet.");

    // The accepted PIN is the login setting's value, as in the non-GUI switch-off test.
    antwort.pin = p.kasse->einstellungen().text("ed_login.Text");
    QTest::mouseClick(schalter, Qt::LeftButton);
    EXPECT_FALSE(schalter->isChecked());
    EXPECT_FALSE(p.kasse->einstellungen().an("sw_rksv2017.StateOn"));
}

} // namespace
