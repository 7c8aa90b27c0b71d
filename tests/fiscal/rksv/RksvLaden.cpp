/*
 * Builds an Austrian test shop around the card program from the build folder. The constructor's
 * settings step turns the RKSV mode on, sets the C and D rates, and initialises the card before
 * four articles are added. The helpers make the start receipt and sales, count the stored rows,
 * write a shell wrapper that disturbs chosen card commands, and pass the stored chain to
 * KettePruefen with the register ID taken from the settings.
 */
#include "RksvLaden.h"

#include "basis/Einstellungen.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Verkauf.h"
#include "shell/Kasse.h"

#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>

namespace {
QString echtesProgramm() {
    return QStringLiteral(ORVENPOS_BIN_DIR "/ATrustRegistrierkasseExe");
}
} // namespace

// Returns -1 when the program takes longer than 30 seconds or does not exit normally, and its exit
// code otherwise.
int Kartenprogramm(const QStringList& argumente) {
    QProcess p;
    p.start(echtesProgramm(), argumente);
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit) return -1;
    return p.exitCode();
}

RksvLaden::RksvLaden()
    : Testladen([](basis::Einstellungen& e) {
          // The card is found through the data folder, as in a shop.
          qunsetenv("ORVENPOS_SIGNATURKARTE");
          e.setzen("sw_rksv2017.StateOn", true);
          e.setzen("ed_mwst_c.Text", "13");
          e.setzen("ed_mwst_d.Text", "0");
          EXPECT_EQ(Kartenprogramm({"--card_init"}), 0);
      }) {
    artikel("A20", 1, 2.5);
    artikel("B10", 2, 1.1);
    artikel("C13", 3, 7.0);
    artikel("D0", 4, 0.5);
}

rksv::Rksv& RksvLaden::rksv() {
    return kasse().rksv();
}

QString RksvLaden::aes() {
    return e().text("ed_benutzerschluessel.Text");
}

// Each item is entered with its article, price and quantity, and the sale is then closed with the
// given payment button.
kasse::Beleg RksvLaden::verkaufen(kasse::Zahlknopf knopf, const QList<Posten>& posten) {
    verkauf().NeuerVerkauf();
    for (const Posten& p : posten)
        erfassen(QString::fromLatin1(p.artikel), QString::fromLatin1(p.preis), QString::fromLatin1(p.menge));
    return kasse().abschliessen(knopf);
}

// The register ID is checked before the start receipt is made.
kasse::Beleg RksvLaden::startbeleg() {
    rksv().sonderbelege().kassenIdPruefen();
    return rksv().sonderbelege().erstellen(1);
}

int RksvLaden::zeilenAnzahl() {
    return wert("select count(*) from Barverkaeufe").toInt();
}

// Writes a wrapper script that passes every call through to the real card program, except calls
// whose arguments contain befehl as a whole word. For those calls, a numeric art makes the script
// exit with that code. "ohne_datei" runs the real program and then deletes the file named by the
// last argument. Any other art runs the real program and then overwrites that file with 999999. In
// both running cases, a failure of the real program ends the script with its exit code.
QString RksvLaden::stoerprogramm(const QString& befehl, const QString& art) {
    bool zahl = false;
    art.toInt(&zahl);
    const QString aktion =
        zahl ? QStringLiteral("exit ") + art
        : art == QLatin1String("ohne_datei")
            ? QStringLiteral("\"$echt\" \"$@\" || exit $?; rm -f \"$letzt\"; exit 0")
            : QStringLiteral("\"$echt\" \"$@\" || exit $?; echo 999999 > \"$letzt\"; exit 0");
    const QString pfad = u.pfad(QStringLiteral("stoerprogramm.sh"));
    QFile f(pfad);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(QStringLiteral(
                "#!/bin/sh\necht='%1'\nfor a; do letzt=$a; done\ncase \" $* \" in\n*\" %2 \"*) %3 ;;\nesac\n"
                "exec \"$echt\" \"$@\"\n")
                .arg(echtesProgramm(), befehl, aktion)
                .toUtf8());
    f.close();
    // The script must be executable for the shop to run it; only the owner gets access.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return pfad;
}

// The register ID is read from the settings, so the chain is checked for the register the shop is
// configured with.
Kettenbericht RksvLaden::kette(const QList<AesAb>& schluessel) {
    return KettePruefen(u.hauptdatei(), e().text("ed_kassenID.Text"), schluessel);
}
