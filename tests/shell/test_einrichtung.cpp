// The set-up of a new shop without its form: which data count as missing,
// which inputs are valid, and what a set-up writes (and what it leaves alone).
#include "Testladen.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "data/Tdm_datenbank.h"
#include "shell/Einrichtung.h"
#include "shell/Kasse.h"

#include <QSettings>
#include <functional>
#include <gtest/gtest.h>

using namespace basis;
using namespace shell;
using Einrichtung::Land;

namespace {

// A complete German set-up as an owner types it.
Einrichtung::Daten gueltig() {
    // Every check passes on these values: a five-digit PLZ, a Steuernummer of ten digits
    // (12/345/67890 gives 1234567890), an empty USt-IdNr. beside a Steuernummer, a PIN that is
    // neither 3607 nor 9481, and a printer listed in kDrucker. Each case below changes only a copy
    // of this, so a failure here would add a second error to every case.
    Einrichtung::Daten d;
    d.firma = "Kunsthandwerk am Markt";
    d.strasse = "Marktplatz 3";
    d.plz = "93047";
    d.ort = "Regensburg";
    d.telefon = "0941 123456";
    d.steuernummer = "12/345/67890";
    d.uidnummer = "";
    d.land = Land::Deutschland;
    d.pin = "2468";
    d.pinWiederholung = "2468";
    d.drucker = "PDF";
    return d;
}

// The printers Pruefen accepts: "PDF" passes, while "Laser im Büro" is rejected as not set up.
const QStringList kDrucker{"PDF", "EPSON TM-T88V"};

} // namespace

// A placeholder counts only when it makes up the whole trimmed field, so " Company " is a gap but
// "Company GmbH" and "Your Streetname 1" are not. Blank Firma, Straße or Ort is a gap, an empty
// telephone is not, and gaps are named in the order Firma, Straße, Ort, Telefon.
TEST(Firmendaten, PlatzhalterUndLueckenWerdenErkannt) {
    const struct {
        const char *firma, *strasse, *ort, *telefon;
        QStringList fehlend;
    } faelle[] = {
        {"Company",
         "Your Streetname",
         "Your ZIP/Village",
         "Tel.: Your number here",
         {"Firma", "Straße", "Ort", "Telefon"}},
        {"", "  ", "", "", {"Firma", "Straße", "Ort"}},
        {"Kunsthandwerk", "Your Streetname", "93047 Regensburg", "", {"Straße"}},
        {" Company ", "Marktplatz 3", "93047 Regensburg", "Tel.: 0941 1", {"Firma"}},
        {"Kunsthandwerk", "Marktplatz 3", "Your ZIP/Village", "Tel.: 0941 1", {"Ort"}},
        {"Kunsthandwerk", "Marktplatz 3", "93047 Regensburg", "", {}}, // no telephone is no gap
        {"Company GmbH", "Your Streetname 1", "93047 Regensburg", "Tel.: 0941 1", {}},
    };
    // The streamed firma and strasse identify the failing row, since the rows have no names.
    for (const auto& f : faelle)
        EXPECT_EQ(FirmendatenFehlend(f.firma, f.strasse, f.ort, f.telefon), f.fehlend) << f.firma << "|" << f.strasse;

    // A new installation has every placeholder, and the message names the page and the fields.
    Testumgebung u;
    // A fresh settings file holds all four placeholders, so it exercises the full message.
    Einstellungen e(u.iniDatei());
    e.laden();
    EXPECT_TRUE(Einrichtung::Noetig(e));
    // The hint names the settings page and lists the missing fields in the same order as
    // FirmendatenFehlend.
    EXPECT_EQ(FirmendatenHinweis(e), "Firmendaten fehlen: bitte unter Einstellungen „BON-Drucker“ "
                                     "(Verwaltungsansicht) eintragen (Firma, Straße, Ort, Telefon).");
    // Settings keys are the widget name plus the property, as in "ed_firma.Text".
    e.setzen("ed_firma.Text", "Kunsthandwerk am Markt");
    e.setzen("ed_strasse.Text", "Marktplatz 3");
    e.setzen("ed_ort.Text", "93047 Regensburg");
    EXPECT_TRUE(Einrichtung::Noetig(e)); // the telephone placeholder would still print
    // Clearing the telephone removes the last gap, because an empty telephone is allowed while its
    // placeholder is not.
    e.setzen("ed_telefon.Text", "");
    EXPECT_FALSE(Einrichtung::Noetig(e));
    EXPECT_TRUE(FirmendatenHinweis(e).isEmpty());
}

