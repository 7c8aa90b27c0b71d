#pragma once
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace data {

class Verbindung;
class Zeile;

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

// After basis::SpeichernUngewiss: what the server holds now, asked a few times
// a second apart while the connection comes back; empty while it stays away.
std::optional<QList<Zeile>> nachAbbruchLesen(Verbindung& v, const QString& sql, const QVariantList& werte,
                                             int versuche = 5);

} // namespace data
