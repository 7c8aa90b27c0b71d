#pragma once

namespace closing {

// The card terminal's own end-of-day, run after a daily closing has been
// committed when the terminal is switched on (sw_terminal_zvt) and
// "Kassenschnitt bei Tagesabrechnung" (cb_kassenschnitt) is ticked. The card
// terminal plugs its implementation into the core object.
class Kassenschnitt {
public:
    virtual ~Kassenschnitt() = default;
    // Raises basis::Fehler with the text the user reads (e.g. "Fehler bei
    // Kassenschnitt!" and the driver's result); the closing stays committed.
    virtual void ausfuehren(int kassa) = 0;
};

} // namespace closing
