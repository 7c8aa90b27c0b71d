/*
 * Keeps the ring of timed digits: each digit moves the counter slot one step on, and Enter walks
 * back from the newest digit to collect a run typed fast enough.
 */
#include "peripherals/Scanner.h"

#include <algorithm>

namespace peripherals {

void Barcodepuffer::zuruecksetzen() {
    for (int i = 0; i < kSlots; ++i)
        m_daten[i] = {QString(), i};
    m_daten[kSlots] = {QStringLiteral("0"), 0};
}

int Barcodepuffer::zaehler() const {
    bool ok = false;
    const int z = m_daten[kSlots].text.toInt(&ok);
    // A counter text that is not a number from 0 to 49 counts as 49, so the next digit goes to
    // slot 0.
    return ok && z >= 0 && z < kSlots ? z : kSlots - 1;
}

std::optional<QString> Barcodepuffer::taste(const QString& text, qint64 zeit, int intervall) {
    if (text.size() == 1 && text.at(0) >= QLatin1Char('0') && text.at(0) <= QLatin1Char('9')) {
        const int slot = (zaehler() + 1) % kSlots;
        m_daten[slot] = {text, zeit};
        m_daten[kSlots].text = QString::number(slot);
        return std::nullopt;
    }
    if (text != QLatin1String("\r") && text != QLatin1String("\n")) return std::nullopt;

    int a = zaehler();
    // An Enter that comes intervall ms or more after the last digit does not end a scan, and the
    // ring is kept.
    if (zeit - m_daten[a].zeit >= intervall) return std::nullopt;
    // Newest first: walk back while each digit followed the one before quickly enough.
    QString gesammelt = m_daten[a].text;
    for (int schritt = 0; schritt < kSlots - 1; ++schritt) {
        const int vorher = (a + kSlots - 1) % kSlots;
        if (m_daten[a].zeit - m_daten[vorher].zeit >= intervall) break;
        gesammelt += m_daten[vorher].text;
        a = vorher;
    }
    std::reverse(gesammelt.begin(), gesammelt.end());
    // A run of eight or more digits, e.g. an EAN-13, is returned; seven or fewer leave the ring as
    // it is.
    if (gesammelt.size() <= 7) return std::nullopt;
    zuruecksetzen();
    return gesammelt;
}

} // namespace peripherals