// Each case starts from gueltig(), breaks at most one rule, and expects exactly one error on the
// named field, whose message begins with the given text.
TEST(Einrichtung, JedesFeldWirdGeprueft) {
    const struct {
        const char* fall;
        std::function<void(Einrichtung::Daten&)> aendern;
        const char* feld; // nullptr: valid
        const char* meldung;
    } faelle[] = {
        {"gültig", [](Einrichtung::Daten&) {}, nullptr, ""},
        {"mit USt-IdNr. allein", [](Einrichtung::Daten& d) { d.steuernummer = "", d.uidnummer = "de 123 456 789"; },
         nullptr, ""},
        {"Österreich",
         [](Einrichtung::Daten& d) {
             // The comma operator chains the assignments. An Austrian set-up needs a four-digit
             // PLZ, a nine-digit Steuernummer (12 345/6789 gives 123456789) and a UID of ATU plus
             // eight digits.
             d.land = Land::Oesterreich, d.plz = "8010", d.ort = "Graz", d.steuernummer = "12 345/6789",
             d.uidnummer = "ATU12345678";
         },
         nullptr, ""},
        {"ohne Land", [](Einrichtung::Daten& d) { d.land = Land::Keiner, d.plz = "CH-8001"; }, nullptr, ""},
        {"ohne Telefon", [](Einrichtung::Daten& d) { d.telefon = ""; }, nullptr, ""},
        {"Telefon mit Vorsatz", [](Einrichtung::Daten& d) { d.telefon = "Tel.: +49 (941) 12-34"; }, nullptr, ""},
        {"Firma leer", [](Einrichtung::Daten& d) { d.firma = "  "; }, "ed_firma", "Firma: bitte den Namen"},
        {"Firma Platzhalter", [](Einrichtung::Daten& d) { d.firma = "Company"; }, "ed_firma", "Firma: bitte"},
        {"Firma zu lang", [](Einrichtung::Daten& d) { d.firma = QString(61, 'x'); }, "ed_firma", "Firma: höchstens 60"},
        {"Straße Platzhalter", [](Einrichtung::Daten& d) { d.strasse = "Your Streetname"; }, "ed_strasse",
         "Straße: bitte Straße und Hausnummer"},
        {"PLZ leer", [](Einrichtung::Daten& d) { d.plz = ""; }, "ed_plz", "PLZ: bitte die Postleitzahl"},
        {"PLZ deutsch vierstellig", [](Einrichtung::Daten& d) { d.plz = "9304"; }, "ed_plz",
         "PLZ: in Deutschland fünf Ziffern"},
        {"PLZ österreichisch fünfstellig",
         [](Einrichtung::Daten& d) { d.land = Land::Oesterreich, d.plz = "80100", d.steuernummer = "12 345/6789"; },
         "ed_plz", "PLZ: in Österreich vier Ziffern"},
        {"Ort Platzhalter", [](Einrichtung::Daten& d) { d.ort = "Your ZIP/Village"; }, "ed_ort", "Ort: bitte den Ort"},
        {"Ort mit PLZ", [](Einrichtung::Daten& d) { d.ort = "93047 Regensburg"; }, "ed_ort", "Ort: ohne Postleitzahl"},
        {"Telefon mit Buchstaben", [](Einrichtung::Daten& d) { d.telefon = "0941 HONIG"; }, "ed_telefon",
         "Telefon: nur Ziffern"},
        {"Telefon zu kurz", [](Einrichtung::Daten& d) { d.telefon = "112"; }, "ed_telefon", "Telefon: mindestens 5"},
        {"keine Steuernummer", [](Einrichtung::Daten& d) { d.steuernummer = "", d.uidnummer = " "; }, "ed_steuernummer",
         "Steuernummer oder USt-IdNr.: bitte mindestens eines"},
        {"keine UID in Österreich",
         [](Einrichtung::Daten& d) { d.land = Land::Oesterreich, d.plz = "8010", d.steuernummer = ""; },
         "ed_steuernummer", "Steuernummer oder UID-Nummer: bitte mindestens eines"},
        {"Steuernummer mit Buchstaben", [](Einrichtung::Daten& d) { d.steuernummer = "12/345/ABC"; }, "ed_steuernummer",
         "Steuernummer: nur Ziffern"},
        {"Steuernummer zu kurz", [](Einrichtung::Daten& d) { d.steuernummer = "12/345/678"; }, "ed_steuernummer",
         "Steuernummer: in Deutschland 10 bis 13 Ziffern"},
        {"Steuernummer österreichisch", [](Einrichtung::Daten& d) { d.land = Land::Oesterreich, d.plz = "8010"; },
         "ed_steuernummer", "Steuernummer: in Österreich 9 Ziffern"},
        {"USt-IdNr. ohne DE", [](Einrichtung::Daten& d) { d.uidnummer = "123456789"; }, "ed_uidnummer",
         "USt-IdNr.: DE und 9 Ziffern"},
        {"UID ohne ATU",
         [](Einrichtung::Daten& d) {
             // The Steuernummer is cleared because the German 12/345/67890 has ten digits and
             // would fail the nine-digit Austrian check as a second error. The UID alone is then
             // checked, and "AT12345678" lacks the U.
             d.land = Land::Oesterreich, d.plz = "8010", d.steuernummer = "", d.uidnummer = "AT12345678";
         },
         "ed_uidnummer", "UID-Nummer: ATU und 8 Ziffern"},
        {"PIN leer", [](Einrichtung::Daten& d) { d.pin = d.pinWiederholung = ""; }, "ed_verwaltungspin",
         "Verwaltungs-PIN: bitte eine PIN"},
        {"PIN mit Buchstaben", [](Einrichtung::Daten& d) { d.pin = d.pinWiederholung = "12a4"; }, "ed_verwaltungspin",
         "Verwaltungs-PIN: nur 4 bis 8 Ziffern"},
        {"PIN zu kurz", [](Einrichtung::Daten& d) { d.pin = d.pinWiederholung = "123"; }, "ed_verwaltungspin",
         "Verwaltungs-PIN: nur 4 bis 8 Ziffern"},
        {"Service-PIN", [](Einrichtung::Daten& d) { d.pin = d.pinWiederholung = "3607"; }, "ed_verwaltungspin",
         "Verwaltungs-PIN: 3607 ist die Service-PIN"},
        {"voreingestellte PIN", [](Einrichtung::Daten& d) { d.pin = d.pinWiederholung = "9481"; }, "ed_verwaltungspin",
         "Verwaltungs-PIN: 9481 ist voreingestellt"},
        {"PIN vertippt", [](Einrichtung::Daten& d) { d.pinWiederholung = "2469"; }, "ed_verwaltungspin2",
         "PIN wiederholen: stimmt nicht"},
        {"kein Drucker", [](Einrichtung::Daten& d) { d.drucker = ""; }, "cb_drucker", "Bondrucker: bitte einen"},
        {"fremder Drucker", [](Einrichtung::Daten& d) { d.drucker = "Laser im Büro"; }, "cb_drucker",
         "Bondrucker: „Laser im Büro“ ist nicht eingerichtet"},
    };
    for (const auto& f : faelle) {
        // A fresh copy for each case keeps one case's change out of the next.
        Einrichtung::Daten d = gueltig();
        f.aendern(d);
        // Pruefen returns one Fehlerfeld for each failing field, giving the widget name and the
        // message to show.
        const QList<Einrichtung::Fehlerfeld> fehler = Einrichtung::Pruefen(d, kDrucker);
        if (!f.feld) {
            // value(0) gives a default Fehlerfeld when the list is empty, so the message can be
            // printed whatever the result.
            EXPECT_TRUE(fehler.isEmpty()) << f.fall << ": " << qPrintable(fehler.value(0).meldung);
            continue;
        }
        // ASSERT ends the whole test at the first case with a wrong error count, because indexing
        // fehler[0] below needs exactly one entry.
        ASSERT_EQ(fehler.size(), 1) << f.fall;
        EXPECT_EQ(fehler[0].feld, f.feld) << f.fall;
        // Only the beginning is compared, so example texts after it may change. fromUtf8 is needed
        // because the expected texts contain umlauts.
        EXPECT_TRUE(fehler[0].meldung.startsWith(QString::fromUtf8(f.meldung)))
            << f.fall << ": " << qPrintable(fehler[0].meldung);
    }

    // An empty form names every field it needs, in the order of the form.
    QStringList felder;
    // Default Daten leaves every field empty. The expected list holds no telephone (empty is
    // allowed), no UID and no PIN repeat, so each empty pair is reported once, on its first field.
    for (const Einrichtung::Fehlerfeld& f : Einrichtung::Pruefen(Einrichtung::Daten{}, kDrucker))
        felder << f.feld;
    EXPECT_EQ(felder, (QStringList{"ed_firma", "ed_strasse", "ed_plz", "ed_ort", "ed_steuernummer", "ed_verwaltungspin",
                                   "cb_drucker"}));
}

