#include "closing/Artikeljournal.h"

#include "data/Tdm_datenbank.h"

#include <QHash>

#include <algorithm>
#include <numeric>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace basis;

namespace closing {

namespace {

// Only what the grid, the totals and the report show. A left join: a sale stays
// in the journal when its article is deleted later (it shows its number). The
// exhibitors' names come from memory: there are few of them.
const QString kJournalSql = QStringLiteral(
    "select a.Artikelgruppe, b.Erfassung, b.Artikel, coalesce(a.Name_AR, b.Artikel), a.Einheit, "
    "coalesce(b.Zusatztext1, ''), b.Menge, b.Preis, b.Rabatt, b.MwStProzent, b.Barverkauf_nr "
    "from Barverkaeufe b left join Artikelstamm a %1 on a.Artikel = b.Artikel "
    "where b.Firma = ? and b.Kassa = ? and b.Erfassung >= ? and b.Erfassung < ?%2");

// Texts that repeat on many rows (the units), made once and shared:
// looked up by their bytes, without copying them.
class Textvorrat {
public:
    int nummer(QByteArrayView roh) {
        const std::string_view schluessel(roh.data(), size_t(roh.size()));
        if (const auto it = m_nummer.find(schluessel); it != m_nummer.end()) return it->second;
        m_texte << QString::fromUtf8(roh);
        return m_nummer.emplace(schluessel, int(m_texte.size() - 1)).first->second;
    }
    const QString& text(int nummer) const { return m_texte.at(nummer); }

private:
    struct Hash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    std::unordered_map<std::string, int, Hash, std::equal_to<>> m_nummer;
    QStringList m_texte;
};

// The exhibitors (article groups) by number with their rank in name order;
// equal names share a rank. A position whose article or group is gone has no
// exhibitor: an empty name, first.
struct Ausstellerliste {
    QHash<qint64, int> nummer; // group → index
    QStringList namen{QString()};
    QVector<int> rang{0};

    explicit Ausstellerliste(data::Verbindung& v) {
        v.jedeZeile(QStringLiteral("select Artikelgruppe, coalesce(Name_AG, '') from Artikelgruppen"), {},
                    [this](const QVariantList& z) {
                        nummer.insert(z.at(0).toLongLong(), int(namen.size()));
                        namen << z.at(1).toString();
                    });
        QVector<int> folge(namen.size());
        std::iota(folge.begin(), folge.end(), 0);
        std::sort(folge.begin(), folge.end(),
                  [this](int a, int b) { return QString::compare(namen.at(a), namen.at(b)) < 0; });
        rang.resize(namen.size());
        for (int i = 0, r = 0; i < folge.size(); ++i) {
            if (i > 0 && namen.at(folge.at(i)) != namen.at(folge.at(i - 1))) ++r;
            rang[folge.at(i)] = r;
        }
    }
    int index(const data::Cursor& c, int spalte) const { return c.istNull(spalte) ? 0 : nummer.value(c.ganz(spalte), 0); }
};

// The stored order (VAT rate, exhibitor, article name, info text, time), sorted
// here rather than by the database: the server sorts text by its own collation,
// and a month's rows sort faster in memory. VAT rates and exhibitors are few:
// the rows are first put into their buckets by those two, and only within a
// bucket are names compared.
void inJournalordnung(QVector<Journalzeile>& zeilen, const QVector<int>& ausstellerRang) {
    QVector<qint64> saetze;
    for (const Journalzeile& z : zeilen)
        if (!saetze.contains(z.MwStProzent.wert())) saetze << z.MwStProzent.wert();
    std::sort(saetze.begin(), saetze.end());
    const int raenge = ausstellerRang.isEmpty() ? 1 : *std::max_element(ausstellerRang.begin(), ausstellerRang.end()) + 1;
    QVector<int> eimer(zeilen.size());
    QVector<int> anfang(saetze.size() * raenge + 1, 0);
    for (int i = 0; i < zeilen.size(); ++i) {
        const int satz = int(std::lower_bound(saetze.begin(), saetze.end(), zeilen.at(i).MwStProzent.wert()) - saetze.begin());
        eimer[i] = satz * raenge + ausstellerRang.at(i);
        ++anfang[eimer[i] + 1];
    }
    std::partial_sum(anfang.begin(), anfang.end(), anfang.begin());
    QVector<int> folge(zeilen.size());
    QVector<int> frei = anfang;
    for (int i = 0; i < zeilen.size(); ++i) folge[frei[eimer[i]]++] = i;
    auto vorher = [&zeilen](int x, int y) {
        const Journalzeile &a = zeilen.at(x), &b = zeilen.at(y);
        if (const int c = QString::compare(a.Name_AR, b.Name_AR)) return c < 0;
        if (!a.Zusatztext1.isEmpty() || !b.Zusatztext1.isEmpty())
            if (const int c = QString::compare(a.Zusatztext1, b.Zusatztext1)) return c < 0;
        if (a.Erfassung != b.Erfassung) return a.Erfassung < b.Erfassung;
        return x < y;
    };
    for (int e = 0; e + 1 < anfang.size(); ++e) std::sort(folge.begin() + anfang[e], folge.begin() + anfang[e + 1], vorher);
    // In place, cycle by cycle: a second copy of a month's rows would cost more
    // in fresh memory than the moves.
    for (int k = 0; k < folge.size(); ++k) {
        if (folge[k] == k) continue;
        Journalzeile erste = std::move(zeilen[k]);
        int j = k;
        while (folge[j] != k) {
            const int von = folge[j];
            zeilen[j] = std::move(zeilen[von]);
            folge[j] = j;
            j = von;
        }
        zeilen[j] = std::move(erste);
        folge[j] = j;
    }
}

} // namespace

Geld JournalMwSt(Prozent satz, Geld betrag) {
    // Rounded once, from the exact net: rate / 100 × gross × 100 / (100 + rate).
    if (satz.wert() == -10000) return Geld::roh(rundenHalbGerade(__int128(betrag.wert()) * satz.wert(), 10000));
    return MwStAusBrutto(betrag, satz);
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
    const Ausstellerliste aussteller(dm.haupt());
    Textvorrat einheiten;
    QVector<int> ausstellerRang;
    while (c.naechste()) {
        Journalzeile z;
        const int ag = aussteller.index(c, 0);
        z.Name_AG = aussteller.namen.at(ag);
        z.Artikel = c.text(2);
        z.Name_AR = c.text(3);
        if (!c.istNull(4)) z.Einheit = einheiten.text(einheiten.nummer(c.utf8(4)));
        z.Zusatztext1 = c.text(5);
        z.Erfassung = c.zeit(1);
        z.Menge = Menge::ausDouble(c.zahl(6));
        z.Betrag = PositionsBetrag(z.Menge, Geld::ausDouble(c.zahl(7)), Prozent::ausDouble(c.zahl(8)));
        z.MwStProzent = Prozent::ausDouble(c.zahl(9));
        z.Barverkauf_nr = int(c.ganz(10));
        j.gesamt += z.Betrag;
        j.gesamtMwSt += JournalMwSt(z.MwStProzent, z.Betrag);
        j.zeilen << std::move(z);
        ausstellerRang << aussteller.rang.at(ag);
    }
    inJournalordnung(j.zeilen, ausstellerRang);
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
