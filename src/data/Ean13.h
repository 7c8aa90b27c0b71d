#pragma once
#include <QString>

namespace data {

// GS1 check digit of an EAN-13 code's first twelve digits: the digits at the
// even positions 2 to 12 count three times, the others once; the check digit
// is (10 - sum mod 10) mod 10. Anything but twelve digits raises basis::Fehler.
int Ean13Pruefziffer(const QString& zwoelfStellen);
// The twelve digits followed by their check digit.
QString Ean13(const QString& zwoelfStellen);

} // namespace data
