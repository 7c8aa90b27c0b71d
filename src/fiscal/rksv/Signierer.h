#pragma once
#include "fiscal/rksv/Belegsignatur.h"
#include "register/Abschlussports.h"

#include <functional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Fiskalzustand;
}

namespace rksv {

class Kartenprogramm;
class Kartenleser;

// The completion's Austrian step: chains the receipt to the register's
// previous one, counts the turnover, has the card sign it and stores the
// signature on every row of the receipt, all inside the sale's transaction.
// While the card is out the receipt carries the outage mark instead.
class Signierer : public kasse::Belegsignierer {
  public:
    Signierer(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const kasse::Fiskalzustand& fiskal,
              Kartenprogramm& programm, const Kartenleser& karte);

    QString konfigurationPruefen() const override;
    void vorbereiten() override;
    void signieren(const kasse::Beleg& beleg) override;
    QString hinweisAbholen() override;

    // Runs after a receipt is signed and stored, still inside its transaction:
    // the hand-over files of the special receipts. An error rolls the receipt back.
    std::function<void(const kasse::Beleg&, const TSignJWS&)> nachSignieren;
    // Set by the Austrian mode: the card is looked at again while it is out
    // (before each receipt); a failed signature is named (empty: the card is
    // fine, the failure was another); an outage begins with its reason.
    std::function<void()> karteWiederPruefen;
    std::function<QString()> kartenfehlerBenennen;
    std::function<void(const QString&)> ausfallBeginnen;

    static QString Belegnummer(int periode, int nummer);
    // The register id ended with its closing receipt: the text of the refusal, else empty.
    static QString geschlossen(const TVorherigerBeleg& vorher, const QString& kassenId);

  private:
    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const kasse::Fiskalzustand& m_fiskal;
    Kartenprogramm& m_programm;
    const Kartenleser& m_karte;
    QString m_hinweis;
};

} // namespace rksv
