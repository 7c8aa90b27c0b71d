#pragma once
#include <QList>
#include <QString>
#include <QStringList>

namespace basis {
class Einstellungen;
}

namespace shell {

class Kasse;

// The first start of a real shop: the company data a receipt prints, the
// country, the administration PIN and the receipt printer, asked once while
// the shop still has the placeholders of a new installation. The form asks,
// this decides what is valid and what is written.
namespace Einrichtung {

// The country whose rules the shop follows (setting cb_land.ItemIndex).
enum class Land { Deutschland = 0, Oesterreich = 1, Keiner = 2 };
QStringList Laendernamen(); // "Deutschland", "Österreich", "keiner", in the order of Land

struct Daten {
    QString firma, strasse, plz, ort, telefon;
    QString steuernummer, uidnummer; // at least one of them
    Land land = Land::Deutschland;
    QString pin, pinWiederholung;
    QString drucker;
};

// One field that is not right: the field's object name and what the user reads.
struct Fehlerfeld {
    QString feld;
    QString meldung;
};

// Whether the shop still has to be set up: its company data are placeholders or missing.
bool Noetig(const basis::Einstellungen& e);

// The labels of the two tax fields as the country writes them.
QString SteuernummerTitel(Land land);
QString UidTitel(Land land);

// What the form shows first: the data already entered (without the placeholders),
// the country of the fiscal mode that is on, the stored receipt printer when it
// is offered, else the printer the system prints to.
Daten Vorschlag(const basis::Einstellungen& e, const QStringList& drucker, const QString& standarddrucker);

// Every field that is not right, in the order of the form; empty when all are.
// `drucker` is the list the form offers.
QList<Fehlerfeld> Pruefen(const Daten& d, const QStringList& drucker);

// The line the receipt prints under the address: the VAT id when there is one, else the tax number.
QString Steuerzeile(Land land, const QString& steuernummer, const QString& uidnummer);

// Writes the shop's data, the PIN and the printer, and stores the settings at
// once. A fiscal mode is never switched here (that needs its device): the
// country presets what is safe (its VAT rates while no sale is stored) and the
// result says where to finish. Throws basis::Fehler with the first gap when
// the data are not valid.
QStringList Uebernehmen(Kasse& kasse, const Daten& d);

} // namespace Einrichtung

} // namespace shell
