/*
 * Empties groups of tables for a fresh start. anweisungen maps each group to its statements.
 * loeschen first checks the sales lock for Erfassungen, then runs each statement through a helper
 * that ignores basis::Fehler for statements marked fehlerEgal. For Nummernkreise it rebuilds the
 * number tables with a zero counter, and at the end it writes the group's done text to the
 * protocol. gruppentexte supplies each group's button names, caption, question and message, and
 * allesLoeschen runs the groups in the order of alleGruppen.
 */
#include "maintenance/Datenbankinitialisierung.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"

namespace maintenance {

namespace {

// One statement of a group. Brace lists that give only the SQL leave fehlerEgal false, so those
// failures propagate.
struct Anweisung {
    const char* sql;
    bool fehlerEgal = false; // tables a database may lack
};

// The statements of one group, run in list order. Nummernkreise has none here, because loeschen
// handles it through kNummerntabellen.
QList<Anweisung> anweisungen(Loeschgruppe g) {
    switch (g) {
    case Loeschgruppe::Erfassungen:
        return {{"delete from Artikelpositionen"},
                {"delete from Angebotspositionen"},
                {"delete from Angebotevorlagen"},
                {"delete from ArtikelpositionenVorschau"},
                {"delete from Barverkaeufe"},
                {"delete from BarverkaeufeVerschieben"},
                {"delete from BarverkaeufeGastro"},
                {"delete from Gastropositionen"},
                {"delete from Journal"},
                {"delete from Sammelfakturen"},
                {"delete from Textbausteine"},
                {"delete from Protokoll"},
                {"delete from KundenbriefeVorlagen"},
                {"delete from Kundenbriefe"},
                {"delete from Ausgaben"},
                {"delete from Kassenbuch"},
                {"delete from KassenbuchVerschieben"},
                {"delete from Bestellungen", true},
                // The sums each closing kept go with the sales they summed.
                {"delete from TagesabrechnungAussteller", true},
                {"delete from TagesabrechnungSummen", true},
                {"delete from Tagesabrechnungen", true},
                {"delete from TseTransaktionen", true}};
    case Loeschgruppe::Statistiken:
        return {{"delete from Kundenstatistik"}, {"delete from Artikelstatistik"}};
    case Loeschgruppe::Kunden:
        // Customer 0 stays; every other customer row and all special conditions go.
        return {{"delete from Kundenstamm where Kunde <> 0"}, {"delete from Sonderkonditionen"}};
    case Loeschgruppe::Artikel:
        // The dependent article tables are emptied before Artikelstamm and Artikelgruppen. The
        // last statement puts group 1 back so that the table is never left empty.
        return {{"delete from LagerChronologie"},
                {"delete from Seriennummern"},
                {"delete from Stuecklisten"},
                {"delete from Artikelstamm"},
                {"delete from Artikelgruppen"},
                {"Insert into Artikelgruppen (Artikelgruppe,Name_AG) VALUES(1,'Allgemein')"}};
    case Loeschgruppe::Lieferanten:
        return {{"delete from Lieferanten", true}};
    case Loeschgruppe::Nummernkreise:
        return {};
    }
    // Reached only for values outside the enum: no statements.
    return {};
}

struct Nummerntabelle {
    const char* tabelle;
    const char* zaehler;
    bool fehlerEgal;
};

// Table, counter column, and whether errors are ignored. Only BestellNummern may be missing. Both
// Barverkauf tables use the same counter column name.
const Nummerntabelle kNummerntabellen[] = {
    {"LieferscheinNummern", "Letzte_LS_Nummer", false},
    {"Angebotsnummern", "Letzte_AN_Nummer", false},
    {"AuftragsNummern", "Letzte_AT_Nummer", false},
    {"RechnungsNummern", "Letzte_RE_Nummer", false},
    {"RechnungsNummernIntern", "Letzte_RE_Nummer_Int", false},
    {"BarverkaufNummern", "Letzte_BV_Nummer", false},
    {"BarverkaufNummernGastro", "Letzte_BV_Nummer", false},
    {"BestellNummern", "Letzte_BE_Nummer", true},
};

} // namespace

// Erfassungen comes first, so a refusal from erfassungenGesperrt stops allesLoeschen before any
// table is touched.
QList<Loeschgruppe> alleGruppen() {
    return {Loeschgruppe::Erfassungen, Loeschgruppe::Statistiken, Loeschgruppe::Kunden,
            Loeschgruppe::Artikel,     Loeschgruppe::Lieferanten, Loeschgruppe::Nummernkreise};
}

// Only Erfassungen and Artikel are marked sichtbar. The erledigt text also becomes the protocol
// entry in loeschen.
Gruppentexte gruppentexte(Loeschgruppe g) {
    switch (g) {
    case Loeschgruppe::Erfassungen:
        return {"btn_erfassungen",
                "cb_erfassungen",
                QStringLiteral("1 Barverkäufe löschen"),
                true,
                QStringLiteral("Sämtliche Erfassungsdaten wirklich löschen?"),
                QStringLiteral("Erfassungsdaten wurden gelöscht")};
    case Loeschgruppe::Statistiken:
        return {"btn_statistiken",
                "cb_statistiken",
                QStringLiteral("2 Statistiken löschen"),
                false,
                QStringLiteral("Sämtliche Statsitiken wirklich löschen?"),
                QStringLiteral("Statistiken wurden gelöscht")};
    case Loeschgruppe::Kunden:
        return {"btn_kunden",
                "cb_kunden",
                QStringLiteral("3 Kunden löschen"),
                false,
                QStringLiteral("Sämtliche Kunden wirklich löschen?"),
                QStringLiteral("Kunden wurden gelöscht")};
    case Loeschgruppe::Artikel:
        return {"btn_artikel",
                "cb_artikel",
                QStringLiteral("2 Artikel löschen"),
                true,
                QStringLiteral("Sämtliche Artikel wirklich löschen?"),
                QStringLiteral("Artikeln wurden gelöscht")};
    case Loeschgruppe::Lieferanten:
        return {"btn_lieferanten",
                "cb_lieferanten",
                QStringLiteral("5 Lieferanten löschen"),
                false,
                QStringLiteral("Sämtliche Lieferanten wirklich löschen?"),
                QStringLiteral("Lieferanten wurden gelöscht")};
    case Loeschgruppe::Nummernkreise:
        return {"btn_nummernkreise",
                "cb_nummernkreise",
                QStringLiteral("6 Nummernkreise löschen"),
                false,
                QStringLiteral("Sämtliche Nummerkreise wirklich löschen?"),
                QStringLiteral("Nummernkreise wurden neu angelegt")};
    }
    // Value-initialised for an out-of-range group: null names, empty texts, not visible.
    return {};
}

Datenbankinitialisierung::Datenbankinitialisierung(data::Tdm_datenbank& dm, int firma, bool fiskal)
    : m_dm(dm), m_firma(firma), m_fiskal(fiskal) {}

// Both the live and the archived sales are checked, because archived receipts count as well.
QString Datenbankinitialisierung::erfassungenGesperrt() {
    // Also with the fiscal mode switched off: the chain must never start again
    // under the same register id and key, nor the TSE's records vanish.
    for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"}) {
        // A row counts as fiscal when JWSSignatur is set to anything other than empty or 'A', or
        // when sig is non-empty. coalesce turns null into the empty string, and "limit 1" stops at
        // the first hit.
        const bool fiskalisch =
            m_dm.haupt()
                // 'A' is the column's default on unsigned rows.
                .ersteZeile(QStringLiteral("select 1 from %1 where coalesce(JWSSignatur, '') not in ('', 'A') or "
                                           "coalesce(sig, '') <> '' limit 1")
                                .arg(QLatin1String(tabelle)))
                .has_value();
        // The first table with a hit decides. The empty string returned at the end means deleting
        // is allowed.
        if (fiskalisch)
            return QStringLiteral("Barverkäufe können nicht gelöscht werden: es gibt signierte oder von der TSE "
                                  "protokollierte Belege. Sie sind die gesetzlichen Aufzeichnungen der Kasse.");
    }
    return {};
}

