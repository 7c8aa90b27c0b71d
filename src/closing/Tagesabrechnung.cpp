/*
 * Closes a register's day and answers questions about closings, both from stored closings and from
 * still-open sales. `abrechnen` works in one transaction: it reads every open sales row (Status 0)
 * of a firm and register, feeds each row to an `Aggregat`, marks the rows and open TSE
 * transactions as closed under a new closing number, then writes a header row, one sum row per
 * payment type and one row per article group, plus the cash balance. The report methods read those
 * stored tables over a register range and whole days; the open-receipt views aggregate live rows
 * instead. `kasseAbrechnen` wraps the closing with error logging and an optional terminal cut, and
 * `summenNachtragen` rebuilds stored sums for closings numbered above the highest stored one.
 * `Aggregat::zeile` reads rows by column index, so it and every query built from `kZeilen` must
 * keep the same column order.
 */
#include "closing/Tagesabrechnung.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "closing/Kassenbuch.h"
#include "closing/Kassenschnitt.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <array>
#include <map>

using namespace basis;

namespace closing {

namespace {

// Payment types that count in closing sums and lists.
bool gezaehlt(int zahlungsart) {
    // Only types 0 to 5 count; this matches the "between 0 and 5" filters in the SQL below and the
    // six labels in `ArtZahlung`. A negative or higher type is left out of every sum and list.
    return zahlungsart >= 0 && zahlungsart <= 5;
}

Geld geld(const QVariant& v) {
    return Geld::ausDouble(v.toDouble());
}

// The rows of sales a closing sums, with the article's exhibitor. A deleted
// article still counts, under no exhibitor.
const QString kZeilen = QStringLiteral(
    "select b.Periode_bv, b.Barverkauf_nr, b.Zahlungsart, b.BarBetrag, b.Barbetrag2, b.MWSTABetrag, b.MWSTBBetrag, "
    "b.MWSTCBetrag, b.MWSTDBetrag, b.NettoABetrag, b.NettoBBetrag, b.NettoCBetrag, b.NettoDBetrag, b.Menge, b.Preis, "
    "b.Rabatt, b.KundeBruttoNetto, b.ArtikelMwSt, a.Artikelgruppe, g.Name_AG, b.SeqNoTransaction, b.SteuerIDNr, "
    "b.SteuerID from %1 b left join Artikelstamm a on a.Artikel = b.Artikel "
    "left join Artikelgruppen g on g.Artikelgruppe = a.Artikelgruppe where %2");

// What one closing adds up, built row by row.
struct Aggregat {
    // `summen` and `belegeJeArt` always gain a key together, on the first row of a receipt with a
    // counted type; `aussteller` is keyed by article group, with -1 for rows whose article has no
    // group.
    std::map<int, TAbrechnungsSummen> summen; // per payment type
    std::map<int, int> belegeJeArt;
    std::map<int, Ausstellersumme> aussteller; // per group
    // A receipt is identified by period and number, so the same number in two periods counts as
    // two receipts; the set's size becomes the stored receipt count.
    QSet<QPair<int, int>> belege;
    // Receipt numbers of the first and last row seen, in the cursor's order; both stay -1 until a
    // row arrives. Rows of uncounted payment types move them too, because they are set before the
    // type check.
    int erster = -1, letzter = -1;
    QVariant seqNo, steuerIdNr, steuerId; // as stored on rows closed earlier

