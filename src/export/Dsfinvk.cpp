/*
 * Writes one register's closed receipts, TSE transactions and closings of a date range as the
 * standard's CSV files, together with index.xml, its DTD and a check report. The SQL fragments
 * build a derived table `b` of live receipts and, only when needed, archived ones, and the
 * parameter helpers supply the matching values in placeholder order. ausfuehren checks its
 * preconditions, clears old files and loads the TSE transactions and each closing's rates into
 * hashes. It then binds one query and one row writer per file into a plan and runs them in a fixed
 * file order. The writers share state (cached closing sums, cached time stamps, a receipt's
 * buffered positions), and all of it relies on the queries' row order.
 */
#include "export/Dsfinvk.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "basis/Geld.h"
#include "basis/Texte.h"
#include "basis/Tfrm_strings.h"
#include "closing/Tagesabrechnung.h"
#include "data/Tdm_datenbank.h"
#include "export/Csv.h"
#include "export/Krypto.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <algorithm>

using basis::Fehler;
using basis::Geld;

namespace exporte {

namespace {

// Goes through double, so the amount is whatever Geld::ausDouble makes of the stored floating
// value.
Geld geld(const QVariant& v) {
    return Geld::ausDouble(v.toDouble());
}

// The closed rows of the range: whole days from `von` through `bis`, one
// register; the index on company, register and closing time narrows it down.
const QString kBereich = QStringLiteral("b.Firma = ? and b.Kassa = ? and b.Tagesabrechnung >= ? and "
                                        "b.Tagesabrechnung < ? and b.Status >= 1");
// The archive is read only when a closing of the range was moved there: the
// condition holds or fails once for the whole query, the archive is not walked for nothing.
const QString kArchiviert =
    QStringLiteral("exists (select 1 from Tagesabrechnungen t where t.Firma = ? and t.Kassa = ? and "
                   "t.Tagesabrechnung >= ? and t.Tagesabrechnung < ? and t.Verschoben <> 0)");
// The same column list serves both branches of the union in DsfinvkVerkaeufe, so the live and
// archive tables line up by position and the later queries can read the result by these names.
const QString kVerkaufsspalten = QStringLiteral(
    "b.Firma, b.Kassa, b.Status, b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv, b.Barverkauf_nr, "
    "b.Position_X, b.Angestellte, b.Erfassung, b.Artikel, b.Menge, b.Preis, b.Rabatt, b.MwStProzent, b.BarBetrag, "
    "b.Barbetrag2, b.Zahlungsart, b.Hinweis, b.NettoABetrag, b.NettoBBetrag, b.NettoCBetrag, b.NettoDBetrag, "
    "b.MWSTABetrag, b.MWSTBBetrag, b.MWSTCBetrag, b.MWSTDBetrag, b.JWSString, b.hashTransactionItems, b.sig");

// The TSE transactions without a receipt of the range: cash movements and abandoned ones.
const QString kTseBereich = QStringLiteral("t.Firma = ? and t.Kassa = ? and t.Status = 1 and "
                                           "t.Tagesabrechnung >= ? and t.Tagesabrechnung < ?");

// One row per record, receipts and TSE transactions, in closing order. Columns
// 20 and 21 tell the source (0 receipt, 1 TSE transaction) and its period or id.
const QString kBelege = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.Barverkauf_nr, min(b.BarBetrag), "
    "min(b.hashTransactionItems), min(b.sig), min(b.Erfassung), min(b.Zahlungsart), min(b.JWSString), "
    "min(b.NettoABetrag), min(b.NettoBBetrag), min(b.NettoCBetrag), min(b.NettoDBetrag), min(b.MWSTABetrag), "
    "min(b.MWSTBBetrag), min(b.MWSTCBetrag), min(b.MWSTDBetrag), min(b.Angestellte), min(b.Hinweis), b.Kassa, "
    "0, b.Periode_bv from %1 group by b.Kassa, b.Tagesabrechnung, b.TagesabrechnungNummer, b.Periode_bv, "
    "b.Barverkauf_nr "
    "union all select t.Tagesabrechnung, t.TagesabrechnungNummer, t.TransaktionsNr, %3 t.Kassa, 1, "
    "t.ID_TseTransaktion from TseTransaktionen t where %2 order by 1, 2, 21, 22, 3");

// One row per position, and one per cash movement. Column 21 counts the
// receipt's positions: its VAT is shared out when the last one comes.
const QString kPositionen = QStringLiteral(
    "select b.Tagesabrechnung, b.TagesabrechnungNummer, b.Barverkauf_nr, b.Position_X, a.Name_AR, b.Artikel, "
    "a.Artikelgruppe, g.Name_AG, b.Menge, a.Einheit, b.Preis, b.Rabatt, b.MwStProzent, b.MWSTABetrag, "
    "b.MWSTBBetrag, b.MWSTCBetrag, b.MWSTDBetrag, b.Kassa, 0, b.Periode_bv, count(*) over (partition by "
    "b.Kassa, b.Tagesabrechnung, b.Periode_bv, b.Barverkauf_nr) from %1 left join Artikelstamm a on "
    "a.Artikel = b.Artikel left join Artikelgruppen g on g.Artikelgruppe = a.Artikelgruppe "
    "union all select t.Tagesabrechnung, t.TagesabrechnungNummer, t.TransaktionsNr, 1, %3 t.Kassa, 1, "
    "t.ID_TseTransaktion, 1 from TseTransaktionen t where %2 and t.Art = 'Kassenbewegung' "
    "order by 1, 2, 19, 20, 3, 4");

// One row per closing of the register, archived ones too, and those that hold TSE transactions only.
const QString kAbschluesse = QStringLiteral(
    "select t.Tagesabrechnung, t.TagesabrechnungNummer, t.SeqNoTransaction, t.SteuerIDNr, t.SteuerID, t.Kassa "
    "from Tagesabrechnungen t where t.Firma = ? and t.Kassa = ? and t.Tagesabrechnung >= ? and "
    "t.Tagesabrechnung < ? order by t.Tagesabrechnung, t.Kassa");

// Gives the distinct VAT rates per register and closing, which feed vat.csv together with the cash
// movements' keys.
const QString kSaetze = QStringLiteral("select b.Kassa, b.Tagesabrechnung, b.MwStProzent from %1 "
                                       "group by b.Kassa, b.Tagesabrechnung, b.MwStProzent");

// The column order here is the one the reading loop in ausfuehren indexes, from 0 (id) through 19
// (closing time). Any change must be made in both places.
const QString kTseSaetze = QStringLiteral(
    "select t.ID_TseTransaktion, t.Art, t.BonTyp, t.TransaktionsNr, t.Prozessdaten, t.TseStart, t.TseEnde, "
    "t.Signaturzaehler, t.Vorgangsart, t.JWSString, t.GvTyp, t.GvName, t.Betrag, t.Umsatzsteuer, "
    "t.EnthalteneUmsatzsteuer, t.Erfassung, t.Angestellte, t.Bemerkung, t.Kassa, t.Tagesabrechnung "
    "from TseTransaktionen t where %1 order by t.Tagesabrechnung, t.TransaktionsNr");

// Returns no rows. Files of the standard that have no writer get this query, so they hold only
// their header.
const QString kLeer = QStringLiteral("select 1 from Barverkaeufe where 1=0");

// Fills the columns a TSE transaction has no value for in a union with receipts.
QString nullen(int n) {
    // nullen(2) gives "null, null, ". The trailing comma lets the result sit directly before
    // t.Kassa in the union. The receipt branch of kBelege has 22 columns, and the TSE branch is 3
    // + 16 + 3, so they match.
    QString t;
    for (int i = 0; i < n; ++i)
        t += QStringLiteral("null, ");
    return t;
}

// Only the types 0, 1 and 2 have a name of their own. Any other number, negative ones too, is
// written as "Unbar".
QString zahlartTyp(int art) {
    switch (art) {
    case 0:
        return QStringLiteral("Bar");
    case 1:
        return QStringLiteral("ECKarte");
    case 2:
        return QStringLiteral("Kreditkarte");
    default:
        return QStringLiteral("Unbar");
    }
}

QString zahlartName(int art) {
    // Types outside 0 to 5 fall back to the last name, so a 9 is written as "SONSTIGES".
    static const char* const namen[] = {"Bar", "ECKARTE", "KREDITKARTE", "SCHECK", "RECHNUNG", "SONSTIGES"};
    return QLatin1String(art >= 0 && art <= 5 ? namen[art] : namen[5]);
}

// The register keeps ISO 3166 alpha-2; the standard reads alpha-3.
QString land3(const QString& land) {
    // Codes missing from the table pass through trimmed and in upper case: " at" becomes "AUT",
    // while "XX" stays "XX".
    static const QHash<QString, QString> codes{
        {"DE", "DEU"}, {"AT", "AUT"}, {"CH", "CHE"}, {"LI", "LIE"}, {"IT", "ITA"}, {"FR", "FRA"}, {"NL", "NLD"},
        {"BE", "BEL"}, {"LU", "LUX"}, {"DK", "DNK"}, {"PL", "POL"}, {"CZ", "CZE"}, {"ES", "ESP"}};
    const QString t = land.trimmed().toUpper();
    return codes.value(t, t);
}

// Key of a VAT class A to D.
const char* const kKlassenschluessel[] = {"1", "2", "3", "6"};

// A rate matched by no class and no known rate gives both fields empty, and that empty key then
// goes into the CSV as it is.
struct Ustschluessel {
    QString schluessel, beschreibung;
};

// The key of a rate: the class it has in the settings, else the standard's rates.
Ustschluessel schluesselFuer(basis::Prozent satz, const basis::TMwStSaetze& saetze) {
    // The table is indexed by key minus one, so key "6" reads the sixth entry. Key "5" has an
    // empty description and is never produced here.
    static const char* const beschreibung[] = {
        "Allgemeiner Steuersatz", "Ermäßigter Steuersatz", "Durchschnittsatz", "Durchschnittsatz", "",
        "Umsatzsteuerfrei"};
    auto zu = [](const char* k) {
        const int i = QByteArray(k).toInt() - 1;
        return Ustschluessel{QLatin1String(k), QString::fromUtf8(beschreibung[i])};
    };
    // The register's own classes win over the fixed rates. If class 2 in the settings holds 19.00
    // %, that rate gets key "2", not "1". satz() is 1-based, hence band + 1.
    for (int band = 0; band < 4; ++band)
        if (saetze.satz(band + 1) == satz) return zu(kKlassenschluessel[band]);
    // With `satz` in hundredths, 1900 is 19.00 % and 700 is 7.00 %. These checks run only when no
    // configured class matched.
    const qint64 h = satz.wert(); // hundredths
    if (h == 1900) return zu("1");
    if (h == 700) return zu("2");
    if (h == 1070) return zu("3");
    if (h == 550) return zu("4");
    if (h == 0) return zu("6");
    return {};
}

// Drops the PEM lines that start with "-----" and joins the remaining lines trimmed, giving one
// unbroken Base64 string. An empty text gives an empty string.
QString zertifikatBase64(const QString& text) {
    QString t;
    for (const QString& zeile : text.split(QLatin1Char('\n')))
        if (!zeile.trimmed().startsWith(QLatin1String("-----"))) t += zeile.trimmed();
    return t;
}

// The parts of a stored location record: name;street;postcode;town;country;tax number;register id;[VAT id;]
QStringList ortsteile(const QString& steuerId) {
    // A record shorter than six characters counts as absent: the empty list is what every caller
    // tests for.
    if (steuerId.size() < 6) return {};
    QStringList t = steuerId.trimmed().split(QLatin1Char(';'));
    // Padding to seven parts makes indexes 0 to 6 valid. The optional VAT id at index 7 is read
    // with value(), which yields empty when it is missing.
    while (t.size() < 7)
        t << QString();
    // Records of closings made before the postcode had a field of its own carry it in front of the town.
    static const QRegularExpression vorne(QStringLiteral("^(\\d{4,5})\\s+(\\S.*)$"));
    const QRegularExpressionMatch m = vorne.match(t[3].trimmed());
    // Example: with an empty postcode and town "12345 Town", the postcode becomes "12345" and the
    // town "Town". A filled postcode leaves both parts as they are.
    if (t[2].trimmed().isEmpty() && m.hasMatch()) t[2] = m.captured(1), t[3] = m.captured(2);
    return t;
}

// a * zaehler / nenner, rounded as the register rounds.
qint64 anteil(qint64 a, qint64 zaehler, qint64 nenner) {
    // The product is formed in 128 bits, so a large amount times a large cumulative gross cannot
    // overflow 64 bits before the division.
    return basis::rundenHalbGerade(__int128(a) * zaehler, nenner);
}

} // namespace

