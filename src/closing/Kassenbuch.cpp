/*
 * Writes and reads the Kassenbuch table. Sales are booked one row per VAT band. Hand deposits and
 * withdrawals, counter-entries and cash counts all end in handbuchung, which stores the row in a
 * transaction of its own, passes it to the optional fiscal log before the commit and, after a lost
 * connection, reads back what the server kept. The read side sums cash rows (payment types 0 and
 * 5) over a period, since the last closing, or across KassenbuchVerschieben as well.
 */
#include "closing/Kassenbuch.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"

using namespace basis;

namespace closing {

namespace {
// Twelve placeholders run up to Sonstiges3, then come literal 0 for Markierung and Sperrung, then
// Zahlungsart and Belegnummer, so callers pass 14 values in this order.
const QString kEinfuegen = QStringLiteral(
    "insert into Kassenbuch (Firma, ID_Kassenbuch, Periode, Datum, Vorgang, EinnahmenBrutto, Umsatzsteuer, "
    "EnthalteneUmsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto, Sonstiges3, Markierung, Sperrung, "
    "Zahlungsart, Belegnummer) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)");

Geld geld(const QVariant& v) { return Geld::ausDouble(v.toDouble()); }

// The entries that move the drawer's cash: cash (0), and credit notes (5),
// which the register settles in cash (and their cancellations take back).
const QString kBar = QStringLiteral("Zahlungsart in (0, 5)");

// Whole days: from `von` 00:00 up to (not including) the day after `bis`.
QDateTime beginn(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
} // namespace

Kassenbuch::Kassenbuch(data::Tdm_datenbank& dm, const Einstellungen& e, const Anwendungszustand& zustand)
    : m_dm(dm), m_e(e), m_zustand(zustand) {}

void Kassenbuch::KassenbuchBuchen(int firma, int periode, int belegnummer, int zahlungsart, const QDateTime& datum,
                                  const kasse::TMwStAufteilung& betraege, const QString& vorgang) {
    const TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    // Bands 0 to 3 take rates 1 to 4 of the settings. A band with zero net writes no row, so a
    // sale at one rate gives one row. Each row draws its own ID, keeps the receipt number as text
    // and leaves Sonstiges3 NULL and the expense columns 0; no transaction is opened here.
    for (int band = 0; band < 4; ++band) {
        if (betraege.netto(band).istNull()) continue;
        const int id = m_dm.NeueKassenbuchID(firma);
        m_dm.haupt().ausfuehren(kEinfuegen,
                                {firma, id, periode, datum, vorgang, betraege.brutto(band).alsDouble(),
                                 saetze.satz(band + 1).alsDouble(), betraege.mwst(band).alsDouble(), 0.0, 0.0, 0.0,
                                 QVariant(), zahlungsart, QString::number(belegnummer)});
    }
}

// The Vorgang is always "Umsatz", which is how gegenbuchen refuses and bewegungen skips sale rows.
void Kassenbuch::buchen(const kasse::Beleg& b) {
    KassenbuchBuchen(b.firma, b.periode, b.nummer, b.zahlungsart, b.zeit, b.mwst, QStringLiteral("Umsatz"));
}

// A deposit fills the income columns and a withdrawal the expense ones, the other side staying
// zero; gegenbuchen later tells the two kinds apart by exactly that.
Kassenbucheintrag Kassenbuch::handbuchung(bool einlage, const QString& beleg, const QString& vorgang, Geld betrag,
                                          Prozent satz) {
    Kassenbucheintrag k;
    k.Belegnummer = beleg.trimmed();
    k.Vorgang = vorgang.trimmed();
    k.Datum = QDateTime::currentDateTime();
    k.Umsatzsteuer = satz.alsDouble();
    const Geld enthalten = MwStAusBrutto(betrag, satz);
    if (einlage) {
        k.EinnahmenBrutto = betrag;
        k.EnthalteneUmsatzsteuer = enthalten;
    } else {
        k.AusgabenBrutto = betrag;
        k.EnthalteneVorsteuer = enthalten;
        // Net is gross minus the contained tax: a withdrawal of 50.00 with 7.98 contained stores
        // 42.02.
        k.AusgabenNetto = betrag - enthalten;
    }
    const int firma = m_zustand.Firmennummer;
    const QString name = einlage ? QStringLiteral("Einlage") : QStringLiteral("Entnahme");
    // The log is used only when one is set and active, decided once, so the same object sees the
    // entry, a rollback and the success.
    Kassenbewegungsprotokoll* fiskal = m_protokoll && m_protokoll->aktiv() ? m_protokoll : nullptr;
    try {
        data::Transaktion t(m_dm.haupt(), name);
        k.ID_Kassenbuch = m_dm.NeueKassenbuchID(firma);
        // The closing this entry will belong to.
        const int naechste = Tagesabrechnung(m_dm, m_e).NaechsteTagesabrechnungNummer(firma);
        // Sonstiges3 holds the next closing's number as text, which bewegungen matches; payment
        // type 0 makes the entry count as cash.
        m_dm.haupt().ausfuehren(kEinfuegen,
                                {firma, k.ID_Kassenbuch, m_zustand.Periode, k.Datum, k.Vorgang,
                                 k.EinnahmenBrutto.alsDouble(), k.Umsatzsteuer, k.EnthalteneUmsatzsteuer.alsDouble(),
                                 k.AusgabenBrutto.alsDouble(), k.EnthalteneVorsteuer.alsDouble(),
                                 k.AusgabenNetto.alsDouble(), QString::number(naechste), 0, k.Belegnummer});
        // Logged before the commit: a failing log leaves no unlogged entry.
        if (fiskal)
            fiskal->protokollieren(Kassenbewegung{k.ID_Kassenbuch, firma, einlage, k.Vorgang,
                                                  einlage ? betrag : -betrag, einlage ? enthalten : -enthalten, satz,
                                                  k.Datum});
        t.commit();
    } catch (const SpeichernUngewiss&) {
        // Entered again blindly, the entry would count twice: the server's rows decide.
        const auto gelesen = data::nachAbbruchLesen(
            m_dm.haupt(), QStringLiteral("select count(*) from Kassenbuch where Firma = ? and ID_Kassenbuch = ? and "
                                         "Datum = ? and Vorgang = ?"),
            {firma, k.ID_Kassenbuch, k.Datum, k.Vorgang});
        // Without an answer to the read-back the outcome stays unknown, so the original exception
        // goes on.
        if (!gelesen || gelesen->isEmpty()) throw;
        // Count 0 means nothing was stored: the fiscal log is told the entry was dropped and its
        // answer is appended to the message. Otherwise the row exists; the loss is only written to
        // the audit log and control reaches gespeichert as after a normal commit.
        if (gelesen->first()[0].toInt() == 0) {
            const QString text = name + QStringLiteral(": Die Verbindung zum Datenbankserver brach beim Speichern "
                                                       "ab. Es wurde nichts gespeichert.");
            const QString zusatz = fiskal ? fiskal->verworfen(text) : QString();
            throw DatenbankFehler(zusatz.isEmpty() ? text : text + QLatin1Char('\r') + zusatz);
        }
        m_dm.protokoll(QStringLiteral("Kassenbuch Nr. %1: Verbindung brach beim Speichern ab, Eintrag gespeichert "
                                      "vorgefunden")
                           .arg(k.ID_Kassenbuch));
    } catch (const Fehler& f) {
        // Any other failure is reported to the fiscal log as dropped; when it answers, its text
        // follows the error after a carriage return, otherwise the original Fehler is rethrown
        // unchanged.
        const QString zusatz = fiskal ? fiskal->verworfen(f.text()) : QString();
        if (zusatz.isEmpty()) throw;
        throw Fehler(f.text() + QLatin1Char('\r') + zusatz);
    } catch (const std::exception& e) {
        // Exceptions that are not Fehler always leave as Fehler with what() as text.
        const QString text = QString::fromLocal8Bit(e.what());
        const QString zusatz = fiskal ? fiskal->verworfen(text) : QString();
        throw Fehler(zusatz.isEmpty() ? text : text + QLatin1Char('\r') + zusatz);
    }
    if (fiskal) fiskal->gespeichert();
    return k;
}

Kassenbucheintrag Kassenbuch::einlage(const QString& beleg, const QString& vorgang, Geld betrag, Prozent satz) {
    return handbuchung(true, beleg, vorgang, betrag, satz);
}

Kassenbucheintrag Kassenbuch::entnahme(const QString& beleg, const QString& vorgang, Geld betrag, Prozent satz) {
    return handbuchung(false, beleg, vorgang, betrag, satz);
}

QString Kassenbuch::GegenbuchungBeleg(int id) {
    return QStringLiteral("Gegenbuchung Nr. %1").arg(id);
}

// Refuses an entry of a sale ("Umsatz" or a payment type other than 0), a counter-entry and an
// entry already reversed, then books the opposite kind. Example: entry 12, a withdrawal of 30.00,
// becomes a deposit of 30.00 with receipt "Gegenbuchung Nr. 12" and the same rate and Vorgang.
Kassenbucheintrag Kassenbuch::gegenbuchen(int firma, int id) {
    const std::optional<data::Zeile> z = m_dm.haupt().ersteZeile(
        QStringLiteral("select Vorgang, EinnahmenBrutto, AusgabenBrutto, Umsatzsteuer, Belegnummer, Zahlungsart from "
                       "Kassenbuch where Firma = ? and ID_Kassenbuch = ?"),
        {firma, id});
    if (!z) throw Fehler(QStringLiteral("Kassenbucheintrag Nr. %1 nicht gefunden.").arg(id));
    const QString vorgang = (*z)[0].toString();
    const Geld ein = geld((*z)[1]), aus = geld((*z)[2]);
    // A sale's entries follow its receipt: a cancellation takes them back, never the cash book.
    if (vorgang == QLatin1String("Umsatz") || (*z)[5].toInt() != 0)
        throw Fehler(QStringLiteral("Einträge eines Verkaufs werden mit dem BON-Storno zurückgenommen."));
    if ((*z)[4].toString().startsWith(QLatin1String("Gegenbuchung")))
        throw Fehler(QStringLiteral("Eine Gegenbuchung wird nicht noch einmal gegengebucht."));
    // A row whose receipt is this entry's counter-entry text means it was reversed already; this
    // makes a second gegenbuchen on the same ID fail.
    if (m_dm.haupt().ersteZeile(QStringLiteral("select 1 from Kassenbuch where Firma = ? and Belegnummer = ?"),
                                {firma, GegenbuchungBeleg(id)}))
        throw Fehler(QStringLiteral("Kassenbucheintrag Nr. %1 ist bereits gegengebucht.").arg(id));
    const Prozent satz = Prozent::ausDouble((*z)[3].toDouble());
    // The deposit's counter-entry is a withdrawal of the same amount, and the other way round.
    return handbuchung(ein.istNull(), GegenbuchungBeleg(id), vorgang, ein.istNull() ? aus : ein, satz);
}

// With von and bis on the same day the range runs from that day 00:00 up to the next day 00:00.
// Without nurBar the filter is the always-true 1 = 1.
QList<Kassenbucheintrag> Kassenbuch::eintraege(int firma, const QDate& von, const QDate& bis, bool nurBar) {
    QList<Kassenbucheintrag> l;
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral("select ID_Kassenbuch, Belegnummer, Datum, Vorgang, Umsatzsteuer, EinnahmenBrutto, "
                            "EnthalteneUmsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto, Zahlungsart "
                            "from Kassenbuch where Firma = ? and Datum >= ? and Datum < ? and %1 order by Firma, "
                            "ID_Kassenbuch desc")
                 .arg(nurBar ? kBar : QStringLiteral("1 = 1")),
             {firma, beginn(von), beginn(bis.addDays(1))})) {
        Kassenbucheintrag k;
        k.ID_Kassenbuch = z[0].toInt();
        k.Belegnummer = z[1].toString();
        k.Datum = m_dm.dialekt().zeitLesen(z[2]);
        k.Vorgang = z[3].toString();
        k.Umsatzsteuer = z[4].toDouble();
        k.EinnahmenBrutto = geld(z[5]), k.EnthalteneUmsatzsteuer = geld(z[6]), k.AusgabenBrutto = geld(z[7]);
        k.EnthalteneVorsteuer = geld(z[8]), k.AusgabenNetto = geld(z[9]);
        k.Zahlungsart = z[10].toInt();
        l << k;
    }
    return l;
}