    // Indices follow `kZeilen`: 0–1 receipt key, 2 type, 3–12 receipt totals, 13–17 position data,
    // 18–19 group, 20–22 stored closing fields. Example: a receipt of three rows that each repeat
    // BarBetrag 12.00 adds 12.00 to Brutto once, but each row adds its own position amount to its
    // group.
    void zeile(const data::Zeile& z) {
        const QPair<int, int> beleg{z[0].toInt(), z[1].toInt()};
        if (erster < 0) erster = beleg.second;
        letzter = beleg.second;
        // The comma expression keeps all three assignments under the one condition, so they are
        // taken from the first row only.
        if (!seqNo.isValid()) seqNo = z[20], steuerIdNr = z[21], steuerId = z[22];
        const int art = z[2].toInt();
        // An uncounted row stops here, after it has already moved `letzter` and possibly set the
        // stored fields.
        if (!gezaehlt(art)) return;
        if (!belege.contains(beleg)) {
            belege.insert(beleg);
            // Every row of a receipt repeats its totals: take them once.
            TAbrechnungsSummen& s = summen[art];
            s.Brutto += geld(z[3]);
            s.Brutto2 += geld(z[4]);
            s.MwStA += geld(z[5]), s.MwStB += geld(z[6]), s.MwStC += geld(z[7]), s.MwStD += geld(z[8]);
            s.NettoA += geld(z[9]), s.NettoB += geld(z[10]), s.NettoC += geld(z[11]), s.NettoD += geld(z[12]);
            ++belegeJeArt[art];
        }
        const Menge menge = Menge::ausDouble(z[13].toDouble());
        // The position amount comes from quantity, price and discount percent; when the receipt's
        // KundeBruttoNetto flag is non-zero it is passed through `NettoAusBrutto` with the
        // article's rate.
        Geld betrag = PositionsBetrag(menge, geld(z[14]), Prozent::ausDouble(z[15].toDouble()));
        if (z[16].toInt() != 0) betrag = NettoAusBrutto(Prozent::ausDouble(z[17].toDouble()), betrag);
        // The left join leaves the group null for a deleted article, which files the row under -1.
        const int gruppe = z[18].isNull() ? -1 : z[18].toInt();
        Ausstellersumme& a = aussteller[gruppe];
        a.Artikelgruppe = gruppe;
        // The name is overwritten on every row, so the last row of a group decides it; group -1
        // gets an empty name.
        a.Name_AG = z[19].toString();
        a.Menge += menge;
        a.Betrag += betrag;
    }
};

// The four-column key ties the header, sum and group rows together. `verschoben` is 0 for closings
// of live rows and 1 for those rebuilt from the moved table; the range queries keep only 0.
void summenSchreiben(data::Verbindung& v, const Abrechnungskopf& k, const Aggregat& a, int verschoben) {
    const QVariantList schluessel{k.Firma, k.Kassa, k.Tagesabrechnung, k.TagesabrechnungNummer};
    v.ausfuehren(QStringLiteral("insert into Tagesabrechnungen (Firma, Kassa, Tagesabrechnung, TagesabrechnungNummer, "
                                "SeqNoTransaction, SteuerIDNr, SteuerID, Belege, Verschoben) "
                                "values (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                 schluessel + QVariantList{a.seqNo, a.steuerIdNr, a.steuerId, int(a.belege.size()), verschoben});
    // `at(art)` finds its key, since `zeile` creates entries in `summen` and `belegeJeArt` for the
    // same type at the same time.
    for (const auto& [art, s] : a.summen)
        v.ausfuehren(QStringLiteral("insert into TagesabrechnungSummen (Firma, Kassa, Tagesabrechnung, "
                                    "TagesabrechnungNummer, Zahlungsart, Belege, Brutto, Brutto2, MwStA, MwStB, MwStC, "
                                    "MwStD, NettoA, NettoB, NettoC, NettoD) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     schluessel + QVariantList{art, a.belegeJeArt.at(art), s.Brutto.alsDouble(), s.Brutto2.alsDouble(),
                                               s.MwStA.alsDouble(), s.MwStB.alsDouble(), s.MwStC.alsDouble(),
                                               s.MwStD.alsDouble(), s.NettoA.alsDouble(), s.NettoB.alsDouble(),
                                               s.NettoC.alsDouble(), s.NettoD.alsDouble()});
    for (const auto& [gruppe, s] : a.aussteller)
        v.ausfuehren(QStringLiteral("insert into TagesabrechnungAussteller (Firma, Kassa, Tagesabrechnung, "
                                    "TagesabrechnungNummer, Artikelgruppe, Name_AG, Menge, Betrag) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?)"),
                     schluessel + QVariantList{gruppe, s.Name_AG, s.Menge.alsDouble(), s.Betrag.alsDouble()});
}

// Each row must hold the ten columns in `kSummenSpalten` order; the rows are added with
// `operator+=`, and an empty list returns a default-constructed value.
TAbrechnungsSummen summenAus(const QList<data::Zeile>& zeilen) {
    TAbrechnungsSummen s;
    for (const data::Zeile& z : zeilen) {
        TAbrechnungsSummen t;
        t.Brutto = geld(z[0]), t.Brutto2 = geld(z[1]);
        t.MwStA = geld(z[2]), t.MwStB = geld(z[3]), t.MwStC = geld(z[4]), t.MwStD = geld(z[5]);
        t.NettoA = geld(z[6]), t.NettoB = geld(z[7]), t.NettoC = geld(z[8]), t.NettoD = geld(z[9]);
        s += t;
    }
    return s;
}

const QString kSummenSpalten =
    QStringLiteral("s.Brutto, s.Brutto2, s.MwStA, s.MwStB, s.MwStC, s.MwStD, s.NettoA, s.NettoB, s.NettoC, s.NettoD");

// Whole days: from `von` 00:00 up to (not including) the day after `bis`.
QVariantList zeitraum(int firma, int vonKassa, int bisKassa, const QDate& von, const QDate& bis) {
    // The end is exclusive: with `von` and `bis` both day D, the range is D 00:00 up to but not
    // including D+1 00:00. The list order must match the placeholders of `kZeitraum`.
    return {firma, vonKassa, bisKassa, QDateTime(von, QTime(0, 0)), QDateTime(bis.addDays(1), QTime(0, 0))};
}

// Placeholders are firm, first register, last register, start, end, as `zeitraum` builds them;
// `Verschoben = 0` keeps rebuilt moved closings out of range reports.
const QString kZeitraum = QStringLiteral("t.Firma = ? and t.Kassa between ? and ? and t.Tagesabrechnung >= ? and "
                                         "t.Tagesabrechnung < ? and t.Verschoben = 0");

// One line per receipt: its rows agree on every total.
const QString kBonzeilen = QStringLiteral(
    "select Firma, Kassa, Periode_bv, Barverkauf_nr, min(Erfassung), min(Zahlungsart), min(BarBetrag), "
    "max(KundeBruttoNetto), min(MWSTABetrag), min(MWSTBBetrag), min(MWSTCBetrag), min(MWSTDBetrag), "
    "min(NettoABetrag), min(NettoBBetrag), min(NettoCBetrag), min(NettoDBetrag), min(Tagesabrechnung), "
    "min(TagesabrechnungNummer) from Barverkaeufe where Firma = ? and Kassa = ? and %1 and Zahlungsart between 0 "
    "and 5 group by Firma, Kassa, Periode_bv, Barverkauf_nr order by 6, 5 desc, 4 desc");

// Columns are group, name, quantity, amount, as every caller selects them.
QList<Ausstellersumme> ausstellerAus(const QList<data::Zeile>& zeilen) {
    QList<Ausstellersumme> l;
    for (const data::Zeile& z : zeilen)
        l << Ausstellersumme{z[0].toInt(), z[1].toString(), Menge::ausDouble(z[2].toDouble()), geld(z[3])};
    return l;
}

} // namespace

// The label order must follow the payment type numbers; any type outside 0 to 5 yields an empty
// string.
QString ArtZahlung(int zahlungsart) {
    static const char* const ids[] = {"lbl_bargeld", "lbl_bankomat", "lbl_kreditkarte",
                                      "lbl_scheck",  "lbl_rechnung", "lbl_sonstiges"};
    return gezaehlt(zahlungsart) ? Tfrm_strings::text(ids[zahlungsart]) : QString();
}

TAbrechnungsSummen& TAbrechnungsSummen::operator+=(const TAbrechnungsSummen& b) {
    Brutto += b.Brutto, Brutto2 += b.Brutto2;
    MwStA += b.MwStA, MwStB += b.MwStB, MwStC += b.MwStC, MwStD += b.MwStD;
    NettoA += b.NettoA, NettoB += b.NettoB, NettoC += b.NettoC, NettoD += b.NettoD;
    return *this;
}

// Bands 0 to 3 map to A to D; any other band makes `std::array::at` throw `std::out_of_range`.
Geld TAbrechnungsSummen::mwst(int band) const {
    return std::array<Geld, 4>{MwStA, MwStB, MwStC, MwStD}.at(band);
}
Geld TAbrechnungsSummen::netto(int band) const {
    return std::array<Geld, 4>{NettoA, NettoB, NettoC, NettoD}.at(band);
}

Tagesabrechnung::Tagesabrechnung(data::Tdm_datenbank& dm, const Einstellungen& e) : m_dm(dm), m_e(e) {}

// Takes the larger of the highest number on sales rows and in the header table, plus one. Example:
// sales maximum 7 and header maximum 9 give 10; with neither table holding a number both read 0
// and the first closing gets 1.
int Tagesabrechnung::NaechsteTagesabrechnungNummer(int firma) {
    const QVariant max = m_dm.haupt().wert(
        QStringLiteral("select Max(TagesabrechnungNummer) as MaxID\nfrom Barverkaeufe\nwhere\nFirma =:pfirma"),
        {firma});
    // Closings whose rows were moved to the archive keep their numbers taken.
    const QVariant archiv = m_dm.haupt().wert(
        QStringLiteral("select Max(TagesabrechnungNummer) from Tagesabrechnungen where Firma = ?"), {firma});
    return std::max(max.toInt(), archiv.toInt()) + 1;
}

// Each group is one open receipt, and `min(BarBetrag)` takes its repeated total once before the
// totals are added.
Geld Tagesabrechnung::SummeOffeneBons(int firma, int kassa) {
    Geld s;
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral("select min(BarBetrag) from Barverkaeufe where Firma = ? and Kassa = ? and "
                            "Status = 0 and Zahlungsart between 0 and 5 group by Periode_bv, Barverkauf_nr"),
             {firma, kassa}))
        s += geld(z[0]);
    return s;
}

// Adds the sum rows of all counted payment types of one closing; a time without rows yields the
// default value.
TAbrechnungsSummen Tagesabrechnung::SummeTagesabrechnung(int firma, int kassa, const QDateTime& tagesabrechnung) {
    return summenAus(m_dm.haupt().lesen(
        QStringLiteral("select %1 from TagesabrechnungSummen s where s.Firma = ? and s.Kassa = ? and "
                       "s.Tagesabrechnung = ? and s.Zahlungsart between 0 and 5")
            .arg(kSummenSpalten),
        {firma, kassa, tagesabrechnung}));
}

// Without a row for that payment type the null result reads as zero.
Geld Tagesabrechnung::SummeTagesabrechnungZahlart(int firma, int kassa, const QDateTime& tagesabrechnung,
                                                  int zahlungsart) {
    return geld(
        m_dm.haupt().wert(QStringLiteral("select Brutto from TagesabrechnungSummen where Firma = ? and Kassa = ? "
                                         "and Tagesabrechnung = ? and Zahlungsart = ?"),
                          {firma, kassa, tagesabrechnung, zahlungsart}));
}

// Totals over all closings in the range; Brutto2 is then cleared, so range totals carry no
// Brutto2.
TAbrechnungsSummen Tagesabrechnung::SummeTagesabrechnungen(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                           const QDate& bis) {
    TAbrechnungsSummen s = summenAus(m_dm.haupt().lesen(
        QStringLiteral("select %1 from Tagesabrechnungen t join TagesabrechnungSummen s on s.Firma = t.Firma and "
                       "s.Kassa = t.Kassa and s.Tagesabrechnung = t.Tagesabrechnung where %2 and "
                       "s.Zahlungsart between 0 and 5")
            .arg(kSummenSpalten, kZeitraum),
        zeitraum(firma, vonKassa, bisKassa, von, bis)));
    s.Brutto2 = Geld();
    return s;
}

// The columns are read as 0, 1, 3, 2 because `Abrechnungskopf` takes the number before the time;
// the list is newest first, then by register.
QList<Abrechnungskopf> Tagesabrechnung::Tagesabrechnungen(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                          const QDate& bis) {
    QList<Abrechnungskopf> l;
    // Only closings that hold receipts of the counted payment types.
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral(
                 "select t.Firma, t.Kassa, t.Tagesabrechnung, t.TagesabrechnungNummer from Tagesabrechnungen t "
                 "where %1 and exists (select 1 from TagesabrechnungSummen s where s.Firma = t.Firma and "
                 "s.Kassa = t.Kassa and s.Tagesabrechnung = t.Tagesabrechnung and s.Zahlungsart between 0 "
                 "and 5) order by t.Tagesabrechnung desc, t.Kassa")
                 .arg(kZeitraum),
             zeitraum(firma, vonKassa, bisKassa, von, bis)))
        l << Abrechnungskopf{z[0].toInt(), z[1].toInt(), z[3].toInt(), m_dm.dialekt().zeitLesen(z[2])};
    return l;
}

