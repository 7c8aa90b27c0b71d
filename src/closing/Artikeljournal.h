#pragma once
#include "basis/Geld.h"

#include <QDateTime>
#include <QString>
#include <QVector>
#include <optional>

namespace data {
class Tdm_datenbank;
}

namespace closing {

// Which positions the article journal shows: one register, sale times from
// `von` up to (not including) `bis`, one exhibitor (article group) or all (-1).
// Open and closed sales alike, every payment type.
struct Journalfilter {
    int firma = 1, kassa = 1;
    QDateTime von, bis;
    int gruppe = -1;
};

// One position of the journal.
struct Journalzeile {
    QString Name_AG, Artikel, Name_AR, Einheit, Zusatztext1;
    QDateTime Erfassung;
    basis::Menge Menge;
    basis::Geld Betrag; // quantity × price less discount, to the cent
    basis::Prozent MwStProzent;
    int Barverkauf_nr = 0;
};

} // namespace closing
Q_DECLARE_TYPEINFO(closing::Journalzeile, Q_RELOCATABLE_TYPE);
namespace closing {

// The journal's columns, in the grid's order.
enum class Journalspalte { Aussteller, Erfassung, Artikel, Bezeichnung, Info, Menge, Betrag, MwSt, Nr };
constexpr int kJournalspalten = 9;

// How the journal is sorted: by the stored order (VAT rate, exhibitor,
// article name, info text, time) until a title is clicked. A click sorts by
// that column ascending, or descending when it is sorted ascending already.
// The amount is worked out, not stored: it cannot be sorted.
class Journalsortierung {
public:
    // False (and nothing changes) for a column that cannot be sorted.
    bool klicken(Journalspalte spalte);
    // The data set's sort text, "Barverkauf_nr DESC" or "Name_AR  ASC"; empty for the stored order.
    QString text() const;
    std::optional<Journalspalte> spalte() const { return m_spalte; }
    bool absteigend() const { return m_absteigend; }
    void zuruecksetzen() { m_spalte.reset(), m_absteigend = false; }
    // The order to show rows that are in the stored order (indexes into them); equal keys keep it.
    QVector<int> reihenfolge(const QVector<Journalzeile>& zeilen) const;

    static QString feldname(Journalspalte spalte);

private:
    std::optional<Journalspalte> m_spalte;
    bool m_absteigend = false;
};

struct Journal {
    QVector<Journalzeile> zeilen; // in the stored order
    basis::Geld gesamt;           // Σ Betrag ("Gesamt")
    basis::Geld gesamtMwSt;       // Σ VAT of each position at its rate ("Gesamt MwSt")
};

// The VAT of a position's amount as the journal adds it up: the rate times
// the exact net at that rate, rounded once to the cent.
basis::Geld JournalMwSt(basis::Prozent satz, basis::Geld betrag);

// Reads the positions of the filter with their article and exhibitor (an
// article deleted since keeps its number and no exhibitor) and adds them up.
Journal JournalLesen(data::Tdm_datenbank& dm, const Journalfilter& filter);

// The journal's period from the dates and times of the tab: from `vonDatum`
// at `vonZeit` up to (not including) `bisDatum` at `bisZeit`.
Journalfilter JournalZeitraum(int firma, int kassa, const QDate& vonDatum, const QTime& vonZeit, const QDate& bisDatum,
                              const QTime& bisZeit, int gruppe);

} // namespace closing
