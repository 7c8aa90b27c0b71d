#pragma once
#include <QMetaType>
#include <QString>
#include <QVariant>

namespace report {

// An amount in exact cents. Handed in as QVariant::fromValue(Cent{1250}) (or
// report::cent(1250)) it prints as 12,50 without ever passing through a double.
struct Cent {
    qint64 wert = 0;
};
QVariant cent(qint64 wert);

// Display formats in the style of the old register, always rendered with
// basis::Regional::locale() (German: decimal comma, "." thousands).
//
// Numbers (double, float, the integer types, Cent, bool, and texts holding a
// number) take a number format of up to three sections "positive;negative;zero":
//   0  digit, always shown       #  digit, shown when significant
//   .  decimal point (the first one)   ,  anywhere: group thousands
//   "..." or '...'  literal text; any other character is literal too ("€ ", "%")
// A value with one section that is negative gets a "-" in front; with a
// negative section its magnitude is formatted with that section (which carries
// its own "-"). A value that rounds to zero uses the zero section if there is
// one, else the first section without a sign. Doubles round from their
// shortest decimal text (2.675 -> 2,68), half away from zero. The percent sign
// is literal: ",0.0%" prints 20 as "20,0%". Literals stand before or after the
// digits; exponent formats are not supported.
//
// Dates and times (QDate, QTime, QDateTime, and ISO texts when the format asks
// for a date) take: d dd ddd dddd (day, short/long name), m mm mmm mmmm (month;
// minutes right after h/hh), yy yyyy, h hh, n nn (minutes), s ss, z zzz,
// c (date, and the time unless it is midnight), ddddd (short date), t tt
// (short/long time), "/" and ":" the locale's separators, quoted literals.
//
// An empty format gives the default text: numbers with up to 15 significant
// digits and no grouping ("12,5"), dates "dd.MM.yyyy", date-times as "c"
// ("dd.MM.yyyy hh:mm:ss"), times "hh:mm:ss", bools "Wahr"/"Falsch", texts as they are.
QString formatieren(const QVariant& wert, const QString& format = {});

} // namespace report

Q_DECLARE_METATYPE(report::Cent)
