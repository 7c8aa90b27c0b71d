#pragma once
#include "data/Ean13.h"

#include <QString>

namespace data {

class Tdm_datenbank;

// A small shop to show the register with: six exhibitors with ten articles
// each, barcodes, button slots and favourites. Does nothing when articles exist.
// Returns the number of articles written.
int DemodatenAnlegen(Tdm_datenbank& dm);

} // namespace data
