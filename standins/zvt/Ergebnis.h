#pragma once

#include <QString>

namespace zvt {

// Exit codes of a job run; the register only tells 0 from "greater than 0" (README.md lists them).
enum Code : int {
    Erfolg = 0,
    Abgelehnt = 1,
    Unerreichbar = 2,
    Abbruch = 3,
    Zeitueberschreitung = 4,
    UngueltigerAuftrag = 5,
    Einrichtungsfehler = 6, // our own setup is broken (control file), not the job
    FalscherAufruf = 9,     // bad command line
};

// What a run ends with: the exit code and the text written to "ErgebnisText".
struct Ergebnis {
    int code = Erfolg;
    QString text;
};

} // namespace zvt
