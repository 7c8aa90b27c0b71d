#include "peripherals/Kassenlade.h"

#include "basis/Einstellungen.h"

namespace peripherals {

QByteArray Kassenlade::Code(const basis::Einstellungen& e) {
    QByteArray code(1, char(27));
    for (int i = 1; i <= 4; ++i) {
        bool ok = false;
        const int wert = e.text(QStringLiteral("ed_esc%1.Text").arg(i)).trimmed().toInt(&ok);
        if (ok) code += char(wert & 0xFF);
    }
    return code;
}

void Kassenlade::vorbereiten() {
    m_weg = RohDruck::wegErmitteln(m_e.text(QStringLiteral("cb_drucker.Text")));
    m_vorbereitet = true;
}

void Kassenlade::oeffnen() {
    if (!m_vorbereitet) vorbereiten();
    m_vorbereitet = false; // the next sale asks again: printers come and go
    RohDruck::senden(m_weg, Code(m_e), QStringLiteral("Lade oeffnen"), m_datenordner);
}

} // namespace peripherals