QList<Ausstellersumme> Tagesabrechnung::AusstellerDerTagesabrechnung(int firma, int kassa,
                                                                     const QDateTime& tagesabrechnung) {
    return ausstellerAus(m_dm.haupt().lesen(
        QStringLiteral(
            "select Artikelgruppe, Name_AG, Menge, Betrag from TagesabrechnungAussteller where Firma = ? and "
            "Kassa = ? and Tagesabrechnung = ? order by Name_AG"),
        {firma, kassa, tagesabrechnung}));
}

// Groups across all closings in the range: `max(Name_AG)` picks one name per group, and the list
// is ordered by that name (column 2).
QList<Ausstellersumme> Tagesabrechnung::AusstellerDesZeitraums(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                               const QDate& bis) {
    return ausstellerAus(m_dm.haupt().lesen(
        QStringLiteral("select a.Artikelgruppe, max(a.Name_AG), sum(a.Menge), sum(a.Betrag) from Tagesabrechnungen t "
                       "join TagesabrechnungAussteller a on a.Firma = t.Firma and a.Kassa = t.Kassa and "
                       "a.Tagesabrechnung = t.Tagesabrechnung where %1 group by a.Artikelgruppe order by 2")
            .arg(kZeitraum),
        zeitraum(firma, vonKassa, bisKassa, von, bis)));
}

