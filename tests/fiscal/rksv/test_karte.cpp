// The start-up card check with the real card program.
#include "OpenSslPruefung.h"
#include "RksvLaden.h"
#include "basis/Einstellungen.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Rksv.h"
#include "register/Fiskalzustand.h"
#include "shell/Kasse.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {
// Writes `inhalt` over whatever the file held. The ASSERT_TRUE only leaves this helper when the
// open fails, so the calling case carries on and fails later on its own checks.
void schreiben(const QString& pfad, const QByteArray& inhalt) {
    QFile f(pfad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(inhalt);
}
} // namespace

// A good start reads the card's data once into the settings and the
// certificate texts at every start; the chain of trust holds.
TEST(RksvKarte, StartLiestDieKarte) {
    RksvLaden l;
    const kasse::Fiskalzustand& f = l.kasse().fiskal();
    // Constructing the shop alone brings the card to ready, with no explicit start call in this
    // test.
    EXPECT_TRUE(f.bereit());
    EXPECT_EQ(f.statustext(), "Kartenleser betriebsbereit");

    const rksv::Kartenleser& karte = l.rksv().kartenleser();
    // Both certificate texts are base64 of DER, which is plain ASCII, so converting to Latin-1
    // loses nothing.
    auto zertifikat = ossl::zertifikatAusBase64Der(karte.signaturzertifikat().toLatin1());
    auto aussteller = ossl::zertifikatAusBase64Der(karte.zertifizierungsstellen().toLatin1());
    ASSERT_TRUE(zertifikat && aussteller);
    // Checks the chain of trust: the card's certificate must carry a valid signature from the
    // certificate that zertifizierungsstellen() returns.
    EXPECT_TRUE(ossl::signiertVon(zertifikat.get(), aussteller.get()));
    EXPECT_EQ(l.e().text("ed_zertifikatseriennummer.Text"), ossl::seriennummerDezimal(zertifikat.get()));
    EXPECT_EQ(l.e().text("ed_zertifikatseriennummerhex.Text"), ossl::seriennummerHex(zertifikat.get()));
    EXPECT_EQ(l.e().text("ed_zda.Text"), "AT1");
    // The stored key must decode to 32 bytes, a 256-bit AES key.
    EXPECT_EQ(ossl::base64Lesen(l.aes().toLatin1()).size(), 32);
    // Kept on disk at once: a crash must not cost the key the counters are encrypted with.
    basis::Einstellungen gespeichert(l.u.iniDatei());
    // A second settings object loaded from the ini file proves the key reached the disk and not
    // only the live settings.
    gespeichert.laden();
    EXPECT_EQ(gespeichert.text("ed_benutzerschluessel.Text"), l.aes());
    const QString ablauf = ossl::ablaufDatum(zertifikat.get()); // YYYY-MM-DD
    // Turns the YYYY-MM-DD date into the displayed form. For example "2030-06-15" gives
    // mid(8,2)="15", mid(5,2)="06" and left(4)="2030", so "15.06.2030".
    EXPECT_EQ(karte.gueltigBis(), ablauf.mid(8, 2) + "." + ablauf.mid(5, 2) + "." + ablauf.left(4));

    // The next start keeps the key and the serials; "neue Karte" alone makes it read them again.
    const QString aes = l.aes();
    // The call counter is reset so that the expected count covers only the second start.
    l.rksv().programm().messungZuruecksetzen();
    ASSERT_TRUE(l.kasse().startAbschliessen().weiter());
    EXPECT_EQ(l.aes(), aes);
    // The serial setting is already filled, so this start makes no serial read; only the five
    // calls named in the message remain.
    EXPECT_EQ(l.rksv().programm().messung().aufrufe, 5)
        << "check_software, check_card, issuer, certificate, validity";
}

