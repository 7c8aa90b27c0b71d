// "ZVT_JOURNAL.TXT" in the data folder: one line per job run, so tests and the
// operator can see what the terminal was asked and how it answered.
#pragma once

#include "Auftrag.h"
#include "Ergebnis.h"

#include <QString>

#include <optional>

namespace zvt {

struct Journaleintrag {
    QString funktion;   // "Zahlung", "Kassenschnitt", or the value as found
    QString betrag;     // cents; empty for the end-of-day cut
    QString verbindung; // "COM3", "LAN 192.168.0.50:22000"
    QString kasseNr;
    QString kassedruck;
    QString dialog;
    Ergebnis ergebnis;
};

// The entry for a checked job, or from the values as found when the job was refused.
Journaleintrag eintragFuer(const Auftrag& auftrag, const Ergebnis& ergebnis);
Journaleintrag eintragFuer(const Rohwerte& roh, const Ergebnis& ergebnis);

// Appends one line with a single write on an O_APPEND descriptor, so lines of drivers
// running at the same time never mix. Returns an error text, empty on success.
QString anhaengen(const QString& pfad, const Journaleintrag& eintrag);

} // namespace zvt
