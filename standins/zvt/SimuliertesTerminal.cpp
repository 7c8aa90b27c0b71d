/*
 * Stands in for a real terminal: each job takes its settings from the control file through
 * vorgabeNehmen, sleeps for the given dauer, then turns the answer kind into an Ergebnis. bezahlen
 * and kassenschnitt differ only in the Funktion passed down, which selects the applicable control
 * lines and the result texts. A LAN connection with no IP or a bad port fails before the control
 * file is touched. When a zeitlimit is shorter than the dauer, the limit is waited and a timeout
 * is reported whatever the answer.
 */
#include "SimuliertesTerminal.h"

#include "Steuerdatei.h"

#include <QLocale>
#include <QThread>

namespace zvt {

namespace {
// German formatting gives a decimal comma with six significant digits: 2500 ms gives "2,5" and
// 10000 ms gives "10".
QString sekunden(qint64 ms) {
    return QLocale(QLocale::German).toString(double(ms) / 1000.0, 'g', 6);
}
} // namespace

SimuliertesTerminal::SimuliertesTerminal(Verbindung verbindung, QString steuerdatei)
    : verbindung_(std::move(verbindung)), steuerdatei_(std::move(steuerdatei)) {}

// Printing and the small dialog only show in the journal.
Ergebnis SimuliertesTerminal::bezahlen(qint32, bool, bool) {
    return ausfuehren(Funktion::Zahlung);
}

Ergebnis SimuliertesTerminal::kassenschnitt() {
    return ausfuehren(Funktion::Kassenschnitt);
}

Ergebnis SimuliertesTerminal::ausfuehren(Funktion funktion) {
    // What a real connection could never open fails before the terminal is asked,
    // so it uses up no counted line of the control file.
    if (verbindung_.lan()) {
        if (verbindung_.ip.isEmpty())
            return {Unerreichbar, QStringLiteral("Terminal nicht erreichbar: keine IP-Adresse eingetragen")};
        if (verbindung_.port < 1 || verbindung_.port > 65535)
            return {Unerreichbar,
                    QStringLiteral("Terminal nicht erreichbar: Port %1 ist ungültig (1 bis 65535)")
                        .arg(verbindung_.port)};
    }
    const Vorgabe vorgabe = vorgabeNehmen(steuerdatei_, funktion);
    // Only a dauer strictly above the limit times out; equal counts as answered. With dauer 5 s
    // and zeitlimit 2 s, this sleeps 2000 ms and returns code 4. The answer line was still
    // consumed by vorgabeNehmen.
    if (vorgabe.zeitlimitMs && vorgabe.dauerMs > *vorgabe.zeitlimitMs) {
        QThread::msleep(*vorgabe.zeitlimitMs);
        return {Zeitueberschreitung,
                QStringLiteral("Zeitüberschreitung: keine Antwort vom Terminal (%1) nach %2 s")
                    .arg(verbindung_.beschreibung(), sekunden(*vorgabe.zeitlimitMs))};
    }
    QThread::msleep(vorgabe.dauerMs);
    return antworten(vorgabe, funktion);
}

Ergebnis SimuliertesTerminal::antworten(const Vorgabe& vorgabe, Funktion funktion) const {
    const bool zahlung = funktion == Funktion::Zahlung;
    const Antwort& a = vorgabe.antwort;
    Ergebnis e;
    switch (a.art) {
    case Antwort::Art::Genehmigt:
        e = {Erfolg, zahlung ? QStringLiteral("Zahlung erfolgt") : QStringLiteral("Kassenschnitt erfolgt")};
        break;
    case Antwort::Art::Abgelehnt:
        e = {Abgelehnt,
             zahlung ? QStringLiteral("Zahlung abgelehnt") : QStringLiteral("Kassenschnitt abgelehnt")};
        break;
    case Antwort::Art::Abbruch:
        e = {Abbruch,
             zahlung ? QStringLiteral("Abbruch durch Kunden") : QStringLiteral("Kassenschnitt abgebrochen")};
        break;
    case Antwort::Art::Unerreichbar:
        e = {Unerreichbar, QStringLiteral("Terminal nicht erreichbar (%1)").arg(verbindung_.beschreibung())};
        break;
    case Antwort::Art::Code:
        // A code of 0 gets the success text; any other code up to 255 reads "Terminalfehler n".
        e = {a.code, a.code == Erfolg ? (zahlung ? QStringLiteral("Zahlung erfolgt")
                                                 : QStringLiteral("Kassenschnitt erfolgt"))
                                      : QStringLiteral("Terminalfehler %1").arg(a.code)};
        break;
    }
    // Free text after the answer kind replaces the generated text.
    if (!a.text.isEmpty()) e.text = a.text;
    return e;
}

} // namespace zvt
