#pragma once
#include <QList>
#include <QString>

namespace data {
class Tdm_datenbank;
}

namespace masterdata {

// An exhibitor: one article group of the register.
struct Aussteller {
    int Artikelgruppe = 0;
    QString Name_AG;
    int Reihenfolge = 0; // slot of its button on the register's group pages (from 1)
};

// The register's exhibitors (groups with IstKassaGruppe = 1). Exhibitor 1 is
// the standard exhibitor and stays.
class Ausstellerpflege {
  public:
    static constexpr int kStandard = 1;

    explicit Ausstellerpflege(data::Tdm_datenbank& dm) : m_dm(dm) {}

    QList<Aussteller> liste() const;
    // Largest number of the whole table + 1 (groups outside the register count too).
    int naechsteNummer() const;
    // The first slot after the register's last one, so a new button shows on the register.
    int naechsterPlatz() const;
    // A new exhibitor, not yet stored: next number, next slot, no name.
    Aussteller neu() const;
    // Stores a new or changed exhibitor; one without a name is not stored (false).
    bool speichern(const Aussteller& a, bool neuAnlegen);
    // Raises Fehler for the standard exhibitor. Its articles stay as they are.
    void loeschen(int nummer, const QString& benutzer);
    // The import needs at least one exhibitor: "Standard" with number 1.
    void standardSicherstellen();
    // An exhibitor without a slot gets the next one, so its articles can be reached on the register.
    void platzSicherstellen(int nummer);

  private:
    data::Tdm_datenbank& m_dm;
};

} // namespace masterdata
