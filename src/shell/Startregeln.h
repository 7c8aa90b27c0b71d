#pragma once
#include <QString>

namespace basis {
class Einstellungen;
struct TMwStSaetze;
} // namespace basis

namespace shell {

// Decisions of the start-up sequence that need no window.
namespace Startregeln {

inline const QString kServicePin = QStringLiteral("3607");

// The configured PIN or the service PIN opens the register.
bool PinGueltig(const QString& eingabe, const QString& konfiguriert);
// The main database: the configured folder when it is visible and exists (or a
// "postgresql://" address), else the data folder.
// The main database: $ORVENPOS_DATENBANK, else the database-path setting when
// visible (a folder holding the file, or a "postgresql://" address), else the data folder's file.
QString HauptdatenbankDatei(const basis::Einstellungen& e, const QString& datenordner);
// The same for a folder or address given directly (tools).
QString HauptdatenbankDatei(const QString& ordnerOderAdresse, const QString& datenordner);
bool IstServeradresse(const QString& ort);
QString LokaleDatenbankDatei(const QString& datenordner);
// The Austrian mode needs the rates 20, 10, 13, 0 in this order, or any rate of 5.
bool RksvMwStReihenfolgeGueltig(const basis::TMwStSaetze& m);
// Trimmed currency; "$" becomes "USD", empty becomes "€".
QString Waehrungssymbol(const QString& eingabe);

} // namespace Startregeln

} // namespace shell
