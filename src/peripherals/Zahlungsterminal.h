#pragma once
#include "closing/Kassenschnitt.h"
#include "register/Abschlussports.h"

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace peripherals {

// The card terminal, reached through the outside driver program: each job is
// written completely into the key shared with it (ZvtAuftrag.h), then the
// program named by "START" runs while the window keeps repainting, and its
// exit code decides. Two jobs: charge the sale's total, and the terminal's
// end-of-day cut ("Kassenschnitt") after the daily closing.
//
// The exchange is the only thing this class knows of the terminal: a driver
// that speaks ZVT to a real device takes the same jobs.
class Zahlungsterminal : public kasse::Kartenterminal, public closing::Kassenschnitt {
public:
    Zahlungsterminal(data::Tdm_datenbank& dm, const basis::Einstellungen& e);

    // Any exit code but 0 is a failed payment (also -1: the driver did not
    // run); its text and code are in the audit log, the answer carries what
    // the cashier reads. A driver that is not installed raises.
    Antwort bezahlen(basis::Geld betrag) override;
    // The end-of-day cut of register `kassa`; raises "Fehler bei Kassenschnitt!"
    // with the driver's text, or the not-installed text.
    void ausfuehren(int kassa) override;
    // Empty when the driver is installed and its program is there.
    QString konfigurationPruefen() const override;

    // What the cashier reads when the driver's key is missing.
    static QString nichtInstalliert();

private:
    struct Lauf {
        int code = -1;
        QString text; // the driver's result, or why it did not run
    };
    // Runs the driver on the job in the key and waits for it.
    Lauf treiberAusfuehren() const;

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
};

} // namespace peripherals
