#pragma once
#include <optional>

class QWidget;
namespace shell {
class Kasse;
}

namespace closing {

class Tfrm_zahlungsart;

// The receipt selected in the open receipts list "BON's heute ".
struct Bonwahl {
    int firma = 1, periode = 20120101, nummer = 0, zahlungsart = 0;
};

// "BON-Storno" under the open receipts: checks (card, already cancelled),
// asks sm_45, cancels and says sm_16 or what went wrong. Nothing happens
// without a selected receipt. The caller shows the open receipts again afterwards.
void btn_storno_bon_heuteClick(QWidget* eltern, shell::Kasse& kasse, const std::optional<Bonwahl>& bon);

// "ZAÄ": asks sm_46, offers the payment type dialog with the receipt's type
// pressed, and rewrites the receipt and its cash-book entries with the type
// the dialog leaves in GewaehlteZahlungsart. The caller shows the open receipts again afterwards.
void btn_zahlungsartaendernClick(QWidget* eltern, shell::Kasse& kasse, Tfrm_zahlungsart& dialog,
                                 const std::optional<Bonwahl>& bon);

} // namespace closing
