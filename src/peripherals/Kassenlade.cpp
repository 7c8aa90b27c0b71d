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

void Kassenlade::vorbereiten() { m_route = m_drucker->route(m_e.text(QStringLiteral("cb_drucker.Text"))); }

void Kassenlade::oeffnen() {
    if (!m_route) vorbereiten();
    const report::Route route = *m_route;
    m_route.reset(); // the next sale asks again: printers come and go
    m_drucker->rohDrucken(Code(m_e), route, QStringLiteral("Lade oeffnen"));
}

} // namespace peripherals
