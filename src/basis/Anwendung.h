#pragma once
#include <QString>

namespace basis {

// Application-wide state: set at start-up, read everywhere.
struct Anwendungszustand {
    int Firmennummer = 1;
    QString Waehrungssymbol = QStringLiteral("€");
    bool HerunterfahrenBeimSchliessen = false;
    bool DatenbankFehlgeschlagen = false;
    bool Verwaltungsmodus = false;
    int Kassennummer = 1;
    // The sales period is a constant of the register.
    int Periode = 20120101;
};

} // namespace basis
