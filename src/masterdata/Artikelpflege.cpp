/*
 * Reads, lists, stores and deletes register articles in the Artikelstamm table of the main
 * connection, and supplies the defaults that new rows start from. Every write goes through a
 * data::Satz built from the table's actual columns. The local setzen skips any column the table
 * lacks, so both the defaults and the edited fields fit older table layouts. speichern checks the
 * number first, then fills the Satz (with defaults only for a new article), inserts or updates,
 * and writes its audit text through Tdm_datenbank afterwards. loeschen writes its audit entry
 * before deleting. The static helpers work on values and settings alone and touch no database.
 */
#include "masterdata/Artikelpflege.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "data/Tdm_datenbank.h"

#include <QDateTime>

using namespace basis;

namespace masterdata {

namespace {

// Settings keys of the six barcode prefixes. BarcodePraefix returns the position + 1, so the first
// three give 1-3 (weight) and the last three give 4-6 (price).
const char* const kPraefixe[] = {"ed_prefixbarcode1.Text",      "ed_prefixbarcode2.Text",
                                 "ed_prefixbarcode3.Text",      "ed_prefixbarcode1preis.Text",
                                 "ed_prefixbarcode2preis.Text", "ed_prefixbarcode3preis.Text"};

// Indexed by Sortierung::spalte. Only these fixed names ever reach the ORDER BY text.
const char* const kListenspalten[] = {"Artikel", "Name_AR", "Preis1", "EANCode"};

// Sets a column when the table has it (an older database may lack a few).
void setzen(data::Satz& s, const char* spalte, const QVariant& wert) {
    // A negative index means the table has no such column. The value is then dropped instead of
    // raising an error.
    const int i = s.schema().index(QLatin1String(spalte));
    if (i >= 0) s.setzen(i, wert);
}

// The LIKE pattern "text%" with the text's own wildcards taken literally.
QString praefixMuster(const QString& text) {
    // Backslash is the escape character named in the query, so it is escaped along with % and _.
    // For example, "5%_a" becomes "5\%\_a%", which matches only search terms that start with those
    // four literal characters.
    QString m;
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_')) m += QLatin1Char('\\');
        m += c;
    }
    return m + QLatin1Char('%');
}

// The schema lists the columns the connection reports for Artikelstamm, which is what lets setzen
// skip absent ones.
data::Tabellenschema artikelSchema(data::Verbindung& v) {
    return data::Tabellenschema(QStringLiteral("Artikelstamm"), v.spalten(QStringLiteral("Artikelstamm")));
}

} // namespace

// Preis1 to Preis6 go into Preis[0] to Preis[5]. The two flags are true only for the stored value
// 1; any other number reads as false.
Kassenartikel Kassenartikel::aus(const data::Zeile& z) {
    Kassenartikel a;
    a.Artikel = z.wert(u"Artikel").toString();
    a.Name_AR = z.wert(u"Name_AR").toString();
    a.EANCode = z.wert(u"EANCode").toString();
    a.Buttontext1 = z.wert(u"Buttontext1").toString();
    a.Buttontext2 = z.wert(u"Buttontext2").toString();
    a.Suchbegriff = z.wert(u"Suchbegriff").toString();
    for (int i = 0; i < 6; ++i)
        a.Preis[i] = Geld::ausDouble(z.wert(QStringLiteral("Preis%1").arg(i + 1)).toDouble());
    a.MWST = z.wert(u"MWST").toInt();
    a.Artikelgruppe = z.wert(u"Artikelgruppe").toInt();
    a.ReihenfolgeInGruppe = z.wert(u"ReihenfolgeInGruppe").toInt();
    a.IstFavorit = z.wert(u"IstFavorit").toInt() == 1;
    a.Favoritenreihenfolge = z.wert(u"Favoritenreihenfolge").toInt();
    a.ButtonFarbe = z.wert(u"ButtonFarbe").toInt();
    a.NichtSteuerpflichtig = z.wert(u"NichtSteuerpflichtig").toInt() == 1;
    return a;
}