// The labels and the receipt tax line depend on the country alone.
TEST(Einrichtung, FeldtitelUndBonzeileFolgenDemLand) {
    EXPECT_EQ(Einrichtung::SteuernummerTitel(Land::Deutschland), "Steuernummer");
    EXPECT_EQ(Einrichtung::UidTitel(Land::Deutschland), "USt-IdNr. (DE…)");
    EXPECT_EQ(Einrichtung::UidTitel(Land::Oesterreich), "UID-Nummer (ATU…)");
    // When a German UID is present, it replaces the Steuernummer on the receipt and is upper-cased
    // ("de123456789" becomes "DE123456789"). An Austrian UID loses its spaces. No country gives an
    // empty line.
    const struct {
        Land land;
        const char *stnr, *uid, *zeile;
    } faelle[] = {{Land::Deutschland, "12/345/67890", "", "St.-Nr.: 12/345/67890"},
                  {Land::Deutschland, "12/345/67890", "de123456789", "USt-IdNr.: DE123456789"},
                  {Land::Oesterreich, "12 345/6789", "ATU 1234 5678", "UID: ATU12345678"},
                  {Land::Keiner, "", "", ""}};
    for (const auto& f : faelle)
        EXPECT_EQ(Einrichtung::Steuerzeile(f.land, f.stnr, f.uid), f.zeile) << f.zeile;
}

