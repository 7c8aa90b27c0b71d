#pragma once
#include "basis/Geld.h"
#include "data/Satz.h"

#include <QList>
#include <QString>
#include <array>
#include <optional>

namespace basis {
class Einstellungen;
}
namespace data {
class Tdm_datenbank;
class Zeile;
} // namespace data

namespace masterdata {

// The fields of one register article that its maintenance edits.
struct Kassenartikel {
    QString Artikel, Name_AR, EANCode, Buttontext1, Buttontext2, Suchbegriff;
    std::array<basis::Geld, 6> Preis{};
    int MWST = 1;
    int Artikelgruppe = 1;
    int ReihenfolgeInGruppe = -1; // slot of its button within its exhibitor's pages
    bool IstFavorit = false;
    int Favoritenreihenfolge = -1; // slot on the favourites pages
    int ButtonFarbe = 12632256;    // Windows colour value, silver
    bool NichtSteuerpflichtig = false;

    static Kassenartikel aus(const data::Zeile& z);
};

// One line of the article list.
struct Artikellistenzeile {
    QString Artikel, Name_AR, EANCode;
    basis::Geld Preis1;
};

// The sort order of the list: a column of the grid and its direction.
struct Sortierung {
    int spalte = -1; // 0 Artikel, 1 Name_AR, 2 Preis1, 3 EANCode; -1 not chosen (by number)
    bool absteigend = false;
};

// The defaults every new article of the master table starts from; the
// import differs in a few of them.
void NeuerArtikelStandard(data::Satz& s, int aussteller, bool import);

// Register articles (IstKassaArtikel = 1): list and search, new, store with
// the audit text, delete.
class Artikelpflege {
  public:
    Artikelpflege(data::Tdm_datenbank& dm, const basis::Einstellungen& e, QString benutzer = {});

    // Articles whose search term starts with the text (every register article
    // for an empty text). The text is a bound value: quotes and wildcards in it
    // are plain characters.
    QList<Artikellistenzeile> liste(const QString& suchtext, Sortierung sortierung = {}) const;
    std::optional<Kassenartikel> lesen(const QString& artikel) const;

    // A new article of the exhibitor, not yet stored, on the exhibitor's next free slot.
    Kassenartikel neu(int aussteller) const;
    int naechsterPlatz(int aussteller) const;

    // Before storing: an article without number is not stored (false). The
    // search term follows the name, a non-taxable article takes VAT 4, an
    // empty button text takes the name; user stamp and audit entry go along.
    // `alt` is the stored row being changed, empty for a new article.
    bool speichern(Kassenartikel& a, const std::optional<Kassenartikel>& alt);
    void loeschen(const QString& artikel);

    // "Artikel: 4711 Preis1 1,50>1,80 Artikelgruppe 1>2": the changed prices
    // and exhibitor, nothing for a new article; cut to 150 characters.
    static QString Protokolltext(const Kassenartikel* alt, const Kassenartikel& neu);
    // Leaving the price of a new article: prices 2 to 6 still at 0 take price 1.
    static void PreiseAuffuellen(Kassenartikel& a);
    // Which configured prefix the code starts with: 1-3 weight, 4-6 price, -1 none.
    static int BarcodePraefix(const QString& code, const basis::Einstellungen& e);
    // A 13-digit in-store code with a configured prefix is stored as its first
    // seven digits and six zeros, the form the register looks scanned labels up
    // by; anything else stays as typed (empty result).
    static std::optional<QString> WaagenBarcode(const QString& code, const basis::Einstellungen& e);
    // The next order after a click on a column title: ascending, then
    // descending on the same column; the price column cannot be sorted.
    static std::optional<Sortierung> Titelklick(int spalte, Sortierung aktuell);

  private:
    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    QString m_benutzer;
};

} // namespace masterdata