// The carry-forward adds the cash balance before von from both tables. The period's sums come from
// Kassenbuch only and include cash sales, so a cash sale raises Einlagen. When no row comes back,
// the period sums stay zero.
Kassenstand Kassenbuch::stand(int firma, const QDate& von, const QDate& bis) {
    Kassenstand s;
    for (const char* tabelle : {"Kassenbuch", "KassenbuchVerschieben"})
        s.Uebertrag += geld(m_dm.haupt().wert(
            QStringLiteral("select Sum(EinnahmenBrutto-AusgabenBrutto) as Uebertrag from %1 where Firma = ? and "
                           "Datum < ? and %2")
                .arg(QLatin1String(tabelle), kBar),
            {firma, beginn(von)}));
    const std::optional<data::Zeile> z = m_dm.haupt().ersteZeile(
        QStringLiteral("select Sum(EinnahmenBrutto), Sum(AusgabenBrutto) from Kassenbuch where Firma = ? and "
                       "Datum >= ? and Datum < ? and ") +
            kBar,
        {firma, beginn(von), beginn(bis.addDays(1))});
    if (z) s.Einlagen = geld((*z)[0]), s.Entnahmen = geld((*z)[1]);
    return s;
}

// With a closing that recorded KassenbuchBis, the result is its counted cash, or its expected cash
// when none was counted, plus cash rows with a higher ID. Example: closing up to entry 40 with
// 300.00 counted, then +20.00 and -5.00 in cash, gives 315.00. Without such a closing it is every
// cash row of both tables.
Geld Kassenbuch::bestand(data::Tdm_datenbank& dm, int firma) {
    data::Verbindung& v = dm.haupt();
    // Entry numbers, not times: a sale in the closing's second belongs to the next day.
    const std::optional<data::Zeile> letzte = v.ersteZeile(
        QStringLiteral("select KassenbuchBis, coalesce(BargeldGezaehlt, BargeldSoll) from Tagesabrechnungen where "
                       "Firma = ? and KassenbuchBis is not null order by KassenbuchBis desc limit 1"),
        {firma});
    if (letzte)
        return geld((*letzte)[1]) +
               geld(v.wert(QStringLiteral("select Sum(EinnahmenBrutto-AusgabenBrutto) from Kassenbuch where Firma = ? "
                                          "and ID_Kassenbuch > ? and ") +
                               kBar,
                           {firma, (*letzte)[0]}));
    Geld stand;
    for (const char* tabelle : {"Kassenbuch", "KassenbuchVerschieben"})
        stand += geld(v.wert(QStringLiteral("select Sum(EinnahmenBrutto-AusgabenBrutto) from %1 where Firma = ? and "
                                            "%2")
                                 .arg(QLatin1String(tabelle), kBar),
                             {firma}));
    return stand;
}

