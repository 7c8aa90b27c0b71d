#include "data/Transaktion.h"

#include "basis/Fehler.h"
#include "data/Verbindung.h"

#include <QThread>

namespace data {

namespace {

// The transaction's name goes before the error; a lost connection stays one.
[[noreturn]] void weiter(const QString& name, const basis::DatenbankFehler& f) {
    const QString text = name + QStringLiteral(": ") + f.text();
    if (const auto* v = dynamic_cast<const basis::VerbindungVerloren*>(&f))
        throw basis::VerbindungVerloren(text, v->server(), v->grund());
    throw basis::DatenbankFehler(text);
}

} // namespace

Transaktion::Transaktion(Verbindung& v, const QString& name) : m_v(v), m_name(name) {
    if (m_v.transaktionsTiefe() == 0) {
        const QStringList beginn = m_v.dialekt().beginSchreibtransaktion();
        try {
            m_v.ausfuehren(beginn.first());
        } catch (const basis::DatenbankFehler& f) {
            weiter(m_name, f);
        }
        m_aeusserste = true;
        m_v.tiefeAendern(+1);
        // The rest (a lock) runs inside the transaction; failing, it rolls back.
        try {
            for (qsizetype i = 1; i < beginn.size(); ++i) m_v.ausfuehren(beginn.at(i));
        } catch (const basis::DatenbankFehler& f) {
            zurueck();
            weiter(m_name, f);
        }
        return;
    }
    m_v.tiefeAendern(+1);
}

Transaktion::~Transaktion() {
    if (m_fertig) return;
    zurueck();
}

void Transaktion::zurueck() noexcept {
    m_fertig = true;
    m_v.tiefeAendern(-1);
    if (!m_aeusserste) return;
    try {
        m_v.ausfuehren(QStringLiteral("ROLLBACK"));
    } catch (...) {
        // The connection is gone: the server has rolled back already.
    }
}

void Transaktion::commit() {
    if (m_fertig) return;
    if (m_aeusserste) {
        try {
            m_v.ausfuehren(QStringLiteral("COMMIT"));
        } catch (const basis::VerbindungVerloren& f) {
            // The server may have committed and lost only its answer.
            throw basis::SpeichernUngewiss(
                m_name + QStringLiteral(": Die Verbindung zum Datenbankserver %1 brach beim Speichern ab (%2). Ob "
                                        "gespeichert wurde, ist nicht sicher; bitte prüfen, bevor der Vorgang "
                                        "wiederholt wird.")
                             .arg(f.server(), f.grund()));
        } catch (const basis::DatenbankFehler& f) {
            weiter(m_name, f);
        }
    }
    m_v.tiefeAendern(-1);
    m_fertig = true;
}

std::optional<QList<Zeile>> nachAbbruchLesen(Verbindung& v, const QString& sql, const QVariantList& werte,
                                             int versuche) {
    for (int i = 0; i < versuche; ++i) {
        if (i > 0) QThread::msleep(1000);
        try {
            // Outside a transaction a lost session is opened again first.
            return v.lesen(sql, werte);
        } catch (const basis::DatenbankFehler&) {
        }
    }
    return std::nullopt;
}

} // namespace data