// Uebernehmen is the step that writes, and this checks the file on disk rather than the in-memory
// settings.
TEST(Einrichtung, UebernehmenSchreibtDieEinstellungenSofortUndSchaltetKeinenFiskalmodusEin) {
    Testladen laden; // a fresh shop: placeholders, rates A 20 % and B 10 %, no sale yet
    EXPECT_TRUE(Einrichtung::Noetig(laden.e()));
    // Vorschlag fills the form from the settings, the printer list and the default printer.
    // Placeholders come back empty, so the form never offers them as the shop's data.
    const Einrichtung::Daten v = Einrichtung::Vorschlag(laden.e(), {"PDF"}, "PDF");
    EXPECT_TRUE(v.firma.isEmpty() && v.strasse.isEmpty() && v.ort.isEmpty() && v.telefon.isEmpty());
    EXPECT_EQ(v.land, Land::Deutschland);
    EXPECT_EQ(v.drucker, "PDF");

    Einrichtung::Daten d = gueltig();
    // The space is typed on purpose; the stored value and the receipt line show it removed.
    d.uidnummer = "DE 123456789";
    const QStringList hinweise = Einrichtung::Uebernehmen(laden.kasse(), d);

    // In the settings file at once, before any close.
    QSettings ini(laden.u.iniDatei(), QSettings::IniFormat);
    // All settings live in the group Tfrm_barverkauf, as in the register's settings file.
    ini.beginGroup("Tfrm_barverkauf");
    // Ort is stored with the PLZ in front and the telephone with "Tel.: ". ed_firmennummer holds
    // the tax line, where the UID wins over the Steuernummer. Rates A and B change from 20 and 10
    // to 19 and 7, while C and D keep the values of the fresh shop. Both fiscal switches stay off.
    const std::pair<const char*, const char*> erwartet[] = {{"ed_firma.Text", "Kunsthandwerk am Markt"},
                                                            {"ed_strasse.Text", "Marktplatz 3"},
                                                            {"ed_plz.Text", "93047"},
                                                            {"ed_ort.Text", "93047 Regensburg"},
                                                            {"ed_telefon.Text", "Tel.: 0941 123456"},
                                                            {"ed_steuernummer.Text", "12/345/67890"},
                                                            {"ed_uidnummer.Text", "DE123456789"},
                                                            {"ed_firmennummer.Text", "USt-IdNr.: DE123456789"},
                                                            {"cb_land.ItemIndex", "0"},
                                                            {"ed_login.Text", "2468"},
                                                            {"cb_verwaltungspin.Checked", "true"},
                                                            {"cb_drucker.Text", "PDF"},
                                                            {"cb_telefon.Checked", "true"},
                                                            {"ed_mwst_a.Text", "19"},
                                                            {"ed_mwst_b.Text", "7"},
                                                            {"ed_mwst_c.Text", "10,7"},
                                                            {"ed_mwst_d.Text", "0"},
                                                            {"sw_kassensichv.StateOn", "false"},
                                                            {"sw_rksv2017.StateOn", "false"},
                                                            {"cb_login.Checked", "false"}};
    // The key is streamed so that a failure names the setting.
    for (const auto& [schluessel, wert] : erwartet)
        EXPECT_EQ(ini.value(schluessel).toString(), QString::fromUtf8(wert)) << schluessel;
    EXPECT_FALSE(Einrichtung::Noetig(laden.e()));
    // Exactly one log entry matches the pattern, so one set-up writes one entry.
    EXPECT_EQ(laden.protokoll("Einrichtung: Firmendaten%"), 1);
    // The German device is not switched on: the owner reads where to finish.
    ASSERT_EQ(hinweise.size(), 2) << qPrintable(hinweise.join('\n'));
    // The rate hint lists A to D in order with the German comma decimal.
    EXPECT_EQ(hinweise[0], "MwSt-Sätze A bis D für Deutschland eingetragen: 19 %, 7 %, 10,7 %, 0 %.");
    EXPECT_TRUE(hinweise[1].startsWith("Der deutsche Modus (TSE-KassenSichV) ist noch nicht eingeschaltet."));
    EXPECT_TRUE(hinweise[1].contains("„TSE-KassenSichV“")) << qPrintable(hinweise[1]);
    // The administration view asks for the new PIN; the start still does not.
    EXPECT_TRUE(laden.kasse().verwaltungPinNoetig());
    EXPECT_FALSE(laden.kasse().pinNoetig());
    EXPECT_TRUE(laden.kasse().pinGueltig("2468"));
    // The preset 9481 no longer opens the administration view once a PIN has been set.
    EXPECT_FALSE(laden.kasse().pinGueltig("9481"));

    // The form's next proposal is what was written.
    const Einrichtung::Daten zurueck = Einrichtung::Vorschlag(laden.e(), {"PDF"}, "PDF");
    // Reading back strips what writing added: Ort loses "93047 " and the telephone loses "Tel.: ",
    // so the form shows what was typed.
    EXPECT_EQ(zurueck.plz, "93047");
    EXPECT_EQ(zurueck.ort, "Regensburg");
    EXPECT_EQ(zurueck.telefon, "0941 123456");
    EXPECT_EQ(zurueck.uidnummer, "DE123456789");
}

