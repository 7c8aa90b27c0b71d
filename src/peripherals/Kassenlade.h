#pragma once
#include "register/Abschlussports.h"
#include "report/Drucksystem.h"

#include <QByteArray>
#include <QString>
#include <optional>

namespace basis {
class Einstellungen;
}

namespace peripherals {

// The cash drawer hangs on the receipt printer and opens on an escape sequence
// sent to it as a raw job.
class Kassenlade : public kasse::Geldlade {
public:
    Kassenlade(const basis::Einstellungen& e, report::Drucksystem& drucker) : m_e(e), m_drucker(&drucker) {}
    void druckerSetzen(report::Drucksystem& drucker) { m_drucker = &drucker; }
    // ESC followed by the codes of the four code fields that hold an integer.
    static QByteArray Code(const basis::Einstellungen& e);
    // Finds the receipt printer before the database is locked.
    void vorbereiten() override;
    // Sends the code; a printer that cannot take it raises DruckFehler.
    void oeffnen() override;

private:
    const basis::Einstellungen& m_e;
    report::Drucksystem* m_drucker;
    std::optional<report::Route> m_route;
};

} // namespace peripherals
