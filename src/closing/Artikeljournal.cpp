#include "closing/Artikeljournal.h"

#include "data/Tdm_datenbank.h"

#include <QHash>

#include <algorithm>
#include <numeric>

using namespace basis;

namespace closing {

namespace {

// Only what the grid, the totals and the report show, in the stored order: VAT
// rate, exhibitor, article, info text, time. Left joins: a sale stays in the
// journal when its article is deleted later (it shows its number).
const QString kJournalSql = QStringLiteral(
    "select coalesce(g.Name_AG, ''), b.Erfassung, b.Artikel, coalesce(a.Name_AR, b.Artikel), a.Einheit, "
    "coalesce(b.Zusatztext1, ''), b.Menge, b.Preis, b.Rabatt, b.MwStProzent, b.Barverkauf_nr "
    "from Barverkaeufe b left join Artikelstamm a %1 on a.Artikel = b.Artikel "
    "left join Artikelgruppen g on g.Artikelgruppe = a.Artikelgruppe "
    "where b.Firma = ? and b.Kassa = ? and b.Erfassung >= ? and b.Erfassung < ?%2");

// The stored order, sorted here rather than by the database: the server sorts
// text by its own collation, and a month's rows sort faster in memory. The
// exhibitors are few: they are ranked once, so most comparisons are of numbers.
void inJournalordnung(QVector<Journalzeile>& zeilen) {
    QHash<QString, int> rang;
    for (const Journalzeile& z : zeilen) rang.insert(z.Name_AG, 0);
    QStringList namen = rang.keys();
    std::sort(namen.begin(), namen.end(), [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    for (int i = 0; i < namen.size(); ++i) rang[namen.at(i)] = i;
    struct Schluessel {
        qint64 mwst;
        int aussteller, zeile;
    };
    QVector<Schluessel> s;
    s.reserve(zeilen.size());
    for (int i = 0; i < zeilen.size(); ++i)
        s.push_back({zeilen.at(i).MwStProzent.wert(), rang.value(zeilen.at(i).Name_AG), i});
    std::stable_sort(s.begin(), s.end(), [&zeilen](const Schluessel& x, const Schluessel& y) {
        if (x.mwst != y.mwst) return x.mwst < y.mwst;
        if (x.aussteller != y.aussteller) return x.aussteller < y.aussteller;
        const Journalzeile &a = zeilen.at(x.zeile), &b = zeilen.at(y.zeile);
        if (const int c = QString::compare(a.Name_AR, b.Name_AR)) return c < 0;
        if (const int c = QString::compare(a.Zusatztext1, b.Zusatztext1)) return c < 0;
        return a.Erfassung < b.Erfassung;
    });
    QVector<Journalzeile> sortiert;
    sortiert.reserve(zeilen.size());
    for (const Schluessel& k : s) sortiert.push_back(std::move(zeilen[k.zeile]));
    zeilen = std::move(sortiert);
}

} // namespace

Geld JournalMwSt(Prozent satz, Geld betrag) {
    const Geld netto = NettoAusBrutto(satz, betrag);
    return Geld::roh(rundenHalbGerade(__int128(netto.wert()) * satz.wert(), 10000));
}

Journal JournalLesen(data::Tdm_datenbank& dm, const Journalfilter& f) {
    Journal j;
    QVariantList werte{f.firma, f.kassa, f.von, f.bis};
    if (f.gruppe != -1) werte << f.gruppe;
    const data::SqlDialect& d = dm.dialekt();
    data::Cursor c = dm.haupt().cursor(
        kJournalSql.arg(d.indexHinweis(QStringLiteral("ix_artikelstamm_journal")),
                        f.gruppe != -1 ? QStringLiteral(" and a.Artikelgruppe = ?") : QString()),
        werte);
    // Rows arrive in time order and a receipt's positions share their time:
    // each distinct time is converted once.
    QVariant letzteRoh;
    QDateTime letzteZeit;
    while (c.naechste()) {
        Journalzeile z;
        z.Name_AG = c[0].toString();
        if (c[1] != letzteRoh) letzteRoh = c[1], letzteZeit = d.zeitLesen(letzteRoh);
        z.Erfassung = letzteZeit;
        z.Artikel = c[2].toString();
        z.Name_AR = c[3].toString();
        z.Einheit = c[4].toString();
        z.Zusatztext1 = c[5].toString();
        z.Menge = Menge::ausDouble(c[6].toDouble());
        z.Betrag = PositionsBetrag(z.Menge, Geld::ausDouble(c[7].toDouble()), Prozent::ausDouble(c[8].toDouble()));
        z.MwStProzent = Prozent::ausDouble(c[9].toDouble());
        z.Barverkauf_nr = c[10].toInt();
        j.gesamt += z.Betrag;
        j.gesamtMwSt += JournalMwSt(z.MwStProzent, z.Betrag);
        j.zeilen << std::move(z);
    }
    inJournalordnung(j.zeilen);
    return j;
}

Journalfilter JournalZeitraum(int firma, int kassa, const QDate& vonDatum, const QTime& vonZeit, const QDate& bisDatum,
                              const QTime& bisZeit, int gruppe) {
    return Journalfilter{firma, kassa, QDateTime(vonDatum, vonZeit), QDateTime(bisDatum, bisZeit), gruppe};
}

QString Journalsortierung::feldname(Journalspalte s) {
    switch (s) {
    case Journalspalte::Aussteller: return QStringLiteral("Name_AG");
    case Journalspalte::Erfassung: return QStringLiteral("erfassung");
    case Journalspalte::Artikel: return QStringLiteral("Artikel");
    case Journalspalte::Bezeichnung: return QStringLiteral("Name_AR");
    case Journalspalte::Info: return QStringLiteral("Zusatztext1");
    case Journalspalte::Menge: return QStringLiteral("Menge");
    case Journalspalte::Betrag: return QStringLiteral("Betrag");
    case Journalspalte::MwSt: return QStringLiteral("MwStProzent");
    case Journalspalte::Nr: return QStringLiteral("Barverkauf_nr");
    }
    return {};
}

bool Journalsortierung::klicken(Journalspalte s) {
    if (s == Journalspalte::Betrag) return false;
    m_absteigend = m_spalte == s && !m_absteigend;
    m_spalte = s;
    return true;
}

QString Journalsortierung::text() const {
    if (!m_spalte) return {};
    return feldname(*m_spalte) + (m_absteigend ? QStringLiteral(" DESC") : QStringLiteral("  ASC"));
}

QVector<int> Journalsortierung::reihenfolge(const QVector<Journalzeile>& zeilen) const {
    QVector<int> r(zeilen.size());
    std::iota(r.begin(), r.end(), 0);
    if (!m_spalte) return r;
    auto vergleich = [s = *m_spalte](const Journalzeile& a, const Journalzeile& b) -> int {
        auto drei = [](auto x, auto y) { return x < y ? -1 : y < x ? 1 : 0; };
        switch (s) {
        case Journalspalte::Aussteller: return QString::compare(a.Name_AG, b.Name_AG);
        case Journalspalte::Erfassung: return drei(a.Erfassung, b.Erfassung);
        case Journalspalte::Artikel: return QString::compare(a.Artikel, b.Artikel);
        case Journalspalte::Bezeichnung: return QString::compare(a.Name_AR, b.Name_AR);
        case Journalspalte::Info: return QString::compare(a.Zusatztext1, b.Zusatztext1);
        case Journalspalte::Menge: return drei(a.Menge, b.Menge);
        case Journalspalte::Betrag: return drei(a.Betrag, b.Betrag);
        case Journalspalte::MwSt: return drei(a.MwStProzent, b.MwStProzent);
        case Journalspalte::Nr: return drei(a.Barverkauf_nr, b.Barverkauf_nr);
        }
        return 0;
    };
    const bool ab = m_absteigend;
    std::stable_sort(r.begin(), r.end(), [&](int a, int b) {
        const int c = vergleich(zeilen[a], zeilen[b]);
        return ab ? c > 0 : c < 0;
    });
    return r;
}

} // namespace closing