// Open sales have no stored group rows yet, so the live rows are run through `Aggregat` as a
// closing would do, then sorted by name.
QList<Ausstellersumme> Tagesabrechnung::AusstellerOffen(int firma, int kassa) {
    Aggregat a;
    data::Cursor c = m_dm.haupt().cursor(
        kZeilen.arg(QStringLiteral("Barverkaeufe"), QStringLiteral("b.Firma = ? and b.Kassa = ? and b.Status = 0")),
        {firma, kassa});
    while (c.naechste())
        a.zeile(c.zeile());
    QList<Ausstellersumme> l;
    for (const auto& [gruppe, s] : a.aussteller)
        l << s;
    std::sort(l.begin(), l.end(),
              [](const Ausstellersumme& x, const Ausstellersumme& y) { return x.Name_AG < y.Name_AG; });
    return l;
}

// One entry per closing and payment type, ordered by type, closing time and register.
QList<Zahlartsumme> Tagesabrechnung::SummenJeZahlungsart(int firma, int vonKassa, int bisKassa, const QDate& von,
                                                         const QDate& bis) {
    QList<Zahlartsumme> l;
    for (const data::Zeile& z : m_dm.haupt().lesen(
             QStringLiteral("select t.Kassa, t.Tagesabrechnung, t.TagesabrechnungNummer, s.Zahlungsart, s.Belege, %1 "
                            "from Tagesabrechnungen t join TagesabrechnungSummen s on s.Firma = t.Firma and "
                            "s.Kassa = t.Kassa and s.Tagesabrechnung = t.Tagesabrechnung where %2 and "
                            "s.Zahlungsart between 0 and 5 order by s.Zahlungsart, t.Tagesabrechnung, t.Kassa")
                 .arg(kSummenSpalten, kZeitraum),
             zeitraum(firma, vonKassa, bisKassa, von, bis))) {
        Zahlartsumme s;
        s.abrechnung = Abrechnungskopf{firma, z[0].toInt(), z[2].toInt(), m_dm.dialekt().zeitLesen(z[1])};
        s.Zahlungsart = z[3].toInt();
        s.Belege = z[4].toInt();
        // Columns from index 5 on are the ten sum columns; wrapping them as one row lets
        // `summenAus` use its indices 0 to 9.
        QVariantList rest = z.werte().mid(5);
        s.summen = summenAus({data::Zeile(nullptr, rest)});
        l << s;
    }
    return l;
}

