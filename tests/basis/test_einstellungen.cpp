/*
 * Tests the settings store and the start rules built on it. Each test takes a fresh Testumgebung
 * and an Einstellungen on its INI file; values are read after laden(), changed with setzen() and
 * written with speichern(), stored as "control.Property" keys under the group "Tfrm_barverkauf".
 * The tests cover the defaults against the Fixtures list, the round trip through a restart, the
 * fallback for deleted or spoiled values, reading VAT rates, and the PIN, currency, VAT-order and
 * database-path rules of Startregeln.
 */
#include "Fixtures.h"
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Texte.h"
#include "shell/Startregeln.h"

#include <QDir>
#include <QSettings>
#include <QTime>
#include <gtest/gtest.h>

using namespace basis;
using namespace shell;
using namespace shell;

// The stored settings are the register's list, in its order, with its design defaults.
TEST(Einstellungen, ListeUndStandardwerteWieFestgelegt) {
    Testumgebung u;
    Einstellungen e(u.iniDatei());
    e.laden();
    QStringList gespeichert;
    // The stored keys are collected in the order of eintraege(), so comparing them with the
    // fixture list also checks that order.
    for (const auto& eintrag : Einstellungen::eintraege())
        if (eintrag.gespeichert) gespeichert << eintrag.schluessel;
    QStringList erwartet;
    for (const Fixtures::Einstellung& f : Fixtures::einstellungen()) {
        erwartet << f.schluessel;
        // Fixture entries without a default still count for the key list, but their value is not
        // compared.
        if (!f.hatStandard) continue;
        QString ist = e.wert(f.schluessel).toString();
        EXPECT_EQ(ist, f.standard) << qPrintable(f.schluessel);
    }
    EXPECT_EQ(gespeichert, erwartet);
}

TEST(Einstellungen, ErsterStartHatDieStandardwerte) {
    Testumgebung u;
    Einstellungen e(u.iniDatei());
    e.laden();
    // Rates are Prozent in hundredths of a percent: roh(1900) is 19,00 %, roh(1070) is 10,70 %;
    // the unset rate D equals a default-constructed Prozent.
    const TMwStSaetze m = e.MwStSaetzeLesen();
    EXPECT_EQ(m.A, Prozent::roh(1900));
    EXPECT_EQ(m.B, Prozent::roh(700));
    EXPECT_EQ(m.C, Prozent::roh(1070));
    EXPECT_EQ(m.D, Prozent());
    EXPECT_EQ(e.text("ed_waehrung.Text"), "€");
    EXPECT_EQ(e.zahl("ed_anzahl_bons.Value"), 1);
    EXPECT_EQ(e.text("ed_kassanummer.Text"), "1");
    EXPECT_EQ(e.text("ed_login.Text"), "9481");
    EXPECT_FALSE(e.an("cb_login.Checked"));
    EXPECT_EQ(e.wert("ed_biszeit.Time").toTime(), QTime(23, 59, 59));
    EXPECT_EQ(e.zeilen("me_vorgangentnahmen.Lines").first(), "Privatentnahme");
}

TEST(Einstellungen, WerteUeberlebenEinenNeustartUndFehlendeFallenAufDenStandard) {
    Testumgebung u;
    {
        Einstellungen e(u.iniDatei());
        e.laden();
        e.setzen("cb_drucker.Text", "Bondrucker");
        e.setzen("ed_kassanummer.Text", "3");
        e.setzen("cb_login.Checked", true);
        e.setzen("rg_banknoten.ItemIndex", 2);
        e.setzen("ed_vonzeit.Time", QTime(6, 30, 0));
        e.setzen("me_vorgangeinlagen.Lines", QStringList{"Wechselgeld, Morgen", "Trinkgeld"});
        e.setzen("me_zusatztext.Lines", QStringList{});
        e.setzen("ed_e3.Value", 2.5);
        e.speichern();
    }
    {
        Einstellungen e(u.iniDatei());
        e.laden();
        EXPECT_EQ(e.text("cb_drucker.Text"), "Bondrucker");
        EXPECT_EQ(e.text("ed_kassanummer.Text"), "3");
        EXPECT_TRUE(e.an("cb_login.Checked"));
        EXPECT_EQ(e.zahl("rg_banknoten.ItemIndex"), 2);
        EXPECT_EQ(e.wert("ed_vonzeit.Time").toTime(), QTime(6, 30, 0));
        EXPECT_EQ(e.zeilen("me_vorgangeinlagen.Lines"), (QStringList{"Wechselgeld, Morgen", "Trinkgeld"}));
        EXPECT_TRUE(e.zeilen("me_zusatztext.Lines").isEmpty());
        EXPECT_DOUBLE_EQ(e.wert("ed_e3.Value").toDouble(), 2.5);
    }
    {
        // An administrator deletes one value and spoils another by hand.
        QSettings ini(u.iniDatei(), QSettings::IniFormat);
        ini.remove("Tfrm_barverkauf/cb_drucker.Text");
        ini.setValue("Tfrm_barverkauf/rg_banknoten.ItemIndex", "zwei");
        ini.setValue("Tfrm_barverkauf/cb_papier.Text", "");
    }
    Einstellungen e(u.iniDatei());
    e.laden();
    // Each spoiled value falls back to its own default ("Default", "Custom", 0), while values left
    // alone keep what was saved.
    EXPECT_EQ(e.text("cb_drucker.Text"), "Default");
    EXPECT_EQ(e.text("cb_papier.Text"), "Custom");
    EXPECT_EQ(e.zahl("rg_banknoten.ItemIndex"), 0);
    EXPECT_EQ(e.text("ed_kassanummer.Text"), "3"); // the rest is kept
}

