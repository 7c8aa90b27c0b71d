#pragma once
#include "basis/Geld.h"
#include "maintenance/Datentransfer.h"

#include <QChar>
#include <QString>
#include <QStringList>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
}

namespace masterdata {

// The choices of the import panel. Columns count from 1; 0 = not used.
struct Importeinstellungen {
    QString datei;
    int abZeile = 1;
    QChar trenner = QLatin1Char(';');
    QChar tausender = QLatin1Char('.');
    int spalteArtikel = 0, spalteBarcode = 0, spalteName = 0, spaltePreis = 0, spalteMwSt = 0;
    int aussteller = 1; // exhibitor of new articles
    maintenance::Zeichensatz zeichensatz = maintenance::Zeichensatz::Automatisch;

    // From the stored settings (the exhibitor and the code are chosen on the panel).
    static Importeinstellungen aus(const basis::Einstellungen& e);
};

// A line the import left out, and why.
struct AbgelehnteZeile {
    int dateizeile = 0;
    QString text, grund;
};

struct Importergebnis {
    maintenance::Laufergebnis lauf; // committed, or rolled back with the line
    int neu = 0, aktualisiert = 0;
    QList<AbgelehnteZeile> abgelehnt;
    QStringList protokoll; // rejected and updated articles, unreadable VAT rates
    maintenance::Zeichensatz zeichensatz = maintenance::Zeichensatz::Utf8;
    // "12 neu, 3 aktualisiert, 1 abgelehnt" and the code the file was read in.
    QString zusammenfassung() const;
};

// Loads register articles from a delimited text file: an existing number is
// updated, a new one appended with the import's defaults, all in one transaction.
class Artikelimport {
  public:
    Artikelimport(data::Tdm_datenbank& dm, const basis::Einstellungen& e) : m_dm(dm), m_e(e) {}

    // Raises Fehler with the message for a missing file or missing column choices;
    // errors while reading come back in the result, with everything rolled back.
    Importergebnis ausfuehren(const Importeinstellungen& s,
                              const maintenance::Fortschrittsanzeige& fortschritt = {});

    // A price as the file writes it: thousands separator removed, empty = 0.
    // False when it is no amount.
    static bool PreisLesen(const QString& feld, QChar tausender, basis::Geld& preis);

  private:
    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
};

} // namespace masterdata