// Only open receipts (Status 0).
QList<Bonzeile> Tagesabrechnung::Tagesbons(int firma, int kassa) {
    return bonzeilen(kBonzeilen.arg(QStringLiteral("Status = 0")), {firma, kassa});
}

// Receipts of one closing; closed rows have Status 1 or higher.
QList<Bonzeile> Tagesabrechnung::TagesabrechnungDetails(int firma, int kassa, const QDateTime& tagesabrechnung) {
    return bonzeilen(kBonzeilen.arg(QStringLiteral("Tagesabrechnung = ? and Status >= 1")),
                     {firma, kassa, tagesabrechnung});
}

// The column indices follow the select list of `kBonzeilen`.
QList<Bonzeile> Tagesabrechnung::bonzeilen(const QString& sql, const QVariantList& werte) {
    QList<Bonzeile> l;
    const data::SqlDialect& d = m_dm.dialekt();
    data::Cursor c = m_dm.haupt().cursor(sql, werte);
    while (c.naechste()) {
        Bonzeile b;
        b.Firma = c[0].toInt(), b.Kassa = c[1].toInt(), b.Periode_bv = c[2].toInt(), b.Barverkauf_nr = c[3].toInt();
        b.Erfassung = d.zeitLesen(c[4]);
        b.Zahlungsart = c[5].toInt();
        b.BarBetragGesamt = geld(c[6]);
        b.KundeBruttoNetto = c[7].toInt();
        for (int i = 0; i < 4; ++i)
            b.MwSt[i] = geld(c[8 + i]), b.Netto[i] = geld(c[12 + i]);
        b.Tagesabrechnung = d.zeitLesen(c[16]);
        b.TagesabrechnungNummer = c[17].toInt();
        l << b;
    }
    return l;
}

