#pragma once
#include "basis/Geld.h"
#include "register/Abschlussports.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <utility>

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
    // A completion whose COMMIT lost the server's answer is looked up on the
    // server before anything else: found, it is the completed sale.
    Beleg abschliessen(Zahlknopf knopf);
    // A zero receipt of one special article (the Austrian collective receipt
    // after a card outage), stored, signed and printed in a transaction of its
    // own. The sale being entered stays as it is.
    Beleg nullbelegSchreiben(const QString& artikel);
    // A completion of this register is neither known as stored nor as refused:
    // no sale is stored before it is looked up.
    bool speichernUngeklaert();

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
    // A completion whose COMMIT got no answer, by what its rows carry.
    struct Versuch {
        int nummer = -1, ersteId = -1, zeilen = 0, kassa = 0;
        QString kassenId;
        QDateTime zeit;
        Zahlknopf knopf = Zahlknopf::Speichern;
        bool ladeOeffnen = false;
        QByteArray positionen; // fingerprint of the local positions it stored
    };
    enum class Befund { Gespeichert, Fehlt, Offen };
    // Looks for the attempt's rows, reconnecting a few times; `b` gets the stored receipt.
    Befund versuchSuchen(const Versuch& v, Beleg& b);
    // The attempt a lost answer left, from memory or (after a restart) its file.
    std::optional<Beleg> offenenVersuchKlaeren();
    void versuchMerken(const Versuch& v);
    void versuchVergessen();
    QString versuchDatei() const;
    static QByteArray fingerabdruck(const QList<Lokalzeile>& zeilen);
    // The steps of a stored sale: drawer, the positions emptied.
    void belegDrucken(Beleg& b);
    void nachDemSpeichern(const Beleg& b, bool ladeOeffnen);

    // Charges the card, unless this very sale (same positions, same total,
    // unchanged since) was approved before; throws when it is not paid.
    void karteBezahlen(basis::Geld betrag, const QList<Lokalzeile>& zeilen);
    QList<Lokalzeile> lokaleZeilen();
    QHash<QString, Artikelsteuer> steuernLesen(const QList<Lokalzeile>& zeilen);
    // Returns the id of the first row written and the number of rows.
    std::pair<int, int> zeilenSchreiben(const Beleg& b, const QList<Lokalzeile>& zeilen, const QHash<QString, Artikelsteuer>& steuern,
                         const basis::TMwStSaetze& saetze);
    void ablehnen(const QString& text, bool protokollieren = false);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const basis::Anwendungszustand& m_zustand;
    Verkauf& m_verkauf;
    Fiskalzustand& m_fiskal;
    Abschlussports m_ports;
    std::optional<Kartengenehmigung> m_genehmigung;
    std::optional<Versuch> m_offen;
    bool m_offenGeladen = false;
};

} // namespace kasse
