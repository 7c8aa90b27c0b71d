#pragma once
#include <QString>
#include <QStringList>

namespace basis {
class Einstellungen;
}
namespace shell {
class Kasse;
}

namespace demo {

// What the command line asks of the register beyond the demo shop.
struct Auftrag {
    bool gueltig = true;
    bool oesterreich = false; // --at
    bool deutschland = false; // --de
    int verkaeufe = 0;        // --verkaeufe N
    bool abrechnen = false;   // --abrechnen: the daily closing after the sales
    int tage = 0;             // --tage D
    bool offen = false;       // --offen: one sale left open at the end, as a register closed mid-sale
};
Auftrag AuftragLesen(const QStringList& argumente);

// A shop still with the placeholders of a new installation gets a demo shop's
// company data (an Austrian address with `oesterreich`), so the register starts
// without asking for them. Returns whether it wrote them; a shop's own data stay.
bool FirmendatenEintragen(basis::Einstellungen& e, bool oesterreich);

// Runs the register's core on the data folder when the order asks for it:
// the past days' sales (first, without a fiscal mode), the Austrian or German
// mode, the start receipt, today's sales. Throws basis::Fehler.
void KasseBetreiben(const QString& datenordner, const Auftrag& auftrag);

// Switches the register to the German mode on a device folder "TSE" in the
// data folder, as a USB stick would be mounted.
void DeutschlandEinschalten(shell::Kasse& kasse, const QString& datenordner);

// Switches the register to the Austrian mode: RKSV on, rates 20/10/13/0.
// The signature card must be set up in the data folder.
void OesterreichEinschalten(shell::Kasse& kasse);

// In the Austrian mode: issues the start receipt unless the register's chain
// has one. Returns whether it issued one.
bool StartbelegFallsNoetig(shell::Kasse& kasse);

// Completes `anzahl` sales of random articles of the shop through the
// register's own completion, in whatever fiscal mode the settings hold: cash,
// card and now and then a credit note. Around them the cash book gets an
// opening deposit and a withdrawal, and from three sales on about one in ten
// gets another payment type and as many are cancelled. Throws basis::Fehler
// on the first failure.
void VerkaeufeAbschliessen(shell::Kasse& kasse, int anzahl);

// Spreads `anzahl` sales over the `tage` days before today, each day made as
// above (printed and drawer skipped: days gone by) and ended by the register's
// daily closing. Only in a shop without sales and without a fiscal mode (signed
// receipts keep their time). Returns the number of sales made.
int TageAbschliessen(shell::Kasse& kasse, int anzahl, int tage);

} // namespace demo
