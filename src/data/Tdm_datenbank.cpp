/*
 * Holds the two connections of the register: the main database and a local one whose connection
 * name carries the suffix "_Lokal". Opening the main database picks PostgreSQL or SQLite by the
 * address prefix, builds the schema in an empty database and refuses one from a newer schema
 * version. The numbering methods share maxPlusEins, which reads a MAX and adds one. These numbers
 * come from rows already stored, so two draws with no insert between them return the same value.
 * The remaining methods read articles and settings, write a few settings columns and keep the
 * audit log.
 */
#include "data/Tdm_datenbank.h"

#include "basis/Fehler.h"
#include "data/Schema.h"

#include <QUrl>

namespace data {

namespace {
// Both helpers read a column by name, case-insensitively; a missing column reads as an empty text
// or 0.
QString text(const Zeile& r, const char* spalte) { return r.wert(QLatin1String(spalte)).toString(); }
int ganz(const Zeile& r, const char* spalte) { return r.wert(QLatin1String(spalte)).toInt(); }

// The article columns the register reads, in the order the reader below takes them.
QString artikelSpalten() {
    // ArtikelDatenLesen reads these positionally, so this order and the reader's order must stay
    // the same: 31 named columns, then 6 prices, 3 reduction pairs and 30 stock columns, 73 in
    // all.
    QStringList s{QStringLiteral("Artikel"), QStringLiteral("Name_AR"), QStringLiteral("Name_AR_e"),
                  QStringLiteral("Name_AR_f"), QStringLiteral("Name_AR_s"), QStringLiteral("Name_AR_n"),
                  QStringLiteral("Einheit"), QStringLiteral("Artikelgruppe"), QStringLiteral("Rabattfaehig"),
                  QStringLiteral("ErloesKontoInland"), QStringLiteral("ErloesKontoAusland"), QStringLiteral("ErloesKontoEU"),
                  QStringLiteral("MWST"), QStringLiteral("Einkaufspreis"), QStringLiteral("Lieferant1Einkaufspreis"),
                  QStringLiteral("Lieferant2Einkaufspreis"), QStringLiteral("Lieferant1"), QStringLiteral("Lieferant2"),
                  QStringLiteral("FremdartikelnummerLieferant1"), QStringLiteral("FremdartikelnummerLieferant2"),
                  QStringLiteral("Lagerbestand"), QStringLiteral("ID_GS"), QStringLiteral("IstKuechenArtikel"),
                  QStringLiteral("IstSchankArtikel"), QStringLiteral("Lagerfuehrung"), QStringLiteral("NichtSteuerpflichtig"),
                  QStringLiteral("HatSeriennummern"), QStringLiteral("PLU"), QStringLiteral("PreisAenderbar"),
                  QStringLiteral("AnzahlTickets"), QStringLiteral("UmrechnungAEHinWEH")};
    for (int i = 1; i <= 6; ++i) s << QStringLiteral("Preis%1").arg(i);
    // Amount and quantity alternate (Betrag_Verminderung_1, Menge_Verminderung_1, ...), matching
    // the pairwise loop in the reader.
    for (int i = 1; i <= 3; ++i)
        s << QStringLiteral("Betrag_Verminderung_%1").arg(i) << QStringLiteral("Menge_Verminderung_%1").arg(i);
    for (int i = 1; i <= 30; ++i) s << QStringLiteral("Lager%1").arg(i);
    return s.join(QStringLiteral(", "));
}
} // namespace

// The suffix gives the local database its own connection name, so both can be registered at once.
Tdm_datenbank::Tdm_datenbank(const QString& name) : m_haupt(name), m_lokal(name + QStringLiteral("_Lokal")) {}

Tdm_datenbank::~Tdm_datenbank() { Trennen(); }

void Tdm_datenbank::Trennen() noexcept {
    m_haupt.schliessen();
    m_lokal.schliessen();
}

void Tdm_datenbank::HauptdatenbankOeffnen(const QString& dateiOderAdresse) {
    // The prefix test is case-sensitive; any other text is taken as a SQLite file path, opened
    // with synchronous=FULL.
    if (dateiOderAdresse.startsWith(QLatin1String("postgresql://")) ||
        dateiOderAdresse.startsWith(QLatin1String("postgres://")))
        m_haupt.oeffnenPostgres(QUrl(dateiOderAdresse));
    else
        m_haupt.oeffnenSqlite(dateiOderAdresse, true);
    // A database of the same or an older version opens unchanged; older ones are brought up only
    // through SchemaAktualisieren and SchemaErweitern.
    if (Schema::istLeer(m_haupt)) Schema::hauptdatenbankAnlegen(m_haupt);
    else if (m_haupt.dialekt().versionLesen(m_haupt) > Schema::kVersion)
        throw basis::DatenbankFehler(QStringLiteral("Die Datenbank stammt von einer neueren Programmversion."));
}

void Tdm_datenbank::LokaleDatenbankOeffnen(const QString& datei) {
    // Only the sale being entered lives here: a power cut may cost the last
    // scan, never a stored sale, so each scan need not wait for the disk.
    m_lokal.oeffnenSqlite(datei, false);
    // No other process opens it (one register per user): keep its lock for the
    // whole run instead of taking and releasing file locks on every scan.
    m_lokal.ausfuehren(QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
    // The local schema counts as present once Artikelpositionen exists.
    if (!m_lokal.tabelleVorhanden(QStringLiteral("Artikelpositionen"))) Schema::lokaldatenbankAnlegen(m_lokal);
}

int Tdm_datenbank::maxPlusEins(Verbindung& v, const QString& sql, const QVariantList& werte) {
    const std::optional<Zeile> z = v.ersteZeile(sql, werte);
    // No row or no column gives -1, which callers receive as the failure value.
    if (!z || z->anzahl() == 0) return -1;
    // In a table of 0 rows, NULL reads as 0, so the first number drawn is 1.
    return (*z)[0].toInt() + 1; // MAX over no rows reads as 0
}

// Takes the larger of the two tables' maxima: with 120 in the live table and 135 among moved days,
// the next number is 136.
int Tdm_datenbank::NaechsteBarverkaufNr() {
    // Moved days count: a receipt number (and with it a signed receipt id) is never drawn twice.
    return maxPlusEins(m_haupt, QStringLiteral("select max(n) as LetzteNummer from (select Max(Barverkauf_nr) as n from "
                                               "Barverkaeufe union all select Max(Barverkauf_nr) from "
                                               "BarverkaeufeVerschieben) x"));
}

int Tdm_datenbank::NeueBarverkaufspositionID() {
    // Row ids order the receipt chain across the live table and the archive.
    return maxPlusEins(m_haupt, QStringLiteral("select max(n) as MaxNummer from (select MAX(ID_Barverkaufspositionen) as n "
                                               "from Barverkaeufe union all select MAX(ID_Barverkaufspositionen) from "
                                               "BarverkaeufeVerschieben) x"));
}

int Tdm_datenbank::NeueArtikelpositionID() {
    return maxPlusEins(m_lokal, QStringLiteral("select MAX(ID_Artikelposition) as MaxNummer\nfrom Artikelpositionen"));
}

// Numbering runs per company: a company with no cash-book rows yet gets 1.
int Tdm_datenbank::NeueKassenbuchID(int firma) {
    return maxPlusEins(m_haupt,
                       QStringLiteral("SELECT MAX(ID_Kassenbuch)  AS MaxNummer\nFROM Kassenbuch\nwhere\nFirma=:pfirma"),
                       {firma});
}

TArtikelDaten Tdm_datenbank::ArtikelDatenLesen(const QString& artikel) {
    // Built once per process, since the column list never changes.
    static const QString sql =
        QStringLiteral("select %1 from Artikelstamm\nwhere\nArtikel =:partikel").arg(artikelSpalten());
    TArtikelDaten a;
    const std::optional<Zeile> z = m_haupt.ersteZeile(sql, {artikel});
    // An unknown article returns the defaults with gefunden false, e.g. suppliers -17 and prices
    // 0.
    if (!z) return a;
    // Each call of t, g or d takes the next column and advances i, so the order of the assignments
    // below is the column order.
    int i = 0;
    auto t = [&z, &i] { return (*z)[i++].toString(); };
    auto g = [&z, &i] { return (*z)[i++].toInt(); };
    auto d = [&z, &i] { return (*z)[i++].toDouble(); };
    a.gefunden = true;
    a.Artikel = t();
    a.Name_AR = t();
    a.Name_AR_e = t();
    a.Name_AR_f = t();
    a.Name_AR_s = t();
    a.Name_AR_n = t();
    a.Einheit = t();
    a.Artikelgruppe = g();
    // A flag is true only for exactly 1; 2 or NULL reads as false.
    a.Rabattfaehig = g() == 1;
    a.ErloesKontoInland = t();
    a.ErloesKontoAusland = t();
    a.ErloesKontoEU = t();
    a.MWST = g();
    a.Einkaufspreis = d();
    a.Lieferant1Einkaufspreis = d();
    a.Lieferant2Einkaufspreis = d();
    a.Lieferant1 = g();
    a.Lieferant2 = g();
    a.FremdartikelnummerLieferant1 = t();
    a.FremdartikelnummerLieferant2 = t();
    a.Lagerbestand = d();
    a.ID_GS = g();
    a.IstKuechenArtikel = g();
    a.IstSchankArtikel = g();
    a.Lagerfuehrung = g() == 1;
    a.NichtSteuerpflichtig = g() == 1;
    a.HatSeriennummern = g() == 1;
    a.PLU = g();
    a.PreisAenderbar = g() == 1;
    a.AnzahlTickets = g();
    a.UmrechnungAEHinWEH = d();
    for (double& p : a.Preis) p = d();
    for (int k = 0; k < 3; ++k) {
        a.Betrag_Verminderung[k] = d();
        a.Menge_Verminderung[k] = d();
    }
    for (double& l : a.Lager) l = d();
    return a;
}

QString Tdm_datenbank::ArtikelVonBarcode(const QString& barcode) {
    const QVariant a =
        m_haupt.wert(QStringLiteral("select Artikel from Artikelstamm\nwhere\nEANCode =:pbarcode"), {barcode});
    // When no article has this barcode, wert returns an invalid QVariant and the text "-17" stands
    // for it.
    return a.isValid() ? a.toString() : QStringLiteral("-17");
}

TEinstellungen Tdm_datenbank::EinstellungenLesen() {
    TEinstellungen e;
    // Only the first row is read, and by name, so column order does not matter; a column that an
    // older database lacks, such as KassenID, reads as empty or 0.
    const std::optional<Zeile> z = m_haupt.ersteZeile(QStringLiteral("select * from Einstellungen"));
    if (!z) return e;
    const Zeile& r = *z;
    e.gefunden = true;
    // NULL keeps -1, distinct from a stored 0.
    e.ArtikelPreisart = r.wert(u"ArtikelPreisart").isNull() ? -1 : ganz(r, "ArtikelPreisart");
    e.WebShopServerName = text(r, "WebShopServerName");
    e.WebShopDatenbankname = text(r, "WebShopDatenbankname");
    e.WebShopBenutzer = text(r, "WebShopBenutzer");
    e.WebShopPasswort = text(r, "WebShopPasswort");
    e.ServerFuerMobileKasseAktiv = ganz(r, "ServerFuerMobileKasseAktiv") == 1;
    e.KassenID = text(r, "KassenID");
    e.RKSV = ganz(r, "RKSV");
    return e;
}

int Tdm_datenbank::FirmenAnzahl() { return m_haupt.wert(QStringLiteral("select count(*) from Firmenstamm")).toInt(); }

void Tdm_datenbank::KassenIDSpeichern(const QString& kassenId) {
    // An older database gains the column through the upgrade button.
    if (!m_haupt.spalten(QStringLiteral("Einstellungen")).contains(QLatin1String("KassenID"), Qt::CaseInsensitive)) return;
    m_haupt.ausfuehren(QStringLiteral("update Einstellungen set KassenID = ?"), {kassenId});
}

void Tdm_datenbank::RKSVSpeichern(bool an) {
    if (!m_haupt.spalten(QStringLiteral("Einstellungen")).contains(QLatin1String("RKSV"), Qt::CaseInsensitive)) return;
    m_haupt.ausfuehren(QStringLiteral("update Einstellungen set RKSV = ?"), {an ? 1 : 0});
}

void Tdm_datenbank::ProtokollEintragen(const QString& benutzer, const QString& text, const QDateTime& zeit) noexcept {
    try {
        // With the main database closed the entry is dropped silently; the user name is cut to 50
        // characters.
        if (!hauptOffen()) return;
        m_haupt.ausfuehren(QStringLiteral("insert into Protokoll (DatumZeit, Aufzeichnung, Benutzer) values (?, ?, ?)"),
                           {zeit, text.left(150), benutzer.left(50)});
    } catch (...) {
        // The audit log must never stop the register.
    }
}

void Tdm_datenbank::protokoll(const QString& text) noexcept {
    // Passes an empty user name and the local current time.
    ProtokollEintragen(QString(), text, QDateTime::currentDateTime());
}

void Tdm_datenbank::ProtokollBereinigen(const QDate& heute) {
    // The cutoff is midnight 3650 days before heute; rows strictly older are deleted.
    m_haupt.ausfuehren(QStringLiteral("delete from Protokoll\nwhere\nDatumZeit <:pdatum"),
                       {QDateTime(heute.addDays(-3650), QTime(0, 0))});
}

QStringList Tdm_datenbank::SchemaAktualisieren() {
    // Cached insert texts are keyed by column mask and cached statements were prepared against the
    // old columns, so both are dropped before the schema changes.
    m_haupt.anweisungenVerwerfen(); // statements prepared against the old column list
    return Schema::aktualisieren(m_haupt);
}

QStringList Tdm_datenbank::SchemaErweitern() {
    m_haupt.anweisungenVerwerfen();
    return Schema::erweitern(m_haupt);
}

} // namespace data
