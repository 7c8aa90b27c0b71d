#pragma once
#include "report/Daten.h"

#include <QByteArray>
#include <QString>

// The sample receipt layout of the tests and benchmark, and data for it.
namespace beispiel {
QString layoutDatei(); // tests/report/daten/beispiel_bon.json
// A sale of n positions: position 2 has a discount, position 3 an extra
// text, position 4 a name that needs two lines; one payment and change.
report::Bindung bon(int positionen);
} // namespace beispiel