// Builds one semicolon-separated record; each field is trimmed and has its semicolons removed, so
// no value can shift the fields after it.
QString Tagesabrechnung::SteuerID(const Einstellungen& e) {
    auto feld = [&e](const char* schluessel) {
        return e.text(QLatin1String(schluessel)).trimmed().remove(QLatin1Char(';'));
    };
    QString plz = feld("ed_plz.Text"), ort = feld("ed_ort.Text");
    // The receipt's town line holds the postcode in front ("80331 München"); the record keeps them apart.
    static const QRegularExpression vorne(QStringLiteral("^(\\d{4,5})\\s+(\\S.*)$"));
    // Example: plz empty and ort "12345 Town" give plz "12345" and ort "Town"; if plz were
    // "54321", ort would stay whole.
    if (const QRegularExpressionMatch m = vorne.match(ort); m.hasMatch() && (plz.isEmpty() || plz == m.captured(1)))
        plz = m.captured(1), ort = m.captured(2);
    // The numbers entered on their own; before the set-up knew them, the receipt's line stands for the tax number.
    QString steuernummer = feld("ed_steuernummer.Text");
    const QString uid = feld("ed_uidnummer.Text");
    if (steuernummer.isEmpty() && uid.isEmpty()) steuernummer = feld("ed_firmennummer.Text");
    // Field order is firm, street, postcode, town, the literal DE, tax number, ed_kassenID2, and
    // then the UID only when it was entered.
    QString text = feld("ed_firma.Text") + ';' + feld("ed_strasse.Text") + ';' + plz + ';' + ort + ';' +
                   QStringLiteral("DE;") + steuernummer + ';' + feld("ed_kassenID2.Text") + ';';
    if (!uid.isEmpty()) text += uid + ';';
    // The record is cut to 254 characters, so a long record loses its trailing fields.
    return text.left(254);
}

