#pragma once
#include <QDateTime>
#include <QString>

namespace rksv {

// An outage of the signature card as the register keeps it across restarts:
// since when and why. Receipts go on meanwhile with the outage mark; the RKSV
// wants an outage of more than 48 hours reported to the tax office.
class Ausfall {
  public:
    explicit Ausfall(const QString& datei);

    bool aktiv() const { return m_seit.isValid(); }
    const QDateTime& seit() const { return m_seit; }
    const QString& grund() const { return m_grund; }
    // The 48-hour report was written to the audit log.
    bool gemeldet() const { return m_gemeldet; }
    static bool meldepflichtig(const QDateTime& seit, const QDateTime& jetzt);

    // The first failure counts: a later one of the same outage keeps its start.
    void beginnen(const QDateTime& zeit, const QString& grund);
    void meldungVermerken();
    void beenden();

  private:
    void speichern() const;

    QString m_datei;
    QDateTime m_seit;
    QString m_grund;
    bool m_gemeldet = false;
};

} // namespace rksv
