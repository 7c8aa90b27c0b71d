#pragma once
#include <QString>

namespace shell {
class Kasse;
}

namespace demo {

// Switches the register to the Austrian mode: RKSV on, rates 20/10/13/0.
// The signature card must be set up in the data folder.
void OesterreichEinschalten(shell::Kasse& kasse);

// In the Austrian mode: issues the start receipt unless the register's chain
// has one. Returns whether it issued one.
bool StartbelegFallsNoetig(shell::Kasse& kasse);

// Completes `anzahl` sales of random articles of the shop through the
// register's own completion, in whatever fiscal mode the settings hold: cash,
// card and now and then a credit note. Throws basis::Fehler on the first failure.
void VerkaeufeAbschliessen(shell::Kasse& kasse, int anzahl);

} // namespace demo
