// orvenpos-zvt: our card-terminal driver. The register writes a job into the shared
// "GUB/ZVT" settings, starts the program named by "START" without parameters and waits
// for the exit code; on failure it shows "ErgebnisText". See README.md.

#include "Auftrag.h"
#include "Ergebnis.h"
#include "Journal.h"
#include "Orte.h"
#include "Steuerdatei.h"
#include "Terminal.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <cstdio>

using namespace zvt;

namespace {

// Prefixes each message with the program name and ends it with a newline; qPrintable converts it
// to the local 8-bit encoding before writing.
void ausgeben(FILE* ziel, const QString& text) {
    std::fputs(qPrintable(QStringLiteral("orvenpos-zvt: %1\n").arg(text)), ziel);
}

// Writes this executable's absolute path as "START" into the user-scope INI settings "GUB"/"ZVT",
// so the register starts this driver; sync() forces the write now, so a failed write shows up in
// status() and ends as Einrichtungsfehler.
int installieren() {
    QSettings s(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("GUB"), QStringLiteral("ZVT"));
    s.setValue(QStringLiteral("START"),
               QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    s.sync();
    if (s.status() != QSettings::NoError) {
        ausgeben(stderr, QStringLiteral("%1 kann nicht geschrieben werden").arg(s.fileName()));
        return Einrichtungsfehler;
    }
    ausgeben(stdout, QStringLiteral("installiert in %1").arg(s.fileName()));
    return Erfolg;
}

// An absent job file counts as success, so uninstalling twice is harmless; only a file that exists
// but cannot be removed fails.
int deinstallieren() {
    const QString datei = schluesselDatei();
    if (QFileInfo::exists(datei) && !QFile::remove(datei)) {
        ausgeben(stderr, QStringLiteral("%1 kann nicht entfernt werden").arg(datei));
        return Einrichtungsfehler;
    }
    ausgeben(stdout, QStringLiteral("deinstalliert (%1 entfernt)").arg(datei));
    return Erfolg;
}

// The terminal is created per job from its connection; Zahlung asks for a payment with amount and
// flags, any other function for a closing. A Steuerfehler from the control file becomes an
// Einrichtungsfehler result with its text instead of leaving the program.
Ergebnis terminalFragen(const Auftrag& a) {
    try {
        const auto terminal = terminalFuer(a.verbindung);
        return a.funktion == Funktion::Zahlung ? terminal->bezahlen(a.betrag, a.kassedruck, a.dialog)
                                               : terminal->kassenschnitt();
    } catch (const Steuerfehler& f) {
        return {Einrichtungsfehler, QStringLiteral("Treiber falsch eingerichtet: ") + f.text};
    }
}

// Returns the result code as the exit code, which is what the register waits for.
int auftragAusfuehren() {
    const QString datei = schluesselDatei();
    // Without the file there is no job, and writing "ErgebnisText" would install the driver.
    if (!QFileInfo::exists(datei)) {
        const Ergebnis e{UngueltigerAuftrag,
                         QStringLiteral("Kein Auftrag: %1 fehlt (Treiber nicht installiert)").arg(datei)};
        if (const QString f = anhaengen(journaldatei(), eintragFuer(Rohwerte{}, e)); !f.isEmpty())
            ausgeben(stderr, QStringLiteral("Journal nicht geschrieben: ") + f);
        ausgeben(stderr, e.text);
        return e.code;
    }

    // The same file is read for the job and written for the result, so the register finds
    // "ErgebnisText" where it put the job.
    QSettings s(datei, QSettings::IniFormat);
    const Rohwerte roh = rohwerteLesen(s);
    const auto geprueft = pruefen(roh);
    Journaleintrag eintrag;
    // pruefen gives either a valid Auftrag or the Ergebnis saying why not; only a valid job
    // reaches the terminal, otherwise the raw values are journaled with that error.
    if (const auto* auftrag = std::get_if<Auftrag>(&geprueft)) {
        eintrag = eintragFuer(*auftrag, terminalFragen(*auftrag));
    } else {
        eintrag = eintragFuer(roh, std::get<Ergebnis>(geprueft));
    }
    const Ergebnis& e = eintrag.ergebnis;

    // The result text is written before the journal; a failed write or journal entry only prints a
    // warning, and the exit code still carries the result.
    s.setValue(QStringLiteral("ErgebnisText"), e.text);
    s.sync();
    if (s.status() != QSettings::NoError)
        ausgeben(stderr, QStringLiteral("\"ErgebnisText\" nicht geschrieben: %1").arg(datei));
    if (const QString f = anhaengen(journaldatei(), eintrag); !f.isEmpty())
        ausgeben(stderr, QStringLiteral("Journal nicht geschrieben: ") + f);
    // Success goes to stdout, every other code to stderr.
    ausgeben(e.code == Erfolg ? stdout : stderr, QStringLiteral("%1 (Code %2)").arg(e.text).arg(e.code));
    return e.code;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvenpos-zvt"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Kartenterminal-Treiber: ohne Parameter führt er den Auftrag aus GUB/ZVT aus."));
    parser.addHelpOption();
    const QCommandLineOption installierenOption(QStringLiteral("installieren"),
                                                QStringLiteral("\"START\" auf dieses Programm setzen"));
    const QCommandLineOption deinstallierenOption(QStringLiteral("deinstallieren"),
                                                  QStringLiteral("die Datei GUB/ZVT entfernen"));
    const QCommandLineOption pfadeOption(QStringLiteral("pfade"),
                                         QStringLiteral("Auftragsdatei, Steuerdatei und Journal anzeigen"));
    parser.addOptions({installierenOption, deinstallierenOption, pfadeOption});
    // An unknown option or bad syntax ends with FalscherAufruf before anything is read or written.
    if (!parser.parse(QCoreApplication::arguments())) {
        ausgeben(stderr, parser.errorText());
        return FalscherAufruf;
    }
    // showHelp prints the help and exits the process with Erfolg, so nothing below runs.
    if (parser.isSet(QStringLiteral("help"))) parser.showHelp(Erfolg);
    // Each chosen command adds one; two commands, or any extra argument such as "--pfade x", are
    // refused.
    const int befehle = int(parser.isSet(installierenOption)) + int(parser.isSet(deinstallierenOption)) +
                        int(parser.isSet(pfadeOption));
    if (befehle > 1 || !parser.positionalArguments().isEmpty()) {
        ausgeben(stderr, QStringLiteral("höchstens eine Option und keine weiteren Argumente (--help)"));
        return FalscherAufruf;
    }

    if (parser.isSet(installierenOption)) return installieren();
    if (parser.isSet(deinstallierenOption)) return deinstallieren();
    if (parser.isSet(pfadeOption)) {
        std::fputs(qPrintable(QStringLiteral("Auftrag: %1\nSteuerdatei: %2\nJournal: %3\n")
                                  .arg(schluesselDatei(), steuerdatei(), journaldatei())),
                   stdout);
        return Erfolg;
    }
    // Without an option the job in the shared settings is carried out.
    return auftragAusfuehren();
}
