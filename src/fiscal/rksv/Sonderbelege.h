#pragma once
#include "register/Abschlussports.h"

#include <QList>
#include <QString>
#include <functional>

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

// The zero receipts the Austrian rules ask for, each a sale of one special article.
struct Nullbeleg {
    int wert;                // the choice, 1 to 5
    const char* wahl;        // "Startbeleg", ...
    const char* artikel;     // "STARTBELEG", ...
    const char* name;        // Name_AR
    const char* suchbegriff; // Suchbegriff
    const char* erklaerung;  // what the selection dialog says about it
    const char* frage;       // the confirmation
};
namespace Nullbelegart {
constexpr int Start = 1, Monat = 2, Jahr = 3, Schluss = 4, Neu = 5;
}
const QList<Nullbeleg>& Nullbelege();

// Special receipts, their hand-over files, and filling in missing signatures.
class Sonderbelege {
  public:
    Sonderbelege(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf,
                 kasse::Fiskalzustand& fiskal, Kartenprogramm& programm, const Kartenleser& karte,
                 Signierer& signierer, const QString& datenordner,
                 std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen);

    // The register id must be set, without blanks and underscores; from the
    // first special receipt on it is fixed. Throws Fehler with the message.
    void kassenIdPruefen();
    // The special receipt of the choice (1 to 5), confirmed already, completed
    // as a cash sale. Throws Fehler (refusal) or the completion's errors.
    kasse::Beleg erstellen(int art);
    // The special article of the kind, added to the article master when missing.
    void artikelSicherstellen(int art);
    // The confirmation asked before the receipt; the closing receipt's says it is final.
    QString frage(int art) const;
    // The hand-over for the tax adviser: "Fuer_Steuerberater.txt" with what the
    // registration in FinanzOnline asks for, and the cabinet with it and the
    // start receipt's QR picture (when there is one).
    void uebergabeSchreiben();
    // What the user reads once the receipt is stored.
    QString fertigmeldung(int art) const;
    // Where the hand-over files go ("…/Sicherungen/").
    QString sicherungsordner() const;

    // Filling in signatures: RKSV must be on (throws Fehler otherwise).
    void fuellenPruefen() const;
    // Signs every row of this register after the row `letzteId`, receipt by
    // receipt; each row is stored at once, without a transaction. Rows of
    // other registers sharing the database are left alone. Returns the rows written.
    int fuellen(int letzteId);

  private:
    void uebergabeStartbeleg(const QString& jws);
    void uebergabeJahresbeleg(const QString& jws);

    data::Tdm_datenbank& m_dm;
    basis::Einstellungen& m_e;
    kasse::Verkauf& m_verkauf;
    kasse::Fiskalzustand& m_fiskal;
    Kartenprogramm& m_programm;
    const Kartenleser& m_karte;
    Signierer& m_signierer;
    QString m_datenordner;
    std::function<kasse::Beleg(kasse::Zahlknopf)> m_abschliessen;
};

} // namespace rksv
