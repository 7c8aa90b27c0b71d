#pragma once
#include <QString>

namespace data {

class Verbindung;

// Begins a write transaction, or joins the one already open; rolls back on
// destruction unless commit() ran. The name goes into errors.
class Transaktion {
public:
    Transaktion(Verbindung& v, const QString& name);
    ~Transaktion();
    Transaktion(const Transaktion&) = delete;
    Transaktion& operator=(const Transaktion&) = delete;

    void commit();
    bool aeusserste() const { return m_aeusserste; }

private:
    void zurueck() noexcept;
    Verbindung& m_v;
    QString m_name;
    bool m_aeusserste = false;
    bool m_fertig = false;
};

} // namespace data
