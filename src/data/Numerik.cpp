/*
 * Rounds doubles by scaling them to whole steps, and derives net amounts from gross ones.
 */
#include "data/Numerik.h"

#include <cmath>

namespace data {

double RundenAufCent(double x) { return std::nearbyint(x * 100.0) / 100.0; }

double RundenAufFuenfCent(double x) { return std::nearbyint(x * 20.0) / 20.0; }

double NettoAusBrutto(double satz, double brutto) {
    // Returns early so that a rate of -100 does not divide by zero.
    if (satz == 0.0 || satz == -100.0) return brutto;
    return brutto * 100.0 / (satz + 100.0);
}


} // namespace data