QString DsfinvkVerkaeufe() {
    // The result is a derived table aliased `b`, with three placeholder groups: the live range,
    // the archive range and the exists test. That is why DsfinvkVerkaeufeWerte repeats the four
    // range values three times.
    return QStringLiteral("(select %1 from Barverkaeufe b where %2 union all select %1 from BarverkaeufeVerschieben b "
                          "where %2 and %3) b")
        .arg(kVerkaufsspalten, kBereich, kArchiviert);
}

QVariantList DsfinvkVerkaeufeWerte(const DsfinvkAuftrag& a) {
    // These are twelve values in placeholder order: kBereich for Barverkaeufe, kBereich for the
    // archive, then kArchiviert.
    const QVariantList w = DsfinvkBereichWerte(a);
    return w + w + w;
}

QString DsfinvkTseBereich() {
    // Its four placeholders take DsfinvkBereichWerte, in the same order as for receipts.
    return kTseBereich;
}

QVariantList DsfinvkBereichWerte(const DsfinvkAuftrag& a) {
    // The end is exclusive: midnight after `bis`. A one-day range runs from midnight of that day
    // to midnight of the next. It filters by kassafilter, not kassa.
    return {a.firma, a.kassafilter, QDateTime(a.von, QTime(0, 0)), QDateTime(a.bis.addDays(1), QTime(0, 0))};
}

