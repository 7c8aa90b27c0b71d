/*
 * Runs a register's daily closing. When the card terminal mode and the cut-at-closing option are
 * both on, it then runs the terminal's cut. An exception from either step does not leave the
 * function: it becomes the returned error text and an audit log line.
 */
#include "closing/KasseAbrechnen.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "closing/Kassenschnitt.h"
#include "data/Tdm_datenbank.h"

using namespace basis;

namespace closing {

Abrechnungslauf KasseAbrechnen(data::Tdm_datenbank& dm, const Einstellungen& e, int firma, int kassa,
                               const QDateTime& zeit, Kassenschnitt* schnitt) {
    Abrechnungslauf l;
    auto fehler = [&](const std::exception& x) {
        // A Fehler carries its own user text; any other exception falls back to what(), read in
        // the local 8-bit encoding.
        const auto* f = dynamic_cast<const Fehler*>(&x);
        const QString text = f ? f->text() : QString::fromLocal8Bit(x.what());
        l.fehler = Tfrm_strings::text("sm_13") + text;
        dm.protokoll(QStringLiteral("Fehler Tagesabrechnung:Firma %1/Kassa %2 %3").arg(firma).arg(kassa).arg(text));
    };
    try {
        l.ergebnis = Tagesabrechnung(dm, e).abrechnen(firma, kassa, zeit);
        l.abgerechnet = true;
        if (e.an(QStringLiteral("sw_terminal_zvt.StateOn")) && e.an(QStringLiteral("cb_kassenschnitt.Checked"))) {
            if (!schnitt) throw Fehler(QStringLiteral("Fehler bei Kassenschnitt!\rkein Kartenterminal eingerichtet"));
            schnitt->ausfuehren(kassa);
        }
    } catch (const std::exception& x) {
        fehler(x);
    }
    return l;
}

} // namespace closing