void Datenbankinitialisierung::loeschen(Loeschgruppe g, const QDate& heute) {
    data::Verbindung& v = m_dm.haupt();
    // The check runs before any statement, so a refused Erfassungen deletes nothing.
    if (g == Loeschgruppe::Erfassungen) {
        const QString grund = erfassungenGesperrt();
        if (!grund.isEmpty()) throw basis::Fehler(grund);
    }
    // Only basis::Fehler can be ignored. Any other exception propagates even when fehlerEgal is
    // set.
    const auto laufen = [&](const QString& sql, const QVariantList& werte, bool fehlerEgal) {
        try {
            v.ausfuehren(sql, werte);
        } catch (const basis::Fehler&) {
            if (!fehlerEgal) throw;
        }
    };
    for (const Anweisung& a : anweisungen(g))
        laufen(QString::fromLatin1(a.sql), {}, a.fehlerEgal);
    if (g == Loeschgruppe::Nummernkreise) {
        // The digits yyyymmdd: for year Y, month 7 and day 4 it gives Y·10000 + 704.
        const int periode = heute.year() * 10000 + heute.month() * 100 + heute.day();
        for (const Nummerntabelle& n : kNummerntabellen) {
            // Each number table is emptied, then gets one row for m_firma with its counter at 0.
            // For BestellNummern, failures of both statements are ignored.
            laufen(QStringLiteral("delete from %1").arg(QLatin1String(n.tabelle)), {}, n.fehlerEgal);
            laufen(QStringLiteral("insert into %1 (Firma, Periode, %2) values (?, ?, 0)")
                       .arg(QLatin1String(n.tabelle), QLatin1String(n.zaehler)),
                   {m_firma, periode}, n.fehlerEgal);
        }
    }
    // Reached only when no statement threw, so the protocol never records a group that failed.
    m_dm.protokoll(gruppentexte(g).erledigt);
}

void Datenbankinitialisierung::allesLoeschen(const QDate& heute) {
    for (Loeschgruppe g : alleGruppen())
        loeschen(g, heute);
}

} // namespace maintenance
