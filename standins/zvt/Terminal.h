#pragma once

#include "Auftrag.h"
#include "Ergebnis.h"

#include <memory>

namespace zvt {

// One conversation with a payment terminal. Failures come back as an Ergebnis with its
// code; a broken driver setup throws Steuerfehler.
class Terminal {
  public:
    virtual ~Terminal() = default;
    virtual Ergebnis bezahlen(qint32 cent, bool kassedruck, bool dialog) = 0;
    virtual Ergebnis kassenschnitt() = 0;
};

// The terminal a job goes to. Only the simulation exists; a real ZVT connection over
// Verbindung::seriellesGeraet() or TCP would be chosen here once one is configured.
std::unique_ptr<Terminal> terminalFuer(const Verbindung& verbindung);

} // namespace zvt