TEST(Einstellungen, JedeGespeicherteEigenschaftWirdGeschrieben) {
    Testumgebung u;
    Einstellungen e(u.iniDatei());
    // Saving without laden() writes the defaults: every entry marked gespeichert appears in the
    // file and no other, and the five keys checked after it must be among them.
    e.speichern();
    QSettings ini(u.iniDatei(), QSettings::IniFormat);
    ini.beginGroup("Tfrm_barverkauf");
    for (const auto& eintrag : Einstellungen::eintraege())
        EXPECT_EQ(ini.contains(eintrag.schluessel), eintrag.gespeichert) << qPrintable(eintrag.schluessel);
    for (const char* k : {"ed_prefixbarcode3preis.Text", "sw_kassensichv.StateOn", "tb_qrcode2.Position",
                          "pnl_tseeinstellungen.Enabled", "ed_netzlaufwerkordner.Visible"})
        EXPECT_TRUE(ini.contains(QLatin1String(k))) << k;
}

TEST(Einstellungen, MwStSaetzeLesen) {
    Testumgebung u;
    Einstellungen e(u.iniDatei());
    // Blanks around a rate are ignored, an empty field reads as 0 and the decimal comma is
    // accepted: " 20 " gives roh(2000), "5,5" gives roh(550).
    e.setzen("ed_mwst_a.Text", " 20 ");
    e.setzen("ed_mwst_b.Text", "");
    e.setzen("ed_mwst_c.Text", "5,5");
    EXPECT_EQ(e.MwStSaetzeLesen().A, Prozent::roh(2000));
    EXPECT_EQ(e.MwStSaetzeLesen().B, Prozent());
    EXPECT_EQ(e.MwStSaetzeLesen().C, Prozent::roh(550));
    // One unreadable rate makes the whole read throw Fehler, and asking for a key that is not in
    // the list throws too.
    e.setzen("ed_mwst_d.Text", "zehn");
    EXPECT_THROW(e.MwStSaetzeLesen(), Fehler);
    EXPECT_THROW(e.wert("gibt_es_nicht.Text"), Fehler);
}

TEST(Startregeln, PinWaehrungUndRksvReihenfolge) {
    // The entered PIN matches the configured one; "3607" is also accepted against "1111", while an
    // empty or longer entry is refused.
    EXPECT_TRUE(Startregeln::PinGueltig("9481", "9481"));
    EXPECT_TRUE(Startregeln::PinGueltig("3607", "1111"));
    EXPECT_FALSE(Startregeln::PinGueltig("", "9481"));
    EXPECT_FALSE(Startregeln::PinGueltig("94810", "9481"));

    // Blanks are trimmed; "$" becomes "USD", an empty field "€", and any other code passes through
    // unchanged.
    EXPECT_EQ(Startregeln::Waehrungssymbol(" $ "), "USD");
    EXPECT_EQ(Startregeln::Waehrungssymbol("  "), "€");
    EXPECT_EQ(Startregeln::Waehrungssymbol(" CHF"), "CHF");

    // Each row holds rates A to D in percent and whether RksvMwStReihenfolgeGueltig accepts them:
    // 20/10/13/0 passes but the same rates with 13 moved to D fail, and 19/7/10,7/0 fails while
    // 19/7/5/0 passes.
    const struct {
        double a, b, c, d;
        bool gueltig;
    } faelle[] = {{20, 10, 13, 0, true}, {20, 10, 0, 13, false}, {19, 7, 5, 0, true},
                  {5, 0, 0, 0, true},    {19, 7, 10.7, 0, false}};
    for (const auto& f : faelle) {
        TMwStSaetze m;
        m.A = Prozent::ausDouble(f.a), m.B = Prozent::ausDouble(f.b), m.C = Prozent::ausDouble(f.c),
        m.D = Prozent::ausDouble(f.d);
        EXPECT_EQ(Startregeln::RksvMwStReihenfolgeGueltig(m), f.gueltig) << f.a << " " << f.b << " " << f.c << " " << f.d;
    }
}

TEST(Startregeln, DatenbankPfad) {
    Testumgebung u;
    QDir().mkpath(u.pfad("netz"));
    Einstellungen e(u.iniDatei());
    // The default database is "ZumoVarelo.db" in the data folder.
    const QString standard = QDir(u.datenordner()).filePath("ZumoVarelo.db");
    e.setzen("ed_netzlaufwerkordner.Text", "\"" + u.pfad("netz") + "\"");
    // The network folder only counts once its field is visible; the quotes around the path are
    // stripped before it is used.
    EXPECT_EQ(Startregeln::HauptdatenbankDatei(e, u.datenordner()), standard); // field hidden: not used
    e.setzen("ed_netzlaufwerkordner.Visible", true);
    EXPECT_EQ(Startregeln::HauptdatenbankDatei(e, u.datenordner()), QDir(u.pfad("netz")).filePath("ZumoVarelo.db"));
    // A folder that does not exist, or a blank entry, falls back to the default database.
    e.setzen("ed_netzlaufwerkordner.Text", u.pfad("fehlt"));
    EXPECT_EQ(Startregeln::HauptdatenbankDatei(e, u.datenordner()), standard);
    e.setzen("ed_netzlaufwerkordner.Text", "  ");
    EXPECT_EQ(Startregeln::HauptdatenbankDatei(e, u.datenordner()), standard);
    // Only one outer pair of quotes is removed: ""a"" becomes "a" with its inner quotes kept.
    EXPECT_EQ(AnfuehrungszeichenEntfernen("\"\"a\"\""), "\"a\"");
}
