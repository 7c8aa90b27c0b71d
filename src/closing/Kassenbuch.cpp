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
const QString kEinfuegen = QStringLiteral(
    "insert into Kassenbuch (Firma, ID_Kassenbuch, Periode, Datum, Vorgang, EinnahmenBrutto, Umsatzsteuer, "
    "EnthalteneUmsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto, Sonstiges3, Markierung, Sperrung, "
    "Zahlungsart, Belegnummer) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0, ?, ?)");

Geld geld(const QVariant& v) { return Geld::ausDouble(v.toDouble()); }

// Whole days: from `von` 00:00 up to (not including) the day after `bis`.
QDateTime beginn(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
} // namespace

Kassenbuch::Kassenbuch(data::Tdm_datenbank& dm, const Einstellungen& e, const Anwendungszustand& zustand)
    : m_dm(dm), m_e(e), m_zustand(zustand) {}

void Kassenbuch::KassenbuchBuchen(int firma, int periode, int belegnummer, int zahlungsart, const QDateTime& datum,
                                  const kasse::TMwStAufteilung& betraege, const QString& vorgang) {
    const TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    for (int band = 0; band < 4; ++band) {
        if (betraege.netto(band).istNull()) continue;
        const int id = m_dm.NeueKassenbuchID(firma);
        m_dm.haupt().ausfuehren(kEinfuegen,
                                {firma, id, periode, datum, vorgang, betraege.brutto(band).alsDouble(),
                                 saetze.satz(band + 1).alsDouble(), betraege.mwst(band).alsDouble(), 0.0, 0.0, 0.0,
                                 QVariant(), zahlungsart, QString::number(belegnummer)});
    }
}

void Kassenbuch::buchen(const kasse::Beleg& b) {
    KassenbuchBuchen(b.firma, b.periode, b.nummer, b.zahlungsart, b.zeit, b.mwst, QStringLiteral("Umsatz"));
}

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
        k.AusgabenNetto = betrag - enthalten;
    }
    const int firma = m_zustand.Firmennummer;
    const QString name = einlage ? QStringLiteral("Einlage") : QStringLiteral("Entnahme");
    Kassenbewegungsprotokoll* fiskal = m_protokoll && m_protokoll->aktiv() ? m_protokoll : nullptr;
    try {
        data::Transaktion t(m_dm.haupt(), name);
        k.ID_Kassenbuch = m_dm.NeueKassenbuchID(firma);
        // The closing this entry will belong to.
        const int naechste = Tagesabrechnung(m_dm, m_e).NaechsteTagesabrechnungNummer(firma);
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
        if (!gelesen || gelesen->isEmpty()) throw;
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
        const QString zusatz = fiskal ? fiskal->verworfen(f.text()) : QString();
        if (zusatz.isEmpty()) throw;
        throw Fehler(f.text() + QLatin1Char('\r') + zusatz);
    } catch (const std::exception& e) {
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
    if (m_dm.haupt().ersteZeile(QStringLiteral("select 1 from Kassenbuch where Firma = ? and Belegnummer = ?"),
                                {firma, GegenbuchungBeleg(id)}))
        throw Fehler(QStringLiteral("Kassenbucheintrag Nr. %1 ist bereits gegengebucht.").arg(id));
    const Prozent satz = Prozent::ausDouble((*z)[3].toDouble());
    // The deposit's counter-entry is a withdrawal of the same amount, and the other way round.
    return handbuchung(ein.istNull(), GegenbuchungBeleg(id), vorgang, ein.istNull() ? aus : ein, satz);
}

QList<Kassenbucheintrag> Kassenbuch::eintraege(int firma, const QDate& von, const QDate& bis, bool nurBar) {
    QList<Kassenbucheintrag> l;
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral("select ID_Kassenbuch, Belegnummer, Datum, Vorgang, Umsatzsteuer, EinnahmenBrutto, "
                            "EnthalteneUmsatzsteuer, AusgabenBrutto, EnthalteneVorsteuer, AusgabenNetto, Zahlungsart "
                            "from Kassenbuch where Firma = ? and Datum >= ? and Datum < ? and Zahlungsart <= ? "
                            "order by Firma, ID_Kassenbuch desc"),
             {firma, beginn(von), beginn(bis.addDays(1)), nurBar ? 0 : 100})) {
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

Kassenstand Kassenbuch::stand(int firma, const QDate& von, const QDate& bis) {
    Kassenstand s;
    for (const char* tabelle : {"Kassenbuch", "KassenbuchVerschieben"})
        s.Uebertrag += geld(m_dm.haupt().wert(
            QStringLiteral("select Sum(EinnahmenBrutto-AusgabenBrutto) as Uebertrag from %1 where Firma = ? and "
                           "Datum < ? and Zahlungsart = 0")
                .arg(QLatin1String(tabelle)),
            {firma, beginn(von)}));
    const std::optional<data::Zeile> z = m_dm.haupt().ersteZeile(
        QStringLiteral("select Sum(EinnahmenBrutto), Sum(AusgabenBrutto) from Kassenbuch where Firma = ? and "
                       "Datum >= ? and Datum < ? and Zahlungsart = 0"),
        {firma, beginn(von), beginn(bis.addDays(1))});
    if (z) s.Einlagen = geld((*z)[0]), s.Entnahmen = geld((*z)[1]);
    return s;
}

} // namespace closing
