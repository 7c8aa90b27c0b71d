/*
 * Handles two buttons under the open receipts list: cancelling a receipt and changing its payment
 * type. Both do nothing without a selection. Both go through shell::Kasse and show the errors they
 * catch as message boxes, not letting them leave the handler.
 */
#include "closing/Bonkorrektur.h"

#include "basis/Tfrm_strings.h"
#include "closing/Storno.h"
#include "closing/Tfrm_zahlungsart.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QDateTime>
#include <QWidget>

using basis::Tfrm_strings;

namespace closing {

// The time is taken before the check and the question, so the cancellation carries the moment of
// the click, not of the answer.
void btn_storno_bon_heuteClick(QWidget* eltern, shell::Kasse& kasse, const std::optional<Bonwahl>& bon) {
    // The moment of the click is the cancellation's time.
    const QDateTime zeit = QDateTime::currentDateTime();
    if (!bon) return;
    Storno& storno = kasse.storno();
    try {
        // Only StornoAbgelehnt is caught and shown here; any other exception leaves the handler.
        storno.pruefen(bon->firma, bon->periode, bon->nummer);
    } catch (const StornoAbgelehnt& x) {
        shell::Meldungen::fehler(eltern, x.text());
        return;
    }
    if (!shell::Meldungen::frage(eltern, Tfrm_strings::text("sm_45"))) return;
    // The card program may keep the event loop going: nothing else starts meanwhile.
    struct Sperre {
        QWidget* w;
        bool vorher;
        ~Sperre() {
            if (w) w->setEnabled(vorher);
        }
    } sperre{eltern, eltern && eltern->isEnabled()};
    if (eltern) eltern->setEnabled(false);
    try {
        storno.stornieren(bon->firma, bon->periode, bon->nummer, zeit);
    } catch (const basis::Fehler& x) {
        shell::Meldungen::fehler(eltern, x.text());
        return;
    }
    // The success message comes only when stornieren returned without throwing.
    shell::Meldungen::zeigen(eltern, Tfrm_strings::text("sm_16"));
}

void btn_zahlungsartaendernClick(QWidget* eltern, shell::Kasse& kasse, Tfrm_zahlungsart& dialog,
                                 const std::optional<Bonwahl>& bon) {
    if (!bon) return;
    if (!shell::Meldungen::frage(eltern, Tfrm_strings::text("sm_46"))) return;
    // The dialog's result is not checked. zahlungsartAendern runs with whatever
    // GewaehlteZahlungsart holds after exec, and that value starts as the receipt's own type.
    dialog.GewaehlteZahlungsart = bon->zahlungsart;
    dialog.aufruferSetzen(1);
    dialog.artDruecken(bon->zahlungsart);
    dialog.exec();
    QString hinweis;
    try {
        hinweis = kasse.zahlungsartAendern(bon->firma, bon->periode, bon->nummer, dialog.GewaehlteZahlungsart);
    } catch (const basis::Fehler& x) {
        shell::Meldungen::fehler(eltern, x.text());
        return;
    }
    // Even after a successful rewrite, a non-empty notice from the register is shown in an error
    // box.
    if (!hinweis.isEmpty()) shell::Meldungen::fehler(eltern, hinweis);
}

} // namespace closing
