#pragma once
#include "register/Abschlussports.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Fiskalzustand;
class Verkauf;
} // namespace kasse

namespace rksv {

class Ausfall;
class Kartenprogramm;
class Kartenleser;
class Signierer;
class Sonderbelege;

// The Austrian mode as the core object owns it: the card program, the card,
// the completion's signing step and the special receipts. A card that fails
// stops no sale: the receipts carry the outage mark until the card is back,
// then the collective receipt closes the gap.
class Rksv {
  public:
    // `abschliessen` completes the sale being entered; `nullbeleg` stores a
    // zero receipt of one special article without touching it; `beschaeftigt`
    // tells when the register is in the middle of something.
    Rksv(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf, kasse::Fiskalzustand& fiskal,
         const QString& programmordner, const QString& datenordner,
         std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen,
         std::function<kasse::Beleg(const QString&)> nullbeleg = {}, std::function<bool()> beschaeftigt = {});
    ~Rksv();

    Kartenprogramm& programm() { return *m_programm; }
    Kartenleser& kartenleser() { return *m_karte; }
    Signierer& signierer() { return *m_signierer; }
    Sonderbelege& sonderbelege() { return *m_sonder; }
    const Ausfall& ausfall() const { return *m_ausfall; }

    // The start-up card check. A failure is logged and starts (or continues)
    // an outage; the register goes on. Returns what the owner reads, empty
    // when the card is ready and nothing is pending.
    QString kartePruefen();

    struct Pruefung {
        bool bereit = false;
        QString meldung;
        std::optional<kasse::Beleg> sammelbeleg;
        QString kartenwechsel; // another card than the kept one is in use: what the owner must do
    };
    // "Karte prüfen", the look before each receipt while the card is out, and
    // the periodic one: a card that is back is taken into use and the signed
    // collective receipt is issued at once.
    Pruefung karteWiederPruefen();
    // What a failed signature was: the card's own answer in plain German;
    // empty when the card is fine.
    QString kartenfehlerBenennen();

    // "neue Karte": the new card's serial and provider are read at once; the
    // register's AES key stays (it belongs to the register id, not the card),
    // so the chain goes on with a new certificate group. Returns the message.
    QString neueKarte();

    // What the owner must hear now: an outage older than 48 hours (logged
    // once), the month and year receipts due or missing.
    QStringList hinweise(const QDateTime& jetzt);

    // After the first signed receipt the mode is switched off only with the
    // administration PIN; every try is logged. Throws basis::Fehler when refused.
    bool ausschaltenGesperrt();
    static QString ausschaltenFrage();
    void ausschalten(const QString& pin);

  private:
    void ausfallBeginnen(const QString& grund);
    Pruefung pruefen(bool start);
    void pruefenAusDemTakt();

    data::Tdm_datenbank& m_dm;
    basis::Einstellungen& m_e;
    kasse::Fiskalzustand& m_fiskal;
    std::function<kasse::Beleg(const QString&)> m_nullbeleg;
    std::function<bool()> m_beschaeftigt;
    std::unique_ptr<Kartenprogramm> m_programm;
    std::unique_ptr<Kartenleser> m_karte;
    std::unique_ptr<Signierer> m_signierer;
    std::unique_ptr<Sonderbelege> m_sonder;
    std::unique_ptr<Ausfall> m_ausfall;
    QTimer m_takt;
    bool m_prueft = false;
};

// The status texts the register shows for the card.
extern const char* const kKarteBereit;
extern const char* const kKarteNichtBereit;

} // namespace rksv
