#pragma once
#include "basis/Geld.h"
#include "register/Abschlussports.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace basis {
class Einstellungen;
struct Anwendungszustand;
struct TMwStSaetze;
} // namespace basis
namespace data {
class Tdm_datenbank;
}

namespace kasse {

class Verkauf;
class Fiskalzustand;

// The steps other parts of the register plug into the completion. A missing
// step means that part of the register is not there (yet).
struct Abschlussports {
    Kartenterminal* kartenterminal = nullptr;
    Belegsignierer* signierer = nullptr;
    TseAbschluss* tse = nullptr;
    Belegdrucker* drucker = nullptr;
    Kassenbuchung* kassenbuch = nullptr;
    Geldlade* lade = nullptr;
};

// Completing a sale: the local positions become rows of the sale table with a
// new receipt number, in one transaction on the main database, together with
// everything the fiscal mode, the drawer, the printer and the cash book need.
// Any error inside rolls the whole sale back and leaves the positions.
class Abschluss {
public:
    Abschluss(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const basis::Anwendungszustand& zustand,
              Verkauf& verkauf, Fiskalzustand& fiskal);

    void portsSetzen(const Abschlussports& ports) { m_ports = ports; }
    const Abschlussports& ports() const { return m_ports; }

    // Returns the stored receipt; throws AbschlussAbgelehnt or AbschlussZurueckgesetzt.
    Beleg abschliessen(Zahlknopf knopf);

    // VAT split of positions: amounts per band by the article's category, the
    // VAT of each band rounded once.
    struct Posten {
        basis::Geld betrag;
        int kategorie = 0; // 1..4 = A..D, anything else: no band
    };
    static TMwStAufteilung MwStAufteilen(const QList<Posten>& posten, const basis::TMwStSaetze& saetze, bool fuenfCent);

private:
    struct Artikelsteuer {
        bool gefunden = false;
        int mwst = -1;
        bool nichtSteuerpflichtig = false;
    };
    struct Lokalzeile {
        QString artikel, groessenbezeichnung, seriennummer, zusatztext1;
        basis::Menge menge;
        basis::Geld preis;
        basis::Prozent rabatt;
        double einkaufspreis = 0;
        int anzahlTickets = 0;
        std::array<double, 30> mengen{};
        basis::Geld betrag() const { return basis::PositionsBetrag(menge, preis, rabatt); }
        bool operator==(const Lokalzeile&) const = default;
    };
    // A card payment the terminal approved for a sale not stored yet.
    struct Kartengenehmigung {
        quint64 stand = 0; // Verkauf::stand() when approved
        basis::Geld betrag;
        QList<Lokalzeile> zeilen;
        QDateTime zeit;
    };
    // Charges the card, unless this very sale (same positions, same total,
    // unchanged since) was approved before; throws when it is not paid.
    void karteBezahlen(basis::Geld betrag, const QList<Lokalzeile>& zeilen);
    QList<Lokalzeile> lokaleZeilen();
    QHash<QString, Artikelsteuer> steuernLesen(const QList<Lokalzeile>& zeilen);
    void zeilenSchreiben(const Beleg& b, const QList<Lokalzeile>& zeilen, const QHash<QString, Artikelsteuer>& steuern,
                         const basis::TMwStSaetze& saetze);
    void ablehnen(const QString& text, bool protokollieren = false);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const basis::Anwendungszustand& m_zustand;
    Verkauf& m_verkauf;
    Fiskalzustand& m_fiskal;
    Abschlussports m_ports;
    std::optional<Kartengenehmigung> m_genehmigung;
};

} // namespace kasse
