#pragma once
#include <QByteArray>
#include <QString>

namespace peripherals {

// Raw bytes to a printer, untouched (drawer pulses, printer commands).
// Installed printers are reached through CUPS; a name that is not installed
// goes to the default printer; without any printer, and for the built-in
// printer "PDF", the job is written as a file below "Sicherungen/Druck".
namespace RohDruck {
inline const QString kDateidrucker = QStringLiteral("PDF");

// Where a job for a printer name goes. Finding out asks CUPS (a process
// start), so it is done before the database is locked.
struct Weg {
    bool datei = true;
    QString drucker; // CUPS destination, empty for the default printer
};
Weg wegErmitteln(const QString& drucker);

// Sends the bytes as one job; throws DruckFehler when the job cannot be delivered.
// Returns the file written for the built-in printer, else an empty text.
QString senden(const Weg& weg, const QByteArray& daten, const QString& titel, const QString& datenordner);
} // namespace RohDruck

} // namespace peripherals
