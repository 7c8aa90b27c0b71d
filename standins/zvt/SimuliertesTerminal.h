#pragma once

#include "Terminal.h"

#include <QString>

namespace zvt {

struct Vorgabe;

// Answers as the control file says, after its "dauer"; opens no port and no socket.
class SimuliertesTerminal : public Terminal {
  public:
    SimuliertesTerminal(Verbindung verbindung, QString steuerdatei);

    Ergebnis bezahlen(qint32 cent, bool kassedruck, bool dialog) override;
    Ergebnis kassenschnitt() override;

  private:
    Ergebnis ausfuehren(Funktion funktion);
    Ergebnis antworten(const Vorgabe& vorgabe, Funktion funktion) const;

    Verbindung verbindung_;
    QString steuerdatei_;
};

} // namespace zvt
