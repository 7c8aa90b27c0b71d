#pragma once

namespace data {

// The double view of amounts, for values read from or written to DOUBLE
// columns. Amounts in memory are exact (basis/Geld.h); these round a double
// to cents, an exact half going to the even neighbour.
double RundenAufCent(double x);
// Swiss-franc mode: to five cents, same rounding.
double RundenAufFuenfCent(double x);
// Net from gross at a VAT rate in percent; rate 0 or -100 gives the gross back.
double NettoAusBrutto(double satz, double brutto);

} // namespace data
