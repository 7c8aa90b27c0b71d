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
    // The last check found another card than the one whose data were kept:
    // its serials and provider were read anew (the register's AES key stays).
    bool karteGewechselt() const { return m_gewechselt; }

    // The serial of a certificate (standard base64 of its DER) in hexadecimal,
    // upper case, without leading zeros; empty when it cannot be read.
    static QString SeriennummerAusZertifikat(const QString& base64Der);

  signals:
    void geaendert();

  private:
    QString lesen(const QString& befehl, const QString& datei, bool ganzeDatei);

    Kartenprogramm& m_programm;
    basis::Einstellungen& m_e;
    QString m_zertifikat = QStringLiteral("A"), m_aussteller = QStringLiteral("A"), m_gueltigkeit;
    bool m_gewechselt = false;
};

} // namespace rksv