// A later call overwrites an earlier one for the same column, and the import variant relies on
// this. Lagerfuehrung, Subnummer and BildAufKasse first get the common value and are replaced
// below when import is set.
void NeuerArtikelStandard(data::Satz& s, int aussteller, bool import) {
    for (const char* n : {"Artikel",
                          "Suchbegriff",
                          "BenutzerSession",
                          "EANCode",
                          "Bildpfad",
                          "Lagerort",
                          "Lieferant1Name",
                          "FremdartikelnummerLieferant1",
                          "Lieferant2Name",
                          "FremdartikelnummerLieferant2",
                          "Name_AR_e",
                          "Name_AR_f",
                          "Name_AR_s",
                          "Name_AR_n",
                          "Beschreibung_AR_e",
                          "Beschreibung_AR_f",
                          "Beschreibung_AR_s",
                          "Beschreibung_AR_n",
                          "Sonstiges1",
                          "Sonstiges2",
                          "Sonstiges3",
                          "Sonstiges4",
                          "Sonstiges5",
                          "Hauptnummer",
                          "Subnummer",
                          "Buttontext1",
                          "Buttontext2",
                          "BestandSammelArtikel",
                          "BestandSammelArtikel2",
                          "BestandSammelArtikel3",
                          "BestandSammelArtikel4",
                          "BestandSammelArtikel5",
                          "Einheit"})
        setzen(s, n, QString());
    // Revenue accounts are "0" for articles made by hand and empty for imported ones.
    for (const char* n : {"ErloesKontoInland", "ErloesKontoAusland", "ErloesKontoEU"})
        setzen(s, n, import ? QString() : QStringLiteral("0"));
    setzen(s, "Seriennummer", QStringLiteral("0"));
    for (const char* n : {"Preis1",
                          "Preis2",
                          "Preis3",
                          "Preis4",
                          "Preis5",
                          "Preis6",
                          "Einkaufspreis",
                          "Betrag_Verminderung_1",
                          "Betrag_Verminderung_2",
                          "Betrag_Verminderung_3",
                          "Menge_Verminderung_1",
                          "Menge_Verminderung_2",
                          "Menge_Verminderung_3",
                          "Lagerbestand",
                          "Lieferant1Einkaufspreis",
                          "Lieferant2Einkaufspreis",
                          "SammelArtikelUmrechnung",
                          "SammelArtikelUmrechnung2",
                          "SammelArtikelUmrechnung3",
                          "SammelArtikelUmrechnung4",
                          "SammelArtikelUmrechnung5"})
        setzen(s, n, 0.0);
    // Stock columns Lager1 to Lager30 all start at 0.
    for (int i = 1; i <= 30; ++i)
        setzen(s, QStringLiteral("Lager%1").arg(i).toLatin1().constData(), 0.0);
    for (const char* n : {"Mindestbestand", "UmrechnungAEHinWEH"})
        setzen(s, n, 1.0);
    for (const char* n :
         {"Markierung", "BildAufRechnung", "BildAufLieferschein", "BildAufAuftrag", "BildAufAngebot",
          "BildAufBestellung", "Lagerfuehrung", "Lieferant1", "Lieferant2", "IstKuechenArtikel",
          "IstSchankArtikel", "IstFavorit", "IstBeilage", "NichtSteuerpflichtig", "OrderManFarbe",
          "HatSeriennummern", "PLU", "AnzahlTickets", "Preiskalkulation"})
        setzen(s, n, 0);
    for (const char* n : {"MWST", "Skontofaehig", "Rabattfaehig", "Aktiv", "IstKassaArtikel",
                          "PreisAenderbar", "BildAufKasse"})
        setzen(s, n, 1);
    for (const char* n : {"ID_GS", "Favoritenreihenfolge", "ReihenfolgeInGruppe"})
        setzen(s, n, -1);
    // Same colour value as the Kassenartikel default.
    setzen(s, "ButtonFarbe", 12632256);
    setzen(s, "Anlagedatum", QDateTime::currentDateTime());
    // A new article starts in the group of the given exhibitor.
    setzen(s, "Artikelgruppe", aussteller);
    if (import) {
        setzen(s, "Lagerfuehrung", 1);
        setzen(s, "Subnummer", QStringLiteral("1"));
        setzen(s, "BildAufKasse", 0);
    }
}

Artikelpflege::Artikelpflege(data::Tdm_datenbank& dm, const Einstellungen& e, QString benutzer)
    : m_dm(dm), m_e(e), m_benutzer(std::move(benutzer)) {}

