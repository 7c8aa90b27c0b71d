#pragma once
#include "peripherals/RohDruck.h"
#include "register/Abschlussports.h"

#include <QByteArray>
#include <QString>

namespace basis {
class Einstellungen;
}

namespace peripherals {

// The cash drawer hangs on the receipt printer and opens on an escape sequence.
class Kassenlade : public kasse::Geldlade {
public:
    Kassenlade(const basis::Einstellungen& e, const QString& datenordner) : m_e(e), m_datenordner(datenordner) {}
    // ESC followed by the codes of the four code fields that hold an integer.
    static QByteArray Code(const basis::Einstellungen& e);
    void vorbereiten() override;
    // Sends the code to the receipt printer; printing errors reach the caller.
    void oeffnen() override;

private:
    const basis::Einstellungen& m_e;
    QString m_datenordner;
    RohDruck::Weg m_weg;
    bool m_vorbereitet = false;
};

} // namespace peripherals
