/*
 * Runs the receipt printer step of completing a sale on top of Bondruck. konfigurationPruefen and
 * vorbereiten both read the printer from the "cb_drucker.Text" setting. drucken turns one stored
 * sale and the current settings into a single Bonauftrag, runs it through Bondruck::ausgeben,
 * keeps the returned notice for hinweisAbholen and then prints the tickets when that box is
 * ticked. The preparation made by vorbereiten is discarded when each drucken call ends.
 */
#include "closing/Bondrucker.h"

#include "basis/Einstellungen.h"
#include "basis/Tfrm_strings.h"
#include "closing/Bondruck.h"

namespace closing {

QString Bondrucker::konfigurationPruefen() const {
    const report::Route r = m_druck.drucksystem().route(m_e.text(QStringLiteral("cb_drucker.Text")));
    // A fallback route gives its reason as the message; a direct route gives an empty string.
    return r.ersatz ? r.grund : QString();
}

void Bondrucker::vorbereiten() {
    m_druck.vorbereiten(m_e.text(QStringLiteral("cb_drucker.Text")), m_e.an(QStringLiteral("cb_ticketdruck.Checked")));
}

void Bondrucker::drucken(const kasse::Beleg& b) {
    // Printers come and go: the next sale looks again.
    struct Verwerfen {
        Bondruck& d;
        ~Verwerfen() { d.vorbereitungVerwerfen(); }
    } verwerfen{m_druck};

    Bonauftrag a;
    a.firma = b.firma, a.periode = b.periode, a.nummer = b.nummer;
    a.drucker = m_e.text(QStringLiteral("cb_drucker.Text"));
    a.papier = m_e.text(QStringLiteral("cb_papier.Text"));
    a.zufuhr = m_e.text(QStringLiteral("cb_zufuhr.Text"));
    a.rtfArchiv = m_e.an(QStringLiteral("cb_rtfbonerzeugen.Checked"));
    // Only payment type 0 carries the cash given, so the change line is printed for no other type.
    if (b.zahlungsart == 0) a.gegeben = b.gegeben;
    bool lauf = false;
    if (b.druckt()) {
        // One layout pass for every receipt and the archive copy.
        a.auftraege = m_e.zahl(QStringLiteral("ed_anzahl_bons.Value"));
        // A count of 0 or less makes no run at all, not even the RTF archive copy.
        lauf = a.auftraege > 0;
    } else {
        // A sale that does not print still gets the archive copy when it is asked for. Without it,
        // nothing is run.
        a.drucken = false;
        lauf = a.rtfArchiv;
    }
    // This is cleared before any run, so a notice from an earlier sale never reaches a sale that
    // made no run.
    m_hinweis.clear();
    if (lauf) {
        const Bonergebnis r = m_druck.ausgeben(a);
        if (!r.gefunden) throw basis::Fehler(basis::Tfrm_strings::text("sm_58"));
        m_hinweis = r.hinweis;
    }
    // Tickets do not depend on the receipt run: they print even when the receipt count is 0 or the
    // sale does not print. Their result is ignored.
    if (m_e.an(QStringLiteral("cb_ticketdruck.Checked")))
        m_druck.TicketsDrucken(b.firma, b.periode, b.nummer, a.drucker, a.papier, a.zufuhr);
}

} // namespace closing
