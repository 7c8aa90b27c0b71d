/*
 * Prints or previews a closing or journal report from a prepared binding. It asks for a printer
 * first when wanted, sets the pages through Abrechnungsberichte under a wait cursor, warns about
 * placeholder shop data, and opens the preview last.
 */
#include "closing/Berichtsausgabe.h"
#include "basis/Einstellungen.h"
#include "closing/Tfrm_druckdialog.h"

#include "basis/Firmendaten.h"
#include "basis/Tfrm_strings.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Bondruck.h"
#include "report/Vorschau.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QApplication>

namespace closing {

void berichtAusgeben(shell::Kasse& k, QWidget* eltern, Vorlage v, const std::optional<report::Bindung>& b,
                     bool vorschau, bool druckdialog) {
    // A missing binding means the report has no rows, so a message takes the place of output.
    if (!b) {
        shell::Meldungen::zeigen(eltern, basis::Tfrm_strings::text("sm_18"));
        return;
    }
    std::optional<Druckwahl> wahl;
    if (!vorschau && druckdialog) {
        const QString schluessel = QStringLiteral("cb_berichtsdrucker.Text");
        QString vorgabe = k.einstellungen().text(schluessel);
        // With no report printer saved yet, the receipt printer's setting is offered instead.
        if (vorgabe.isEmpty()) vorgabe = k.einstellungen().text(QStringLiteral("cb_drucker.Text"));
        wahl = Tfrm_druckdialog::fragen(k.drucksystem(), vorgabe, eltern);
        // A cancelled dialog prints nothing and keeps the saved choice.
        if (!wahl) return;
        k.einstellungen().setzen(schluessel, wahl->drucker);
    }
    Abrechnungsberichte berichte(k.datenbank(), k.einstellungen(), k.zustand(), k.bondruck().vorlagen(),
                                 k.drucksystem());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    report::Seiten seiten;
    // The wait cursor is restored on both paths, and the exception then passes on to the caller.
    try {
        seiten = berichte.setzen(v, *b);
        if (!vorschau) berichte.drucken(seiten, wahl);
    } catch (...) {
        QApplication::restoreOverrideCursor();
        throw;
    }
    QApplication::restoreOverrideCursor();
    // The reports name the shop as it is set: placeholders are said, not printed silently.
    if (const QString hinweis = basis::FirmendatenHinweis(k.einstellungen()); !hinweis.isEmpty())
        shell::Meldungen::fehler(eltern, hinweis);
    if (!vorschau) return;
    // The pages are moved into the preview window.
    report::Vorschau fenster(std::move(seiten), eltern);
    fenster.setZoom(100);
    fenster.setWindowState(fenster.windowState() | Qt::WindowMaximized);
    fenster.exec();
}

} // namespace closing