Tagesabrechnung::Ergebnis Tagesabrechnung::abrechnen(int firma, int kassa, const QDateTime& zeit,
                                                     std::optional<Geld> soll, std::optional<Geld> gezaehlt) {
    data::Verbindung& v = m_dm.haupt();
    data::Transaktion t(v, QStringLiteral("Tagesabrechnung"));
    // Drawn inside the write lock: two registers closing at once get two numbers.
    Ergebnis e{NaechsteTagesabrechnungNummer(firma), zeit, 0};
    Aggregat a;
    {
        // Ordering by capture time and row ID makes `erster` and `letzter` the receipt numbers of
        // the earliest and latest open row.
        data::Cursor c = v.cursor(kZeilen.arg(QStringLiteral("Barverkaeufe"),
                                              QStringLiteral("b.Firma = ? and b.Kassa = ? and b.Status = 0 "
                                                             "order by b.Erfassung, b.ID_Barverkaufspositionen")),
                                  {firma, kassa});
        while (c.naechste())
            a.zeile(c.zeile());
    }
    // TSE transactions without a receipt (cash movements, abandoned ones) close with the day too.
    const bool tseOffen = v.ersteZeile(QStringLiteral("select 1 from TseTransaktionen where Firma = ? and Kassa = ? "
                                                      "and Status = 0"),
                                       {firma, kassa})
                              .has_value();
    // Nothing open: the transaction is committed and the result returned with 0 receipts. No
    // header is written and no row carries the number, so the next closing draws it again.
    if (a.erster < 0 && !tseOffen) {
        t.commit(); // nothing open: the number is not used
        return e;
    }
    const QString steuerId = SteuerID(m_e);
    // Closes exactly the rows the cursor read, by the same condition inside the same transaction,
    // storing the first and last receipt number as SeqNoTransaction and SteuerIDNr.
    if (a.erster >= 0)
        v.ausfuehren(
            QStringLiteral("update Barverkaeufe set Status = 1, Tagesabrechnung = ?, TagesabrechnungNummer = ?, "
                           "SeqNoTransaction = ?, SteuerIDNr = ?, SteuerID = ? "
                           "where Firma = ? and Kassa = ? and Status = 0"),
            {zeit, e.nummer, a.erster, a.letzter, steuerId, firma, kassa});
    if (tseOffen)
        v.ausfuehren(QStringLiteral("update TseTransaktionen set Status = 1, Tagesabrechnung = ?, "
                                    "TagesabrechnungNummer = ? where Firma = ? and Kassa = ? and Status = 0"),
                     {zeit, e.nummer, firma, kassa});
    // Replaces the values `zeile` took from the first row with this closing's own: the first and
    // last numbers, or 0 when only TSE transactions closed.
    a.seqNo = std::max(a.erster, 0), a.steuerIdNr = std::max(a.letzter, 0), a.steuerId = steuerId;
    summenSchreiben(v, Abrechnungskopf{firma, kassa, e.nummer, zeit}, a, 0);
    // Inside the write lock: no entry can slip in between the balance and its last entry.
    if (!soll) soll = Kassenbuch::bestand(m_dm, firma);
    // The highest cash-book ID at the closing; an empty cash book stores 0.
    const QVariant bis = v.wert(QStringLiteral("select Max(ID_Kassenbuch) from Kassenbuch where Firma = ?"), {firma});
    // Finds the header just written by firm, register and time; a missing counted amount is stored
    // as null.
    v.ausfuehren(QStringLiteral("update Tagesabrechnungen set BargeldSoll = ?, BargeldGezaehlt = ?, KassenbuchBis = ? "
                                "where Firma = ? and Kassa = ? and Tagesabrechnung = ?"),
                 {soll->alsDouble(), gezaehlt ? QVariant(gezaehlt->alsDouble()) : QVariant(),
                  bis.isNull() ? QVariant(0) : bis, firma, kassa, zeit});
    t.commit();
    // Counts only receipts of counted payment types.
    e.belege = int(a.belege.size());
    return e;
}

// A missing header or a null column leaves that optional empty.
Tagesabrechnung::Bargeld Tagesabrechnung::bargeld(const Abrechnungskopf& k) {
    Bargeld b;
    const std::optional<data::Zeile> z = m_dm.haupt().ersteZeile(
        QStringLiteral("select BargeldSoll, BargeldGezaehlt from Tagesabrechnungen where Firma = ? and Kassa = ? and "
                       "Tagesabrechnung = ?"),
        {k.Firma, k.Kassa, k.Tagesabrechnung});
    if (z && !(*z)[0].isNull()) b.soll = geld((*z)[0]);
    if (z && !(*z)[1].isNull()) b.gezaehlt = geld((*z)[1]);
    return b;
}

