// The register's core object without a window: the start-up sequence decides
// and reports, the window only shows what it says.
#include "Testladen.h"
#include "Testumgebung.h"
#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace basis;
using namespace shell;

namespace {
// Switches RKSV on and sets the rates in the order the start check demands.
void oesterreich(Einstellungen& e) {
    e.setzen("sw_rksv2017.StateOn", true);
    e.setzen("ed_mwst_a.Text", "20");
    e.setzen("ed_mwst_b.Text", "10");
    e.setzen("ed_mwst_c.Text", "13");
    e.setzen("ed_mwst_d.Text", "0");
}
} // namespace

TEST(Kasse, StartablaufMeldetWasErEntschieden) {
    const struct {
        const char* fall;
        std::function<void(Einstellungen&, const Testumgebung&)> setzen;
        // nullopt means no PIN is handed to datenbankenOeffnen, used where login is off.
        std::optional<QString> pin;
        Startergebnis::Art art;
        // An empty meldung means no message is expected; otherwise r.meldung must start with it.
        const char* meldung;
    } faelle[] = {
        {"ohne PIN", {}, std::nullopt, Startergebnis::Art::Weiter, ""},
        {"falscher PIN",
         [](Einstellungen& e, const Testumgebung&) { e.setzen("cb_login.Checked", true); },
         QStringLiteral("1234"), Startergebnis::Art::Schliessen, "falscher PIN!"},
        {"Service-PIN",
         [](Einstellungen& e, const Testumgebung&) {
             e.setzen("cb_login.Checked", true);
             e.setzen("ed_login.Text", "2468");
         },
         QStringLiteral("3607"), Startergebnis::Art::Weiter, ""},
        {"beide Fiskalmodi",
         [](Einstellungen& e, const Testumgebung&) {
             oesterreich(e);
             e.setzen("sw_kassensichv.StateOn", true);
         },
         std::nullopt, Startergebnis::Art::Abbruch,
         "Es kann nicht RKSV und KassenSichV (Österreich und Deutschland) gemeinsam betrieben werde!"},
        {"RKSV mit falscher Reihenfolge",
         [](Einstellungen& e, const Testumgebung&) {
             oesterreich(e);
             // Slots c and d swapped give 20, 10, 0, 13, which fails the order check.
             e.setzen("ed_mwst_c.Text", "0");
             e.setzen("ed_mwst_d.Text", "13");
         },
         std::nullopt, Startergebnis::Art::Abbruch, "MwSt Reihenfolge (soll 20%,10%,13%,0 sein)"},
        {"Datenbank kaputt",
         [](Einstellungen& e, const Testumgebung& u) {
             // A 4096-byte file of 'x' as ZumoVarelo.db in a visible network folder makes the main
             // database open on a file that is not SQLite.
             QDir().mkpath(u.pfad("netz"));
             QFile f(u.pfad("netz/ZumoVarelo.db"));
             f.open(QIODevice::WriteOnly);
             f.write(QByteArray(4096, 'x'));
             e.setzen("ed_netzlaufwerkordner.Visible", true);
             e.setzen("ed_netzlaufwerkordner.Text", u.pfad("netz"));
         },
         std::nullopt, Startergebnis::Art::Abbruch, "Verbindung zur Datenbank fehlgeschlagen!"},
    };
    for (const auto& f : faelle) {
        // Each case gets a new folder and Kasse, so no setting or database carries over.
        Testumgebung u;
        Kasse k(u.datenordner(), u.iniDatei());
        if (f.setzen) f.setzen(k.einstellungen(), u);
        const Startergebnis r = k.datenbankenOeffnen(f.pin);
        EXPECT_EQ(r.art, f.art) << f.fall;
        // *f.meldung is false only for the empty string.
        if (*f.meldung) EXPECT_TRUE(r.meldung.startsWith(QString::fromUtf8(f.meldung))) << f.fall << ": " << qPrintable(r.meldung);
        else EXPECT_TRUE(r.meldung.isEmpty()) << f.fall;
        // Only the broken database case brings a driver error text in fehler.
        if (QLatin1String(f.fall) == QLatin1String("Datenbank kaputt")) EXPECT_FALSE(r.fehler.isEmpty());
        // Each abort writes its message, cut to 150 characters, into Protokoll once; shorter
        // messages stay whole. This is checked only where the main database could be opened.
        if (r.art == Startergebnis::Art::Abbruch && k.datenbank().hauptOffen())
            EXPECT_EQ(k.datenbank().haupt().wert("select count(*) from Protokoll where Aufzeichnung = ?",
                                                 {r.meldung.left(150)}).toInt(),
                      1)
                << f.fall;
    }
}

