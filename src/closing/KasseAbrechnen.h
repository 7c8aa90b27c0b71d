#pragma once
#include "closing/Tagesabrechnung.h"

namespace closing {

class Kassenschnitt;

// How "KASSE ABRECHNEN" went.
struct Abrechnungslauf {
    Tagesabrechnung::Ergebnis ergebnis;
    bool abgerechnet = false; // the closing was committed
    QString fehler;           // what the user reads (sm_13 and the error); empty when all went well
};

// "KASSE ABRECHNEN" of a register: the closing, then the card terminal's
// end-of-day cut when the terminal is switched on and "Kassenschnitt bei
// Tagesabrechnung" is ticked (also when nothing was open). A failure is
// written to the audit log and returned; a committed closing stays whatever
// the terminal answers.
Abrechnungslauf KasseAbrechnen(data::Tdm_datenbank& dm, const basis::Einstellungen& e, int firma, int kassa,
                               const QDateTime& zeit, Kassenschnitt* schnitt);

} // namespace closing
