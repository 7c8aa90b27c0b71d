#pragma once
#include "shell/Reiter.h"

class QCheckBox;
class QLabel;

namespace shell {
class Kasse;
}

namespace peripherals {

// The tab "Kartenzahlungen" (ts_zahlungsterminal): whether card payments go
// through the terminal, how it is connected, what it does besides, and
// whether its driver is there.
class ZahlungsterminalSeite : public shell::Reiter {
    Q_OBJECT
public:
    explicit ZahlungsterminalSeite(shell::Kasse& kasse, QWidget* eltern = nullptr);
    void betreten() override { treiberZeigen(); }

private:
    void treiberZeigen();
    void schalterBeschriften();

    shell::Kasse& m_kasse;
    QCheckBox* m_schalter;
    QLabel* m_treiber;
};

} // namespace peripherals
