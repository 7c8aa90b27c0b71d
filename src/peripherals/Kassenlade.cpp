/*
 * Opens the cash drawer by sending ESC and the configured code bytes as a raw job to the receipt
 * printer's route. vorbereiten() looks that route up ahead of a sale. oeffnen() uses that route
 * once, or looks it up itself, and then forgets it. Every outcome passes through melden(), which
 * keeps the status text, logs each new reason once and signals each change.
 */
#include "peripherals/Kassenlade.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"

namespace peripherals {

Kassenlade::Kassenlade(const basis::Einstellungen& e, report::Drucksystem& drucker, data::Tdm_datenbank& dm)
    : m_e(e), m_drucker(&drucker), m_dm(dm) {}

// Fields that do not parse are skipped. For example, "112", "0", "" and "25" give the bytes 27,
// 112, 0, 25. The & 0xFF keeps only the low byte, so 300 sends 44.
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
    try {
        m_route = m_drucker->route(m_e.text(QStringLiteral("cb_drucker.Text")));
    } catch (const std::exception&) {
        m_route.reset(); // oeffnen() asks again and says why
    }
}

bool Kassenlade::oeffnen() {
    try {
        if (!m_route) m_route = m_drucker->route(m_e.text(QStringLiteral("cb_drucker.Text")));
        const report::Route route = *m_route;
        m_route.reset(); // the next sale asks again: printers come and go
        // The code in a PDF folder opens nothing: the cashier must know.
        if (route.ersatz) throw basis::DruckFehler(route.grund);
        m_drucker->rohDrucken(Code(m_e), route, QStringLiteral("Lade oeffnen"));
    } catch (const std::exception& e) {
        // The route is dropped on failure too, so the next attempt resolves the printer anew.
        m_route.reset();
        const auto* f = dynamic_cast<const basis::Fehler*>(&e);
        melden(QStringLiteral("Kassenlade nicht geöffnet: ") +
               (f ? f->text() : QString::fromLocal8Bit(e.what())));
        return false;
    }
    melden(QString());
    return true;
}

void Kassenlade::melden(const QString& text) {
    // A repeated text, success included, neither logs nor signals. An empty text clears the status
    // without an audit entry.
    if (text == m_hinweis) return;
    m_hinweis = text;
    if (!text.isEmpty()) m_dm.protokoll(text);
    emit hinweisGeaendert(text);
}

} // namespace peripherals
