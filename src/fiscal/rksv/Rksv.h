#pragma once
#include "register/Abschlussports.h"

#include <QString>
#include <functional>
#include <memory>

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

class Kartenprogramm;
class Kartenleser;
class Signierer;
class Sonderbelege;

// The Austrian mode as the core object owns it: the card program, the card,
// the completion's signing step and the special receipts.
class Rksv {
  public:
    Rksv(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf,
         kasse::Fiskalzustand& fiskal, const QString& programmordner, const QString& datenordner,
         std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen);
    ~Rksv();

    Kartenprogramm& programm() { return *m_programm; }
    Kartenleser& kartenleser() { return *m_karte; }
    Signierer& signierer() { return *m_signierer; }
    Sonderbelege& sonderbelege() { return *m_sonder; }

    // The start-up card check. The card status is not ready meanwhile and stays
    // so on failure; then the message is logged and returned. Empty: ready.
    QString kartePruefen();
    // "neue Karte": the card data are read again at the next start. Returns the message.
    QString neueKarte();

  private:
    data::Tdm_datenbank& m_dm;
    basis::Einstellungen& m_e;
    kasse::Fiskalzustand& m_fiskal;
    std::unique_ptr<Kartenprogramm> m_programm;
    std::unique_ptr<Kartenleser> m_karte;
    std::unique_ptr<Signierer> m_signierer;
    std::unique_ptr<Sonderbelege> m_sonder;
};

} // namespace rksv
