/*
 * Builds, prints and archives receipts and tickets of one stored sale. bindung reads the sale's
 * rows and passes them to bindungAus. That adds calculated fields (amounts, band rates and
 * letters, texts by fiscal mode), header regions from the settings, and the QR code and TSE data
 * from the stored signature. ausgeben sets the pages with the shop's layout, falling back to the
 * built-in one, and prints, previews or writes them as RTF. vorbereiten caches printer routes and
 * layouts before a sale. Tickets print one per position from their own query.
 */
#include "closing/Bondruck.h"

#include "basis/Anwendung.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "basis/Geld.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "closing/Belegvorlagen.h"
#include "closing/QrCode.h"
#include "data/Satz.h"
#include "data/Schema.h"
#include "data/Tdm_datenbank.h"
#include "register/Fiskalzustand.h"
#include "report/Format.h"
#include "report/Layout.h"
#include "report/RtfAusgabe.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <array>

using namespace basis;

namespace closing {

namespace {

// Every stored position of the receipt: an article deleted since prints with
// its stored number, and a missing customer, country or company row loses nothing.
const QString kBelegSql = QStringLiteral(
    "select Barverkaeufe.*, Barverkaeufe.BarBetrag as BarBetragGesamt, "
    "Barverkaeufe.Preis * coalesce(Laender.Umrechnung, 1) as PreisU, "
    "coalesce(Artikelstamm.Name_AR, Barverkaeufe.Artikel) || ' ' || "
    "coalesce(Barverkaeufe.Groessenbezeichnung, '') "
    "as NameUndGroesse, "
    "coalesce(Artikelstamm.Name_AR, Barverkaeufe.Artikel) as Name_AR, Artikelstamm.Suchbegriff, "
    "Artikelstamm.Einheit, "
    "Artikelstamm.Beschreibung_AR, Artikelstamm.MWST, Artikelstamm.Buttontext1, "
    "coalesce(Artikelstamm.Buttontext1, '') || ' ' || coalesce(Artikelstamm.Buttontext2, '') as Buttontext, "
    "Kundenstamm.Name_KU, Kundenstamm.Zusatzname_KU, Kundenstamm.Strasse_Hnr as Kunden_Strasse, "
    "Kundenstamm.PLZ as Kunden_PLZ, Kundenstamm.Ort as Kunden_Ort, Kundenstamm.Land as Kunden_Land, "
    "Kundenstamm.TelefonPrivat, Kundenstamm.EMail1, Kundenstamm.UIDNummer, "
    "Kundenstamm.Lieferadresse as Kunden_Lieferadresse, Kundenstamm.MWST as MWST_Faehig, "
    "Firmenstamm.Anschrift_FI, Firmenstamm.Fusstext1, Firmenstamm.Fusstext2, Firmenstamm.Fusstext3, "
    "Firmenstamm.Fusstext4, Firmenstamm.Name_FI, Firmenstamm.Strasse_FI, Firmenstamm.PLZ_FI, "
    "Firmenstamm.Ort_FI, "
    "Laender.Name_LA, Laender.Umrechnung, Laender.Waehrung "
    "from Barverkaeufe "
    "left join Artikelstamm on Artikelstamm.Artikel = Barverkaeufe.Artikel "
    "left join Firmenstamm on Firmenstamm.Firma = Barverkaeufe.Firma "
    "left join Kundenstamm on Kundenstamm.Firma = Barverkaeufe.Firma and Kundenstamm.Kunde = "
    "Barverkaeufe.Kunde "
    "left join Laender on Laender.Land = Kundenstamm.Land "
    "where Barverkaeufe.Firma = ? and Barverkaeufe.Periode_bv = ? and Barverkaeufe.Barverkauf_nr = ? "
    "order by Barverkaeufe.Firma, Barverkaeufe.Periode_bv, Barverkaeufe.Barverkauf_nr, "
    "Barverkaeufe.Position_X");

// A ticket for every position whose article is in the master table.
const QString kTicketSql = QStringLiteral(
    "select Barverkaeufe.*, Barverkaeufe.BarBetrag as BarBetragGesamt, Barverkaeufe.Preis as PreisU, "
    "Artikelstamm.Name_AR || ' ' || coalesce(Barverkaeufe.Groessenbezeichnung, '') as NameUndGroesse, "
    "Artikelstamm.Name_AR, Artikelstamm.Suchbegriff, Artikelstamm.Einheit, Artikelstamm.Beschreibung_AR, "
    "Artikelstamm.MWST, Artikelstamm.Buttontext1, Artikelstamm.Buttontext2, "
    "coalesce(Artikelstamm.Buttontext1, '') || ' ' || coalesce(Artikelstamm.Buttontext2, '') as Buttontext "
    "from Barverkaeufe join Artikelstamm on Artikelstamm.Artikel = Barverkaeufe.Artikel "
    "where Barverkaeufe.Firma = ? and Barverkaeufe.Periode_bv = ? and Barverkaeufe.Barverkauf_nr = ? "
    "order by Barverkaeufe.Position_X");

// Band letters: index b from 0 to 3 stands for VAT category b+1, so band("Netto%1Betrag", 2) gives
// "NettoCBetrag".
const char kBaender[] = "ABCD";

QString band(const char* muster, int i) {
    return QString::fromLatin1(muster).arg(QLatin1Char(kBaender[i]));
}

// Date-time columns of a sale row come back from SQLite as text.
const QSet<QString>& zeitspalten() {
    // Built once on first use from the schema; the names are lowercased so the lookup in alsDaten
    // ignores case.
    static const QSet<QString> s = [] {
        QSet<QString> namen;
        for (const data::Spalte& sp : data::Schema::barverkaufSpalten())
            if (sp.typ == data::Spaltentyp::DatumZeit) namen.insert(sp.name.toLower());
        return namen;
    }();
    return s;
}

report::Daten alsDaten(const QList<data::Zeile>& zeilen, const QStringList& spalten, const data::SqlDialect& d) {
    report::Daten daten(spalten);
    QVector<int> zeiten;
    for (int i = 0; i < spalten.size(); ++i)
        if (zeitspalten().contains(spalten.at(i).toLower())) zeiten << i;
    for (const data::Zeile& z : zeilen) {
        QVector<QVariant> werte(z.werte().begin(), z.werte().end());
        for (int i : zeiten)
            werte[i] = d.zeitLesen(werte[i]);
        daten.zeileAnhaengen(werte);
    }
    return daten;
}

double zahl(const report::Daten& d, int zeile, const QString& spalte) {
    // A null value reads as 0.
    return d.wert(zeile, spalte).toDouble();
}

Geld positionsBetrag(const report::Daten& d, int i) {
    // The amount is worked out again from the row's quantity, price and discount; it is not read
    // from a stored total.
    return PositionsBetrag(Menge::ausDouble(zahl(d, i, QStringLiteral("Menge"))),
                           Geld::ausDouble(zahl(d, i, QStringLiteral("Preis"))),
                           Prozent::ausDouble(zahl(d, i, QStringLiteral("Rabatt"))));
}

// The rate printed on a VAT line: the one the sale was stored with. It must
// give the stored VAT from the band's stored gross; among several such rates
// of the receipt, the one whose positions add up to the band's gross, then the
// one of the articles now in that band; today's setting only when the rows
// tell nothing.
std::array<Prozent, 4> bandSaetze(const report::Daten& d, const QVector<Geld>& betraege, const TMwStSaetze& heute) {
    // Gross amounts are summed by each row's stored rate, keyed by the rate's raw integer.
    QMap<qint64, Geld> bruttoJeSatz;
    std::array<QSet<qint64>, 4> saetzeJeKategorie;
    const int satzSpalte = d.spalte(QStringLiteral("MwStProzent"));
    const int kategorieSpalte = d.spalte(QStringLiteral("MWST"));
    for (int i = 0; i < d.zeilen(); ++i) {
        // Without a MwStProzent column, every row counts at rate 0.
        const qint64 satz = Prozent::ausDouble(satzSpalte < 0 ? 0.0 : d.wert(i, satzSpalte).toDouble()).wert();
        bruttoJeSatz[satz] += betraege[i];
        const QVariant k = kategorieSpalte < 0 ? QVariant() : d.wert(i, kategorieSpalte);
        const int kategorie = k.isNull() ? 0 : k.toInt();
        // Records which rates occur among each category's articles; a null or out-of-range
        // category is ignored.
        if (kategorie >= 1 && kategorie <= 4) saetzeJeKategorie[kategorie - 1].insert(satz);
    }
    std::array<Prozent, 4> r;
    const int letzte = d.zeilen() - 1;
    for (int b = 0; b < 4; ++b) {
        // Today's rate is the default and stays when the receipt has no rows or no rule below
        // picks a rate.
        r[b] = heute.satz(b + 1);
        if (letzte < 0) continue;
        // The band totals are read from the last row; for b = 0 that is "MWSTABetrag" and
        // "NettoABetrag".
        const Geld mwst = Geld::ausDouble(zahl(d, letzte, band("MWST%1Betrag", b)));
        const Geld brutto = Geld::ausDouble(zahl(d, letzte, band("Netto%1Betrag", b))) + mwst;
        QList<qint64> passend;
        for (auto it = bruttoJeSatz.cbegin(); it != bruttoJeSatz.cend(); ++it)
            if (MwStAusBrutto(brutto, Prozent::roh(it.key())) == mwst) passend << it.key();
        auto eindeutig = [&](const std::function<bool(qint64)>& passt) -> std::optional<qint64> {
            QList<qint64> t;
            for (qint64 s : std::as_const(passend))
                if (passt(s)) t << s;
            // Only a single survivor counts; none or several leave the choice to the next rule.
            return t.size() == 1 ? std::optional<qint64>(t.first()) : std::nullopt;
        };
        // With no fitting rate, passend is empty and both filters find nothing, so today's rate
        // stays.
        if (passend.size() == 1)
            r[b] = Prozent::roh(passend.first());
        else if (auto s = eindeutig([&](qint64 x) { return bruttoJeSatz.value(x) == brutto; }))
            r[b] = Prozent::roh(*s);
        else if (auto s = eindeutig([&](qint64 x) { return saetzeJeKategorie[b].contains(x); }))
            r[b] = Prozent::roh(*s);
    }
    return r;
}

// The calculated fields of a receipt's and a ticket's data: the amount of each
// position, the four rates and the amount in the field of the article's band.
void berechnen(report::Daten& d, const TMwStSaetze& heute) {
    QVector<Geld> betraege;
    for (int i = 0; i < d.zeilen(); ++i)
        betraege << positionsBetrag(d, i);
    const std::array<Prozent, 4> saetze = bandSaetze(d, betraege, heute);
    const int kategorieSpalte = d.spalte(QStringLiteral("MWST"));
    // Each calculated column is filled per row index from the values worked out above.
    d.spalteBerechnen(QStringLiteral("Betrag"), [&](int i) { return report::cent(betraege[i].wert()); });
    for (int b = 0; b < 4; ++b)
        d.spalteBerechnen(band("MWST_%1", b), [&](int) { return saetze[b].alsDouble(); });
    for (int b = 0; b < 4; ++b)
        d.spalteBerechnen(band("Betrag_%1", b), [&](int i) {
            const QVariant k = kategorieSpalte < 0 ? QVariant() : d.wert(i, kategorieSpalte);
            // A position's amount appears only in the column of its own category and is 0 in the
            // other three, so a band's sum covers just its positions.
            return report::cent(!k.isNull() && k.toInt() == b + 1 ? betraege[i].wert() : 0);
        });
    // The VAT letter of each line, as the VAT lines below name the rates.
    const int satzSpalte = d.spalte(QStringLiteral("MwStProzent"));
    d.spalteBerechnen(QStringLiteral("MwStKennung"), [&](int i) {
        const QVariant k = kategorieSpalte < 0 ? QVariant() : d.wert(i, kategorieSpalte);
        // Categories 1 to 4 map straight to the letters A to D.
        if (!k.isNull() && k.toInt() >= 1 && k.toInt() <= 4) return QString(QLatin1Char(kBaender[k.toInt() - 1]));
        // An article deleted since: the band whose rate the line was stored with.
        const Prozent satz = Prozent::ausDouble(satzSpalte < 0 ? 0.0 : d.wert(i, satzSpalte).toDouble());
        for (int b = 0; b < 4; ++b)
            if (saetze[b] == satz) return QString(QLatin1Char(kBaender[b]));
        return QString();
    });
    // Every row gets a null value in this field.
    d.spalteBerechnen(QStringLiteral("BarBetragGesamtZW"), [](int) { return QVariant(); });
}

QString zahlungsartText(int art) {
    switch (art) {
    case 0:
        return Tfrm_strings::text("lbl_bargeld");
    case 1:
        return Tfrm_strings::text("lbl_bankomat");
    case 2:
        return Tfrm_strings::text("lbl_kreditkarte");
    case 3:
        return Tfrm_strings::text("lbl_scheck");
    case 4:
        return Tfrm_strings::text("lbl_rechnung");
    case 5:
        return Tfrm_strings::text("lbl_sonstiges");
    default:
        return {};
    }
}

int schiene(int wert, int von, int bis) {
    return std::clamp(wert, von, bis);
}

} // namespace

// The display format of the total: the symbol before the amount, a minus before the symbol.
QString Waehrungsformat(QString symbol) {
    // Example: " $ " is trimmed and becomes "USD", giving "\"USD\" ,0.00;-\"USD\" ,0.00" when the
    // symbol goes before the amount.
    symbol = symbol.trimmed();
    if (symbol.isEmpty()) symbol = QStringLiteral("€");
    if (symbol.toUpper() == QLatin1String("$")) symbol = QStringLiteral("USD");
    // Quoted, so a symbol with a point or a digit stays text.
    const QChar zitat = symbol.contains(QLatin1Char('"')) ? QLatin1Char('\'') : QLatin1Char('"');
    const QString s = zitat + symbol + zitat;
    // The part after ';' is the format for negative amounts.
    if (basis::Regional::symbolNach()) return QStringLiteral(",0.00 ") + s + QStringLiteral(";-,0.00 ") + s;
    return s + QStringLiteral(" ,0.00;-") + s + QStringLiteral(" ,0.00");
}

Bondruck::Bondruck(data::Tdm_datenbank& dm, const Einstellungen& e, const Anwendungszustand& zustand,
                   const kasse::Fiskalzustand& fiskal, report::Drucksystem& drucker, Belegvorlagen& vorlagen,
                   const QString& datenordner)
    : m_dm(dm), m_e(e), m_zustand(zustand), m_fiskal(fiskal), m_drucker(&drucker), m_vorlagen(vorlagen),
      m_datenordner(datenordner) {}

Vorlage Bondruck::bonVorlage() const {
    // Item index 1 selects the 58 mm layout; any other value selects the 80 mm one.
    return m_e.zahl(QStringLiteral("rg_bonformat.ItemIndex")) == 1 ? Vorlage::Bon58 : Vorlage::Bon80;
}

void Bondruck::vorbereiten(const QString& drucker, bool tickets) {
    // The route is resolved now and reused by route() while the sale is printed.
    m_routen.insert(drucker, m_drucker->route(drucker));
    m_vorlagen.layout(bonVorlage());
    // The ticket layout is read again here, so ticketsAusgeben can skip that while
    // m_ticketVorbereitet is set.
    if (tickets) m_vorlagen.layout(Vorlage::Ticket, true);
    m_ticketVorbereitet = tickets;
}

void Bondruck::vorbereitungVerwerfen() {
    m_routen.clear();
    m_ticketVorbereitet = false;
}

report::Route Bondruck::route(const QString& drucker) {
    const auto it = m_routen.constFind(drucker);
    // A printer that was not prepared is resolved anew on each call.
    return it != m_routen.cend() ? *it : m_drucker->route(drucker);
}

QString Bondruck::rtfDatei(int periode, int nummer) const {
    // Example: period 3, number 17 gives "<data folder>/Sicherungen/BONS/BON_Nr_3_17.rtf".
    return QDir(m_datenordner).filePath(QStringLiteral("Sicherungen/BONS/BON_Nr_%1_%2.rtf").arg(periode).arg(nummer));
}

std::optional<report::Bindung> Bondruck::bindung(int firma, int periode, int nummer, QImage* qrRoh) {
    const QList<data::Zeile> zeilen = m_dm.haupt().lesen(kBelegSql, {firma, periode, nummer});
    // An unknown sale gives no binding, which the callers take as "not found".
    if (zeilen.isEmpty()) return std::nullopt;
    // The column names come from the first row, since all rows of one query share them.
    return bindungAus(alsDaten(zeilen, zeilen.first().spalten(), m_dm.dialekt()), qrRoh);
}

report::Bindung Bondruck::bindungAus(report::Daten daten, QImage* qrRoh) {
    report::Bindung b;
    b.daten = std::move(daten);
    report::Daten& d = b.daten;
    // The current rate settings serve only as the fallback in bandSaetze.
    berechnen(d, m_e.MwStSaetzeLesen());
    const kasse::Fiskalmodus modus = m_fiskal.modus();

    d.spalteBerechnen(QStringLiteral("BelegNrText"), [&](int i) {
        const int nr = d.wert(i, QStringLiteral("Barverkauf_nr")).toInt();
        // A negative number prints no receipt number.
        if (nr < 0) return QString();
        // In Austria the number printed is the receipt id that was signed: period "-" number.
        if (modus == kasse::Fiskalmodus::Oesterreich)
            return Tfrm_strings::text("sko_6") + d.wert(i, QStringLiteral("Periode_bv")).toString() + QLatin1Char('-') +
                   QString::number(nr);
        return Tfrm_strings::text("sko_6") + QString::number(nr);
    });
    // The Austrian zero receipts print what they are.
    d.spalteBerechnen(QStringLiteral("BelegartText"), [&](int i) {
        if (modus != kasse::Fiskalmodus::Oesterreich) return QString();
        static const QHash<QString, QString> titel{
            {QStringLiteral("STARTBELEG"), QStringLiteral("STARTBELEG")},
            {QStringLiteral("MONATSBELEG"), QStringLiteral("MONATSBELEG")},
            {QStringLiteral("JAHRESBELEG"), QStringLiteral("JAHRESBELEG")},
            {QStringLiteral("SCHLUSSBELEG"), QStringLiteral("SCHLUSSBELEG")},
            {QStringLiteral("NEUBELEG"), QStringLiteral("SAMMELBELEG")},
        };
        // Zero receipts are recognised by their Artikel text. NEUBELEG prints as SAMMELBELEG, and
        // any other article gives an empty text.
        return titel.value(d.wert(i, QStringLiteral("Artikel")).toString());
    });
    d.spalteBerechnen(QStringLiteral("ZahlungsartText"),
                      [&](int i) { return zahlungsartText(d.wert(i, QStringLiteral("Zahlungsart")).toInt()); });
    d.spalteBerechnen(QStringLiteral("KassenText"), [&](int i) {
        if (modus != kasse::Fiskalmodus::Keiner)
            return QStringLiteral("Kassen ID: ") + d.wert(i, QStringLiteral("KassenID")).toString();
        // Without a fiscal mode, the register number is printed in place of the register ID.
        return QStringLiteral("Kasse Nr.: ") + d.wert(i, QStringLiteral("Kassa")).toString();
    });
    d.spalteBerechnen(QStringLiteral("Kunden_PLZ_Ort"), [&](int i) {
        return (d.wert(i, QStringLiteral("Kunden_PLZ")).toString() + QLatin1Char(' ') +
                d.wert(i, QStringLiteral("Kunden_Ort")).toString())
            .trimmed();
    });
    // A text that is a number ("0") is still a text to print.
    d.spalteBerechnen(QStringLiteral("HatZusatztext"), [&](int i) {
        return d.wert(i, QStringLiteral("Zusatztext1")).toString().trimmed().isEmpty() ? 0 : 1;
    });

    // Header and closing lines by their tick boxes.
    const struct {
        const char *region, *haken, *label, *text;
    } kopf[] = {
        {"reg_firma_e", "cb_firma.Checked", "lbl_firma_p_e", "ed_firma.Text"},
        {"reg_strasse_e", "cb_strasse.Checked", "lbl_strasse_p_e", "ed_strasse.Text"},
        {"reg_ort_e", "cb_ort.Checked", "lbl_ort_p_e", "ed_ort.Text"},
        {"reg_telefon_e", "cb_telefon.Checked", "lbl_telefon_p_e", "ed_telefon.Text"},
        {"reg_firmennummer_e", "cb_firmennummer.Checked", "lbl_firmennummer_p_e", "ed_firmennummer.Text"},
    };
    for (const auto& k : kopf) {
        // Each header region is shown by its tick box, and its label takes the matching text
        // setting.
        b.sichtbar.insert(QLatin1String(k.region), m_e.an(QLatin1String(k.haken)));
        b.texte.insert(QLatin1String(k.label), m_e.text(QLatin1String(k.text)));
    }
    b.sichtbar.insert(QStringLiteral("reg_floskel_e"), m_e.an(QStringLiteral("cb_floskel.Checked")));
    b.texte.insert(QStringLiteral("lbl_floskel1_e"), m_e.text(QStringLiteral("ed_floskel1.Text")));
    b.texte.insert(QStringLiteral("lbl_floskel2_e"), m_e.text(QStringLiteral("ed_floskel2.Text")));
    b.formate.insert(QStringLiteral("lbl_gesamtbetrag"), Waehrungsformat(m_zustand.Waehrungssymbol));

    // The security device failed (Austria: card not ready) or the shop prints its failure without a TSE.
    // In Austria the receipt itself says whether it was signed: a reprint tells the same.
    const int letzte = d.zeilen() - 1;
    // The signature is read from the receipt's last row.
    const QString signatur = d.wert(letzte, QStringLiteral("JWSSignatur")).toString().trimmed();
    // The outage mark in place of the signature: base64url of "Sicherheitseinrichtung ausgefallen".
    const bool ausgefallen = signatur.endsWith(QLatin1String(".U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg"));
    const bool ausfall =
        (modus == kasse::Fiskalmodus::Oesterreich && ausgefallen) ||
        (modus != kasse::Fiskalmodus::Deutschland && m_e.an(QStringLiteral("cb_fehlfunktionaufrechnung.Checked")));
    b.sichtbar.insert(QStringLiteral("reg_ausfall"), ausfall);
    // Read from the first row; the region shows only when BelegartText is not empty, which happens
    // only for Austrian zero receipts.
    b.sichtbar.insert(QStringLiteral("reg_belegart"), !d.wert(0, QStringLiteral("BelegartText")).toString().isEmpty());

    // The fiscal regions: the QR code of the stored signature or TSE text, and the TSE data.
    const bool signiert = !signatur.isEmpty() && signatur != QLatin1String("A");
    const bool qr = modus != kasse::Fiskalmodus::Keiner && signiert;
    b.sichtbar.insert(QStringLiteral("reg_qrcode"), qr);
    if (qr) {
        QImage bild;
        try {
            if (modus == kasse::Fiskalmodus::Oesterreich) {
                bild = QrBild(QrInhaltRksv(signatur), QrStufe::M,
                              schiene(m_e.zahl(QStringLiteral("tb_qrcode.Position")), 1, 4), 2);
            } else {
                const int stufe = m_e.zahl(QStringLiteral("cb_errorlevel.ItemIndex"));
                // An error-level setting outside 0..3 falls back to level M.
                bild = QrBild(signatur.toUtf8(), stufe >= 0 && stufe <= 3 ? QrStufe(stufe) : QrStufe::M,
                              schiene(m_e.zahl(QStringLiteral("tb_qrcode2.Position")), 1, 4), 4);
            }
        } catch (const Fehler& f) {
            // The QR error is thrown again with a prefix, so the message names the step that
            // failed.
            throw Fehler(QStringLiteral("Fehler bei QRCodebild erzeugen! ") + f.text());
        }
        // The caller may receive the image before sharpening, while the binding gets the sharpened
        // one.
        if (qrRoh) *qrRoh = bild;
        b.bilder.insert(QStringLiteral("im_qrcode"), QrScharf(bild));
    }
    const bool tse = modus == kasse::Fiskalmodus::Deutschland;
    b.sichtbar.insert(QStringLiteral("reg_kassensichv"), tse);
    if (tse) {
        // The TSE data are ';'-separated fields of the stored signature. Fields 4 to 7 and 10 go
        // onto the receipt, and a missing field gives an empty text.
        const QStringList felder = signiert ? signatur.split(QLatin1Char(';')) : QStringList();
        const QString seriennummer = m_e.kennt(QStringLiteral("ed_seriennummer.Text"))
                                         ? m_e.text(QStringLiteral("ed_seriennummer.Text")).trimmed()
                                         : QString();
        b.texte.insert(QStringLiteral("lbl_transaktion"), felder.value(4));
        b.texte.insert(QStringLiteral("lbl_snkasse"), seriennummer);
        b.texte.insert(QStringLiteral("me_pruefwert"), felder.value(10));
        b.texte.insert(QStringLiteral("lbl_signaturzaehler"), felder.value(5));
        b.texte.insert(QStringLiteral("lbl_transvon"), felder.value(6));
        b.texte.insert(QStringLiteral("lbl_transbis"), felder.value(7));
    }
    return b;
}

void Bondruck::gegebenEintragen(report::Bindung& b, Geld gegeben) const {
    const int letzte = b.daten.zeilen() - 1;
    // The total is the cash amount of the last row; no rows count as 0.
    const Geld gesamt = letzte < 0 ? Geld() : Geld::ausDouble(zahl(b.daten, letzte, QStringLiteral("BarBetrag")));
    // Only what the customer handed over for this total: a reprint knows neither.
    const bool zeigen = gegeben > Geld() && gegeben >= gesamt;
    b.sichtbar.insert(QStringLiteral("reg_gegeben"), zeigen);
    if (!zeigen) return;
    const QString format = Waehrungsformat(m_zustand.Waehrungssymbol);
    b.texte.insert(QStringLiteral("lbl_gegeben"), report::formatieren(report::cent(gegeben.wert()), format));
    b.texte.insert(QStringLiteral("lbl_rueckgeld"),
                   report::formatieren(report::cent((gegeben - gesamt).wert()), format));
}

report::Seiten Bondruck::bonSetzen(const report::Bindung& b) {
    const Vorlage v = bonVorlage();
    const report::Layout& layout = m_vorlagen.layout(v);
    try {
        return report::setzen(layout, b);
    } catch (const report::LayoutFehler&) {
        throw;
    } catch (const Fehler& f) {
        // The shop's layout names what a receipt does not have: print with ours.
        if (m_vorlagen.eingebautInGebrauch(v)) throw;
        // The built-in layout takes over for the rest of the run with its reason logged, and this
        // receipt is set again with it.
        return report::setzen(m_vorlagen.eingebautNehmen(v, f.text()), b);
    }
}

std::optional<report::Seiten> Bondruck::setzen(int firma, int periode, int nummer) {
    const std::optional<report::Bindung> b = bindung(firma, periode, nummer);
    if (!b) return std::nullopt;
    return bonSetzen(*b);
}

Bonergebnis Bondruck::ausgeben(const Bonauftrag& a) {
    Bonergebnis r;
    std::optional<report::Bindung> b = bindung(a.firma, a.periode, a.nummer, &r.qrBild);
    if (!b) return r;
    r.gefunden = true;
    gegebenEintragen(*b, a.gegeben);
    // With neither printing nor archiving asked for, only the found flag and the QR image are
    // returned, with no pages.
    if (!a.drucken && !a.rtfArchiv) return r;
    // The receipt carries the shop's header lines as they are set; placeholders never pass unsaid.
    r.hinweis = FirmendatenHinweis(m_e);
    r.seiten = bonSetzen(*b);
    if (a.drucken && a.vorschau) {
        // A preview needs the m_vorschau callback to be set.
        if (!m_vorschau) throw Fehler(QStringLiteral("Eine Vorschau ist hier nicht möglich."));
        m_vorschau(r.seiten);
    } else if (a.drucken) {
        report::Druckauftrag auftrag;
        auftrag.drucker = a.drucker;
        auftrag.papier = a.papier;
        auftrag.zufuhr = a.zufuhr;
        // At least one copy and one job, however small the requested counts are.
        auftrag.kopien = std::max(1, a.kopien);
        const report::Route weg = route(a.drucker);
        for (int i = 0; i < std::max(1, a.auftraege); ++i)
            r.drucke << m_drucker->drucken(r.seiten, auftrag, weg);
    }
    if (a.rtfArchiv) {
        r.rtfDatei = rtfDatei(a.periode, a.nummer);
        const QString ordner = QFileInfo(r.rtfDatei).absolutePath();
        // The archive folder is created when needed; if that fails, a print error is raised.
        if (!QDir().mkpath(ordner)) throw DruckFehler(QStringLiteral("Ordner kann nicht angelegt werden: ") + ordner);
        report::rtfSchreiben(r.seiten, r.rtfDatei);
    }
    return r;
}

bool Bondruck::BonDrucken(int Firma, int Periode, int Nummer, const QString& Druckername, const QString& Papiername,
                          const QString& Papierzufuhr, int Kopien, bool Vorschau, bool Drucken, bool reserviert,
                          bool RtfArchiv) {
    Q_UNUSED(reserviert);
    Bonauftrag a;
    a.firma = Firma, a.periode = Periode, a.nummer = Nummer;
    a.drucker = Druckername, a.papier = Papiername, a.zufuhr = Papierzufuhr;
    a.kopien = Kopien, a.vorschau = Vorschau, a.drucken = Drucken, a.rtfArchiv = RtfArchiv;
    const Bonergebnis r = ausgeben(a);
    // True when the sale was found and printing or archiving was asked for.
    return r.gefunden && (Drucken || RtfArchiv);
}

QList<report::Druckergebnis> Bondruck::ticketsAusgeben(int firma, int periode, int nummer, const QString& drucker,
                                                       const QString& papier, const QString& zufuhr) {
    const QList<data::Zeile> zeilen = m_dm.haupt().lesen(kTicketSql, {firma, periode, nummer});
    QList<report::Druckergebnis> drucke;
    // A sale with no master-table articles prints no ticket.
    if (zeilen.isEmpty()) return drucke;
    report::Daten alle = alsDaten(zeilen, zeilen.first().spalten(), m_dm.dialekt());
    berechnen(alle, m_e.MwStSaetzeLesen());
    // The layout is read again unless vorbereiten already did so.
    const report::Layout* layout = &m_vorlagen.layout(Vorlage::Ticket, !m_ticketVorbereitet);
    report::Druckauftrag auftrag;
    auftrag.drucker = drucker;
    auftrag.papier = papier;
    auftrag.zufuhr = zufuhr;
    const report::Route weg = route(drucker);
    for (int i = 0; i < alle.zeilen(); ++i) {
        report::Bindung b;
        b.daten = report::Daten(alle.spalten());
        // Each ticket's binding holds exactly one position, so each position gets its own ticket.
        b.daten.zeileAnhaengen(alle.zeile(i));
        report::Seiten s;
        try {
            s = report::setzen(*layout, b);
        } catch (const report::LayoutFehler&) {
            throw;
        } catch (const Fehler& f) {
            if (m_vorlagen.eingebautInGebrauch(Vorlage::Ticket)) throw;
            // The pointer now points to the built-in layout, so every remaining ticket uses it
            // without another fallback.
            layout = &m_vorlagen.eingebautNehmen(Vorlage::Ticket, f.text());
            s = report::setzen(*layout, b);
        }
        drucke << m_drucker->drucken(s, auftrag, weg);
    }
    return drucke;
}

bool Bondruck::TicketsDrucken(int Firma, int Periode, int Nummer, const QString& Druckername, const QString& Papiername,
                              const QString& Papierzufuhr) {
    // The results of each print job are discarded here.
    ticketsAusgeben(Firma, Periode, Nummer, Druckername, Papiername, Papierzufuhr);
    return true;
}

report::Bindung Bondruck::beispiel() {
    const QVariant letzte = m_dm.haupt().wert(
        QStringLiteral("select max(Barverkauf_nr) from Barverkaeufe where Firma = ? and Periode_bv = ?"),
        {m_zustand.Firmennummer, m_zustand.Periode});
    // Uses the last sale of the current period when there is one.
    if (!letzte.isNull())
        if (std::optional<report::Bindung> b = bindung(m_zustand.Firmennummer, m_zustand.Periode, letzte.toInt()))
            return *b;
    // No sale yet: two made-up positions with every field of a receipt.
    data::Cursor c = m_dm.haupt().cursor(kBelegSql, {-1, -1, -1});
    const QStringList spalten = c.spalten();
    report::Daten d(spalten);
    const QDateTime jetzt = QDateTime::currentDateTime();
    const struct {
        const char* name;
        double menge, preis, rabatt;
    } posten[] = {{"Beispielartikel", 2, 4.5, 0}, {"Zweiter Artikel mit langem Namen", 1, 12, 10}};
    for (const auto& p : posten) {
        QVector<QVariant> w(spalten.size());
        auto setzen = [&](const char* spalte, const QVariant& v) {
            const int i = d.spalte(QLatin1String(spalte));
            // A column the query does not have is skipped without notice.
            if (i >= 0) w[i] = v;
        };
        setzen("Firma", 1), setzen("Periode_bv", m_zustand.Periode), setzen("Barverkauf_nr", 1);
        setzen("Erfassung", jetzt), setzen("Name_AR", QString::fromUtf8(p.name)), setzen("Artikel", "1");
        setzen("Menge", p.menge), setzen("Preis", p.preis), setzen("Rabatt", p.rabatt), setzen("MWST", 1);
        setzen("MwStProzent", 20.0), setzen("Zahlungsart", 0), setzen("Kassa", 1), setzen("KassenID", "1");
        setzen("BarBetrag", 19.8), setzen("BarBetragGesamt", 19.8), setzen("NettoABetrag", 16.5);
        setzen("MWSTABetrag", 3.3), setzen("Zusatztext1", QString()), setzen("JWSSignatur", "A");
        d.zeileAnhaengen(w);
    }
    // The made-up rows go through the same calculated fields as a real receipt.
    return bindungAus(std::move(d), nullptr);
}

} // namespace closing