TEST(Kasse, RksvAusDerGemeinsamenDatenbankUndZustandDerKarte) {
    Testumgebung u;
    {
        Kasse k(u.datenordner(), u.iniDatei());
        oesterreich(k.einstellungen());
        // The databases must be open before the Kassen-ID is set and the start is completed.
        ASSERT_TRUE(k.datenbankenOeffnen(std::nullopt).weiter());
        k.einstellungen().setzen("ed_kassenID.Text", "KASSE7");
        // No signature card in the data folder: the start says so and goes on, the card not ready.
        const Startergebnis s = k.startAbschliessen();
        EXPECT_EQ(s.art, Startergebnis::Art::Weiter);
        ASSERT_FALSE(s.hinweise.isEmpty());
        EXPECT_TRUE(s.hinweise[0].startsWith("Keine Karte gefunden!")) << qPrintable(s.hinweise[0]);
        EXPECT_EQ(k.fiskal().modus(), kasse::Fiskalmodus::Oesterreich);
        EXPECT_EQ(k.fiskal().status(), kasse::Geraetestatus::Gestoert);
        EXPECT_EQ(k.fiskal().statustext(), "Signaturkarte nicht bereit");
    }
    // A second register with empty settings on the same database starts in Austrian mode.
    QFile::remove(u.iniDatei());
    Kasse zweite(u.datenordner(), u.iniDatei());
    // The rates are set, but not the RKSV switch; it comes from the shared database.
    zweite.einstellungen().setzen("ed_mwst_a.Text", "20");
    zweite.einstellungen().setzen("ed_mwst_b.Text", "10");
    zweite.einstellungen().setzen("ed_mwst_c.Text", "13");
    zweite.einstellungen().setzen("ed_mwst_d.Text", "0");
    ASSERT_TRUE(zweite.datenbankenOeffnen(std::nullopt).weiter());
    EXPECT_TRUE(zweite.einstellungen().an("sw_rksv2017.StateOn"));
    EXPECT_EQ(zweite.einstellungen().text("ed_kassenID.Text"), "KASSE7");
    EXPECT_EQ(zweite.fiskal().modus(), kasse::Fiskalmodus::Oesterreich);
}

TEST(Kasse, AbschlussMeldetBeschaeftigtUndLeerlauf) {
    Testladen laden;
    laden.artikel("A", 1, 2.5);
    laden.erfassen("A", "2,5");
    QList<bool> waehrend;
    // Records beschaeftigt() and the signal's argument at each emission.
    QObject::connect(&laden.kasse(), &Kasse::abschlussLaeuft, [&](bool an) { waehrend << laden.kasse().beschaeftigt() << an; });
    int leer = 0;
    QObject::connect(&laden.kasse(), &Kasse::leerlauf, [&] { ++leer; });
    // The first completed sale gets number 1.
    EXPECT_EQ(laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld).nummer, 1);
    // The start emission runs while busy and carries true; the end emission runs after busy ended
    // and carries false.
    EXPECT_EQ(waehrend, (QList<bool>{true, true, false, false}));
    EXPECT_EQ(leer, 1);
    EXPECT_FALSE(laden.kasse().beschaeftigt());
    // A refused completion ends the busy state as well.
    EXPECT_THROW(laden.kasse().abschliessen(kasse::Zahlknopf::Bargeld), kasse::AbschlussAbgelehnt);
    // The second call, after the sale was completed, is refused, yet leerlauf is still emitted
    // once more.
    EXPECT_EQ(leer, 2);
}

TEST(Kasse, SchliessenSpeichertUndProtokolliertEinmal) {
    Testumgebung u;
    {
        Kasse k(u.datenordner(), u.iniDatei());
        ASSERT_TRUE(k.datenbankenOeffnen(std::nullopt).weiter());
        ASSERT_TRUE(k.startAbschliessen().weiter());
        k.informationstext().setHtml("<b>Heute</b> offen");
        k.einstellungen().setzen("ed_kassenID.Text", "K2");
        // Only the first call saves and logs: one KASSENENDE row and Kassen-ID K2 in the database.
        k.schliessen();
        k.schliessen(); // the destructor and a second call change nothing
    }
    data::Tdm_datenbank dm("pruefen");
    dm.HauptdatenbankOeffnen(u.hauptdatei());
    EXPECT_EQ(dm.haupt().wert("select count(*) from Protokoll where Aufzeichnung = 'KASSENENDE'").toInt(), 1);
    EXPECT_EQ(dm.EinstellungenLesen().KassenID, "K2");
    Kasse neu(u.datenordner(), u.iniDatei());
    // The text must be loaded explicitly; toPlainText drops the bold markup.
    neu.informationstextLaden();
    EXPECT_EQ(neu.informationstext().toPlainText(), "Heute offen");
    EXPECT_EQ(neu.einstellungen().text("ed_kassenID.Text"), "K2");
}
