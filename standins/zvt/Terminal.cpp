/*
 * Builds the terminal for a job: always the simulation, steered by the control file.
 */
#include "Terminal.h"

#include "Orte.h"
#include "SimuliertesTerminal.h"

namespace zvt {

std::unique_ptr<Terminal> terminalFuer(const Verbindung& verbindung) {
    return std::make_unique<SimuliertesTerminal>(verbindung, steuerdatei());
}

} // namespace zvt
