#pragma once
#include <QString>

namespace maintenance {

// Outcome of a backup or restore. They never stop their caller: a failure comes
// back here with its reason, and the caller decides what the user and the audit log see.
struct Ergebnis {
    bool ok = false;
    QString meldung; // German: what was done, or why not
    QString datei;   // the archive written, or where the replaced database was kept
};

} // namespace maintenance
