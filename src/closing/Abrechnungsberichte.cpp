/*
 * Builds the data bindings for the closing reports and the article journal, then lays them out and
 * prints them. Every closing report starts from abrechnungsBindung, which sets the main receipt
 * data, the "Aussteller" data set, the company name, the VAT rate labels, the currency format and
 * default parameters. offen, abrechnung and zeitraum then override the texts, the visibility and
 * the parameters for their own case, and offen and abrechnung add the cash section through
 * kasseEintragen. setzen turns a binding into pages, falling back to the built-in layout, and
 * drucken sends the pages to a printer; beispiel feeds the designer real data where there is some.
 */
#include "closing/Abrechnungsberichte.h"

#include "basis/Regional.h"
#include "closing/Kassenbuch.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "closing/Bondruck.h"
#include "data/Tdm_datenbank.h"
#include "report/Format.h"
#include "report/Layout.h"

using namespace basis;

namespace closing {

namespace {

// Every money value goes to the report through report::cent of its raw value: in the columns, the
// sub-report and the GesamtMwSt parameter.
QVariant cent(Geld g) { return report::cent(g.wert()); }

// The column names of the main data. Their order must match the values belegzeile appends: 8
// fixed, 12 per VAT band, then 5 totals and closing fields, 25 in all.
QStringList belegSpalten() {
    QStringList s{QStringLiteral("Barverkauf_nr"), QStringLiteral("Erfassung"),       QStringLiteral("Kassa"),
                  QStringLiteral("Zahlungsart"),   QStringLiteral("ArtZahlung"),      QStringLiteral("BarBetragGesamt"),
                  QStringLiteral("KundeBruttoNetto"), QStringLiteral("Belege")};
    // Expands to MWSTABetrag … MWSTDBetrag, NettoABetrag … NettoDBetrag and BruttoA … BruttoD, so
    // band A is array index 0 throughout.
    for (const char* muster : {"MWST%1Betrag", "Netto%1Betrag", "Brutto%1"})
        for (QChar b : {u'A', u'B', u'C', u'D'}) s << QString::fromLatin1(muster).arg(b);
    s << QStringLiteral("NettoSumme") << QStringLiteral("MwStSumme") << QStringLiteral("BruttoSumme")
      << QStringLiteral("Tagesabrechnung") << QStringLiteral("TagesabrechnungNummer");
    return s;
}

// One line of the main data: a receipt, or a closing's sums of one payment type.
QVector<QVariant> belegzeile(const QVariant& nummer, const QDateTime& erfassung, int kassa, int zahlungsart,
                             Geld brutto, int kundeBruttoNetto, int belege, const std::array<Geld, 4>& mwst,
                             const std::array<Geld, 4>& netto, const QDateTime& abrechnung, int abrechnungNr) {
    // ArtZahlung turns the payment type number into the name that the report groups by.
    QVector<QVariant> z{nummer, erfassung, kassa, zahlungsart, ArtZahlung(zahlungsart), cent(brutto),
                        kundeBruttoNetto, belege};
    Geld n, m;
    // The comma appends the band's cent value and adds it to the running sum in one statement;
    // these loops run in the same band order as belegSpalten.
    for (int i = 0; i < 4; ++i) z << cent(mwst[i]), m += mwst[i];
    for (int i = 0; i < 4; ++i) z << cent(netto[i]), n += netto[i];
    // A band's gross is not stored: it is its net plus its VAT.
    for (int i = 0; i < 4; ++i) z << cent(netto[i] + mwst[i]);
    // The three sums come from the bands, not from `brutto`. An invalid closing time becomes a
    // null value, so a receipt not yet closed leaves the closing column empty.
    z << cent(n) << cent(m) << cent(n + m) << (abrechnung.isValid() ? QVariant(abrechnung) : QVariant())
      << abrechnungNr;
    return z;
}

// One row per receipt, each counting as one in Belege. A receipt still carrying the null time of
// the database has no closing yet and is passed an invalid time, which belegzeile turns into null.
report::Daten belegDaten(const QList<Bonzeile>& bons) {
    report::Daten d(belegSpalten());
    for (const Bonzeile& b : bons)
        d.zeileAnhaengen(belegzeile(b.Barverkauf_nr, b.Erfassung, b.Kassa, b.Zahlungsart, b.BarBetragGesamt,
                                    b.KundeBruttoNetto, 1, b.MwSt, b.Netto,
                                    b.Tagesabrechnung != data::Nullzeit() ? b.Tagesabrechnung : QDateTime(), b.TagesabrechnungNummer));
    return d;
}

// One line per exhibitor for the sub-report; the quantity goes as a double, the amount in cents.
report::Daten ausstellerDaten(const QList<Ausstellersumme>& aussteller) {
    report::Daten d({QStringLiteral("Artikelgruppe"), QStringLiteral("Name_AG"), QStringLiteral("Menge"),
                     QStringLiteral("Betrag")});
    for (const Ausstellersumme& a : aussteller)
        d.zeileAnhaengen({a.Artikelgruppe, a.Name_AG, a.Menge.alsDouble(), cent(a.Betrag)});
    return d;
}

// A fixed day.month.year pattern, whatever the locale.
QString datum(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

} // namespace

Abrechnungsberichte::Abrechnungsberichte(data::Tdm_datenbank& dm, const Einstellungen& e,
                                         const Anwendungszustand& zustand, Belegvorlagen& vorlagen,
                                         report::Drucksystem& drucker)
    : m_dm(dm), m_e(e), m_zustand(zustand), m_vorlagen(vorlagen), m_drucker(drucker), m_abrechnung(dm, e) {}

// The defaults hold for the open sales: print time now, closing number 0 and no closing time;
// abrechnung and beispiel replace the last two.
report::Bindung Abrechnungsberichte::abrechnungsBindung(report::Daten belege, QList<Ausstellersumme> aussteller) {
    report::Bindung b;
    b.daten = std::move(belege);
    b.datenmengen.insert(QStringLiteral("Aussteller"), ausstellerDaten(aussteller));
    b.texte.insert(QStringLiteral("lbl_firma2"), m_e.text(QStringLiteral("ed_firma.Text")));
    const TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    // The rates are numbered from 1: i = 0 reads satz(1) into "lbl_mwst_a2", and i = 3 reads
    // satz(4) into "lbl_mwst_d2".
    for (int i = 0; i < 4; ++i)
        b.texte.insert(QStringLiteral("lbl_mwst_%1").arg(QChar(u'a' + i)) + u'2',
                       report::formatieren(saetze.satz(i + 1).alsDouble(), QStringLiteral(",0.00%;-,0.00%")));
    b.formate.insert(QStringLiteral("lbl_summe"), Waehrungsformat(m_zustand.Waehrungssymbol));
    b.parameter.insert(QStringLiteral("Druckzeit"), QDateTime::currentDateTime());
    b.parameter.insert(QStringLiteral("TagesabrechnungNummer"), 0);
    b.parameter.insert(QStringLiteral("Tagesabrechnung"), QVariant());
    return b;
}

void Abrechnungsberichte::kasseEintragen(report::Bindung& b, const QList<Bonzeile>& bons, int firma, int nummer,
                                         std::optional<Geld> soll, std::optional<Geld> gezaehlt) {
    // Keyed by period and receipt number, so equal receipt numbers in two periods count as two
    // receipts.
    QSet<std::pair<int, int>> belege;
    Geld bar, gutschriften;
    for (const Bonzeile& z : bons) {
        // Every row of a receipt repeats its totals: each receipt once.
        if (belege.contains({z.Periode_bv, z.Barverkauf_nr})) continue;
        belege.insert({z.Periode_bv, z.Barverkauf_nr});
        // Type 0 adds to the cash sales and type 5 to the credit notes; any other type only counts
        // toward the number of receipts.
        if (z.Zahlungsart == 0) bar += z.BarBetragGesamt;
        if (z.Zahlungsart == 5) gutschriften += z.BarBetragGesamt;
    }
    // The deposits and withdrawals that the cash book holds for this company and closing number.
    const Kassenbuch::Bewegungen bew = Kassenbuch(m_dm, m_e, m_zustand).bewegungen(firma, nummer);
    auto betrag = [this](Geld g) { return Regional::waehrung(g, m_zustand.Waehrungssymbol); };
    b.sichtbar.insert(QStringLiteral("reg_kasse"), true);
    b.texte.insert(QStringLiteral("lbl_anzahl_bons"), QString::number(belege.size()));
    b.texte.insert(QStringLiteral("lbl_barumsatz"), betrag(bar));
    b.texte.insert(QStringLiteral("lbl_gutschriften"), betrag(gutschriften));
    b.texte.insert(QStringLiteral("lbl_einlagen"), betrag(bew.einlagen));
    // Withdrawals are shown negated.
    b.texte.insert(QStringLiteral("lbl_entnahmen"), betrag(-bew.entnahmen));
    // Without the cash book the register knows no expected cash; a closing of an older version kept none.
    const bool zeigen = soll && m_e.an(QStringLiteral("sw_kassenbuch.StateOn"));
    b.sichtbar.insert(QStringLiteral("reg_bargeld_soll"), zeigen);
    b.sichtbar.insert(QStringLiteral("reg_zaehlung"), zeigen && gezaehlt);
    if (!zeigen) return;
    b.texte.insert(QStringLiteral("lbl_bargeld_soll"), betrag(*soll));
    if (!gezaehlt) return;
    b.texte.insert(QStringLiteral("lbl_bargeld_gezaehlt"), betrag(*gezaehlt));
    b.texte.insert(QStringLiteral("lbl_differenz"), betrag(*gezaehlt - *soll));
}

// The register's open receipts. Their cash-book movements are read under the number the next
// closing will get, the expected cash is the cash book's current stock, and no count is passed.
std::optional<report::Bindung> Abrechnungsberichte::offen(int firma, int kassa, const QDateTime& druckzeit) {
    const QList<Bonzeile> bons = m_abrechnung.Tagesbons(firma, kassa);
    if (bons.isEmpty()) return std::nullopt;
    report::Bindung b = abrechnungsBindung(belegDaten(bons), m_abrechnung.AusstellerOffen(firma, kassa));
    b.parameter.insert(QStringLiteral("Druckzeit"), druckzeit);
    kasseEintragen(b, bons, firma, m_abrechnung.NaechsteTagesabrechnungNummer(firma), Kassenbuch::bestand(m_dm, firma),
                   std::nullopt);
    return b;
}

// One stored closing, with its number, time, sum band and article journal sub-report shown, and
// the cash it kept (expected and counted) in the cash section.
std::optional<report::Bindung> Abrechnungsberichte::abrechnung(const Abrechnungskopf& k) {
    const QList<Bonzeile> bons = m_abrechnung.TagesabrechnungDetails(k.Firma, k.Kassa, k.Tagesabrechnung);
    if (bons.isEmpty()) return std::nullopt;
    report::Bindung b = abrechnungsBindung(
        belegDaten(bons), m_abrechnung.AusstellerDerTagesabrechnung(k.Firma, k.Kassa, k.Tagesabrechnung));
    b.texte.insert(QStringLiteral("lg_tw1"), QStringLiteral("Tagesabrechnung"));
    b.sichtbar.insert(QStringLiteral("reg_summe"), true);
    b.sichtbar.insert(QStringLiteral("reg_zeitraum"), false);
    b.sichtbar.insert(QStringLiteral("reg_nummer"), true);
    b.sichtbar.insert(QStringLiteral("sr_artikeljournal_w"), true);
    b.parameter.insert(QStringLiteral("TagesabrechnungNummer"), k.TagesabrechnungNummer);
    b.parameter.insert(QStringLiteral("Tagesabrechnung"), k.Tagesabrechnung);
    const Tagesabrechnung::Bargeld bargeld = m_abrechnung.bargeld(k);
    kasseEintragen(b, bons, k.Firma, k.TagesabrechnungNummer, bargeld.soll, bargeld.gezaehlt);
    return b;
}

// A period report reads the kept sums, not the receipts. Each line has no receipt number,
// KundeBruttoNetto 0 and the closing's receipt count, and it uses the closing time both as the
// capture time and as the closing time. No cash section is added.
std::optional<report::Bindung> Abrechnungsberichte::zeitraum(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                             const QDate& bis) {
    const QList<Zahlartsumme> summen = m_abrechnung.SummenJeZahlungsart(firma, vonKassa, bisKassa, von, bis);
    if (summen.isEmpty()) return std::nullopt;
    report::Daten d(belegSpalten());
    for (const Zahlartsumme& s : summen) {
        const TAbrechnungsSummen& t = s.summen;
        d.zeileAnhaengen(belegzeile(QVariant(), s.abrechnung.Tagesabrechnung, s.abrechnung.Kassa, s.Zahlungsart,
                                    t.Brutto, 0, s.Belege, {t.MwStA, t.MwStB, t.MwStC, t.MwStD},
                                    {t.NettoA, t.NettoB, t.NettoC, t.NettoD}, s.abrechnung.Tagesabrechnung,
                                    s.abrechnung.TagesabrechnungNummer));
    }
    report::Bindung b =
        abrechnungsBindung(std::move(d), m_abrechnung.AusstellerDesZeitraums(firma, vonKassa, bisKassa, von, bis));
    b.texte.insert(QStringLiteral("lg_tw1"), Tfrm_strings::text("sko_4"));
    b.texte.insert(QStringLiteral("lbl_zeitraum_b"), Tfrm_strings::text("sko_5") + datum(von) + QStringLiteral(" - ") + datum(bis));
    b.sichtbar.insert(QStringLiteral("reg_summe"), false);
    b.sichtbar.insert(QStringLiteral("reg_zeitraum"), true);
    b.sichtbar.insert(QStringLiteral("reg_nummer"), false);
    b.sichtbar.insert(QStringLiteral("sr_artikeljournal_w"), false);
    return b;
}

// One row per journal position. Only the gesamtMwSt of `j` reaches the report; the period bounds
// print as date, two spaces, then time.
std::optional<report::Bindung> Abrechnungsberichte::journal(const Journal& j, const Journalfilter& f,
                                                            bool nurGruppensummen) {
    if (j.zeilen.isEmpty()) return std::nullopt;
    report::Bindung b;
    b.daten = report::Daten({QStringLiteral("MwStProzent"), QStringLiteral("Name_AG"), QStringLiteral("Name_AR"),
                             QStringLiteral("Einheit"), QStringLiteral("Menge"), QStringLiteral("Betrag"),
                             QStringLiteral("erfassung"), QStringLiteral("Artikel"), QStringLiteral("Zusatztext1"),
                             QStringLiteral("Barverkauf_nr")});
    for (const Journalzeile& z : j.zeilen)
        b.daten.zeileAnhaengen({z.MwStProzent.alsDouble(), z.Name_AG, z.Name_AR, z.Einheit, z.Menge.alsDouble(),
                                cent(z.Betrag), z.Erfassung, z.Artikel, z.Zusatztext1, z.Barverkauf_nr});
    auto grenze = [](const QDateTime& t) {
        return datum(t.date()) + QStringLiteral("  ") + t.time().toString(QStringLiteral("hh:mm:ss"));
    };
    b.texte.insert(QStringLiteral("lbl_vondatum"), grenze(f.von));
    b.texte.insert(QStringLiteral("lbl_bisdatum"), grenze(f.bis));
    b.texte.insert(QStringLiteral("lbl_firma"), m_e.text(QStringLiteral("ed_firma.Text")));
    const QString format = Waehrungsformat(m_zustand.Waehrungssymbol);
    b.formate.insert(QStringLiteral("lbl_sumbetrag"), format);
    b.formate.insert(QStringLiteral("lbl_summwst"), format);
    b.parameter.insert(QStringLiteral("GesamtMwSt"), cent(j.gesamtMwSt));
    b.sichtbar.insert(QStringLiteral("reg_artikel"), !nurGruppensummen);
    b.sichtbar.insert(QStringLiteral("reg_gruppenkopf"), !nurGruppensummen);
    return b;
}

// Layout errors always propagate. Any other error is raised by the data against the shop's layout:
// it is rethrown when the built-in layout is already in use, else the built-in layout is taken
// with the error's text and set once more, and a failure there propagates.
report::Seiten Abrechnungsberichte::setzen(Vorlage v, const report::Bindung& b) {
    const report::Layout& layout = m_vorlagen.layout(v);
    try {
        return report::setzen(layout, b);
    } catch (const report::LayoutFehler&) {
        throw;
    } catch (const Fehler& f) {
        // The shop's layout names what the report does not have: print with ours.
        if (m_vorlagen.eingebautInGebrauch(v)) throw;
        return report::setzen(m_vorlagen.eingebautNehmen(v, f.text()), b);
    }
}

// Without a choice this is the receipt printer from the settings with one copy. A chosen copy
// count below 1 becomes 1.
report::Druckergebnis Abrechnungsberichte::drucken(const report::Seiten& s, const std::optional<Druckwahl>& wahl) {
    report::Druckauftrag a;
    a.drucker = m_e.text(QStringLiteral("cb_drucker.Text"));
    a.kopien = 1;
    if (wahl) a.drucker = wahl->drucker, a.kopien = std::max(1, wahl->kopien);
    // The receipt printer's paper and bin belong to it alone.
    if (a.drucker == m_e.text(QStringLiteral("cb_drucker.Text"))) {
        a.papier = m_e.text(QStringLiteral("cb_papier.Text"));
        a.zufuhr = m_e.text(QStringLiteral("cb_zufuhr.Text"));
    }
    return m_drucker.drucken(s, a);
}

// The journal sample covers from midnight 30 days back to the end of tomorrow, for every group
// (-1).
report::Bindung Abrechnungsberichte::beispiel(Vorlage v) {
    const int firma = m_zustand.Firmennummer, kassa = m_zustand.Kassennummer;
    const QDate heute = QDate::currentDate();
    if (v == Vorlage::Artikeljournal) {
        const Journalfilter f{firma, kassa, QDateTime(heute.addDays(-30), QTime(0, 0)),
                              QDateTime(heute.addDays(1), QTime(23, 59, 59)), -1};
        Journal j = JournalLesen(m_dm, f);
        // With no stored positions, one made-up line; the total is set to that line's amount so
        // the sums agree with it.
        if (j.zeilen.isEmpty()) {
            const QDateTime jetzt = QDateTime::currentDateTime();
            j.zeilen << Journalzeile{QStringLiteral("Beispielaussteller"), QStringLiteral("1"),
                                     QStringLiteral("Beispielartikel"), QStringLiteral("Stk"), QString(), jetzt,
                                     Menge::roh(2000), Geld::roh(900), Prozent::roh(2000), 1};
            j.gesamt = Geld::roh(900);
            j.gesamtMwSt = JournalMwSt(Prozent::roh(2000), j.gesamt);
        }
        return *journal(j, f, false);
    }
    // The Tagesabrechnung layout tries the open sales first; it and every layout other than the
    // journal then fall back to the first closing listed for the last ten years.
    if (v == Vorlage::Tagesabrechnung)
        if (auto b = offen(firma, kassa, QDateTime::currentDateTime())) return *b;
    const QList<Abrechnungskopf> letzte = m_abrechnung.Tagesabrechnungen(firma, kassa, kassa, heute.addYears(-10), heute);
    if (!letzte.isEmpty())
        if (auto b = abrechnung(letzte.first())) return *b;
    // Nothing stored yet: two made-up receipts.
    Bonzeile bar, karte;
    bar.Barverkauf_nr = 1, bar.Erfassung = QDateTime::currentDateTime(), bar.BarBetragGesamt = Geld::roh(1200);
    bar.MwSt[0] = Geld::roh(200), bar.Netto[0] = Geld::roh(1000);
    karte = bar;
    karte.Barverkauf_nr = 2, karte.Zahlungsart = 2, karte.BarBetragGesamt = Geld::roh(550);
    karte.MwSt[0] = Geld(), karte.Netto[0] = Geld(), karte.MwSt[1] = Geld::roh(50), karte.Netto[1] = Geld::roh(500);
    // The exhibitor amount of raw 1750 equals the two receipts' raw 1200 + 550, so the sub-report
    // matches the main data.
    report::Bindung b = abrechnungsBindung(
        belegDaten({bar, karte}),
        {Ausstellersumme{1, QStringLiteral("Beispielaussteller"), Menge::roh(3000), Geld::roh(1750)}});
    // These samples carry no cash section.
    b.texte.insert(QStringLiteral("lg_tw1"), QStringLiteral("Tagesabrechnung"));
    b.parameter.insert(QStringLiteral("TagesabrechnungNummer"), 1);
    b.parameter.insert(QStringLiteral("Tagesabrechnung"), QDateTime::currentDateTime());
    return b;
}

} // namespace closing
