/*
 * Moves the closed sale rows of old daily closings, and the older cash-book rows, from the live
 * tables into the archive tables and back again. verschieben reads the distinct closing times
 * before the chosen date, works out how far to go, and then moves each closing's rows through
 * umziehen, which copies only the columns both tables share and deletes the originals. Each
 * closing commits on its own, and when asked, one outer transaction wraps them all. zurueckholen
 * moves every archived row back in one transaction and clears the Verschoben flags.
 */
#include "maintenance/Beschleunigung.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"

#include <QStringList>
#include <optional>

namespace maintenance {

namespace {

// The columns both tables share, in the order of the first: archive tables of
// older databases lack columns added to the live table later.
QString gemeinsameSpalten(data::Verbindung& v, const QString& von, const QString& nach) {
    // The target's names are lower-cased so that the match ignores case. For example, a source
    // with A, b, C and a target with a, B give "A, b".
    QStringList ziel;
    for (const QString& s : v.spalten(nach))
        ziel << s.toLower();
    // Keeps the source's spelling and order, so the insert list and the select list are the same
    // string.
    QStringList l;
    for (const QString& s : v.spalten(von))
        if (ziel.contains(s.toLower())) l << s;
    return l.join(QStringLiteral(", "));
}

// Moves the rows matching `bedingung` from one table to the other: the copy and
// the delete belong to the caller's transaction.
void umziehen(data::Verbindung& v, const QString& von, const QString& nach, const QString& bedingung,
              const QVariantList& werte) {
    const QString spalten = gemeinsameSpalten(v, von, nach);
    // %3 is used twice: once as the insert list and once as the select list. The condition is
    // pasted into the text and only its values are bound, so the copy and the delete below pick
    // the same rows.
    v.ausfuehren(QStringLiteral("insert into %1 (%3) select %3 from %2 where %4").arg(nach, von, spalten, bedingung),
                 werte);
    // Runs after the copy, so inside the caller's transaction a row is never deleted before its
    // copy exists.
    v.ausfuehren(QStringLiteral("delete from %1 where %2").arg(von, bedingung), werte);
}

const QString kBarverkaeufe = QStringLiteral("Barverkaeufe");
const QString kBarverkaeufeArchiv = QStringLiteral("BarverkaeufeVerschieben");
const QString kKassenbuch = QStringLiteral("Kassenbuch");
const QString kKassenbuchArchiv = QStringLiteral("KassenbuchVerschieben");

} // namespace

Beschleunigung::Beschleunigung(data::Tdm_datenbank& dm) : m_dm(dm) {}

bool Beschleunigung::datumErlaubt(const QDate& datum, const QDate& heute) {
    // Strict comparison: a date exactly 60 days back is refused, and one 61 days back is accepted.
    return heute.addDays(-60) > datum;
}

int Beschleunigung::verschieben(const QDate& datum, bool inEinerTransaktion,
                                const std::function<void(int, int)>& fortschritt) {
    data::Verbindung& v = m_dm.haupt();
    // The times as stored: bound back unchanged, they match their rows exactly.
    QVariantList zeiten;
    // Only closings with Status = 1 whose time lies before midnight of `datum`, oldest first.
    for (const data::Zeile& z :
         v.lesen(QStringLiteral("select distinct Tagesabrechnung from Barverkaeufe where Tagesabrechnung < ? and "
                                "Status = 1 order by Tagesabrechnung asc"),
                 {QDateTime(datum, QTime(0, 0))}))
        zeiten << z[0];
    // Bounds every tenth closing from the first, never the last one itself.
    int groessteGrenze = -1;
    // Worked example: with 25 closings, k takes 0, 10 and 20, and 20 < 24, so 20 closings move.
    // With 11 closings only k = 0 qualifies, so nothing moves. With 0 or 1 closing the loop never
    // runs and the value stays -1.
    for (int k = 0; k < zeiten.size() - 1; k += 10)
        groessteGrenze = k;
    // Returns before any transaction is opened. A value of 0 still goes on, so with 2 to 11
    // closings only the cash-book step below runs.
    if (groessteGrenze < 0) return 0;

    std::optional<data::Transaktion> alles;
    // The outer transaction is opened before the step transactions and committed after the last of
    // them, only when inEinerTransaktion is set.
    if (inEinerTransaktion) alles.emplace(v, QStringLiteral("Kasse beschleunigen"));
    {
        data::Transaktion t(v, QStringLiteral("Kassenbuch verschieben"));
        // Cash-book rows older than the first closing go first, because the loop only moves rows
        // up to each following closing.
        umziehen(v, kKassenbuch, kKassenbuchArchiv, QStringLiteral("Datum < ?"), {zeiten[0]});
        t.commit();
    }
    for (int i = 0; i < groessteGrenze; ++i) {
        data::Transaktion t(v, QStringLiteral("Tagesabrechnung verschieben"));
        umziehen(v, kBarverkaeufe, kBarverkaeufeArchiv, QStringLiteral("Tagesabrechnung = ? and Status = 1"),
                 {zeiten[i]});
        // The cash-book rows before the next closing's time go along with closing i, so the
        // archived cash book ends where the archived closings end.
        umziehen(v, kKassenbuch, kKassenbuchArchiv, QStringLiteral("Datum < ?"), {zeiten[i + 1]});
        // The flag changes in the same transaction as the rows, so Tagesabrechnungen always agrees
        // with where the rows are.
        v.ausfuehren(QStringLiteral("update Tagesabrechnungen set Verschoben = 1 where Tagesabrechnung = ?"),
                     {zeiten[i]});
        t.commit();
        // Reported after the commit, so the count shows closings that are really done.
        if (fortschritt) fortschritt(i + 1, groessteGrenze);
    }
    if (alles) alles->commit();
    return groessteGrenze;
}

int Beschleunigung::zurueckholen() {
    data::Verbindung& v = m_dm.haupt();
    data::Transaktion t(v, QStringLiteral("Daten zurückholen"));
    // Counted before the move, because afterwards the archive table is empty.
    const int zeilen = v.wert(QStringLiteral("select count(*) from BarverkaeufeVerschieben")).toInt();
    // "1 = 1" matches every row and binds no values.
    umziehen(v, kBarverkaeufeArchiv, kBarverkaeufe, QStringLiteral("1 = 1"), {});
    umziehen(v, kKassenbuchArchiv, kKassenbuch, QStringLiteral("1 = 1"), {});
    v.ausfuehren(QStringLiteral("update Tagesabrechnungen set Verschoben = 0 where Verschoben <> 0"));
    t.commit();
    return zeilen;
}

} // namespace maintenance
