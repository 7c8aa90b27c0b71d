/*
 * Describes each register table as a list of Spalte values and turns those lists into CREATE
 * TABLE, CREATE INDEX and ALTER TABLE statements for the connection's SQL dialect.
 * hauptdatenbankAnlegen builds a new main database in one transaction: tables, then indexes,
 * reference rows, seeded number ranges and the schema version. aktualisieren and erweitern bring
 * an existing database up to these definitions inside a transaction. They add only what is missing
 * and return the statements they ran; when any ran, they call anweisungenVerwerfen on the
 * connection. The single sale-column list from barverkaufSpalten feeds the sale and archive
 * tables, the upgrade, archivAnlegen and BarverkaufSchema.
 */
#include "data/Schema.h"

#include "basis/Fehler.h"
#include "data/Transaktion.h"
#include "data/Verbindung.h"

#include <QDate>
#include <algorithm>

using namespace basis;

namespace data {

namespace {

using T = Spaltentyp;

// standard is SQL text that createTable places after DEFAULT exactly as written, so text defaults
// carry their own quotes, as in "'A'". createTable adds a DEFAULT clause only when standard is not
// empty.
Spalte sp(const char* name, T typ, int laenge = 0, bool notNull = false, const char* standard = "") {
    return Spalte{QString::fromLatin1(name), typ, laenge, notNull, QString::fromLatin1(standard)};
}
// Same as sp, with NOT NULL and no default.
Spalte nn(const char* name, T typ, int laenge = 0) { return sp(name, typ, laenge, true); }

// Appends the numbered columns praefix + i + suffix for i from von to bis inclusive. For example,
// reihe(s, "Menge", 1, 30, ...) adds Menge1 to Menge30, and von greater than bis adds nothing.
void reihe(QList<Spalte>& s, const char* praefix, int von, int bis, T typ, int laenge = 0,
           const char* suffix = "", const char* standard = "") {
    for (int i = von; i <= bis; ++i) {
        const QString n = QString::fromLatin1(praefix) + QString::number(i) + QString::fromLatin1(suffix);
        s << Spalte{n, typ, laenge, false, QString::fromLatin1(standard)};
    }
}

// Records the statement only after v.ausfuehren has returned, so protokoll lists what ran. Callers
// that need no record, such as the creation of a new database, pass nullptr.
void ausfuehren(Verbindung& v, const QString& sql, QStringList* protokoll = nullptr) {
    v.ausfuehren(sql);
    if (protokoll) *protokoll << sql;
}

// An empty pk leaves out the PRIMARY KEY clause; pk may name several columns, as "Firma, Kunde"
// does.
Tabelle tab(const char* name, QList<Spalte> spalten, const char* pk = "") {
    return Tabelle{QString::fromLatin1(name), std::move(spalten), QString::fromLatin1(pk)};
}

// Tables that the register only empties on a new start; a few columns suffice.
Tabelle nebentabelle(const char* name) {
    // The same six columns for every side table, none of them with NOT NULL or a default.
    return tab(name, {sp("Firma", T::SmallInt), sp("ID", T::Int), sp("Periode", T::Int), sp("Daten", T::Memo),
                      sp("Benutzer", T::Text, 50), sp("Benutzerdatum", T::DatumZeit)});
}

// One counter row per company and period; hauptdatenbankAnlegen seeds each table with counter 0
// for company 1.
Tabelle nummerntabelle(const char* name, const char* zaehler) {
    return tab(name, {sp("Firma", T::SmallInt), sp("Periode", T::Int), sp(zaehler, T::Int)});
}

// Used by both haupttabellen and lokaltabellen, so the main and the local database get identical
// position tables.
QList<Spalte> artikelpositionSpalten() {
    QList<Spalte> s{nn("ID_Artikelposition", T::Int),
                    sp("Artikel", T::Text, 15),
                    sp("ArtikelName", T::Text, 50),
                    sp("Menge", T::Float, 0, false, "0"),
                    sp("Preis", T::Float, 0, false, "0"),
                    sp("Rabatt", T::Float, 0, false, "0"),
                    sp("Text", T::Text, 200),
                    sp("Gesamt", T::Float, 0, false, "0"),
                    sp("Einheit", T::Text, 10),
                    sp("Einkaufspreis", T::Float, 0, false, "0"),
                    sp("Baustein", T::Text, 50),
                    sp("Formel", T::Memo),
                    sp("FormelDrucken", T::SmallInt, 0, false, "0"),
                    sp("Info", T::Text, 50),
                    sp("Zusatztext1", T::Memo)};
    reihe(s, "Menge", 1, 30, T::Float, 0, "", "0");
    s << sp("Groesse", T::SmallInt, 0, false, "-17") << sp("Groessenbezeichnung", T::Text, 100)
      << sp("Kopftext", T::Memo) << sp("Fusstext", T::Memo) << sp("Seriennummer", T::Text, 200)
      << sp("AnzahlTickets", T::Int, 0, false, "0");
    return s;
}

// The column order here is the CREATE TABLE order. Columns given a default, for example Aktiv and
// IstKassaArtikel 1 or Favoritenreihenfolge and ReihenfolgeInGruppe -1, take it on any insert that
// leaves them out.
QList<Spalte> artikelstammSpalten() {
    QList<Spalte> s{nn("Artikel", T::Text, 15), sp("Name_AR", T::Text, 50), sp("Beschreibung_AR", T::Memo),
                    sp("Artikelgruppe", T::Int, 0, false, "1")};
    reihe(s, "Preis", 1, 6, T::Float, 0, "", "0");
    s << sp("Einkaufspreis", T::Float, 0, false, "0") << sp("Suchbegriff", T::Text, 50)
      << sp("Einheit", T::Text, 10) << sp("Skontofaehig", T::Int, 0, false, "0")
      << sp("Rabattfaehig", T::Int, 0, false, "1") << sp("MWST", T::Int, 0, false, "1")
      << sp("Markierung", T::Int, 0, false, "0");
    // Interleaved pairs: Betrag_Verminderung_1, Menge_Verminderung_1, then the pair for 2, then
    // the pair for 3.
    for (int i = 1; i <= 3; ++i) {
        s << Spalte{QStringLiteral("Betrag_Verminderung_%1").arg(i), T::Float, 0, false, "0"}
          << Spalte{QStringLiteral("Menge_Verminderung_%1").arg(i), T::Float, 0, false, "0"};
    }
    s << sp("Benutzer", T::Text, 50) << sp("Benutzerdatum", T::DatumZeit) << sp("Lagerbestand", T::Float, 0, false, "0")
      << sp("BenutzerSession", T::Text, 50) << sp("ErloesKontoInland", T::Text, 20)
      << sp("ErloesKontoAusland", T::Text, 20) << sp("ErloesKontoEU", T::Text, 20) << sp("Seriennummer", T::Text, 200)
      << sp("EANCode", T::Text, 50) << sp("Bildpfad", T::Text, 255);
    for (const char* n : {"BildAufRechnung", "BildAufLieferschein", "BildAufAuftrag", "BildAufAngebot", "BildAufBestellung"})
        s << sp(n, T::Int, 0, false, "0");
    s << sp("Lagerort", T::Text, 50) << sp("Mindestbestand", T::Float, 0, false, "0")
      << sp("Lagerfuehrung", T::Int, 0, false, "0");
    // Four columns per supplier in a fixed order: Lieferant1, Lieferant1Name,
    // Lieferant1Einkaufspreis, FremdartikelnummerLieferant1, then the same for 2. The text columns
    // get no default.
    for (int i = 1; i <= 2; ++i) {
        s << Spalte{QStringLiteral("Lieferant%1").arg(i), T::Int, 0, false, "0"}
          << Spalte{QStringLiteral("Lieferant%1Name").arg(i), T::Text, 50, false, {}}
          << Spalte{QStringLiteral("Lieferant%1Einkaufspreis").arg(i), T::Float, 0, false, "0"}
          << Spalte{QStringLiteral("FremdartikelnummerLieferant%1").arg(i), T::Text, 50, false, {}};
    }
    for (const char* n : {"Name_AR_e", "Name_AR_f", "Name_AR_s", "Name_AR_n"}) s << sp(n, T::Text, 50);
    for (const char* n : {"Beschreibung_AR_e", "Beschreibung_AR_f", "Beschreibung_AR_s", "Beschreibung_AR_n"})
        s << sp(n, T::Memo);
    s << sp("Anlagedatum", T::DatumZeit);
    reihe(s, "Sonstiges", 1, 5, T::Text, 100);
    s << sp("HilfDouble1", T::Text, 50) << sp("HilfString1", T::Text, 100) << sp("Hauptnummer", T::Text, 50)
      << sp("Subnummer", T::Text, 50) << sp("ID_GS", T::Int, 0, false, "0");
    // Lager1 to Lager30, each with default 0.
    reihe(s, "Lager", 1, 30, T::Float, 0, "", "0");
    s << sp("IstKuechenArtikel", T::Int, 0, false, "0") << sp("IstSchankArtikel", T::Int, 0, false, "0");
    // EANCode1 to EANCode30 sit next to the single EANCode column, and only that one is indexed
    // (ix_artikelstamm_ean).
    reihe(s, "EANCode", 1, 30, T::Text, 50);
    s << sp("IstFavorit", T::Int, 0, false, "0") << sp("Favoritenreihenfolge", T::Int, 0, false, "-1")
      << sp("ButtonFarbe", T::Int, 0, false, "12632256") << sp("Aktiv", T::Int, 0, false, "1")
      << sp("IstKassaArtikel", T::Int, 0, false, "1") << sp("ReihenfolgeInGruppe", T::Int, 0, false, "-1")
      << sp("Buttontext1", T::Text, 50) << sp("Buttontext2", T::Text, 50);
    for (const char* n : {"IstBeilage", "IstStueckliste", "BestandSammelArtikel", "SammelArtikelUmrechnung",
                          "NichtSteuerpflichtig"})
        s << sp(n, T::Int, 0, false, "0");
    // The unnumbered BestandSammelArtikel and SammelArtikelUmrechnung were added just above; these
    // two lines add the numbers 2 to 5.
    reihe(s, "BestandSammelArtikel", 2, 5, T::Int, 0, "", "0");
    reihe(s, "SammelArtikelUmrechnung", 2, 5, T::Int, 0, "", "0");
    s << sp("OrderManFarbe", T::Int, 0, false, "0") << sp("HatSeriennummern", T::Int, 0, false, "0")
      << sp("PLU", T::Int, 0, false, "0") << sp("PreisAenderbar", T::Int, 0, false, "1")
      << sp("AnzahlTickets", T::Int, 0, false, "0") << sp("Preiskalkulation", T::Float, 0, false, "0")
      << sp("UmrechnungAEHinWEH", T::Float, 0, false, "1") << sp("BildAufKasse", T::Int, 0, false, "0")
      << sp("IstGebaeckArtikel", T::Int, 0, false, "0") << sp("Pfandartikel", T::Text, 50)
      << sp("HandyButtontext1", T::Text, 50) << sp("HandyButtontext2", T::Text, 50);
    return s;
}

// Shared by Kassenbuch and KassenbuchVerschieben, so both tables have identical columns, none of
// them with NOT NULL or a default.
QList<Spalte> kassenbuchSpalten() {
    QList<Spalte> s{sp("Firma", T::SmallInt),          sp("ID_Kassenbuch", T::Int),
                    sp("Periode", T::Int),             sp("Datum", T::DatumZeit),
                    sp("Vorgang", T::Text, 50),        sp("EinnahmenBrutto", T::Float),
                    sp("Umsatzsteuer", T::Float),      sp("EnthalteneUmsatzsteuer", T::Float),
                    sp("AusgabenBrutto", T::Float),    sp("EnthalteneVorsteuer", T::Float),
                    sp("AusgabenNetto", T::Float)};
    reihe(s, "Sonstiges", 1, 4, T::Text, 100);
    s << sp("Markierung", T::SmallInt) << sp("Sperrung", T::SmallInt) << sp("Zahlungsart", T::SmallInt)
      << sp("Belegnummer", T::Text, 50);
    return s;
}

// A number-range table and the name of its counter column.
struct Nummernkreis {
    const char* tabelle;
    const char* zaehler;
};

// Each entry yields a table in haupttabellen and a seed row in hauptdatenbankAnlegen.
// BarverkaufNummern and BarverkaufNummernGastro are separate tables that use the same counter
// column name.
const Nummernkreis kNummernkreise[] = {
    {"LieferscheinNummern", "Letzte_LS_Nummer"},   {"Angebotsnummern", "Letzte_AN_Nummer"},
    {"AuftragsNummern", "Letzte_AT_Nummer"},       {"RechnungsNummern", "Letzte_RE_Nummer"},
    {"RechnungsNummernIntern", "Letzte_RE_Nummer_Int"}, {"BarverkaufNummern", "Letzte_BV_Nummer"},
    {"BarverkaufNummernGastro", "Letzte_BV_Nummer"}, {"BestellNummern", "Letzte_BE_Nummer"},
};

// One CREATE INDEX statement. spalten is inserted as written, so it may list several columns in
// their key order.
struct Index {
    const char* name;
    const char* tabelle;
    const char* spalten;
    const char* bedingung = nullptr; // a partial index: only the rows that meet it
};

// Lookups and max+1 numbering stay independent of the table size.
const Index kIndizes[] = {
    {"ix_artikelstamm_ean", "Artikelstamm", "EANCode"},
    {"ix_artikelstamm_gruppe", "Artikelstamm", "Artikelgruppe, ReihenfolgeInGruppe"},
    {"ix_artikelstamm_favorit", "Artikelstamm", "IstFavorit, Favoritenreihenfolge"},
    {"ix_artikelstamm_such", "Artikelstamm", "Suchbegriff"},
    // What the journal shows of an article, without reading its row.
    {"ix_artikelstamm_journal", "Artikelstamm", "Artikel, Name_AR, Einheit, Artikelgruppe"},
    {"ix_artikelgruppen_reihe", "Artikelgruppen", "IstKassaGruppe, Reihenfolge"},
    // A receipt is looked up by company, period and number: all three in the
    // index, so the planner never walks the company's rows instead.
    {"ix_barverkaeufe_beleg", "Barverkaeufe", "Barverkauf_nr, Periode_bv, Firma"},
    // One register's rows: the open ones (in time order; only they are in the index, so the
    // closing takes them out of it), those of a closing, those of a period. Each leads with
    // every column its statements fix, so the planner takes it also in a database that has
    // never been analysed. The period's index also holds what the article journal shows of a
    // position: a month's journal need not read fifty thousand wide rows.
    {"ix_barverkaeufe_kasse_offen", "Barverkaeufe", "Firma, Kassa, Status, Erfassung", "Status = 0"},
    {"ix_barverkaeufe_kasse_abrechnung", "Barverkaeufe", "Firma, Kassa, Tagesabrechnung"},
    {"ix_barverkaeufe_kassenzeit_journal", "Barverkaeufe",
     "Firma, Kassa, Erfassung, Artikel, Zusatztext1, Menge, Preis, Rabatt, MwStProzent, Barverkauf_nr"},
    {"ix_barverkaeufe_abrnr", "Barverkaeufe", "Firma, TagesabrechnungNummer"},
    {"ix_kassenbuch_id", "Kassenbuch", "Firma, ID_Kassenbuch"},
    {"ix_kassenbuch_datum", "Kassenbuch", "Firma, Datum"},
    {"ix_kbverschieben_datum", "KassenbuchVerschieben", "Firma, Datum"},
    {"ix_protokoll_zeit", "Protokoll", "DatumZeit"},
    // The closings of a period: time before register, so that a range of registers still
    // finds each closing's sums by equality.
    {"ix_tagesabrechnungen_tag", "Tagesabrechnungen", "Firma, Tagesabrechnung, Kassa"},
    {"ix_tagesabrechnungen_nr", "Tagesabrechnungen", "Firma, TagesabrechnungNummer"},
    {"ix_tabsummen_tag", "TagesabrechnungSummen", "Firma, Tagesabrechnung, Kassa"},
    {"ix_tabaussteller_tag", "TagesabrechnungAussteller", "Firma, Tagesabrechnung, Kassa"},
    // Archived closings are exported like live ones.
    {"ix_bvverschieben_kasse_abrechnung", "BarverkaeufeVerschieben", "Firma, Kassa, Tagesabrechnung"},
    {"ix_tsetransaktionen_kasse", "TseTransaktionen", "Firma, Kassa, Status, Tagesabrechnung"},
    {"ix_tsetransaktionen_tag", "TseTransaktionen", "Firma, Tagesabrechnung, Kassa"},
};

// The closing key: company, register and the closing's time stamp.
QList<Spalte> abrechnungsschluessel() {
    // All four are NOT NULL. Each closing table starts with them, so the four tables share the key
    // columns in the same order.
    return {nn("Firma", T::SmallInt), nn("Kassa", T::SmallInt), nn("Tagesabrechnung", T::DatumZeit),
            nn("TagesabrechnungNummer", T::Int)};
}

// What each daily closing summed when it was made: reports over months and
// years read these instead of every sale row again. Closed sales never change.
QList<Tabelle> abrechnungstabellen() {
    // kopf: one row per closing, with its receipt count, cash figures and signature data.
    QList<Spalte> kopf = abrechnungsschluessel();
    kopf << sp("SeqNoTransaction", T::Int) << sp("SteuerIDNr", T::Int) << sp("SteuerID", T::Text, 254)
         << sp("Belege", T::Int, 0, false, "0")
         // 1 while the closing's rows sit in the archive table (speed-up).
         << sp("Verschoben", T::SmallInt, 0, false, "0")
         // Cash the cash book expected at the closing and what the owner counted (empty: not counted).
         << sp("BargeldSoll", T::Float)
         << sp("BargeldGezaehlt", T::Float)
         // The last cash-book entry the expected cash took in: the next balance goes on from there.
         << sp("KassenbuchBis", T::Int);
    QList<Spalte> summen = abrechnungsschluessel();
    // summen: a row per closing and Zahlungsart, with a receipt count and ten sums that all
    // default to 0.
    summen << nn("Zahlungsart", T::SmallInt) << sp("Belege", T::Int, 0, false, "0");
    for (const char* n : {"Brutto", "Brutto2", "MwStA", "MwStB", "MwStC", "MwStD", "NettoA", "NettoB", "NettoC", "NettoD"})
        summen << sp(n, T::Float, 0, false, "0");
    // aussteller: a row per closing and Artikelgruppe, with quantity and amount.
    QList<Spalte> aussteller = abrechnungsschluessel();
    aussteller << nn("Artikelgruppe", T::Int) << sp("Name_AG", T::Text, 50) << sp("Menge", T::Float, 0, false, "0")
               << sp("Betrag", T::Float, 0, false, "0");
    // TSE transactions that are no receipt of their own: cash-book movements and
    // transactions finished as abandoned. Closed with the register's daily closing
    // like its sales, so every transaction the TSE signed reaches the export.
    QList<Spalte> tse{nn("Firma", T::SmallInt),        nn("Kassa", T::SmallInt),
                      nn("ID_TseTransaktion", T::Int), sp("Art", T::Text, 20),
                      sp("BonTyp", T::Text, 30),       sp("ClientID", T::Text, 50),
                      sp("TransaktionsNr", T::Long),   sp("Vorgangsart", T::Text, 30),
                      sp("Prozessdaten", T::Text, 255), sp("TseStart", T::Text, 30),
                      sp("TseEnde", T::Text, 30),      sp("Signaturzaehler", T::Long),
                      sp("JWSString", T::Memo),        sp("ID_Kassenbuch", T::Int),
                      sp("GvTyp", T::Text, 30),        sp("GvName", T::Text, 40),
                      sp("Betrag", T::Float, 0, false, "0"), sp("Umsatzsteuer", T::Float, 0, false, "0"),
                      sp("EnthalteneUmsatzsteuer", T::Float, 0, false, "0"), nn("Erfassung", T::DatumZeit),
                      sp("Angestellte", T::Text, 50),  sp("Status", T::SmallInt, 0, false, "0"),
                      nn("Tagesabrechnung", T::DatumZeit), sp("TagesabrechnungNummer", T::Int, 0, false, "0"),
                      sp("Bemerkung", T::Text, 150)};
    // Only TseTransaktionen gets a primary key. aktualisieren creates any of the four that is
    // missing and adds missing columns to the rest.
    return {tab("Tagesabrechnungen", kopf), tab("TagesabrechnungSummen", summen),
            tab("TagesabrechnungAussteller", aussteller), tab("TseTransaktionen", tse, "ID_TseTransaktion")};
}

// The archive must carry the sale table's columns in the same order: rows move with "select *".
void archivAnlegen(Verbindung& db, QStringList& gelaufen) {
    // An archive that already reports columns is left exactly as it is.
    if (!db.spalten(QStringLiteral("BarverkaeufeVerschieben")).isEmpty()) return;
    const QList<Spalte> definiert = Schema::barverkaufSpalten();
    Tabelle archiv = tab("BarverkaeufeVerschieben", {});
    // Walks the live table's actual columns rather than the definition, so the archive copies
    // their order, including columns an ALTER appended at the end. Known columns take their
    // definition with its defaults and NOT NULL, and unknown ones become nullable Memo. Example: a
    // Barverkaeufe that gained Umsatzzaehler by ALTER has it last, and so does the archive.
    for (const QString& name : db.spalten(QStringLiteral("Barverkaeufe"))) {
        auto it = std::find_if(definiert.begin(), definiert.end(),
                               [&name](const Spalte& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
        archiv.spalten << (it != definiert.end() ? *it : Spalte{name, T::Memo, 0, false, {}});
    }
    // Only this one statement goes into gelaufen.
    ausfuehren(db, Schema::createTable(archiv, db.dialekt()), &gelaufen);
}

// Indexes of older versions that no statement uses any more: they only slow down writing.
const char* const kAlteIndizes[] = {"ix_barverkaeufe_nr",          "ix_barverkaeufe_offen",     "ix_barverkaeufe_abrechnung",
                                    "ix_barverkaeufe_erfassung",   "ix_bvverschieben_id",       "ix_bvverschieben_nr",
                                    "ix_bvverschieben_abrechnung", "ix_tagesabrechnungen_zeit", "ix_tabsummen_zeit",
                                    "ix_tabaussteller_zeit",       "ix_barverkaeufe_kassenzeit"};

// On SQLite, looks up the exact name in sqlite_master. Otherwise it queries PostgreSQL's
// pg_indexes with the name lower-cased, because PostgreSQL folds unquoted identifiers to lower
// case.
bool indexVorhanden(Verbindung& db, const QString& name) {
    if (db.dialekt().name() == QLatin1String("sqlite"))
        return db.wert(QStringLiteral("select count(*) from sqlite_master where type = 'index' and name = ?"), {name})
                   .toInt() > 0;
    return db.wert(QStringLiteral("select count(*) from pg_indexes where indexname = ?"), {name.toLower()}).toInt() > 0;
}

// Example: the entry ix_barverkaeufe_kasse_offen becomes CREATE INDEX ix_barverkaeufe_kasse_offen
// ON Barverkaeufe (Firma, Kassa, Status, Erfassung) WHERE Status = 0.
QString indexAnweisung(const Index& i) {
    QString sql = QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                      .arg(QLatin1String(i.name), QLatin1String(i.tabelle), QLatin1String(i.spalten));
    if (i.bedingung) sql += QStringLiteral(" WHERE ") + QLatin1String(i.bedingung);
    return sql;
}

} // namespace

// The one definition of a sale row. It is used for Barverkaeufe and BarverkaeufeVerschieben in
// haupttabellen, for the missing columns in aktualisieren, for the archive's column types in
// archivAnlegen, and for BarverkaufSchema.
QList<Spalte> Schema::barverkaufSpalten() {
    QList<Spalte> s{nn("ID_Barverkaufspositionen", T::Int), nn("Firma", T::SmallInt), nn("Periode_bv", T::Int),
                    nn("Barverkauf_nr", T::Int),           nn("Position_X", T::Int),   nn("Filiale", T::Int),
                    nn("Kassa", T::SmallInt),              sp("Angestellte", T::Text, 50),
                    nn("Erfassung", T::DatumZeit),         nn("Kunde", T::Int),        nn("Artikel", T::Text, 15),
                    nn("Menge", T::Float),                 nn("Preis", T::Float),      nn("Rabatt", T::Float),
                    nn("Einkaufspreis", T::Float),         nn("Status", T::SmallInt),  sp("Benutzer", T::Text, 50),
                    sp("Benutzerdatum", T::DatumZeit),     nn("Tagesabrechnung", T::DatumZeit),
                    sp("BarBetrag", T::Float),             nn("Zahlungsart", T::SmallInt),
                    sp("Barbetrag2", T::Float),            sp("Zahlungsart2", T::SmallInt),
                    sp("Hinweis", T::Text, 150),           nn("KundeBruttoNetto", T::SmallInt)};
    for (const char* n : {"MWSTABetrag", "MWSTBBetrag", "MWSTCBetrag", "MWSTDBetrag"}) s << sp(n, T::Float);
    // Menge1 to Menge30 get no default from reihe here; the loop at the end gives them 0.
    reihe(s, "Menge", 1, 30, T::Float);
    s << sp("Groessenbezeichnung", T::Text, 100) << sp("KartenBelegNr", T::Int) << sp("Anfangsbestand", T::Float);
    reihe(s, "Entnahme", 1, 10, T::Float);
    reihe(s, "Einlage", 1, 10, T::Float);
    for (const char* n : {"NettoABetrag", "NettoBBetrag", "NettoCBetrag", "NettoDBetrag"}) s << sp(n, T::Float);
    s << sp("AngNr", T::Int) << sp("Seriennummer", T::Text, 200) << sp("AnzahlTickets", T::Int)
      << sp("Kartentyp", T::Int) << sp("Zusatztext1", T::Text, 200) << sp("Zusatztext2", T::Text, 200)
      << sp("Periode_au_merken", T::Int) << sp("Auftrag_nr_merken", T::Int) << sp("TagesabrechnungNummer", T::Int)
      << sp("Flag", T::Int) << sp("ArtikelGruppenSumme", T::Float) << sp("Zahlgeld", T::Float)
      << sp("Wechselgeld", T::Float) << sp("ArtikelMwSt", T::Float) << sp("AusserhausMwSt", T::Float)
      << sp("NichtSteuerpflichtig", T::Int) << sp("MwStProzent", T::Float)
      << sp("Signaturzertifikat", T::Memo, 0, false, "'A'") << sp("Zertifizierungsstellen", T::Memo, 0, false, "'A'")
      << sp("JWSSignatur", T::Memo, 0, false, "'A'") << sp("JWSString", T::Memo, 0, false, "'A'")
      // Turnover counter in cents: 64 bits, a busy shop passes 2^31 cents.
      << sp("Umsatzzaehler", T::Long) << sp("Zertifikat", T::Memo, 0, false, "'A'")
      << sp("hashTransactionItems", T::Text, 255) << sp("sig", T::Text, 255) << sp("seqNoTransaction", T::Int)
      << sp("DatumUhrzeitString", T::Text, 255) << sp("KassenID", T::Text, 50) << sp("SteuerIDNr", T::Int)
      << sp("SteuerID", T::Text, 254);
    // A new sale row takes 0 for numbers and an empty text where the register writes nothing.
    for (Spalte& x : s) {
        // Skips columns that already have a default, date-times and memos, so those stay NULL when
        // a row leaves them out. NOT NULL ones without a default, such as Erfassung and
        // Tagesabrechnung, must be written on every insert. Example: Menge1 gets DEFAULT 0,
        // Hinweis DEFAULT '', Erfassung nothing.
        if (!x.standard.isEmpty() || x.typ == T::DatumZeit || x.typ == T::Memo) continue;
        // '' is the quoted SQL literal for an empty text.
        x.standard = x.typ == T::Text ? QStringLiteral("''") : QStringLiteral("0");
    }
    return s;
}

// The list order is the CREATE order in hauptdatenbankAnlegen. The archive table takes the sale
// columns without a primary key.
QList<Tabelle> Schema::haupttabellen() {
    QList<Tabelle> t;
    t << tab("Barverkaeufe", barverkaufSpalten(), "ID_Barverkaufspositionen")
      << tab("BarverkaeufeVerschieben", barverkaufSpalten())
      << tab("Artikelstamm", artikelstammSpalten(), "Artikel")
      << tab("Artikelgruppen",
             {nn("Artikelgruppe", T::Int), sp("Name_AG", T::Text, 50), sp("Reihenfolge", T::Int, 0, false, "-1"),
              sp("Farbe", T::Int, 0, false, "33023"), sp("Aktiv", T::Int, 0, false, "1"),
              sp("IstKassaGruppe", T::Int, 0, false, "1")},
             "Artikelgruppe")
      << tab("Einstellungen",
             {sp("ArtikelPreisart", T::Int), sp("WebShopServerName", T::Text, 100),
              sp("WebShopDatenbankname", T::Text, 100), sp("WebShopBenutzer", T::Text, 100),
              sp("WebShopPasswort", T::Text, 100), sp("ServerFuerMobileKasseAktiv", T::Int),
              sp("KassenID", T::Text, 100), sp("RKSV", T::SmallInt)})
      << tab("Protokoll", {sp("DatumZeit", T::DatumZeit), sp("Aufzeichnung", T::Text, 255), sp("Benutzer", T::Text, 50)})
      << tab("Kassenbuch", kassenbuchSpalten()) << tab("KassenbuchVerschieben", kassenbuchSpalten())
      << tab("Firmenstamm",
             {nn("Firma", T::Int), sp("Name_FI", T::Text, 50), sp("Strasse_FI", T::Text, 50), sp("PLZ_FI", T::Text, 50),
              sp("Ort_FI", T::Text, 50), sp("Anschrift_FI", T::Memo), sp("Fusstext1", T::Memo),
              sp("Fusstext2", T::Memo), sp("Fusstext3", T::Memo), sp("Fusstext4", T::Memo)},
             "Firma")
      << tab("Kundenstamm",
             {nn("Firma", T::Int), nn("Kunde", T::Int), sp("Name_KU", T::Text, 60), sp("Zusatzname_KU", T::Text, 100),
              sp("Strasse_Hnr", T::Text, 100), sp("PLZ", T::Text, 15), sp("Ort", T::Text, 30),
              sp("Land", T::SmallInt), sp("TelefonPrivat", T::Text, 15), sp("EMail1", T::Text, 30),
              sp("UIDNummer", T::Text, 15), sp("Lieferadresse", T::Memo), sp("MWST", T::SmallInt)},
             "Firma, Kunde")
      << tab("Laender",
             {nn("Land", T::Int), sp("Name_LA", T::Text, 50), sp("Umrechnung", T::Float), sp("Waehrung", T::Text, 10)},
             "Land")
      << tab("Angestellte", {nn("ID_Ang", T::Int), sp("Name", T::Text, 50)}, "ID_Ang")
      << tab("Lagerorte", {nn("LagerortID", T::Int), sp("Name_LG", T::Text, 50)}, "LagerortID")
      << tab("Hilfstabelle", {sp("I1", T::Int)})
      << tab("Artikelpositionen", artikelpositionSpalten(), "ID_Artikelposition") << abrechnungstabellen();
    // These side tables get only the generic columns of nebentabelle.
    for (const char* n : {"Angebotspositionen", "Angebotevorlagen", "ArtikelpositionenVorschau", "Journal",
                          "Sammelfakturen", "Textbausteine", "Bestellungen", "Kundenstatistik", "Artikelstatistik",
                          "Sonderkonditionen", "Lieferanten", "Kundengruppen", "Stuecklisten", "BarverkaeufeGastro",
                          "Gastropositionen", "KundenbriefeVorlagen", "Kundenbriefe", "Lagerstamm", "Ausgaben",
                          "Seriennummern", "LagerChronologie"})
        t << nebentabelle(n);
    // One table per number range, named as in kNummernkreise.
    for (const Nummernkreis& n : kNummernkreise) t << nummerntabelle(n.tabelle, n.zaehler);
    return t;
}

// The local database holds only the position table, defined as in the main database.
QList<Tabelle> Schema::lokaltabellen() {
    return {tab("Artikelpositionen", artikelpositionSpalten(), "ID_Artikelposition")};
}

// Each column becomes "name type", then NOT NULL, then DEFAULT text. Example: sp("Menge", Float,
// 0, false, "0") becomes Menge followed by d.typ(Float, 0) and DEFAULT 0. Names and defaults go in
// unquoted, as written in the definitions.
QString Schema::createTable(const Tabelle& t, const SqlDialect& d) {
    QStringList teile;
    for (const Spalte& s : t.spalten) {
        QString def = QStringLiteral("%1 %2").arg(s.name, d.typ(s.typ, s.laenge));
        if (s.notNull) def += QStringLiteral(" NOT NULL");
        if (!s.standard.isEmpty()) def += QStringLiteral(" DEFAULT ") + s.standard;
        teile << def;
    }
    if (!t.primaerschluessel.isEmpty()) teile << QStringLiteral("PRIMARY KEY (%1)").arg(t.primaerschluessel);
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(t.name, teile.join(QStringLiteral(", ")));
}

// Counts only ordinary tables as QSql::Tables reports them; views and system tables do not make a
// database non-empty.
bool Schema::istLeer(Verbindung& v) { return v.db().tables(QSql::Tables).isEmpty(); }

// Expects an empty database (see istLeer), because none of the CREATE TABLE statements carries IF
// NOT EXISTS. Every statement runs inside one Transaktion that is committed only at the end.
void Schema::hauptdatenbankAnlegen(Verbindung& db) {
    const SqlDialect& d = db.dialekt();
    Transaktion t(db, QStringLiteral("Datenbank anlegen"));
    {
        // Inside this loop t names the table and hides the Transaktion of the same name; the
        // commit below refers to the Transaktion again.
        for (const Tabelle& t : haupttabellen()) ausfuehren(db, createTable(t, d));
        // Indexes come only after every table exists, since each one refers to its table.
        for (const Index& i : kIndizes) ausfuehren(db, indexAnweisung(i));

        // Reference rows every stored sale and receipt relies on.
        ausfuehren(db, QStringLiteral("INSERT INTO Firmenstamm (Firma, Name_FI, Strasse_FI, PLZ_FI, Ort_FI) "
                                      "VALUES (1, 'Firma', '', '', '')"));
        ausfuehren(db, QStringLiteral("INSERT INTO Laender (Land, Name_LA, Umrechnung, Waehrung) "
                                      "VALUES (1, 'Inland', 1, 'EUR')"));
        // Customer 0 of company 1, in country 1, which is inserted just before.
        ausfuehren(db, QStringLiteral("INSERT INTO Kundenstamm (Firma, Kunde, Name_KU, Land, MWST) "
                                      "VALUES (1, 0, 'Barverkauf', 1, 1)"));
        ausfuehren(db, QStringLiteral("INSERT INTO Artikelgruppen (Artikelgruppe, Name_AG) VALUES (1, 'Allgemein')"));
        ausfuehren(db, QStringLiteral("INSERT INTO Einstellungen (ArtikelPreisart, ServerFuerMobileKasseAktiv, "
                                      "KassenID, RKSV) VALUES (1, 0, '', 0)"));
        // Today's date as a yyyyMMdd integer. It becomes the Periode of every seeded counter row,
        // each of which starts at 0.
        const int heute = QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toInt();
        for (const Nummernkreis& n : kNummernkreise)
            ausfuehren(db, QStringLiteral("INSERT INTO %1 (Firma, Periode, %2) VALUES (1, %3, 0)")
                               .arg(QLatin1String(n.tabelle), QLatin1String(n.zaehler))
                               .arg(heute));
        // The dialect supplies the statement that records kVersion.
        ausfuehren(db, d.versionSetzen(kVersion));
    }
    t.commit();
}

// Unlike the main database, no transaction, reference rows or version.
void Schema::lokaldatenbankAnlegen(Verbindung& db) {
    for (const Tabelle& t : lokaltabellen()) ausfuehren(db, createTable(t, db.dialekt()));
}

// Each step first checks what already exists, so a second run on an updated database runs no
// statement and returns an empty list. Any statement that fails leaves the commit below unreached.
QStringList Schema::aktualisieren(Verbindung& db) {
    const SqlDialect& d = db.dialekt();
    struct Ergaenzung {
        const char* spalte;
        Spaltentyp typ;
        int laenge;
        const char* standard;
    };
    // Added first and in this order. Umsatzzaehler and KassenID get no DEFAULT here, though
    // barverkaufSpalten gives them 0 and '', so existing rows get NULL in them. The later loop
    // then finds them present and skips them.
    static const Ergaenzung kErgaenzungen[] = {
        {"Signaturzertifikat", T::Memo, 0, "'A'"}, {"Zertifizierungsstellen", T::Memo, 0, "'A'"},
        {"JWSSignatur", T::Memo, 0, "'A'"},        {"JWSString", T::Memo, 0, "'A'"},
        {"Umsatzzaehler", T::Long, 0, ""},         {"KassenID", T::Text, 50, ""},
    };
    QStringList gelaufen;
    // All or nothing: a failing ALTER leaves the table as it was.
    Transaktion t(db, QStringLiteral("Datenbank aktualisieren"));
    for (const Ergaenzung& e : kErgaenzungen) {
        // Read the column list again each time: every statement changes it.
        if (db.spalten(QStringLiteral("Barverkaeufe")).contains(QLatin1String(e.spalte), Qt::CaseInsensitive))
            continue;
        QString sql = QStringLiteral("ALTER TABLE Barverkaeufe ADD %1 %2").arg(QLatin1String(e.spalte), d.typ(e.typ, e.laenge));
        // *e.standard is true for any non-empty C string.
        if (*e.standard) sql += QStringLiteral(" DEFAULT ") + QLatin1String(e.standard);
        ausfuehren(db, sql, &gelaufen);
    }
    // Anything else an older sale table lacks: later steps and the archive
    // moves rely on the full column set.
    const QStringList vorhanden = db.spalten(QStringLiteral("Barverkaeufe"));
    // vorhanden was read after the six additions above, so those count as present.
    for (const Spalte& s : barverkaufSpalten()) {
        if (vorhanden.contains(s.name, Qt::CaseInsensitive)) continue;
        // ADD appends at the end of the table, so an older table's column order can differ from
        // barverkaufSpalten; that is why archivAnlegen copies the live order.
        QString sql = QStringLiteral("ALTER TABLE Barverkaeufe ADD %1 %2").arg(s.name, d.typ(s.typ, s.laenge));
        if (!s.standard.isEmpty()) sql += QStringLiteral(" DEFAULT ") + s.standard;
        ausfuehren(db, sql, &gelaufen);
    }
    // Receipt numbers and the signature chain read the archive too: an older database gets it now.
    archivAnlegen(db, gelaufen);
    // Tables of a newer version: created empty; the closing sums are filled in from the sale rows later.
    for (const Tabelle& tabelle : abrechnungstabellen()) {
        // A missing table is created with the full current definition, so its column check is not
        // needed.
        if (!db.tabelleVorhanden(tabelle.name)) {
            ausfuehren(db, createTable(tabelle, d), &gelaufen);
            continue;
        }
        // Columns a later version added to these tables.
        const QStringList da = db.spalten(tabelle.name);
        for (const Spalte& s : tabelle.spalten) {
            if (da.contains(s.name, Qt::CaseInsensitive)) continue;
            // Only type and default are carried over: NOT NULL columns, such as the key columns,
            // are added here as nullable.
            QString sql = QStringLiteral("ALTER TABLE %1 ADD %2 %3").arg(tabelle.name, s.name, d.typ(s.typ, s.laenge));
            if (!s.standard.isEmpty()) sql += QStringLiteral(" DEFAULT ") + s.standard;
            ausfuehren(db, sql, &gelaufen);
        }
    }
    // The indexes of this version, and none that nothing uses.
    QStringList neueIndizes;
    // Only for tables that exist. An index already present under the same name is kept even if its
    // columns differ from kIndizes.
    for (const Index& i : kIndizes)
        if (db.tabelleVorhanden(QLatin1String(i.tabelle)) && !indexVorhanden(db, QLatin1String(i.name))) {
            ausfuehren(db, indexAnweisung(i), &gelaufen);
            neueIndizes << QLatin1String(i.name);
        }
    // In a database with statistics, SQLite's planner takes a new index without them
    // for a very selective one and walks a register's whole history through it.
    if (d.name() == QLatin1String("sqlite") && db.tabelleVorhanden(QStringLiteral("sqlite_stat1")))
        for (const QString& i : neueIndizes) ausfuehren(db, QStringLiteral("ANALYZE ") + i, &gelaufen);
    // Retired indexes are dropped by name wherever they exist.
    for (const char* alt : kAlteIndizes)
        if (indexVorhanden(db, QLatin1String(alt))) ausfuehren(db, QStringLiteral("DROP INDEX ") + QLatin1String(alt), &gelaufen);
    // anweisungenVerwerfen is called only after the commit, and only when some statement ran.
    t.commit();
    if (!gelaufen.isEmpty()) db.anweisungenVerwerfen();
    return gelaufen;
}

// A smaller upgrade: adds RKSV and KassenID to Einstellungen when they are missing and creates the
// archive. Barverkaeufe, the indexes and the closing tables stay as they are.
QStringList Schema::erweitern(Verbindung& db) {
    const SqlDialect& d = db.dialekt();
    QStringList gelaufen;
    Transaktion t(db, QStringLiteral("Datenbank erweitern"));
    const QStringList spalten = db.spalten(QStringLiteral("Einstellungen"));
    if (!spalten.contains(QLatin1String("RKSV"), Qt::CaseInsensitive))
        ausfuehren(db, QStringLiteral("ALTER TABLE Einstellungen ADD RKSV %1").arg(d.typ(T::SmallInt, 0)), &gelaufen);
    if (!spalten.contains(QLatin1String("KassenID"), Qt::CaseInsensitive))
        ausfuehren(db, QStringLiteral("ALTER TABLE Einstellungen ADD KassenID %1").arg(d.typ(T::Text, 100)), &gelaufen);
    archivAnlegen(db, gelaufen);
    t.commit();
    if (!gelaufen.isEmpty()) db.anweisungenVerwerfen();
    return gelaufen;
}

} // namespace data
