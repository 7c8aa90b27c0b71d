#pragma once

#include "Ergebnis.h"

#include <QString>

#include <optional>
#include <variant>

class QSettings;

namespace zvt {

enum class Funktion { Zahlung = 0, Kassenschnitt = 2 };

struct Verbindung {
    QString com; // "LAN", or "COM1" to "COM20"
    QString ip;  // LAN only, may be empty
    int port = 0;

    bool lan() const { return com == QLatin1String("LAN"); }
    // "COM3" or "LAN 192.168.0.50:22000", for the journal and the result texts.
    QString beschreibung() const;
    // The Linux device a serial port name stands for: COMn -> /dev/ttyS<n-1>.
    QString seriellesGeraet() const;
};

struct Auftrag {
    Funktion funktion = Funktion::Zahlung;
    qint32 betrag = 0; // cents, payment only
    Verbindung verbindung;
    qint32 kasseNr = 0;
    bool kassedruck = false; // payment only
    bool dialog = false;     // payment only
};

// The job values as found in the key; a value the key does not hold is nullopt.
struct Rohwerte {
    std::optional<QString> funktion, betrag, com, ip, port, kasseNr, kassedruck, dialog;
};

Rohwerte rohwerteLesen(const QSettings& schluessel);

// The job, or why it cannot go to the terminal (code UngueltigerAuftrag).
std::variant<Auftrag, Ergebnis> pruefen(const Rohwerte& roh);

} // namespace zvt
