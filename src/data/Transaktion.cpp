#include "data/Transaktion.h"

#include "basis/Fehler.h"
#include "data/Verbindung.h"

namespace data {

Transaktion::Transaktion(Verbindung& v, const QString& name) : m_v(v), m_name(name) {
    if (m_v.transaktionsTiefe() == 0) {
        const QStringList beginn = m_v.dialekt().beginSchreibtransaktion();
        try {
            m_v.ausfuehren(beginn.first());
        } catch (const basis::DatenbankFehler& f) {
            throw basis::DatenbankFehler(m_name + QStringLiteral(": ") + f.text());
        }
        m_aeusserste = true;
        m_v.tiefeAendern(+1);
        // The rest (a lock) runs inside the transaction; failing, it rolls back.
        try {
            for (qsizetype i = 1; i < beginn.size(); ++i) m_v.ausfuehren(beginn.at(i));
        } catch (const basis::DatenbankFehler& f) {
            zurueck();
            throw basis::DatenbankFehler(m_name + QStringLiteral(": ") + f.text());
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
        } catch (const basis::DatenbankFehler& f) {
            throw basis::DatenbankFehler(m_name + QStringLiteral(": ") + f.text());
        }
    }
    m_v.tiefeAendern(-1);
    m_fertig = true;
}

} // namespace data