// Never throws. An error from the closing or the terminal cut goes into `fehler` (sm_13 + text)
// and the log, and `abgerechnet` is true only when `abrechnen` returned. An error of the cut
// replaces the text but leaves the closing counted as done.
Tagesabrechnung::Lauf Tagesabrechnung::kasseAbrechnen(int firma, int kassa, const QDateTime& zeit,
                                                      Kassenschnitt* schnitt, std::optional<Geld> soll,
                                                      std::optional<Geld> gezaehlt) {
    Lauf l;
    auto fehler = [&](const QString& text) {
        l.fehler = Tfrm_strings::text("sm_13") + text;
        m_dm.ProtokollEintragen(
            QString(), QStringLiteral("Fehler Tagesabrechnung:Firma %1/Kassa %2 %3").arg(firma).arg(kassa).arg(text),
            QDateTime::currentDateTime());
    };
    try {
        l.ergebnis = abrechnen(firma, kassa, zeit, soll, gezaehlt);
        l.abgerechnet = true;
    } catch (const Fehler& f) {
        fehler(f.text());
        return l;
    } catch (const std::exception& f) {
        fehler(QString::fromLocal8Bit(f.what()));
        return l;
    }
    // Also when nothing was open: the terminal's day ends with the register's.
    if (schnitt && m_e.an(QStringLiteral("sw_terminal_zvt.StateOn")) &&
        m_e.an(QStringLiteral("cb_kassenschnitt.Checked"))) {
        try {
            schnitt->ausfuehren(kassa);
        } catch (const Fehler& f) {
            fehler(f.text());
        } catch (const std::exception& f) {
            fehler(QString::fromLocal8Bit(f.what()));
        }
    }
    return l;
}

// Returns how many closings got sums. For each firm, only closings numbered above the highest
// number already in the header table are rebuilt, from both the live and the moved table, in one
// transaction.
int Tagesabrechnung::summenNachtragen() {
    data::Verbindung& v = m_dm.haupt();
    data::Transaktion t(v, QStringLiteral("Summen der Tagesabrechnungen"));
    int neu = 0;
    for (const data::Zeile& f : v.lesen(QStringLiteral("select Firma from Firmenstamm"))) {
        const int firma = f[0].toInt();
        const int bekannt =
            v.wert(QStringLiteral("select Max(TagesabrechnungNummer) from Tagesabrechnungen where Firma = ?"), {firma})
                .toInt();
        // Rows of the live table are written with Verschoben 0, rows of the moved table with 1.
        for (const auto& [tabelle, verschoben] :
             {std::pair{QStringLiteral("Barverkaeufe"), 0}, std::pair{QStringLiteral("BarverkaeufeVerschieben"), 1}}) {
            // A table that does not exist is skipped.
            if (!v.tabelleVorhanden(tabelle)) continue;
            // The replace puts register, closing time and number in front of `kZeilen`'s columns.
            // It has to match the start of that select text exactly, or nothing is added and the
            // indices below shift.
            data::Cursor c = v.cursor(
                QString(kZeilen)
                    .replace(QStringLiteral("select b.Periode_bv"),
                             QStringLiteral("select b.Kassa, b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv"))
                    .arg(tabelle,
                         QStringLiteral("b.Firma = ? and b.Status >= 1 and b.TagesabrechnungNummer > ? order by "
                                        "b.TagesabrechnungNummer, b.Kassa, b.Tagesabrechnung, b.Erfassung, "
                                        "b.ID_Barverkaufspositionen")),
                {firma, bekannt});
            std::optional<Abrechnungskopf> kopf;
            Aggregat a;
            auto fertig = [&] {
                if (!kopf) return;
                summenSchreiben(v, *kopf, a, verschoben);
                ++neu;
            };
            // The sort keeps each closing's rows together; a change in register, time or number
            // writes the previous `Aggregat` and starts a fresh one.
            while (c.naechste()) {
                const data::Zeile z = c.zeile();
                // Columns 0 to 2 are register, time and number; the number goes before the time in
                // `Abrechnungskopf`.
                const Abrechnungskopf k{firma, z[0].toInt(), z[2].toInt(), m_dm.dialekt().zeitLesen(z[1])};
                if (!kopf || kopf->Kassa != k.Kassa || kopf->Tagesabrechnung != k.Tagesabrechnung ||
                    kopf->TagesabrechnungNummer != k.TagesabrechnungNummer) {
                    fertig();
                    kopf = k;
                    a = Aggregat();
                }
                // Dropping the three leading columns gives `Aggregat` the indices of `kZeilen`;
                // the stored SeqNoTransaction, SteuerIDNr and SteuerID of the closed rows then
                // reach the header.
                QVariantList rest = z.werte().mid(3);
                a.zeile(data::Zeile(nullptr, rest));
            }
            // Writes the last closing; with no rows `kopf` stays empty and nothing is written.
            fertig();
        }
    }
    t.commit();
    return neu;
}

} // namespace closing
