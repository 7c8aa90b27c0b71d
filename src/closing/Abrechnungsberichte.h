#pragma once
#include "closing/Artikeljournal.h"
#include "closing/Belegvorlagen.h"
#include "closing/Tagesabrechnung.h"
#include "report/Daten.h"
#include "report/Drucksystem.h"
#include "report/Seiten.h"

#include <QDate>
#include <QDateTime>
#include <optional>

namespace basis {
class Einstellungen;
struct Anwendungszustand;
} // namespace basis

namespace closing {

// Printer and copies of a report run chosen in the print dialog.
struct Druckwahl {
    QString drucker;
    int kopien = 1;
};

// The closing reports and the journal report on the report engine.
//
// "Tagesabrechnung" (rp_tagesabrechnung) covers the open sales of a register,
// "Tagesabrechnung Wiederholung" (rp_tagesabrechnung_w) one past closing, and
// "Abrechnungen" every closing of a period in the repeat layout. Their main
// data are receipts ("Belege", grouped by payment type name `ArtZahlung`, with
// the VAT bands and their gross `BruttoA` … `BruttoD`); the sub-report
// "Verkauf nach Aussteller" reads the data set "Aussteller" (one line per
// exhibitor). A period report reads the sums every closing kept, one line per
// closing and payment type, so a year costs a few hundred lines.
//
// "Artikeljournal" (rp_journal) covers the journal's positions, grouped by VAT
// rate, exhibitor and article.
class Abrechnungsberichte {
public:
    Abrechnungsberichte(data::Tdm_datenbank& dm, const basis::Einstellungen& e,
                        const basis::Anwendungszustand& zustand, Belegvorlagen& vorlagen,
                        report::Drucksystem& drucker);

    // Each nullopt when there is nothing to print ("keine Daten für Druck!").
    std::optional<report::Bindung> offen(int firma, int kassa, const QDateTime& druckzeit);
    std::optional<report::Bindung> abrechnung(const Abrechnungskopf& abrechnung);
    std::optional<report::Bindung> zeitraum(int firma, int vonKassa, int bisKassa, const QDate& von, const QDate& bis);
    std::optional<report::Bindung> journal(const Journal& journal, const Journalfilter& filter, bool nurGruppensummen);

    // The layout pass; a shop layout that names what the data lack is replaced by ours.
    report::Seiten setzen(Vorlage vorlage, const report::Bindung& bindung);
    // On the receipt printer (cb_drucker, cb_papier, cb_zufuhr), one copy, or
    // on the printer chosen in the print dialog (its own paper).
    report::Druckergebnis drucken(const report::Seiten& seiten, const std::optional<Druckwahl>& wahl = std::nullopt);

    // Sample data for the designer: today's open sales or the last closing,
    // else made-up lines with every field.
    report::Bindung beispiel(Vorlage vorlage);

private:
    report::Bindung abrechnungsBindung(report::Daten belege, QList<Ausstellersumme> aussteller);
    // The cash part of one closing (or of the open sales): receipts, cash
    // sales, credit notes, deposits, withdrawals, the expected cash and a count.
    void kasseEintragen(report::Bindung& b, const QList<Bonzeile>& bons, int firma, int nummer,
                        std::optional<basis::Geld> soll, std::optional<basis::Geld> gezaehlt);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const basis::Anwendungszustand& m_zustand;
    Belegvorlagen& m_vorlagen;
    report::Drucksystem& m_drucker;
    Tagesabrechnung m_abrechnung;
};

} // namespace closing
