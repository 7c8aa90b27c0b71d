/*
 * Turns the terminal settings into a connection description, builds the ordered value lists for a
 * payment or an end-of-day cut, and writes or reads them in the INI file shared with the
 * card-terminal driver. ausEinstellungen yields the Terminalanschluss that Zahlungsauftrag and
 * Kassenschnittauftrag take; their lists go to ZvtSchluessel::schreiben, and treiberpfad and
 * ergebnisText read the same file afterwards. Every access opens a fresh QSettings on the path
 * schluesseldatei computes.
 */
#include "peripherals/ZvtAuftrag.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

using namespace basis;

namespace peripherals {

namespace {

int ganzzahl(const QString& text) {
    bool ok = false;
    const int wert = text.trimmed().toInt(&ok);
    // Surrounding blanks are tolerated: " 8080 " gives 8080, while an empty or non-numeric text
    // throws and names the text it got.
    if (!ok) throw Fehler(QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert").arg(text));
    return wert;
}

void anschlussAnhaengen(Zvtwerte& w, const Terminalanschluss& a) {
    // "COM" is always written, even as an empty string when no serial port was resolved.
    w << qMakePair(QStringLiteral("COM"), QVariant(a.com));
    // IP and Port are only written for LAN, so a serial job leaves any earlier IP and Port in the
    // key untouched.
    if (a.lan()) {
        w << qMakePair(QStringLiteral("IP"), QVariant(a.ip));
        w << qMakePair(QStringLiteral("Port"), QVariant(a.port));
    }
}

// The INI file QSettings gives "GUB"/"ZVT" in the user scope, worked out here
// each time: QSettings keeps the folder it saw first for the whole process.
QString schluesseldatei() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/GUB/ZVT.ini");
}

QSettings schluessel() {
    return QSettings(schluesseldatei(), QSettings::IniFormat);
}

} // namespace

Terminalanschluss Terminalanschluss::ausEinstellungen(const Einstellungen& e) {
    Terminalanschluss a;
    // Index 0 selects LAN; every other index, including an unset value, takes the serial branch.
    if (e.zahl(QStringLiteral("rg_zahlterminalsetting.ItemIndex")) == 0) {
        a.com = QStringLiteral("LAN");
        a.ip = e.text(QStringLiteral("ed_IPTerminal.Text")).trimmed();
        a.port = ganzzahl(e.text(QStringLiteral("ed_PortTerminal.Text")));
    } else {
        // The list holds "COM1" to "COM20".
        const int index = e.zahl(QStringLiteral("cb_zahlterminalcom.ItemIndex"));
        // An index outside 0 to 19 leaves com empty, so lan() is false and the job carries an
        // empty "COM".
        if (index >= 0 && index < 20) a.com = QStringLiteral("COM%1").arg(index + 1);
    }
    return a;
}

Zvtwerte Zahlungsauftrag(qint32 cent, const Terminalanschluss& a, int kasseNr, bool kassedruck, bool dialog) {
    // "Funktion" 0 marks a payment, and the amount is passed in cents exactly as given.
    Zvtwerte w{{QStringLiteral("Funktion"), 0}, {QStringLiteral("Betrag"), cent}};
    anschlussAnhaengen(w, a);
    w << qMakePair(QStringLiteral("KasseNr"), QVariant(kasseNr));
    // The print flag is always written as 1 or 0, unlike "Dialog", which appears only when set.
    w << qMakePair(QStringLiteral("Kassedruck"), QVariant(kassedruck ? 1 : 0));
    if (dialog) w << qMakePair(QStringLiteral("Dialog"), QVariant(1));
    return w;
}

Zvtwerte Kassenschnittauftrag(const Terminalanschluss& a, int kasseNr) {
    // "Funktion" 2 marks the cut; no amount is written.
    Zvtwerte w{{QStringLiteral("Funktion"), 2}};
    anschlussAnhaengen(w, a);
    w << qMakePair(QStringLiteral("KasseNr"), QVariant(kasseNr));
    return w;
}

namespace ZvtSchluessel {

QString datei() {
    return schluesseldatei();
}

bool vorhanden() {
    return QFileInfo::exists(datei());
}

void schreiben(const Zvtwerte& werte) {
    QSettings s = schluessel();
    for (const auto& [name, wert] : werte)
        s.setValue(name, wert);
    // sync forces the write now, and status is only meaningful after it, which is why the check
    // follows.
    s.sync();
    if (s.status() != QSettings::NoError)
        throw Fehler(QStringLiteral("Auftrag für das Kartenterminal kann nicht geschrieben werden: ") + s.fileName());
}

QString treiberpfad() {
    // Read fresh each call so a value the driver wrote since the last call is seen.
    return schluessel().value(QStringLiteral("START")).toString();
}

QString ergebnisText() {
    return schluessel().value(QStringLiteral("ErgebnisText")).toString();
}

} // namespace ZvtSchluessel

} // namespace peripherals