// The lines are: the title, the counts, the result (the number of deviations when not ok), then
// each deviation. They are joined with CRLF and end with one more CRLF.
QString Pruefergebnis::bericht(const QString& titel) const {
    QStringList z{
        titel,
        QStringLiteral("Geprüft: %1 Belege, %2 Abschlüsse, %3 Signaturen").arg(belege).arg(abschluesse).arg(signaturen),
        ok() ? QStringLiteral("Ergebnis: in Ordnung")
             : QStringLiteral("Ergebnis: %1 Abweichung(en)").arg(fehler.size())};
    z += fehler;
    return z.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// Each date is tried as dd.MM.yyyy, then as ISO. An unreadable or empty field becomes today's
// date, so a bad entry yields a one-day range of today rather than an error.
DsfinvkAuftrag DsfinvkAuftragAus(const basis::Einstellungen& e) {
    auto datum = [&e](const char* schluessel) {
        const QString t = e.text(QLatin1String(schluessel)).trimmed();
        QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
        if (!d.isValid()) d = QDate::fromString(t, Qt::ISODate);
        return d.isValid() ? d : QDate::currentDate();
    };
    DsfinvkAuftrag a;
    a.ordner = basis::AnfuehrungszeichenEntfernen(e.text(QStringLiteral("ed_dsfinv.Text")).trimmed());
    a.von = datum("ed_dsfinv_von.Text");
    a.bis = datum("ed_dsfinv_bis.Text");
    a.kassa = e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
    a.kassafilter = a.kassa;
    a.kassenId = e.text(QStringLiteral("ed_kassenID2.Text")).trimmed();
    a.programm = basis::Tfrm_strings::text("lbl_barverkauf");
    a.tse.seriennummer = e.text(QStringLiteral("ed_seriennummer.Text")).trimmed();
    a.tse.algorithmus = e.text(QStringLiteral("ed_algorithmus.Text")).trimmed();
    // Stored by the register at each start of the TSE; a device plugged in now tells them anew.
    auto gespeichert = [&e](const char* schluessel) {
        return e.kennt(QLatin1String(schluessel)) ? e.text(QLatin1String(schluessel)).trimmed() : QString();
    };
    a.tse.zertifikat = gespeichert("me_zertifikat.Text");
    a.tse.publicKey = gespeichert("me_publickey.Text");
    return a;
}

// Acts only on missing fields. The public key is taken from the smallest stored QR text beginning
// "V0;", first among receipts, then among TSE transactions. The text must have at least 12 fields:
// index 11 is read as the key and index 8 as the algorithm.
Tsedaten TsedatenErgaenzen(Tsedaten t, data::Tdm_datenbank& dm, const DsfinvkAuftrag& a) {
    if (t.publicKey.trimmed().isEmpty()) {
        QVariant qr = dm.haupt().wert(
            QStringLiteral("select min(b.JWSString) from %1 where b.JWSString like 'V0;%'").arg(DsfinvkVerkaeufe()),
            DsfinvkVerkaeufeWerte(a));
        if (qr.toString().trimmed().isEmpty())
            qr = dm.haupt().wert(
                QStringLiteral("select min(t.JWSString) from TseTransaktionen t where %1 and t.JWSString like 'V0;%'")
                    .arg(kTseBereich),
                DsfinvkBereichWerte(a));
        const QStringList f = qr.toString().trimmed().split(QLatin1Char(';'));
        if (f.size() >= 12) t.publicKey = f[11];
        if (t.algorithmus.isEmpty() && f.size() >= 12) t.algorithmus = f[8];
    }
    // Without a serial number, it is derived as the upper-case hex SHA-256 of the Base64-decoded
    // public key.
    if (t.seriennummer.trimmed().isEmpty() && !t.publicKey.isEmpty())
        t.seriennummer = QString::fromLatin1(
            krypto::sha256(QByteArray::fromBase64(t.publicKey.trimmed().toLatin1())).toHex().toUpper());
    return t;
}

// Only references are kept, so the database and the settings must outlive the export object.
DsfinvkExport::DsfinvkExport(data::Tdm_datenbank& dm, const basis::Einstellungen& e) : m_dm(dm), m_e(e) {}

// Fails early by throwing Fehler if the TSE switch is off, if the register `a.kassa` still has
// open receipts (Status 0), or if the folder is missing. Nothing is written before these checks
// pass.
Exportergebnis DsfinvkExport::ausfuehren(const DsfinvkAuftrag& a, const maintenance::Fortschrittsanzeige& f) {
    if (!m_e.an(QStringLiteral("sw_kassensichv.StateOn")))
        throw Fehler(QStringLiteral("TSE muß zuerst aktiviert werden!"));
    data::Verbindung& v = m_dm.haupt();
    if (v.ersteZeile(QStringLiteral("select 1 from Barverkaeufe where Firma = ? and Kassa = ? and Status = 0"),
                     {a.firma, a.kassa}))
        throw Fehler(QStringLiteral("Bitte zuerst die Tagesabrechnung machen!"));
    const QString ordner = basis::AnfuehrungszeichenEntfernen(a.ordner);
    if (ordner.trimmed().isEmpty() || !QDir(ordner).exists())
        throw Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));
    QDir dir(ordner);

    // The certificate goes into tse.csv in pieces of 1000 characters, with at least two pieces.
    // 2500 characters give (2500 + 999) / 1000 = 3 pieces, and an empty certificate gives 2.
    // DsfinvkTabellen needs the same count so the header has that many columns.
    const QString zertifikat = zertifikatBase64(a.tse.zertifikat);
    const int teile = std::max<int>(2, int((zertifikat.size() + 999) / 1000));
    const QList<Csvtabelle> tabellen = DsfinvkTabellen(teile);
    // Every file this export writes is deleted first, so no file from an earlier run can remain
    // beside a shorter new one.
    QStringList alte;
    for (const Csvtabelle& t : tabellen)
        alte << t.datei;
    alte << QStringLiteral("index.xml") << QLatin1String(kGdpduDtdDatei) << QLatin1String(kPruefberichtDatei);
    for (const QString& d : alte)
        if (dir.exists(d)) dir.remove(d);

    const basis::TMwStSaetze saetze = m_e.MwStSaetzeLesen();
    closing::Tagesabrechnung abrechnung(m_dm, m_e);
    const data::SqlDialect& dialekt = m_dm.dialekt();
    // Formatted time stamps are kept by their raw text, because every row of a closing repeats the
    // same time.
    QHash<QString, QString> zeiten;
    // "Z": the closing's time stamp as the standard writes it.
    auto erstellung = [&](const QVariant& wert) -> const QString& {
        const QString roh = wert.toString();
        auto it = zeiten.find(roh);
        if (it == zeiten.end())
            it = zeiten.insert(roh, dialekt.zeitLesen(wert).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")));
        return *it;
    };
    const QString K = a.kassenId;
    // These are the three leading columns every file shares: register id, closing time, closing
    // number. They come from columns 0 and 1 of any of the three row queries.
    auto kopf = [&](const data::Zeile& z) { return QStringList{K, erstellung(z[0]), z[1].toString()}; };
    auto iso = [&](const QVariant& wert) {
        return dialekt.zeitLesen(wert).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    };
    // A closing by its register and time, whichever table the time was read from.
    auto abschlussVon = [&](const QVariant& kassa, const QVariant& zeit) {
        // The key has the form "kassa|time with ms". Parsing the time first makes a closing from
        // Tagesabrechnungen match the same closing read from receipts or TSE transactions,
        // whatever type the driver returns.
        return kassa.toString() + QLatin1Char('|') + dialekt.zeitLesen(zeit).toString(Qt::ISODateWithMs);
    };
    struct Summen {
        closing::TAbrechnungsSummen s;
        int kassa = -1;
        QString zeit;
    } letzte;
    // Sums are recomputed only when the register or the closing time differs from the previous
    // row. Rows arrive ordered by closing, so a run of rows of one closing costs a single
    // SummeTagesabrechnung. The cache is shared by every file's writer.
    auto summen = [&](const data::Zeile& z, int kassaSpalte) -> const closing::TAbrechnungsSummen& {
        const int kassa = z[kassaSpalte].toInt();
        if (letzte.kassa != kassa || letzte.zeit != z[0].toString()) {
            letzte.s = abrechnung.SummeTagesabrechnung(a.firma, kassa, dialekt.zeitLesen(z[0]));
            letzte.kassa = kassa;
            letzte.zeit = z[0].toString();
        }
        return letzte.s;
    };
    // Yields two columns, id and name. For a receipt with no cashier at register 3 they read "3"
    // and "Kasse 3".
    auto bediener = [](const QVariant& angestellte, const QVariant& kassa) {
        const QString name = angestellte.toString().trimmed();
        // Without a cashier the register itself stands for the one who served.
        if (name.isEmpty()) return QStringList{kassa.toString(), QStringLiteral("Kasse ") + kassa.toString()};
        return QStringList{name, name};
    };

    // The TSE transactions without a receipt, and what each closing holds of them.
    struct Tsesatz {
        bool bewegung = false;
        QString bonTyp, nummer, prozessdaten, start, ende, zaehler, vorgangsart, qr, gvTyp, gvName, angestellte,
            bemerkung;
        QVariant erfassung, kassa;
        Geld betrag, ust;
        Ustschluessel schluessel;
    };
    struct Gvsumme {
        Geld brutto, ust;
    };
    struct Abschlussanteil {
        Geld bar;                                                     // the cash the movements moved
        QMap<std::pair<QString, QString>, Gvsumme> gv;                // by business case and VAT key
        QMap<QString, std::pair<basis::Prozent, QString>> schluessel; // VAT keys used
    };
    QHash<qint64, Tsesatz> tseSaetze;
    QHash<QString, Abschlussanteil> anteile;
    {
        // Each TSE transaction of the range is loaded once, keyed by its id, for the writers to
        // look up. Cash movements are also summed into their closing's share: cash total, gross
        // and VAT per business case and key, and the keys used.
        data::Cursor c = v.cursor(kTseSaetze.arg(kTseBereich), DsfinvkBereichWerte(a));
        while (c.naechste()) {
            Tsesatz t;
            t.bewegung = c[1].toString() == QLatin1String("Kassenbewegung");
            t.bonTyp = c[2].toString().trimmed();
            // A missing receipt type defaults by kind: "Beleg" for a movement, "AVBelegabbruch"
            // for any other transaction.
            if (t.bonTyp.isEmpty()) t.bonTyp = t.bewegung ? QStringLiteral("Beleg") : QStringLiteral("AVBelegabbruch");
            t.nummer = c[3].toString(), t.prozessdaten = c[4].toString();
            t.start = c[5].toString().trimmed(), t.ende = c[6].toString().trimmed();
            t.zaehler = c[7].toString(), t.vorgangsart = c[8].toString(), t.qr = c[9].toString().trimmed();
            t.gvTyp = c[10].toString(), t.gvName = c[11].toString();
            t.betrag = geld(c[12]), t.ust = geld(c[14]);
            // Column 13 is read as the rate and column 14 as the VAT amount. A zero rate gets key
            // "7" ("Nicht Steuerbar") instead of going through schluesselFuer, where it would map
            // to "6".
            const basis::Prozent satz = basis::Prozent::ausDouble(c[13].toDouble());
            t.schluessel = satz.istNull() ? Ustschluessel{QStringLiteral("7"), QStringLiteral("Nicht Steuerbar")}
                                          : schluesselFuer(satz, saetze);
            t.erfassung = c[15], t.angestellte = c[16].toString(), t.bemerkung = c[17].toString(), t.kassa = c[18];
            if (t.bewegung) {
                Abschlussanteil& x = anteile[abschlussVon(c[18], c[19])];
                x.bar += t.betrag;
                Gvsumme& g = x.gv[{t.gvTyp, t.schluessel.schluessel}];
                g.brutto += t.betrag, g.ust += t.ust;
                x.schluessel.insert(t.schluessel.schluessel, {satz, t.schluessel.beschreibung});
            }
            tseSaetze.insert(c[0].toLongLong(), t);
        }
    }
    // The VAT rates each closing's positions carry.
    QHash<QString, QList<basis::Prozent>> saetzeJeAbschluss;
    {
        // One entry is added per distinct rate of a closing's positions, keyed like the TSE shares
        // so vat.csv can merge them.
        data::Cursor c = v.cursor(kSaetze.arg(DsfinvkVerkaeufe()), DsfinvkVerkaeufeWerte(a));
        while (c.naechste())
            saetzeJeAbschluss[abschlussVon(c[0], c[1])] << basis::Prozent::ausDouble(c[2].toDouble());
    }
    // An id not in the hash gives a default Tsesatz, with empty texts and zero amounts.
    auto tseSatz = [&](const data::Zeile& z, int spalte) { return tseSaetze.value(z[spalte].toLongLong()); };
    auto bonId = [](const Tsesatz& t) { return QStringLiteral("T") + t.nummer; };
    // A receipt's or a TSE transaction's fields for transactions_tse.csv from its QR text.
    auto tseFelder = [](const QString& qr) {
        // Only a text longer than 20 characters with at least 11 fields counts. The result has
        // nine fields: a "1" then fields 4, 6, 7, 2, 5, 10, a blank and 3, the same width as the
        // fallbacks in transactions_tse.csv.
        const QStringList t = qr.split(QLatin1Char(';'));
        if (qr.size() > 20 && t.size() >= 11)
            return QStringList{QStringLiteral("1"), t[4], t[6], t[7], t[2], t[5], t[10], QString(), t[3]};
        return QStringList();
    };

    using Schreiber = maintenance::TExportSqlAnAscii::Zeilenschreiber;
    // One query, its parameters and the writer called per result row. A writer may return several
    // CRLF-joined lines or an empty string.
    struct Teil {
        QString sql;
        QVariantList werte;
        Schreiber schreiber;
    };
    QHash<QString, Teil> plan;
    // These are sixteen values: twelve for the receipt table, then four for kTseBereich in the TSE
    // branch. nullen adds no placeholders.
    const QVariantList satzWerte = DsfinvkVerkaeufeWerte(a) + DsfinvkBereichWerte(a);
    auto belege = [&](Schreiber s) {
        return Teil{kBelege.arg(DsfinvkVerkaeufe(), kTseBereich, nullen(16)), satzWerte, std::move(s)};
    };
    auto positionen = [&](Schreiber s) {
        return Teil{kPositionen.arg(DsfinvkVerkaeufe(), kTseBereich, nullen(13)), satzWerte, std::move(s)};
    };
    auto abschluesse = [&](Schreiber s) { return Teil{kAbschluesse, DsfinvkBereichWerte(a), std::move(s)}; };
    // An empty list gives an empty string, as for a row that writes no line.
    auto zeilen = [](const QStringList& l) { return l.isEmpty() ? QString() : l.join(QStringLiteral("\r\n")); };

    // A cash movement becomes one line with id "T" plus its number, quantity 1.000 and the amount
    // with five decimals. A receipt position keeps its own number, quantity and price with three
    // decimals.
    plan[QStringLiteral("lines.csv")] = positionen([&](const data::Zeile& z, int) {
        if (z[18].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 19);
            return csv::zeile(kopf(z) + QStringList{bonId(t), QStringLiteral("1"), QString(), t.gvName,
                                                    QStringLiteral("1"), t.gvTyp, t.gvName, QStringLiteral("0"),
                                                    QStringLiteral("0"), QStringLiteral("0"), QString(), QString(),
                                                    QString(), QString(), QStringLiteral("1.000"), QString(), QString(),
                                                    csv::betrag(t.betrag, 5)});
        }
        const basis::Menge menge = basis::Menge::ausDouble(z[8].toDouble());
        const Geld mengeCent = Geld::ausDouble(menge.alsDouble());
        return csv::zeile(
            kopf(z) + QStringList{z[2].toString(), z[3].toString(), QString(), z[4].toString(), QStringLiteral("1"),
                                  QStringLiteral("Umsatz"), QString(), QStringLiteral("0"), QStringLiteral("0"),
                                  QStringLiteral("0"), z[5].toString(), QString(), z[6].toString(), z[7].toString(),
                                  csv::betrag(mengeCent, 3), QString(), z[9].toString(), csv::betrag(geld(z[10]), 3)});
    });

    // A receipt's positions wait for its last one: the receipt's VAT of a class is
    // shared out over the class's positions by their cumulated gross, so that
    // they add up to it to the cent.
    struct Posten {
        QStringList kopf;
        QString schluessel;
        basis::Prozent satz;
        Geld brutto;
    };
    // This state persists between calls. kPositionen orders by closing, source, period, receipt
    // and position, so a receipt's positions arrive one after another.
    struct {
        QString beleg;
        QList<Posten> posten;
    } offen;
    // A cash movement writes its own key and amounts directly. A receipt position is buffered
    // until the last one of its receipt has arrived.
    plan[QStringLiteral("lines_vat.csv")] = positionen([&](const data::Zeile& z, int) {
        if (z[18].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 19);
            return csv::zeile(kopf(z) + QStringList{bonId(t), QStringLiteral("1"), t.schluessel.schluessel,
                                                    csv::betrag(t.betrag, 5), csv::betrag(t.betrag - t.ust, 5),
                                                    csv::betrag(t.ust, 5)});
        }
        // The key is closing key, period and receipt number. A change of key starts a new buffer,
        // which drops a receipt left incomplete.
        const QString beleg =
            abschlussVon(z[17], z[0]) + QLatin1Char('|') + z[19].toString() + QLatin1Char('|') + z[2].toString();
        if (beleg != offen.beleg) offen.beleg = beleg, offen.posten.clear();
        Posten p;
        p.satz = basis::Prozent::ausDouble(z[12].toDouble());
        p.brutto = basis::PositionsBetrag(basis::Menge::ausDouble(z[8].toDouble()), geld(z[10]),
                                          basis::Prozent::ausDouble(z[11].toDouble()));
        p.schluessel = schluesselFuer(p.satz, saetze).schluessel;
        p.kopf = kopf(z) << z[2].toString() << z[3].toString();
        offen.posten << p;
        // Column 20 is the window count of the receipt's positions. Until that many are buffered,
        // the row writes nothing.
        if (offen.posten.size() < z[20].toInt()) return QString();

        QHash<QString, Geld> klassenUst, klassenBrutto, kumuliert, verteilt;
        QHash<QString, int> letzter;
        // `+=` inserts all four keys "1", "2", "3", "6" even when their VAT is zero. So only keys
        // outside these four, like "4" or an empty one, miss the lookup below.
        for (int band = 0; band < 4; ++band)
            klassenUst[QLatin1String(kKlassenschluessel[band])] += geld(z[13 + band]);
        // Records each key's total gross and the index of its last position, for the cancel-out
        // case.
        for (int i = 0; i < offen.posten.size(); ++i) {
            klassenBrutto[offen.posten[i].schluessel] += offen.posten[i].brutto;
            letzter[offen.posten[i].schluessel] = i;
        }
        QStringList l;
        for (int i = 0; i < offen.posten.size(); ++i) {
            const Posten& q = offen.posten[i];
            // This is the position's VAT from its own rate. It is used where the receipt's class
            // total cannot be shared out.
            const Geld eigene = q.brutto - basis::NettoAusBrutto(q.satz, q.brutto);
            const auto band = klassenUst.constFind(q.schluessel);
            const Geld summe = klassenBrutto.value(q.schluessel);
            Geld ust;
            if (band == klassenUst.constEnd()) {
                ust = eigene; // a rate of none of the receipt's classes
            } else if (summe.istNull()) {
                // Positions that cancel out: each its own, the last one the rest.
                ust = letzter.value(q.schluessel) == i ? *band - verteilt.value(q.schluessel) : eigene;
            } else {
                // Each position gets the difference of two rounded cumulative shares, so the
                // shares add up exactly to the class VAT. Example: VAT 100 over three positions of
                // gross 100 each gives round(33.3) = 33, then round(66.7) − 33 = 34, then 100 − 67
                // = 33, totalling 100.
                const Geld vorher = kumuliert.value(q.schluessel);
                const Geld jetzt = kumuliert[q.schluessel] += q.brutto;
                ust = Geld::roh(anteil(band->wert(), jetzt.wert(), summe.wert()) -
                                anteil(band->wert(), vorher.wert(), summe.wert()));
            }
            verteilt[q.schluessel] += ust;
            l << csv::zeile(q.kopf + QStringList{q.schluessel, csv::betrag(q.brutto, 5), csv::betrag(q.brutto - ust, 5),
                                                 csv::betrag(ust, 5)});
        }
        offen.posten.clear();
        return zeilen(l);
    });

    // A TSE row writes id "T…", its number, its type, amount only for cash movements (zero for an
    // abandoned one), eight blanks and the remark. A receipt writes nine blanks instead, giving
    // the same column count. The cancellation flag comes from the note's prefix.
    plan[QStringLiteral("transactions.csv")] = belege([&](const data::Zeile& z, int) {
        QStringList f = kopf(z);
        if (z[20].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 21);
            auto zeit = [&](const QString& tse) { return tse.size() > 10 ? tse : iso(t.erfassung); };
            f << bonId(t) << t.nummer << t.bonTyp << QString() << QStringLiteral("1") << QStringLiteral("0")
              << zeit(t.start) << zeit(t.ende) << bediener(t.angestellte, t.kassa)
              << csv::betrag(t.bewegung ? t.betrag : Geld());
            for (int i = 0; i < 8; ++i)
                f << QString();
            return csv::zeile(f << t.bemerkung);
        }
        // Without TSE times the receipt's own time marks start and end.
        auto zeit = [&](const QVariant& tse) {
            const QString t = tse.toString().trimmed();
            return t.size() > 10 ? t : iso(z[6]);
        };
        const bool storno = z[18].toString().startsWith(QLatin1String("Storno von Barverkauf Nr. "));
        f << z[2].toString() << z[2].toString() << QStringLiteral("Beleg") << QString() << QStringLiteral("1")
          << QLatin1String(storno ? "1" : "0") << zeit(z[4]) << zeit(z[5]) << bediener(z[17], z[19])
          << csv::betrag(geld(z[3]));
        for (int i = 0; i < 9; ++i)
            f << QString();
        return csv::zeile(f);
    });
    // One line per class with a non-zero net, where gross is net plus VAT. An abandoned TSE
    // transaction writes nothing, and a cash movement writes one line under its own key.
    plan[QStringLiteral("transactions_vat.csv")] = belege([&](const data::Zeile& z, int) {
        if (z[20].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 21);
            if (!t.bewegung) return QString();
            return csv::zeile(kopf(z) + QStringList{bonId(t), t.schluessel.schluessel, csv::betrag(t.betrag, 5),
                                                    csv::betrag(t.betrag - t.ust, 5), csv::betrag(t.ust, 5)});
        }
        QStringList l;
        for (int band = 0; band < 4; ++band) {
            const Geld netto = geld(z[9 + band]), mwst = geld(z[13 + band]);
            if (netto.istNull()) continue;
            l << csv::zeile(kopf(z) + QStringList{z[2].toString(), QLatin1String(kKlassenschluessel[band]),
                                                  csv::betrag(netto + mwst, 5), csv::betrag(netto, 5),
                                                  csv::betrag(mwst, 5)});
        }
        // A receipt without a taxed class writes no line.
        return zeilen(l);
    });
    plan[QStringLiteral("datapayment.csv")] = belege([&](const data::Zeile& z, int) {
        if (z[20].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 21);
            if (!t.bewegung) return QString(); // an abandoned transaction was never paid
            const QString b = csv::betrag(t.betrag);
            return csv::zeile(kopf(z) +
                              QStringList{bonId(t), zahlartTyp(0), zahlartName(0), QStringLiteral("EUR"), b, b});
        }
        // The payment type comes from the receipt. Both amount columns carry the receipt's gross,
        // and the currency is always EUR.
        const int art = z[7].toInt();
        const QString b = csv::betrag(geld(z[3]));
        return csv::zeile(kopf(z) +
                          QStringList{z[2].toString(), zahlartTyp(art), zahlartName(art), QStringLiteral("EUR"), b, b});
    });
    // The fallbacks keep the nine-field width of tseFelder. A TSE transaction without QR text gets
    // its stored fields marked "ohne Signatur", and a receipt without one gets blanks marked "ohne
    // TSE".
    plan[QStringLiteral("transactions_tse.csv")] = belege([&](const data::Zeile& z, int) {
        QStringList f = kopf(z);
        if (z[20].toInt() == 1) {
            const Tsesatz t = tseSatz(z, 21);
            const QStringList felder = tseFelder(t.qr);
            f << bonId(t);
            // Without its QR text the transaction's stored fields, marked.
            if (felder.isEmpty())
                f << QStringLiteral("1") << t.nummer << t.start << t.ende << t.vorgangsart << t.zaehler << QString()
                  << QStringLiteral("ohne Signatur") << t.prozessdaten;
            else
                f << felder;
            return csv::zeile(f);
        }
        f << z[2].toString();
        const QStringList felder = tseFelder(z[8].toString().trimmed());
        if (felder.isEmpty())
            f << QString() << QString() << QString() << QString() << QString() << QString() << QString()
              << QStringLiteral("ohne TSE") << QString();
        else
            f << felder;
        return csv::zeile(f);
    });

    // The closing's sums: its receipts' as the closing stored them, and its cash movements.
    struct Abschlusssumme {
        Geld zahlungen, bar;
    };
    // Payments are the stored gross plus the movements' cash, and cash is the stored Brutto2 plus
    // the same cash. A closing without movements adds zero.
    auto abschlusssumme = [&](const data::Zeile& z) {
        const closing::TAbrechnungsSummen& s = summen(z, 5);
        const Geld bewegt = anteile.value(abschlussVon(z[5], z[0])).bar;
        return Abschlusssumme{s.Brutto + bewegt, s.Brutto2 + bewegt};
    };
    // Five columns: name, street, postcode, town, and the country as alpha-3. A missing record
    // gives five blanks.
    auto ort = [&](const data::Zeile& z) {
        const QStringList o = ortsteile(z[4].toString());
        if (o.isEmpty()) return QStringList{QString(), QString(), QString(), QString(), QString()};
        return QStringList{o[0], o[1], o[2], o[3], land3(o[4])};
    };
    // After the location come the tax number (index 5) and the VAT id (index 7, empty if absent).
    // The sums come last.
    plan[QStringLiteral("cashpointclosing.csv")] = abschluesse([&](const data::Zeile& z, int) {
        const QStringList o = ortsteile(z[4].toString());
        const Abschlusssumme s = abschlusssumme(z);
        return csv::zeile(kopf(z) << dialekt.zeitLesen(z[0]).date().toString(Qt::ISODate) << QStringLiteral("2.0")
                                  << z[2].toString() << z[3].toString() << ort(z) << (o.isEmpty() ? QString() : o[5])
                                  << o.value(7) << csv::betrag(s.zahlungen) << csv::betrag(s.bar));
    });
    plan[QStringLiteral("location.csv")] = abschluesse([&](const data::Zeile& z, int) {
        return csv::zeile(kopf(z) << ort(z) << ortsteile(z[4].toString()).value(7));
    });
    // Without a location record the six device columns stay blank. The trailing blank column is
    // written either way.
    plan[QStringLiteral("cashregister.csv")] = abschluesse([&](const data::Zeile& z, int) {
        const QStringList o = ortsteile(z[4].toString());
        QStringList f = kopf(z);
        if (o.isEmpty())
            f << QString() << QString() << QString() << QString() << QString() << QString();
        else
            f << QStringLiteral("Orven-Pos") << QStringLiteral("KASSE") << o[6] << QStringLiteral("Orven-Pos")
              << a.programm << QStringLiteral("EUR");
        f << QString();
        return csv::zeile(f);
    });
    // Merges the movements' keys with the keys of the positions' rates. QMap keeps the lines
    // sorted by key, and a later rate with the same key replaces the earlier pair.
    plan[QStringLiteral("vat.csv")] = abschluesse([&](const data::Zeile& z, int) {
        const QString x = abschlussVon(z[5], z[0]);
        QMap<QString, std::pair<basis::Prozent, QString>> schluessel = anteile.value(x).schluessel;
        for (const basis::Prozent& satz : saetzeJeAbschluss.value(x)) {
            const Ustschluessel u = schluesselFuer(satz, saetze);
            schluessel.insert(u.schluessel, {satz, u.beschreibung});
        }
        QStringList l;
        for (auto it = schluessel.cbegin(); it != schluessel.cend(); ++it)
            l << csv::zeile(kopf(z) << it.key() << csv::zahl(it->first.wert(), 2, 2) << it->second);
        return zeilen(l);
    });
    // Every closing repeats the same TSE data. The certificate fills exactly `teile` columns, and
    // pieces past its end are empty.
    plan[QStringLiteral("tse.csv")] = abschluesse([&](const data::Zeile& z, int) {
        QStringList f = kopf(z) << QStringLiteral("1") << a.tse.seriennummer.trimmed() << a.tse.algorithmus.trimmed()
                                << QStringLiteral("unixTime") << QStringLiteral("UTF-8") << a.tse.publicKey.trimmed();
        for (int i = 0; i < teile; ++i)
            f << zertifikat.mid(i * 1000, 1000).trimmed();
        return csv::zeile(f);
    });
    // One "Umsatz" line per class with non-zero net from the closing's sums, then one line per
    // business case and key of its cash movements.
    plan[QStringLiteral("businesscases.csv")] = abschluesse([&](const data::Zeile& z, int) {
        const closing::TAbrechnungsSummen& s = summen(z, 5);
        QStringList l;
        for (int band = 0; band < 4; ++band) {
            const Geld netto = s.netto(band), mwst = s.mwst(band);
            if (netto.istNull()) continue;
            l << csv::zeile(kopf(z) + QStringList{QStringLiteral("Umsatz"), QString(), QString(),
                                                  QLatin1String(kKlassenschluessel[band]), csv::betrag(netto + mwst, 5),
                                                  csv::betrag(netto, 5), csv::betrag(mwst, 5)});
        }
        const auto gv = anteile.value(abschlussVon(z[5], z[0])).gv;
        for (auto it = gv.cbegin(); it != gv.cend(); ++it)
            l << csv::zeile(kopf(z) + QStringList{it.key().first, QString(), QString(), it.key().second,
                                                  csv::betrag(it->brutto, 5), csv::betrag(it->brutto - it->ust, 5),
                                                  csv::betrag(it->ust, 5)});
        return zeilen(l);
    });
    // This runs one query per closing. Types 0 to 5 are summed from TagesabrechnungSummen and
    // movements are added to type 0, so a closing with movements always has a cash line. QMap
    // orders the lines by type.
    plan[QStringLiteral("payment.csv")] = abschluesse([&](const data::Zeile& z, int) {
        // Per payment type as the closing summed it; cash movements are cash.
        QMap<int, Geld> arten;
        for (const data::Zeile& s :
             v.lesen(QStringLiteral("select Zahlungsart, Brutto from TagesabrechnungSummen where "
                                    "Firma = ? and Kassa = ? and Tagesabrechnung = ? and "
                                    "Zahlungsart between 0 and 5"),
                     {a.firma, z[5], z[0]}))
            arten[s[0].toInt()] += geld(s[1]);
        const auto bewegt = anteile.constFind(abschlussVon(z[5], z[0]));
        if (bewegt != anteile.constEnd()) arten[0] += bewegt->bar;
        QStringList l;
        for (auto it = arten.cbegin(); it != arten.cend(); ++it)
            l << csv::zeile(kopf(z) << zahlartTyp(it.key()) << zahlartName(it.key()) << csv::betrag(it.value()));
        return zeilen(l);
    });
    // One EUR line per closing with the cash total including movements.
    plan[QStringLiteral("cash_per_currency.csv")] = abschluesse([&](const data::Zeile& z, int) {
        return csv::zeile(kopf(z) << QStringLiteral("EUR") << csv::betrag(abschlusssumme(z).bar));
    });

    // Written in the order of the register's file list; the rest of the standard's files carry their header.
    static const char* const reihenfolge[] = {"lines.csv",
                                              "lines_vat.csv",
                                              "itemamounts.csv",
                                              "subitems.csv",
                                              "transactions.csv",
                                              "transactions_vat.csv",
                                              "allocation_groups.csv",
                                              "datapayment.csv",
                                              "references.csv",
                                              "transactions_tse.csv",
                                              "cashpointclosing.csv",
                                              "location.csv",
                                              "cashregister.csv",
                                              "slaves.csv",
                                              "pa.csv",
                                              "vat.csv",
                                              "tse.csv",
                                              "businesscases.csv",
                                              "payment.csv",
                                              "cash_per_currency.csv"};
    // Every name in the order list must have a table here, because its header is read through this
    // pointer.
    QHash<QString, const Csvtabelle*> nachDatei;
    for (const Csvtabelle& t : tabellen)
        nachDatei.insert(t.datei, &t);
    Exportergebnis ergebnis;
    // One exporter per file, run in list order. The first failure throws, and the files already
    // written stay in the folder.
    for (const char* name : reihenfolge) {
        const QString datei = QLatin1String(name);
        maintenance::TExportSqlAnAscii x;
        x.DateiSetzen(dir.filePath(datei));
        x.verbindung = &v;
        x.kopfzeile = nachDatei.value(datei)->kopf();
        const auto it = plan.constFind(datei);
        if (it != plan.constEnd()) {
            x.sql = it->sql;
            x.werte = it->werte;
            x.zeilenschreiber = it->schreiber;
        } else {
            x.sql = kLeer;
        }
        // Progress is reported per file, under the file's name.
        if (f)
            x.fortschritt = [&f, &datei](const maintenance::Fortschritt& s) {
                f(maintenance::Fortschritt{datei, s.aktuell, s.gesamt});
            };
        const maintenance::Laufergebnis r = x.ausfuehren();
        if (!r.erfolgreich) throw Fehler(r.meldung);
        ergebnis.dateien << datei;
    }

    // Throws when the file cannot be opened or fewer bytes were written than given.
    auto schreiben = [&dir](const QString& name, const QByteArray& inhalt) {
        QFile d(dir.filePath(name));
        if (!d.open(QIODevice::WriteOnly | QIODevice::Truncate) || d.write(inhalt) != inhalt.size())
            throw Fehler(QStringLiteral("Datei kann nicht geschrieben werden: ") + d.fileName());
    };
    schreiben(QStringLiteral("index.xml"), DsfinvkIndex(tabellen));
    schreiben(QLatin1String(kGdpduDtdDatei), GdpduDtd());
    ergebnis.dateien << QStringLiteral("index.xml") << QLatin1String(kGdpduDtdDatei);

    // The location records were written by the closings: the shop's data as they were set then.
    QStringList fehlend;
    // Each closing's own location record is checked for name, street and town. Every missing field
    // is listed once, however many closings lack it.
    for (const data::Zeile& z : v.lesen(kAbschluesse, DsfinvkBereichWerte(a))) {
        const QStringList o = ortsteile(z[4].toString());
        const QStringList f = o.isEmpty() ? basis::FirmendatenFehlend(QString(), QString(), QString(), QString())
                                          : basis::FirmendatenFehlend(o[0], o[1], o[3], QString());
        for (const QString& feld : f)
            if (!fehlend.contains(feld)) fehlend << feld;
    }
    if (!fehlend.isEmpty())
        ergebnis.hinweis = basis::FirmendatenHinweis(fehlend) +
                           QStringLiteral(" Die Tagesabrechnungen des Zeitraums tragen die Firmendaten, die beim "
                                          "Abrechnen eingestellt waren.");

    // The check reads the export back from the folder with its quotes removed, the same one the
    // files went to. Its report, plus any missing-data hint, goes to a file beside them.
    DsfinvkAuftrag geprueft = a;
    geprueft.ordner = ordner;
    ergebnis.pruefung = DsfinvkPruefen(m_dm, geprueft);
    ergebnis.berichtdatei = dir.filePath(QLatin1String(kPruefberichtDatei));
    QString bericht = ergebnis.pruefung.bericht(
        QStringLiteral("Prüfung DSFinV-K-Export %1 bis %2")
            .arg(a.von.toString(QStringLiteral("dd.MM.yyyy")), a.bis.toString(QStringLiteral("dd.MM.yyyy"))));
    if (!ergebnis.hinweis.isEmpty()) bericht += QStringLiteral("\n") + ergebnis.hinweis + QStringLiteral("\n");
    schreiben(QLatin1String(kPruefberichtDatei), bericht.toUtf8());
    ergebnis.meldung = QStringLiteral("Die Exportdateien für den DSFinV-K Export finden Sie im Ordner: ") + ordner;
    return ergebnis;
}

} // namespace exporte
