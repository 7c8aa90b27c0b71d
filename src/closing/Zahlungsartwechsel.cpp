#include "closing/Zahlungsartwechsel.h"

#include "basis/Fehler.h"
#include "basis/Geld.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"

namespace closing {

void Zahlungsartwechsel::aendern(int firma, int periode, int nummer, int zahlungsart) {
    if (zahlungsart < 0 || zahlungsart > 5) throw basis::Fehler(basis::Tfrm_strings::text("sm_40"));
    data::Verbindung& v = m_dm.haupt();
    data::Transaktion t(v, QStringLiteral("Zahlungsart"));
    // The total as stored, read inside the lock.
    const QVariant gesamt = v.wert(QStringLiteral("select BarBetrag from Barverkaeufe where Barverkauf_nr = ? and "
                                                  "Periode_bv = ? and Firma = ? and Status = 0"),
                                   {nummer, periode, firma});
    if (!gesamt.isValid()) throw basis::Fehler(basis::Tfrm_strings::text("sm_58"));
    const double bar = zahlungsart == 0 ? basis::Geld::ausDouble(gesamt.toDouble()).alsDouble() : 0.0;
    v.ausfuehren(QStringLiteral("update Barverkaeufe set Zahlungsart = ?, Barbetrag2 = ? where Barverkauf_nr = ? and "
                                "Periode_bv = ? and Firma = ? and Status = 0"),
                 {zahlungsart, bar, nummer, periode, firma});
    // Whether the cash book is on now or not: entries booked earlier follow
    // the receipt. Deposits and withdrawals may carry the same number as a
    // text of their own; only the sale's entries are its.
    v.ausfuehren(QStringLiteral("update Kassenbuch set Zahlungsart = ? where Firma = ? and Periode = ? and "
                                "Belegnummer = ? and Vorgang = 'Umsatz'"),
                 {zahlungsart, firma, periode, QString::number(nummer)});
    t.commit();
}

} // namespace closing
