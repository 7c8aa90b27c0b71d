/*
 * Reads the fiscal regime from two settings switches and keeps the fiscal device state that the
 * register page shows. The setters for mode, status and start receipt emit geaendert only when a
 * value really changes, while setting the TSE transaction always emits. The label on the register
 * page listens to that signal and redraws itself from the getters.
 */
#include "register/Fiskalzustand.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"

namespace kasse {

const char* const kBeideFiskalmodi =
    "Es kann nicht RKSV und KassenSichV (Österreich und Deutschland) gemeinsam betrieben werde!";

Fiskalmodus FiskalmodusLesen(const basis::Einstellungen& e) {
    const bool rksv = e.an(QStringLiteral("sw_rksv2017.StateOn"));
    const bool tse = e.an(QStringLiteral("sw_kassensichv.StateOn"));
    // Both switches on is refused with an exception, so no caller ever sees the two regimes at
    // once.
    if (rksv && tse) throw basis::Fehler(QString::fromUtf8(kBeideFiskalmodi));
    return rksv ? Fiskalmodus::Oesterreich : tse ? Fiskalmodus::Deutschland : Fiskalmodus::Keiner;
}

void Fiskalzustand::modusSetzen(Fiskalmodus m) {
    if (m_modus == m) return;
    m_modus = m;
    emit geaendert();
}

void Fiskalzustand::statusSetzen(Geraetestatus s, const QString& text) {
    if (m_status == s && m_statustext == text) return;
    m_status = s;
    m_statustext = text;
    emit geaendert();
}

// Open only when the trimmed number is neither empty nor "-1" and a start time is set; " -1 "
// counts as closed.
bool Fiskalzustand::tseTransaktionOffen() const {
    const QString t = m_tseTransaktion.trimmed();
    return !t.isEmpty() && t != QLatin1String("-1") && m_tseStart != -1;
}

// Emits even when nothing changed, unlike the other setters, so every start or end of a TSE
// transaction is reported.
void Fiskalzustand::tseTransaktionSetzen(const QString& nummer, qint64 startzeit) {
    m_tseTransaktion = nummer;
    m_tseStart = startzeit;
    emit geaendert();
}

void Fiskalzustand::startbelegSetzen(bool an) {
    if (m_startbeleg == an) return;
    m_startbeleg = an;
    emit geaendert();
}

} // namespace kasse
