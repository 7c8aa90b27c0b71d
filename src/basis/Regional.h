#pragma once
#include "basis/Geld.h"

#include <QLocale>
#include <QString>

namespace basis {

// The one number and date format of the register (German: decimal comma,
// "." thousands), independent of the machine's C library.
namespace Regional {
QLocale locale();
void setzen(const QLocale& l);
// ",0.00" style: thousands separator, two decimals.
QString betrag(double wert);
// Where the currency symbol stands: after the amount as in Germany ("32,70 €",
// the default), or before it as Austria writes it ("€ 32,70").
void symbolNachSetzen(bool nach);
bool symbolNach();
// Display format of amount fields: amount and symbol in that order.
QString waehrung(double wert, const QString& symbol);
QString waehrung(Geld wert, const QString& symbol);
} // namespace Regional

} // namespace basis
