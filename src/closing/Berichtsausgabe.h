#pragma once
#include "closing/Belegvorlagen.h"
#include "report/Daten.h"

#include <optional>

class QWidget;

namespace shell {
class Kasse;
}

namespace closing {

// Prints a closing or journal report on the receipt printer, or shows it in
// the view-only preview (maximised, 100 %). Without data: "keine Daten für Druck!".
// With `druckdialog` the print dialog asks for printer and copies first (the
// last choice is kept as "cb_berichtsdrucker.Text").
void berichtAusgeben(shell::Kasse& kasse, QWidget* eltern, Vorlage vorlage,
                     const std::optional<report::Bindung>& bindung, bool vorschau, bool druckdialog = false);

} // namespace closing