QString Kassenbuch::ZaehlungBeleg(int abrechnungsnummer) {
    return QStringLiteral("Kassenzählung Nr. %1").arg(abrechnungsnummer);
}

// Sums hand-booked cash rows (payment type 0, not "Umsatz") filed under the closing number in
// Sonstiges3. The count's own entry is recognised by its receipt and goes signed into differenz: a
// shortfall booked as a 4.50 withdrawal gives -4.50.
Kassenbuch::Bewegungen Kassenbuch::bewegungen(int firma, int abrechnungsnummer) {
    Bewegungen b;
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral("select Belegnummer, EinnahmenBrutto, AusgabenBrutto from Kassenbuch where Firma = ? and "
                            "Sonstiges3 = ? and Zahlungsart = 0 and Vorgang <> 'Umsatz'"),
             {firma, QString::number(abrechnungsnummer)})) {
        const Geld ein = geld(z[1]), aus = geld(z[2]);
        if (z[0].toString() == ZaehlungBeleg(abrechnungsnummer))
            b.differenz += ein - aus;
        else
            b.einlagen += ein, b.entnahmen += aus;
    }
    return b;
}

// A negative count is refused. Example: expected 250.00 and counted 245.50 give -4.50, booked as a
// withdrawal of 4.50 with the rate Prozent(); counted 252.00 books a deposit of 2.00. When both
// agree no entry is made and eintrag keeps ID 0.
Kassenbuch::Zaehlung Kassenbuch::zaehlen(int firma, int abrechnungsnummer, Geld gezaehlt) {
    if (gezaehlt < Geld()) throw Fehler(QStringLiteral("Gezählter Bargeldbestand: ein Bestand ist nie negativ."));
    Zaehlung z;
    z.soll = bestand(m_dm, firma);
    const Geld differenz = gezaehlt - z.soll;
    if (differenz.istNull()) return z;
    const QString vorgang = QStringLiteral("Differenz Soll/Ist");
    z.eintrag = differenz > Geld() ? einlage(ZaehlungBeleg(abrechnungsnummer), vorgang, differenz, Prozent())
                                   : entnahme(ZaehlungBeleg(abrechnungsnummer), vorgang, -differenz, Prozent());
    return z;
}

} // namespace closing
