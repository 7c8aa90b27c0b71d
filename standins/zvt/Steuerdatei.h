// The simulated terminal's behaviour: "ZVT_TERMINAL.TXT" in the data folder, read at every
// run so a test or a tester can change it between two payments (format in README.md).
#pragma once

#include "Auftrag.h"

#include <QString>

#include <optional>

namespace zvt {

struct Antwort {
    enum class Art { Genehmigt, Abgelehnt, Abbruch, Unerreichbar, Code };
    Art art = Art::Genehmigt;
    int code = 0; // Art::Code only
    QString text; // empty: the driver's own text
};

struct Vorgabe {
    Antwort antwort;
    qint64 dauerMs = 0;                // how long the terminal takes to answer
    std::optional<qint64> zeitlimitMs; // how long the driver waits for it
};

// A control file we cannot use; the run ends with Einrichtungsfehler and this text.
struct Steuerfehler {
    QString text;
};

// The settings for this job. Counted lines ("x2") that apply are used up here and the
// file is rewritten under a lock, so two drivers never both use a "x1" line.
// A missing file gives the defaults: approve at once.
Vorgabe vorgabeNehmen(const QString& pfad, Funktion funktion);

} // namespace zvt
