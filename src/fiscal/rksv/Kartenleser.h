#pragma once
#include "basis/Fehler.h"

#include <QObject>
#include <QString>

namespace basis {
class Einstellungen;
}

namespace rksv {

class Kartenprogramm;

// A failed card check: the text the user reads and the one the audit log keeps.
class Kartenfehler : public basis::Fehler {
  public:
    Kartenfehler(const QString& text, const QString& protokolltext)
        : basis::Fehler(text), m_protokoll(protokolltext) {}
    explicit Kartenfehler(const QString& text) : Kartenfehler(text, text) {}
    const QString& protokolltext() const { return m_protokoll; }

  private:
    QString m_protokoll;
};

// The signature card as the register knows it: serials, AES key and provider
// id live in the settings from the first good start until "neue Karte";
// certificate, issuers and validity are read at every start.
class Kartenleser : public QObject {
    Q_OBJECT
  public:
    Kartenleser(Kartenprogramm& programm, basis::Einstellungen& e, QObject* eltern = nullptr);

    // The start-up check: client software, card, the card's data. Throws Kartenfehler.
    void pruefen();
    // Certificate texts back to "A" (not read).
    void zuruecksetzen();

    const QString& signaturzertifikat() const { return m_zertifikat; }
    const QString& zertifizierungsstellen() const { return m_aussteller; }
    // The validity text as read; it begins with the expiry date "YYYY-MM-DD".
    const QString& gueltigkeit() const { return m_gueltigkeit; }
    // The expiry date as "DD.MM.YYYY" (empty until read).
    QString gueltigBis() const;

  signals:
    void geaendert();

  private:
    QString lesen(const QString& befehl, const QString& datei, bool ganzeDatei);

    Kartenprogramm& m_programm;
    basis::Einstellungen& m_e;
    QString m_zertifikat = QStringLiteral("A"), m_aussteller = QStringLiteral("A"), m_gueltigkeit;
};

} // namespace rksv