// Every failure of the check is said at the start and logged; the register
// starts anyway, the card not ready, and sells with the outage mark.
TEST(RksvKarte, FehlerBeimStart) {
    RksvLaden l;
    rksv::Kartenprogramm& programm = l.rksv().programm();
    const QString echt = programm.programm();
    // Appended only to the two messages for a missing or deactivated card, not to the software or
    // read failures.
    const QString finanzamt =
        "\rFalls Sie dennoch die Kasse weiterverwenden\rteilen Sie den Ausfall der Karte "
        "unbedingt dem Finanzamt mit!";
    // One case: `stoeren` breaks one thing and `beheben` undoes it. `meldung` must begin the first
    // start hint, and `protokoll` is the prefix of the logged line.
    struct Fall {
        QString name;
        std::function<void()> stoeren, beheben;
        QString meldung, protokoll;
    };
    QList<Fall> faelle;
    // Each exit code, written into the card folder's software_fehler file, maps to exactly one
    // expected text.
    const std::pair<const char*, const char*> software[] = {
        {"2", "Registry Einträge des a.sign Client fehlen. Fehlerhafte Installation?"},
        {"3", "a.sign Client Version nicht ausreichend, bitte aktualisieren!"},
        {"4", "a.sign Client kann nicht geladen werden. Fehlerhafte Installation?"},
        {"5", "Allgemeiner Fehler a.sign Client Check !"},
        {"7", "a.sign Client Check Fehlerkode: 7"},
    };
    // `code` points to a string literal, so copying the pointer into the lambda stays valid for
    // the whole test.
    for (const auto& [code, text] : software)
        faelle << Fall{QStringLiteral("software_fehler %1").arg(code),
                       [&l, code] { schreiben(l.kartenordner() + "/software_fehler", code); },
                       [&l] { QFile::remove(l.kartenordner() + "/software_fehler"); },
                       QString::fromUtf8(text), QString::fromUtf8(text)};
    // faelle[3] is the case for code "5". Its logged text has no space before "!", unlike the hint
    // that is shown.
    faelle[3].protokoll = "Allgemeiner Fehler a.sign Client Check!";
    faelle << Fall{"deaktiviert", [&] { schreiben(l.kartenordner() + "/deaktiviert", ""); },
                   [&] { QFile::remove(l.kartenordner() + "/deaktiviert"); },
                   "Keine aktivierte Karte gefunden!" + finanzamt, "Keine aktivierte Karte gefunden!"};
    faelle << Fall{"keine Karte", [&] { QDir().rename(l.kartenordner(), l.kartenordner() + "_weg"); },
                   [&] { QDir().rename(l.kartenordner() + "_weg", l.kartenordner()); },
                   "Keine Karte gefunden!" + finanzamt, "Keine Karte gefunden!"};
    // A path that does not exist makes the check report code -1.
    faelle << Fall{"Programm fehlt", [&] { programm.programmSetzen(l.u.pfad("gibtsnicht")); },
                   [&] { programm.programmSetzen(echt); }, "a.sign Client Check Fehlerkode: -1",
                   "a.sign Client Check Fehlerkode: -1"};
    // Only --check_card fails, with exit code 9; every other command goes to the real program.
    faelle << Fall{"check_card 9", [&] { programm.programmSetzen(l.stoerprogramm("--check_card", "9")); },
                   [&] { programm.programmSetzen(echt); }, "a.sign Karten Check Fehlerkode: 9",
                   "a.sign Karten Check Fehlerkode: 9"};
    // The reads of the card's data; the serial is read only while its setting is empty.
    const struct {
        const char* befehl;
        const char* art;
        const char* meldung;
    } lesen[] = {
        {"--certserial", "1", "a.sign Client nicht initialisiert!"},
        {"--certserial", "2", "Fehler in a.sign Client!"},
        {"--certserial", "6", "Fehler in a.sign Client Fehlerkode: 6"},
        {"--certserial", "ohne_datei", "Ergebnisdatei fehlt: "},
        {"--issuer", "2", "Fehler in a.sign Client!"},
        {"--certificate", "1", "a.sign Client nicht initialisiert!"},
        {"--gueltigkeit", "4", "Fehler in a.sign Client Fehlerkode: 4"},
    };
    // Clearing the serial forces the start to read it again, which the --certserial rows need to
    // reach their failing call. `s` is captured by value, so each lambda keeps its own row.
    for (const auto& s : lesen)
        faelle << Fall{QStringLiteral("%1 %2").arg(s.befehl, s.art),
                       [&l, &programm, s] {
                           l.e().setzen("ed_zertifikatseriennummer.Text", QString());
                           programm.programmSetzen(l.stoerprogramm(s.befehl, s.art));
                       },
                       [&programm, echt] { programm.programmSetzen(echt); }, QString::fromUtf8(s.meldung),
                       QString::fromUtf8(s.meldung)};

    // All cases share one shop, so each `beheben` must leave a working card for the next case.
    for (const Fall& f : faelle) {
        SCOPED_TRACE(qPrintable(f.name));
        f.stoeren();
        // Counts are compared against a baseline because several cases log the same text.
        // "--certserial 2" and "--issuer 2" both log "Fehler in a.sign Client!", so an absolute
        // count would be 2 on the second.
        const int vorher = l.protokoll(f.protokoll + "%");
        const shell::Startergebnis s = l.kasse().startAbschliessen();
        // Every failure still lets the start go on; only the fiscal status turns not ready.
        EXPECT_EQ(s.art, shell::Startergebnis::Art::Weiter);
        ASSERT_FALSE(s.hinweise.isEmpty());
        EXPECT_TRUE(s.hinweise[0].startsWith(f.meldung)) << qPrintable(s.hinweise[0]);
        EXPECT_EQ(l.protokoll(f.protokoll + "%"), vorher + 1);
        EXPECT_FALSE(l.kasse().fiskal().bereit());
        EXPECT_EQ(l.kasse().fiskal().statustext(), "Signaturkarte nicht bereit");
        f.beheben();
        // ASSERT stops the loop if the repair does not restore the card, rather than letting later
        // cases run on a broken one.
        ASSERT_TRUE(l.kasse().startAbschliessen().weiter());
        EXPECT_TRUE(l.kasse().fiskal().bereit());
    }
}
