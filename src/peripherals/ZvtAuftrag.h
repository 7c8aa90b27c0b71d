#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

namespace basis {
class Einstellungen;
}

namespace peripherals {

// Where the card terminal is connected, as the settings say.
struct Terminalanschluss {
    QString com;  // "LAN", or the serial port name ("COM1" to "COM20")
    QString ip;   // LAN only
    int port = 0; // LAN only
    bool lan() const { return com == QLatin1String("LAN"); }
    // rg_zahlterminalsetting, ed_IPTerminal, ed_PortTerminal, cb_zahlterminalcom;
    // throws Fehler when the LAN port is no integer.
    static Terminalanschluss ausEinstellungen(const basis::Einstellungen& e);
};

// One job for the driver: its values in the order they are written.
using Zvtwerte = QList<QPair<QString, QVariant>>;
// Charge `cent`: "Funktion" 0, "Betrag", "COM", ("IP", "Port" on LAN), "KasseNr",
// "Kassedruck", and "Dialog" only when it is asked for (never written as 0).
Zvtwerte Zahlungsauftrag(qint32 cent, const Terminalanschluss& a, int kasseNr, bool kassedruck, bool dialog);
// End-of-day cut: "Funktion" 2, "COM", ("IP", "Port" on LAN), "KasseNr".
Zvtwerte Kassenschnittauftrag(const Terminalanschluss& a, int kasseNr);

// The key shared with the card-terminal driver: the settings file of
// "GUB"/"ZVT" in the user's configuration folder. It is read anew every time,
// since the driver writes it between two calls. Values a job does not write
// keep what the key held before.
namespace ZvtSchluessel {
QString datei();
// The driver is installed: its key exists.
bool vorhanden();
// Writes the job and flushes it to disk before anyone starts the driver;
// throws Fehler when the key cannot be written.
void schreiben(const Zvtwerte& werte);
// "START": the driver program; empty when missing.
QString treiberpfad();
// "ErgebnisText": the driver's own words about its last job; empty when missing.
QString ergebnisText();
} // namespace ZvtSchluessel

} // namespace peripherals
