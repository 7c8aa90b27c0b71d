#pragma once
#include "basis/Geld.h"
#include "report/Daten.h"
#include "report/Drucksystem.h"
#include "report/Seiten.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace basis {
class Einstellungen;
struct Anwendungszustand;
} // namespace basis
namespace data {
class Tdm_datenbank;
}
namespace kasse {
class Fiskalzustand;
}

namespace closing {

class Belegvorlagen;
enum class Vorlage;

// The display format of a total in the shop's currency, the symbol where the
// country writes it (basis::Regional), a minus in front; an empty symbol is "€", "$" is "USD".
QString Waehrungsformat(QString symbol);

// One output run of a stored receipt. The pages are laid out once; every job,
// copy and the RTF archive are drawn from the same pages.
struct Bonauftrag {
    int firma = 1, periode = 20120101, nummer = 0;
    QString drucker, papier, zufuhr;
    int kopien = 1;        // copies inside one print job
    int auftraege = 1;     // separate print jobs (receipts the printer cuts apart)
    bool vorschau = false; // the print run goes to the screen preview
    bool drucken = true;   // make the print (or preview) run
    bool rtfArchiv = false;
    // Cash handed over for a cash sale just stored: printed with the change (0: not printed).
    basis::Geld gegeben;
};

struct Bonergebnis {
    bool gefunden = false; // the sale has rows
    report::Seiten seiten;
    QList<report::Druckergebnis> drucke;
    QString rtfDatei;
    QImage qrBild; // the receipt's QR code as the outside tool would have written it (null: none)
    // Made with the placeholders of a new installation: what the user must read ("Firmendaten fehlen: ...").
    QString hinweis;
};

// Receipts and tickets of stored sales: reads a sale with one query, fills the
// receipt layout (header lines by their tick boxes, positions, VAT lines, total
// in the shop's currency, register line, fiscal regions), lays it out once and
// prints it, previews it or writes the RTF archive copy
// "Sicherungen/BONS/BON_Nr_<period>_<number>.rtf". Core code: a preview goes
// to the function the screens set.
class Bondruck {
public:
    Bondruck(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const basis::Anwendungszustand& zustand,
             const kasse::Fiskalzustand& fiskal, report::Drucksystem& drucker, Belegvorlagen& vorlagen,
             const QString& datenordner);

    void druckerSetzen(report::Drucksystem& drucker) { m_drucker = &drucker; }
    report::Drucksystem& drucksystem() const { return *m_drucker; }
    Belegvorlagen& vorlagen() { return m_vorlagen; }
    // Shows pages on screen; set by the screens. Without it a preview raises.
    void vorschauSetzen(std::function<void(const report::Seiten&)> vorschau) { m_vorschau = std::move(vorschau); }

    // Before a database lock: the printer's route and the layouts are found
    // now, so the print itself does no printer discovery.
    void vorbereiten(const QString& drucker, bool tickets);
    void vorbereitungVerwerfen();

    // The receipt layout chosen by the paper width (rg_bonformat).
    Vorlage bonVorlage() const;
    // The data a receipt is filled with; nullopt when the sale has no rows.
    std::optional<report::Bindung> bindung(int firma, int periode, int nummer, QImage* qrRoh = nullptr);
    // Sample data for the designer: the last stored sale, else a made-up one.
    report::Bindung beispiel();
    // Laid out receipt pages (for a preview the caller shows itself); nullopt when the sale has no rows.
    std::optional<report::Seiten> setzen(int firma, int periode, int nummer);

    Bonergebnis ausgeben(const Bonauftrag& auftrag);

    // The print routine with the register's argument list: true when the sale
    // was found and a run was made. The tenth argument is reserved.
    bool BonDrucken(int Firma, int Periode, int Nummer, const QString& Druckername, const QString& Papiername,
                    const QString& Papierzufuhr, int Kopien, bool Vorschau, bool Drucken, bool reserviert,
                    bool RtfArchiv);
    // One ticket per position of the sale, whatever its quantity.
    bool TicketsDrucken(int Firma, int Periode, int Nummer, const QString& Druckername, const QString& Papiername,
                        const QString& Papierzufuhr);
    QList<report::Druckergebnis> ticketsAusgeben(int firma, int periode, int nummer, const QString& drucker,
                                                 const QString& papier, const QString& zufuhr);

    QString rtfDatei(int periode, int nummer) const;

private:
    report::Route route(const QString& drucker);
    report::Seiten bonSetzen(const report::Bindung& b);
    // Cash given and change of a cash sale just stored.
    void gegebenEintragen(report::Bindung& b, basis::Geld gegeben) const;
    // Fills the receipt's calculated fields, texts, regions and pictures around its rows.
    report::Bindung bindungAus(report::Daten daten, QImage* qrRoh);

    data::Tdm_datenbank& m_dm;
    const basis::Einstellungen& m_e;
    const basis::Anwendungszustand& m_zustand;
    const kasse::Fiskalzustand& m_fiskal;
    report::Drucksystem* m_drucker;
    Belegvorlagen& m_vorlagen;
    QString m_datenordner;
    std::function<void(const report::Seiten&)> m_vorschau;
    QHash<QString, report::Route> m_routen; // resolved before the lock, for the next completion
    bool m_ticketVorbereitet = false;       // the ticket layout was read before the lock
};

} // namespace closing