// Rates change only for a shop with no stored sales. When sales exist, a hint explains why the
// rates were kept. Land::Keiner touches no rate and gives no hint.
TEST(Einrichtung, LandSetztNurWasSicherIst) {
    const struct {
        const char* fall;
        Land land;
        bool verkauft; // a sale stored before the set-up
        // Runs on the settings when the shop is built; only "TSE schon an" uses it, to preset the
        // German rates.
        std::function<void(Einstellungen&)> vorher;
        QStringList mwst;     // the rates A..D afterwards
        QStringList hinweise; // beginnings, in order
    } faelle[] = {
        {"Österreich neu",
         Land::Oesterreich,
         false,
         {},
         {"20", "10", "13", "0"},
         {"MwSt-Sätze A bis D für Österreich eingetragen: 20 %, 10 %, 13 %, 0 %.",
          "Der österreichische Modus (RKSV 2017) ist noch nicht eingeschaltet."}},
        {"Österreich mit Verkäufen",
         Land::Oesterreich,
         true,
         {},
         {"20", "10", "10,7", "0"},
         {"Die MwSt-Sätze passen nicht zu Österreich (20 %, 10 %, 13 %, 0 %). Es sind schon Verkäufe gespeichert",
          "Der österreichische Modus (RKSV 2017) ist noch nicht eingeschaltet."}},
        {"keiner", Land::Keiner, false, {}, {"20", "10", "10,7", "0"}, {}},
        {"TSE schon an",
         Land::Deutschland,
         true,
         [](Einstellungen& e) { e.setzen("ed_mwst_a.Text", "19"), e.setzen("ed_mwst_b.Text", "7"); },
         {"19", "7", "10,7", "0"},
         {}},
    };
    for (const auto& f : faelle) {
        // Each failure message then names its case.
        SCOPED_TRACE(f.fall);
        Testladen laden(f.vorher);
        // Storing one sale makes the shop count as having sales, which blocks the Austrian rate
        // change.
        if (f.verkauft) {
            laden.artikel("A", 1, 5.0);
            laden.erfassen("A", "5");
            laden.kasse().abschliessen(kasse::Zahlknopf::Speichern);
        }
        Einrichtung::Daten d = gueltig();
        d.land = f.land;
        // Austrian PLZ and tax number let the data pass Pruefen, so Uebernehmen does not throw.
        if (f.land == Land::Oesterreich) d.plz = "8010", d.ort = "Graz", d.steuernummer = "12 345/6789";
        // The TSE is switched on after the shop is built and before the set-up, to show that
        // Uebernehmen leaves it on and gives no hint about it.
        if (QString(f.fall) == "TSE schon an") laden.e().setzen("sw_kassensichv.StateOn", true);
        const QStringList hinweise = Einrichtung::Uebernehmen(laden.kasse(), d);
        EXPECT_EQ((QStringList{laden.e().text("ed_mwst_a.Text"), laden.e().text("ed_mwst_b.Text"),
                               laden.e().text("ed_mwst_c.Text"), laden.e().text("ed_mwst_d.Text")}),
                  f.mwst);
        ASSERT_EQ(hinweise.size(), f.hinweise.size()) << qPrintable(hinweise.join('\n'));
        for (int i = 0; i < hinweise.size(); ++i)
            EXPECT_TRUE(hinweise[i].startsWith(f.hinweise[i])) << qPrintable(hinweise[i]);
        // The country never switches a fiscal device on or off.
        EXPECT_FALSE(laden.e().an("sw_rksv2017.StateOn"));
        EXPECT_EQ(laden.e().an("sw_kassensichv.StateOn"), QString(f.fall) == "TSE schon an");
        // The stored combo index equals the enum value, so the enum order must match the order of
        // the country list.
        EXPECT_EQ(laden.e().zahl("cb_land.ItemIndex"), int(f.land));
    }
}

// Invalid data make Uebernehmen throw before anything is written.
TEST(Einrichtung, UngueltigeDatenAendernNichts) {
    Testladen laden;
    Einrichtung::Daten d = gueltig();
    // A three-digit German PLZ gives exactly one error, so the thrown text is that single message.
    d.plz = "930";
    try {
        Einrichtung::Uebernehmen(laden.kasse(), d);
        // Reached only if Uebernehmen returned instead of throwing.
        FAIL() << "angenommen";
    } catch (const Fehler& f) {
        EXPECT_EQ(f.text(), "PLZ: in Deutschland fünf Ziffern, z. B. 80331.");
    }
    // The placeholder firm name, the preset PIN 9481 and rate A of 20 are all still in place.
    EXPECT_EQ(laden.e().text("ed_firma.Text"), "Company");
    EXPECT_EQ(laden.e().text("ed_login.Text"), "9481");
    EXPECT_EQ(laden.e().text("ed_mwst_a.Text"), "20");
    EXPECT_TRUE(Einrichtung::Noetig(laden.e()));
    // No log entry either, so a rejected set-up leaves no trace.
    EXPECT_EQ(laden.protokoll("Einrichtung:%"), 0);
}
