#include "data/Transaktion.h"

#include "basis/Fehler.h"
#include "data/Verbindung.h"

namespace data {

Transaktion::Transaktion(Verbindung& v, const QString& name) : m_v(v), m_name(name) {
    if (m_v.transaktionsTiefe() == 0) {
        try {
            m_v.ausfuehren(m_v.dialekt().beginSchreibtransaktion());
        } catch (const basis::DatenbankFehler& f) {
            throw basis::DatenbankFehler(m_name + QStringLiteral(": ") + f.text());
        }
        m_aeusserste = true;
    }
    m_v.tiefeAendern(+1);
}

Transaktion::~Transaktion() {
    if (m_fertig) return;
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