QList<Artikellistenzeile> Artikelpflege::liste(const QString& suchtext, Sortierung sortierung) const {
    // The order comes from our own column list, never from input.
    const int spalte = sortierung.spalte >= 0 && sortierung.spalte < 4 ? sortierung.spalte : 0;
    // DESC or ASC applies only to the chosen column. Artikel is always the ascending tie-break, so
    // equal names or codes list in number order. Any spalte outside 0-3, including the default -1,
    // sorts by Artikel.
    const QString ordnung = QStringLiteral("\norder by %1 %2, Artikel")
                                .arg(QLatin1String(kListenspalten[spalte]),
                                     sortierung.absteigend ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    // A search text of only spaces counts as empty and lists every register article, with no bound
    // value.
    const QString text = suchtext.trimmed();
    const QString kopf = QStringLiteral(
        "select Artikel, Name_AR, Preis1, EANCode from Artikelstamm\nwhere\nIstKassaArtikel = 1");
    const QList<data::Zeile> zeilen =
        text.isEmpty()
            ? m_dm.haupt().lesen(kopf + ordnung)
            : m_dm.haupt().lesen(kopf + QStringLiteral(" and Suchbegriff like ? escape '\\'") + ordnung,
                                 {praefixMuster(text)});
    QList<Artikellistenzeile> l;
    l.reserve(zeilen.size());
    // The query returns Artikel, Name_AR, Preis1, EANCode in that order, so index 3 fills EANCode
    // and index 2 fills the price.
    for (const data::Zeile& z : zeilen)
        l << Artikellistenzeile{z[0].toString(), z[1].toString(), z[3].toString(),
                                Geld::ausDouble(z[2].toDouble())};
    return l;
}

std::optional<Kassenartikel> Artikelpflege::lesen(const QString& artikel) const {
    const std::optional<data::Zeile> z =
        m_dm.haupt().ersteZeile(QStringLiteral("select * from Artikelstamm where Artikel = ?"), {artikel});
    // When no row has this number, the result is empty rather than a default article.
    if (!z) return std::nullopt;
    return Kassenartikel::aus(*z);
}

int Artikelpflege::naechsterPlatz(int aussteller) const {
    const QVariant letzter =
        m_dm.haupt().wert(QStringLiteral("select MAX(ReihenfolgeInGruppe) from Artikelstamm where "
                                         "Artikelgruppe = ? and IstKassaArtikel = 1"),
                          {aussteller});
    // A group without register articles gives a null MAX, which toInt reads as 0. Stored slots of
    // -1 read lower still. std::max keeps the result at 1 or above: a group whose highest slot is
    // 7 gives 8, and an empty group gives 1.
    return std::max(1, letzter.toInt() + 1);
}

Kassenartikel Artikelpflege::neu(int aussteller) const {
    // Only the group and the slot are set. Everything else keeps the Kassenartikel defaults, and
    // nothing is written.
    Kassenartikel a;
    a.Artikelgruppe = aussteller;
    a.ReihenfolgeInGruppe = naechsterPlatz(aussteller);
    return a;
}

void Artikelpflege::PreiseAuffuellen(Kassenartikel& a) {
    // Index 0 is Preis1 and is never changed. For example, Preis1 2,50 and Preis3 3,00 keep Preis3
    // and set Preis2, 4, 5 and 6 to 2,50.
    for (int i = 1; i < 6; ++i)
        if (a.Preis[i].istNull()) a.Preis[i] = a.Preis[0];
}

int Artikelpflege::BarcodePraefix(const QString& code, const Einstellungen& e) {
    // Codes of six characters or fewer never match, even if a prefix fits.
    if (code.size() <= 6) return -1;
    // The first non-empty prefix in key order wins. With weight prefix "2" and price prefix "21",
    // a code starting "21" returns 1.
    for (int i = 0; i < 6; ++i) {
        const QString p = e.text(QLatin1String(kPraefixe[i]));
        if (!p.isEmpty() && code.startsWith(p)) return i + 1;
    }
    return -1;
}

std::optional<QString> Artikelpflege::WaagenBarcode(const QString& code, const Einstellungen& e) {
    const QString t = code.trimmed();
    // Only exactly 13 characters after trimming qualify. For example, "2212345012347" becomes
    // "2212345000000" when "22" is a configured prefix.
    if (t.size() != 13 || BarcodePraefix(t, e) < 0) return std::nullopt;
    return t.left(7) + QStringLiteral("000000");
}

std::optional<Sortierung> Artikelpflege::Titelklick(int spalte, Sortierung aktuell) {
    // Column 2 is the price column. It, and anything outside 0-3, leaves the order unchanged
    // (empty result).
    if (spalte == 2 || spalte < 0 || spalte > 3) return std::nullopt;
    // The result is descending only when the same column is currently ascending. A click on
    // another column, or on one already descending, gives ascending: {1, asc} clicked on 1 gives
    // {1, desc}, and a further click gives {1, asc}.
    return Sortierung{spalte, aktuell.spalte == spalte && !aktuell.absteigend};
}

QString Artikelpflege::Protokolltext(const Kassenartikel* alt, const Kassenartikel& neu) {
    QString t = QStringLiteral("Artikel: ") + neu.Artikel;
    // Without a stored row, only the number is logged.
    if (alt) {
        for (int i = 0; i < 6; ++i)
            if (alt->Preis[i] != neu.Preis[i])
                t += QStringLiteral(" Preis%1 %2>%3")
                         .arg(i + 1)
                         .arg(alt->Preis[i].text(), neu.Preis[i].text());
        if (alt->Artikelgruppe != neu.Artikelgruppe)
            t += QStringLiteral(" Artikelgruppe %1>%2").arg(alt->Artikelgruppe).arg(neu.Artikelgruppe);
    }
    // The cut comes after all parts are joined, so a long list of price changes loses its tail.
    return t.left(150);
}

bool Artikelpflege::speichern(Kassenartikel& a, const std::optional<Kassenartikel>& alt) {
    // The trimmed number is written back into the caller's article, as are the derived fields
    // below.
    a.Artikel = a.Artikel.trimmed();
    // Returns before any database access, so nothing is logged either.
    if (a.Artikel.isEmpty()) return false;
    // The search term is always rebuilt from the name, whatever the caller put in it.
    a.Suchbegriff = a.Name_AR.trimmed().left(20);
    if (a.NichtSteuerpflichtig) a.MWST = 4;
    if (a.Buttontext1.trimmed().isEmpty()) a.Buttontext1 = a.Name_AR.trimmed().left(50);
    data::Verbindung& v = m_dm.haupt();
    const QString vorher = alt ? alt->Artikel : QString();
    // The uniqueness check runs for a new article and for a renamed one. For an existing row with
    // an unchanged number, the check would otherwise find the row itself.
    if ((!alt || vorher != a.Artikel) &&
        v.wert(QStringLiteral("select count(*) from Artikelstamm where Artikel = ?"), {a.Artikel}).toInt() >
            0)
        throw Fehler(QStringLiteral("Die Artikelnummer %1 ist schon vergeben.").arg(a.Artikel));

    const QDateTime jetzt = QDateTime::currentDateTime();
    const data::Tabellenschema schema = artikelSchema(v);
    data::Satz s(schema);
    // Only a new row gets the defaults. For a change, the Satz holds just the fields set below, so
    // the update leaves every other column as stored.
    if (!alt) NeuerArtikelStandard(s, a.Artikelgruppe, false);
    setzen(s, "Artikel", a.Artikel);
    setzen(s, "Name_AR", a.Name_AR.left(50));
    setzen(s, "EANCode", a.EANCode.trimmed());
    setzen(s, "Suchbegriff", a.Suchbegriff);
    setzen(s, "Buttontext1", a.Buttontext1.left(50));
    setzen(s, "Buttontext2", a.Buttontext2.left(50));
    for (int i = 0; i < 6; ++i)
        setzen(s, QStringLiteral("Preis%1").arg(i + 1).toLatin1().constData(), a.Preis[i].alsDouble());
    setzen(s, "MWST", a.MWST);
    setzen(s, "Artikelgruppe", a.Artikelgruppe);
    setzen(s, "ReihenfolgeInGruppe", a.ReihenfolgeInGruppe);
    setzen(s, "IstFavorit", a.IstFavorit ? 1 : 0);
    setzen(s, "Favoritenreihenfolge", a.Favoritenreihenfolge);
    setzen(s, "ButtonFarbe", a.ButtonFarbe);
    setzen(s, "NichtSteuerpflichtig", a.NichtSteuerpflichtig ? 1 : 0);
    try {
        data::BenutzerStempeln(s, m_benutzer, jetzt);
    } catch (...) {
        // a missing stamp column does not keep the article from being stored
    }

    if (!alt) {
        v.einfuegen(s);
    } else {
        // Each set column of the Satz becomes "column = ?" in schema order, with its value added
        // in the same order.
        QStringList zuweisungen;
        QVariantList werte;
        for (int i = 0; i < schema.anzahl(); ++i) {
            if (!s.gesetzt(i)) continue;
            zuweisungen << schema.spalten().at(i) + QStringLiteral(" = ?");
            werte << s.wert(i);
        }
        // The last placeholder belongs to the where clause and takes the previous number, so a
        // renamed article updates its old row.
        werte << vorher;
        v.ausfuehren(QStringLiteral("update Artikelstamm set %1 where Artikel = ?")
                         .arg(zuweisungen.join(QStringLiteral(", "))),
                     werte);
    }
    // The audit entry follows the write, so a failed insert or update throws before anything is
    // logged.
    m_dm.ProtokollEintragen(m_benutzer, Protokolltext(alt ? &*alt : nullptr, a), jetzt);
    return true;
}

// The entry is logged before the delete, whether or not the number exists.
void Artikelpflege::loeschen(const QString& artikel) {
    m_dm.ProtokollEintragen(m_benutzer, QStringLiteral("Artikel: %1 wurde gelöscht").arg(artikel),
                            QDateTime::currentDateTime());
    m_dm.haupt().ausfuehren(QStringLiteral("delete from Artikelstamm where Artikel = ?"), {artikel});
}

} // namespace masterdata
