/*
 * Keeps the positions of the current cash sale in memory and in the local Artikelpositionen table,
 * together with the total, the cash given and the change. Each change to the positions is written
 * to the table before the list and advances m_stand. summeBerechnen then recomputes the total,
 * clears the VAT amounts, recomputes the change and emits geaendert. Before positions or cash
 * change, limits are checked: grenzenPruefen checks a copy of the positions with the change
 * applied, and gegebenPruefen checks the cash given; both throw Fehler. The keypad text m_bar
 * collects digits until a function key reads it.
 */
#include "register/Verkauf.h"

#include "basis/Einstellungen.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "register/Kundenanzeige.h"

using namespace basis;

namespace kasse {

namespace {
// Settings keys of the barcode prefixes: a code that starts with one of the first three carries a
// weight, and one that starts with one of the second three carries a price.
const char* const kGewichtsPraefixe[] = {"ed_prefixbarcode1.Text", "ed_prefixbarcode2.Text", "ed_prefixbarcode3.Text"};
const char* const kPreisPraefixe[] = {"ed_prefixbarcode1preis.Text", "ed_prefixbarcode2preis.Text",
                                      "ed_prefixbarcode3preis.Text"};
} // namespace

Verkauf::Verkauf(data::Tdm_datenbank& dm, const Einstellungen& e, Kundenanzeige& anzeige, QObject* eltern)
    : QObject(eltern), m_dm(dm), m_e(e), m_anzeige(anzeige) {}

// Rounding to five cents applies only when the banknote setting's index is 1 and neither fiscal
// switch is on.
bool Verkauf::fuenfCent() const {
    if (m_e.zahl(QStringLiteral("rg_banknoten.ItemIndex")) != 1) return false;
    // A signed amount must equal the stored one: never rounded in a fiscal mode.
    return !m_e.an(QStringLiteral("sw_rksv2017.StateOn")) && !m_e.an(QStringLiteral("sw_kassensichv.StateOn"));
}

void Verkauf::laden() {
    ++m_stand;
    m_positionen.clear();
    const QList<data::Zeile> zeilen = m_dm.lokal().lesen(
        QStringLiteral("select ID_Artikelposition, Artikel, ArtikelName, Menge, Preis, Rabatt, Text, Einheit, "
                       "Einkaufspreis, Info, Zusatztext1 from Artikelpositionen order by ID_Artikelposition"));
    for (const data::Zeile& z : zeilen) {
        Position p;
        p.id = z[0].toInt();
        p.artikel = z[1].toString();
        p.artikelName = z[2].toString();
        p.menge = Menge::ausDouble(z[3].toDouble());
        p.preis = Geld::ausDouble(z[4].toDouble());
        p.rabatt = Prozent::ausDouble(z[5].toDouble());
        p.text = z[6].toString();
        p.einheit = z[7].toString();
        p.einkaufspreis = z[8].toDouble();
        p.info = z[9].toString();
        p.zusatztext1 = z[10].toString();
        m_positionen << p;
    }
    // The first position is selected, or none (-1) when the table is empty.
    m_auswahl = m_positionen.isEmpty() ? -1 : 0;
    summeBerechnen();
}

void Verkauf::auswahlSetzen(int zeile) {
    // Rows out of range are ignored, so moving up from row 0 or down from the last row changes
    // nothing and emits no signal.
    if (zeile < 0 || zeile >= m_positionen.size()) return;
    m_auswahl = zeile;
    emit geaendert();
}
void Verkauf::auswahlHoch() { auswahlSetzen(m_auswahl - 1); }
void Verkauf::auswahlRunter() { auswahlSetzen(m_auswahl + 1); }

namespace {
// True when the amount's size exceeds the limit in either direction, so negative amounts meet the
// same bound.
bool ueber(Geld wert, Geld grenze) {
    return wert > grenze || wert < -grenze;
}
} // namespace

void Verkauf::grenzenPruefen(const QVector<Position>& positionen) const {
    const QString erlaubt =
        QStringLiteral(": erlaubt sind höchstens ") + Grenze::Betrag.text() + QLatin1Char('.');
    for (const Position& p : positionen) {
        // Prozent::roh(10000) is the 100 % named in the message.
        if (p.rabatt < Prozent() || p.rabatt > Prozent::roh(10000))
            throw Fehler(QStringLiteral("Rabatt %1 % ist nicht möglich: erlaubt sind 0 bis 100 %.")
                             .arg(p.rabatt.text()));
        if (p.menge > Grenze::Menge || p.menge < -Grenze::Menge)
            throw Fehler(QStringLiteral("Menge %1 ist zu groß: erlaubt sind höchstens %2.")
                             .arg(p.menge.text(), Grenze::Menge.text()));
        // The price and the position amount are checked separately, because a price within the
        // limit times a large quantity can still exceed it.
        if (ueber(p.preis, Grenze::Betrag))
            throw Fehler(QStringLiteral("Preis %1 ist zu groß").arg(p.preis.text()) + erlaubt);
        if (ueber(p.betrag(), Grenze::Betrag))
            throw Fehler(QStringLiteral("Der Betrag der Position wäre %1").arg(p.betrag().text()) + erlaubt);
    }
    // The total is checked after any five-cent rounding, through the same summe that sets
    // m_gesamt.
    const Geld gesamt = summe(positionen);
    if (ueber(gesamt, Grenze::Summe))
        throw Fehler(QStringLiteral("Die Summe des Verkaufs wäre %1: erlaubt sind höchstens %2.")
                         .arg(gesamt.text(), Grenze::Summe.text()));
}

void Verkauf::gegebenPruefen(Geld gegeben) {
    // The cash given must lie between 0 and Grenze::Gegeben, both included.
    if (gegeben < Geld() || gegeben > Grenze::Gegeben)
        throw Fehler(QStringLiteral("Gegeben %1 ist nicht möglich: erlaubt sind 0 bis %2.")
                         .arg(gegeben.text(), Grenze::Gegeben.text()));
}

void Verkauf::hinzufuegen(const QString& artikel, const QString& name, const QString& einheit, Menge menge, Geld preis) {
    {
        // Only quantity and price enter the limits, so a bare position is enough to test the list
        // with the new line appended. If the check throws, nothing is written.
        Position neu;
        neu.menge = menge;
        neu.preis = preis;
        grenzenPruefen(QVector<Position>(m_positionen) << neu);
    }
    // Only for the first position: the cash and change left from the last sale are cleared, and
    // the display starts a new sale.
    if (m_positionen.isEmpty()) {
        // First position: the screen starts from zero.
        m_gesamt = m_bargeld = m_wechselgeld = Geld();
        m_bar = QStringLiteral("0");
        m_anzeige.neuerVerkauf();
    }
    ++m_stand;
    Position p;
    // The table row and the list entry share this ID; zeileSchreiben and PositionLoeschen find the
    // row by it.
    p.id = m_dm.NeueArtikelpositionID();
    p.artikel = artikel;
    p.artikelName = name;
    p.einheit = einheit;
    p.menge = menge;
    p.preis = preis;
    // Discount, purchase price and text columns start at zero or empty, and Gesamt stores the
    // position amount at insertion.
    m_dm.lokal().ausfuehren(
        QStringLiteral("insert into Artikelpositionen (ID_Artikelposition, Artikel, ArtikelName, Menge, Preis, Rabatt, "
                       "Text, Gesamt, Einheit, Einkaufspreis, Baustein, Info, Zusatztext1, Groessenbezeichnung, "
                       "Seriennummer, AnzahlTickets) values (?, ?, ?, ?, ?, 0, '', ?, ?, 0, '', '', '', '', '', 0)"),
        {p.id, p.artikel, p.artikelName, p.menge.alsDouble(), p.preis.alsDouble(), p.betrag().alsDouble(), p.einheit});
    m_positionen << p;
    // The new position becomes the selection, so the next quantity or price key acts on it.
    m_auswahl = int(m_positionen.size()) - 1;
    emit positionEingefuegt();
    summeBerechnen();
    // The display gets at most 18 characters of the trimmed name.
    m_anzeige.artikelHinzugefuegt(name.trimmed().left(18), m_gesamt);
}

void Verkauf::ArtikelHinzufuegen(const TArtikelDatenX& a) {
    // An empty article button carries the article "-1", so pressing it adds nothing.
    if (a.Artikel.trimmed().isEmpty() || a.Artikel.trimmed() == QLatin1String("-1")) return;
    // Adds one unit at the first price; Menge::roh(1000) is one, as grams are thousandths in
    // BarcodeAuswerten.
    hinzufuegen(a.Artikel, a.Name, a.Einheit, Menge::roh(1000), Geld::ausDouble(a.Artikelpreis_1));
}

Barcode Verkauf::BarcodeAuswerten(const QString& code, const Einstellungen& e) {
    Barcode b{code, {}, {}};
    // A code of six characters or fewer is looked up as it is.
    if (code.size() <= 6) return b;
    bool gewicht = false, preis = false;
    for (const char* k : kGewichtsPraefixe) {
        const QString p = e.text(QLatin1String(k));
        // An empty prefix matches nothing. Price prefixes are tested only when no weight prefix
        // matched, so the weight reading wins.
        if (!p.isEmpty() && code.startsWith(p)) gewicht = true;
    }
    if (!gewicht)
        for (const char* k : kPreisPraefixe) {
            const QString p = e.text(QLatin1String(k));
            if (!p.isEmpty() && code.startsWith(p)) preis = true;
        }
    // A prefixed code needs at least 13 characters; a shorter one is looked up whole.
    if ((!gewicht && !preis) || code.size() <= 12) return b;

    // In-store EAN-13: the article is the first seven digits; five digits carry grams or cents.
    b.suchcode = code.left(7) + QStringLiteral("000000");
    const QString ziffern = code.mid(7, 5);
    bool ok = false;
    const int wert = ziffern.toInt(&ok);
    // Digits that do not parse give an error naming which reading, weight or price, failed.
    if (!ok) {
        const QString grund = QStringLiteral("'%1' ist kein gültiger ganzzahliger Wert").arg(ziffern);
        throw Fehler((gewicht ? QStringLiteral("Gewicht aus Barcode auslesen fehlgeschalgen!")
                              : QStringLiteral("Preis aus Barcode auslesen fehlgeschalgen!")) +
                     QLatin1Char('\r') + grund);
    }
    if (gewicht) b.menge = Menge::roh(wert); // grams are thousandths of a kilogram
    else b.preis = Geld::roh(wert);
    return b;
}

void Verkauf::BarcodeEingeben(const QString& eingabe) {
    const QString code = eingabe.trimmed();
    if (code.isEmpty()) return;
    const Barcode b = BarcodeAuswerten(code, m_e);
    const QString artikel = m_dm.ArtikelVonBarcode(b.suchcode);
    // A result of "-17" raises BarcodeUnbekannt, a type of its own, while an article number
    // without article data raises Fehler.
    if (artikel == QLatin1String("-17")) throw BarcodeUnbekannt(Tfrm_strings::text("sm_24"));
    const data::TArtikelDaten a = m_dm.ArtikelDatenLesen(artikel);
    if (!a.gefunden) throw Fehler(Tfrm_strings::text("sm_26"));
    // The barcode's quantity or price replaces the default of one unit at the first price only
    // where the code carried one.
    hinzufuegen(a.Artikel, a.Name_AR, a.Einheit, b.menge.value_or(Menge::roh(1000)),
                b.preis.value_or(Geld::ausDouble(a.Preis[0])));
}

// Parses the keypad text m_bar as Geld, Menge or Prozent; each key passes its own error text id.
template <class Wert> Wert Verkauf::tastenwert(const char* fehlerId) const {
    Wert w;
    // The same reading as every typed amount: "1,80" and "1.80" are one eighty.
    if (!Wert::ausEingabe(m_bar, w)) throw Fehler(Tfrm_strings::text(fehlerId));
    return w;
}

void Verkauf::zeileSchreiben(const Position& p) {
    ++m_stand;
    // Only the editable columns and Gesamt are written, and the row is found by its ID.
    m_dm.lokal().ausfuehren(
        QStringLiteral("update Artikelpositionen set Menge = ?, Preis = ?, Rabatt = ?, Gesamt = ?, Info = ?, "
                       "Zusatztext1 = ? where ID_Artikelposition = ?"),
        {p.menge.alsDouble(), p.preis.alsDouble(), p.rabatt.alsDouble(), p.betrag().alsDouble(), p.info, p.zusatztext1,
         p.id});
}

void Verkauf::tasteDruecken(int tag) {
    if (tag >= 0 && tag <= 9) {
        // A lone "0" is replaced, so typing 5 after clearing gives "5", not "05".
        if (m_bar.trimmed() == QLatin1String("0")) m_bar.clear();
        m_bar += QString::number(tag);
    } else if (tag == Taste::Komma) {
        m_bar += Regional::locale().decimalPoint();
    } else if (tag == Taste::Minus) {
        // On a lone "0" the entry becomes just "-" so that digits can follow; otherwise the sign
        // is put in front of what was typed.
        m_bar = m_bar.trimmed() == QLatin1String("0") ? QStringLiteral("-") : QStringLiteral("-") + m_bar;
    } else if (tag == Taste::Loeschen) {
        m_bar = QStringLiteral("0");
    } else if (tag == Taste::Bar) {
        // The cash key sets the cash given rather than adding to it, then clears the entry and
        // recomputes the change.
        const Geld gegeben = tastenwert<Geld>("sm_4");
        gegebenPruefen(gegeben);
        m_bargeld = gegeben;
        m_bar = QStringLiteral("0");
        wechselgeldBerechnen();
    } else if (tag == Taste::Menge || tag == Taste::Preis || tag == Taste::Rabatt) {
        Menge menge;
        Geld preis;
        Prozent rabatt;
        if (tag == Taste::Menge) menge = tastenwert<Menge>("sm_5");
        else if (tag == Taste::Preis) preis = tastenwert<Geld>("sm_5");
        else rabatt = tastenwert<Prozent>("sm_6");
        // The discount range is checked before any copy is made, so it also applies when there is
        // no position to change.
        if (tag == Taste::Rabatt && (rabatt < Prozent() || rabatt > Prozent::roh(10000)))
            throw Fehler(QStringLiteral("Rabatt %1 % ist nicht möglich: erlaubt sind 0 bis 100 %.")
                             .arg(rabatt.text()));
        // With no position or no selection, the typed value is dropped; the entry is still cleared
        // below.
        if (!m_positionen.isEmpty() && m_auswahl >= 0) {
            // Work on copies: the table and the list change together or not at all.
            QVector<Position> neu = m_positionen;
            QList<int> zeilen;
            // A discount goes to every position unless the per-position setting is on; quantity
            // and price always go to the selected position only.
            if (tag == Taste::Rabatt && !m_e.an(QStringLiteral("cb_rabattpositionen.Checked")))
                for (int i = 0; i < neu.size(); ++i) zeilen << i;
            else zeilen << m_auswahl;
            for (int i : zeilen) {
                Position& p = neu[i];
                // Each price change appends "PM" to Info and each discount appends "RM", so
                // repeated changes add repeated markers.
                if (tag == Taste::Menge) p.menge = menge;
                else if (tag == Taste::Preis) p.preis = preis, p.info += QStringLiteral("PM");
                else
                    p.rabatt = rabatt, p.info += QStringLiteral("RM");
            }
            // If the limits fail on the changed copy, nothing is written and m_positionen stays as
            // it was.
            grenzenPruefen(neu);
            for (int i : zeilen)
                zeileSchreiben(neu[i]);
            m_positionen = neu;
            summeBerechnen();
            m_anzeige.gesamtZeigen(m_gesamt);
        }
        m_bar = QStringLiteral("0");
    }
    // Emitted for every key, digits included, so the entry field follows each press.
    emit geaendert();
}

void Verkauf::ZusatztextSetzen(const QString& text) {
    // Without a valid selection the text is ignored.
    if (m_auswahl < 0 || m_auswahl >= m_positionen.size()) return;
    Position p = m_positionen.at(m_auswahl);
    p.zusatztext1 = text;
    zeileSchreiben(p);
    m_positionen[m_auswahl] = p;
    emit geaendert();
}

void Verkauf::PositionLoeschen() {
    if (m_positionen.isEmpty() || m_auswahl < 0) return;
    ++m_stand;
    const Position p = m_positionen.at(m_auswahl);
    // The deletion is logged with the article number before the row is removed.
    m_dm.protokoll(QStringLiteral("Artikel Shopkasse ") + p.artikel + QStringLiteral(" gelöscht"));
    m_dm.lokal().ausfuehren(QStringLiteral("delete from Artikelpositionen where ID_Artikelposition = ?"), {p.id});
    m_positionen.removeAt(m_auswahl);
    // After the last row is removed, the selection moves to the new last row, or to -1 when no
    // rows are left.
    if (m_auswahl >= m_positionen.size()) m_auswahl = int(m_positionen.size()) - 1;
    summeBerechnen();
    m_anzeige.gesamtZeigen(m_gesamt);
}

// Neither recomputes amounts nor emits; the callers reset the amounts and emit themselves.
void Verkauf::alleLoeschen() {
    ++m_stand;
    m_dm.lokal().ausfuehren(QStringLiteral("delete  from Artikelpositionen"));
    m_positionen.clear();
    m_auswahl = -1;
}

void Verkauf::mwstSetzen(const std::array<Geld, 4>& mwst) {
    m_mwst = mwst;
    emit geaendert();
}

void Verkauf::neuerVerkaufZuruecksetzen() {
    m_gesamt = m_bargeld = m_wechselgeld = Geld();
    m_mwst.fill(Geld());
    m_bar = QStringLiteral("0");
    m_anzeige.neuerVerkauf();
}

void Verkauf::NeuerVerkauf() {
    alleLoeschen();
    neuerVerkaufZuruecksetzen();
    emit geaendert();
}

void Verkauf::abgeschlossen() {
    alleLoeschen();
    m_gesamt = m_bargeld = m_wechselgeld = Geld();
    m_mwst.fill(Geld());
    m_bar = QStringLiteral("0");
    // Unlike NeuerVerkauf, the display is told the sale was completed, so the change stays shown
    // instead of a new-sale screen.
    m_anzeige.verkaufAbgeschlossen();
    emit geaendert();
}

void Verkauf::Abbrechen(const QString& verkaeufer) {
    // The register number and the seller are logged before anything is cleared.
    m_dm.protokoll(QStringLiteral("Kassa: ") + m_e.text(QStringLiteral("ed_kassanummer.Text")) +
                   QStringLiteral(" Verk.: ") + verkaeufer + QStringLiteral("  Barverkauf wurde abgebrochen"));
    neuerVerkaufZuruecksetzen();
    alleLoeschen();
    emit geaendert();
}

Geld Verkauf::summe(const QVector<Position>& positionen) const {
    Geld s;
    for (const Position& p : positionen) s += p.betrag();
    // Rounding applies to the sum of all positions, not to each position.
    return fuenfCent() ? RundenAufFuenfCent(s) : s;
}

void Verkauf::summeBerechnen() {
    // While m_speichern is set, the total, VAT and change stay as they are.
    if (m_speichern) return;
    m_gesamt = summe(m_positionen);
    // The VAT amounts are cleared on every recompute, and only mwstSetzen fills them.
    m_mwst.fill(Geld());
    wechselgeldBerechnen();
    emit geaendert();
}

void Verkauf::wechselgeldBerechnen() {
    m_wechselgeld = Geld();
    // Change arises only when the cash exceeds the total: with a total of 12.50, giving 20.00
    // yields 7.50 and updates the display, while giving 10.00 leaves the change at 0 and the
    // display untouched.
    const Geld differenz = m_bargeld - m_gesamt;
    if (differenz > Geld()) {
        m_wechselgeld = differenz;
        m_anzeige.rueckgeldZeigen(m_gesamt, m_wechselgeld);
    }
}

void Verkauf::Geldtaste(Geld betrag) {
    // A money button adds to the cash given, and the new sum is checked before it is stored.
    gegebenPruefen(m_bargeld + betrag);
    m_bargeld += betrag;
    wechselgeldBerechnen();
    emit geaendert();
}

void Verkauf::Zahlentaste(const QString& beschriftung) {
    Geld betrag;
    // The button's caption is read as an amount; an unreadable caption adds nothing.
    const bool ok = Geld::ausEingabe(beschriftung, betrag);
    if (ok) {
        gegebenPruefen(m_bargeld + betrag);
        m_bargeld += betrag;
    }
    wechselgeldBerechnen();
    emit geaendert();
    // The error is thrown after the signal, so the screen is refreshed before it is reported.
    if (!ok) throw Fehler(Tfrm_strings::text("sm_1"));
}

} // namespace kasse
