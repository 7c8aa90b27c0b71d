/*
 * Writes and checks the signed-receipt export of a register. The signed receipts of a date range
 * come from one query over the live and the archive table, are written as hand-built JSON grouped
 * by certificate, and are followed by a container holding the AES key and the certificates keyed
 * by serial. DepExport::ausfuehren writes both files and then calls DepPruefen. DepPruefen reads
 * the DEP back from disk, recomputes signatures, chaining values, counters and amounts against the
 * same query, and collects every mismatch as text, so the files must exist before the check runs.
 * Dep131Schreiben is separate: it hands every live sale row to a generic SQL-to-text exporter with
 * its own value formatting.
 */
#include "export/Dep.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Geld.h"
#include "basis/Regional.h"
#include "data/Tdm_datenbank.h"
#include "export/Krypto.h"
#include "fiscal/rksv/Belegsignatur.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <optional>

using basis::Fehler;

namespace exporte {

namespace {

// DepPruefen compares this with the third part of each receipt's JWS: a receipt carrying exactly
// this value is neither verified against the certificate nor counted in `signaturen`, but its
// chaining, amounts and counter are still checked.
const char* const kAusgefallen = "U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg";

// The rows of a range, live and archived. The archive is read only when a
// closing at or after the range's start was moved there (a receipt is closed
// after it was made): the condition holds or fails once for the whole query.
const QString kZeilenspalten = QStringLiteral(
    "b.Signaturzertifikat, b.Zertifizierungsstellen, b.Periode_bv, b.Barverkauf_nr, b.JWSSignatur, "
    "b.ID_Barverkaufspositionen, b.BarBetrag, b.NettoABetrag, b.NettoBBetrag, b.NettoCBetrag, b.NettoDBetrag, "
    "b.MWSTABetrag, b.MWSTBBetrag, b.MWSTCBetrag, b.MWSTDBetrag, b.KassenID, b.Zahlungsart");
// Five bound values: firma, the two register numbers and the half-open time span. kBelege uses it
// twice, once for each table of the union.
const QString kZeilenbereich = QStringLiteral(
    "b.Firma = ? and b.Kassa between ? and ? and b.Erfassung >= ? and b.Erfassung < ? and "
    "b.Signaturzertifikat <> '' and b.Signaturzertifikat <> 'A' and b.Zahlungsart between 0 and 5");
// Four bound values: firma, both register numbers and the range's start. Only the archive half of
// the union carries this condition.
const QString kArchiviert =
    QStringLiteral("exists (select 1 from Tagesabrechnungen t where t.Firma = ? and t.Kassa between ? and ? and "
                   "t.Tagesabrechnung >= ? and t.Verschoben <> 0)");

// Signed receipts of the range, one row each, in the order they were chained.
const QString kBelege =
    QStringLiteral("select min(b.Signaturzertifikat), min(b.Zertifizierungsstellen), b.Periode_bv, b.Barverkauf_nr, "
                   "min(b.JWSSignatur), min(b.ID_Barverkaufspositionen), min(b.BarBetrag), min(b.NettoABetrag), "
                   "min(b.NettoBBetrag), min(b.NettoCBetrag), min(b.NettoDBetrag), min(b.MWSTABetrag), "
                   "min(b.MWSTBBetrag), min(b.MWSTCBetrag), min(b.MWSTDBetrag), min(b.KassenID) from (select %1 "
                   "from Barverkaeufe b where %2 union all select %1 from BarverkaeufeVerschieben b where %2 and %3) b "
                   "group by b.Periode_bv, b.Barverkauf_nr order by min(b.ID_Barverkaufspositionen)")
        .arg(kZeilenspalten, kZeilenbereich, kArchiviert);

// Binds kBelege's fourteen placeholders in text order: five for the live table, five for the
// archive table, then the first four again for kArchiviert.
QVariantList bereich(const DepAuftrag& a) {
    // The end bound is midnight after `bis` and is used with "<", so the whole last day counts;
    // when von equals bis the span is exactly one day.
    const QVariantList w{a.firma, a.vonKassa, a.bisKassa, QDateTime(a.von, QTime(0, 0)),
                         QDateTime(a.bis.addDays(1), QTime(0, 0))};
    return w + w + w.mid(0, 4);
}

// A JSON string with its quotes, escaped by Qt's JSON writer.
QByteArray jsonText(const QString& text) {
    // Wrapping the text in a one-element array lets Qt escape it, and the slice drops the
    // brackets: a"b is written as ["a\"b"] and the slice keeps "a\"b".
    const QByteArray a = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return a.mid(1, a.size() - 2);
}

// JWS parts are URL-safe Base64 without '=' padding, unlike the AES key and the certificates.
QByteArray base64UrlLesen(const QByteArray& t) {
    return QByteArray::fromBase64(t, QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

// The chaining value is the first 8 bytes of SHA-256 in padded standard Base64, so it is always 12
// characters; DepPruefen compares it with payload field 12.
QByteArray verkettung(const QByteArray& text) {
    return krypto::sha256(text).left(8).toBase64();
}

// "12,50" in cents.
bool betragLesen(const QString& t, qint64& cent) {
    // A comma and exactly two decimals are required, so "12,5" and "12.50" fail. The sign applies
    // to the whole value: "-12,50" gives -(12·100 + 50) = -1250, and "-0,50" gives -50.
    static const QRegularExpression muster(QStringLiteral("^(-?)(\\d+),(\\d\\d)$"));
    const QRegularExpressionMatch m = muster.match(t);
    if (!m.hasMatch()) return false;
    cent = (m.captured(2).toLongLong() * 100 + m.captured(3).toLongLong()) * (m.captured(1).isEmpty() ? 1 : -1);
    return true;
}

// The stored amounts of one receipt in cents. `gesamt` is the cash total; `klasse` holds net plus
// VAT for the rate columns A to D and is matched against the first four signed amounts.
struct Zeilenbetrag {
    qint64 gesamt = 0;
    qint64 klasse[4] = {};
};

// Truncates the target first; a failed open or a short write throws Fehler naming the path.
void schreiben(const QString& datei, const QByteArray& inhalt) {
    QFile f(datei);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(inhalt) != inhalt.size())
        throw Fehler(QStringLiteral("Datei kann nicht geschrieben werden: ") + datei);
}

} // namespace

// Both dates use dd.MM.yyyy and are joined by '-'. The same range always gives the same name, so a
// rerun overwrites the earlier file.
QString DepDateiname(const QString& ordner, const QDate& von, const QDate& bis) {
    return QDir(ordner).filePath(QStringLiteral("DEPExport") + von.toString(QStringLiteral("dd.MM.yyyy")) +
                                 QLatin1Char('-') + bis.toString(QStringLiteral("dd.MM.yyyy")) +
                                 QStringLiteral(".json"));
}

// completeBaseName drops only the text after the last dot, so the dots in the dates survive:
// DEPExport<von>-<bis>.json becomes DEPExport<von>-<bis>-Kryptomaterial.json in the same folder.
QString KryptoDateiname(const QString& depDatei) {
    const QFileInfo i(depDatei);
    return i.dir().filePath(i.completeBaseName() + QStringLiteral("-Kryptomaterial.json"));
}

DepAuftrag DepAuftragAus(const basis::Einstellungen& e, const QString& datenordner, const QDate& von,
                         const QDate& bis) {
    DepAuftrag a;
    a.von = von;
    a.bis = bis;
    // One register number serves as both bounds, and toInt gives 0 for a non-numeric setting.
    // `firma` keeps its default of 1.
    a.vonKassa = a.bisKassa = e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
    a.datei = DepDateiname(QDir(datenordner).filePath(QStringLiteral("Sicherungen")), von, bis);
    a.kassenId = e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    a.aesSchluessel = e.text(QStringLiteral("ed_benutzerschluessel.Text")).trimmed();
    return a;
}

DepAuftrag DepAuftragGesamt(data::Tdm_datenbank& dm, const basis::Einstellungen& e, const QString& datenordner,
                            const QDate& heute) {
    // Takes the earliest signed entry across the live and the archive table; a table without one
    // returns null and is skipped.
    const QString kassenId = e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    QDate von;
    for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"}) {
        const QVariant v = dm.haupt().wert(
            QStringLiteral("select min(Erfassung) from %1 where KassenID = ? and JWSString <> '' and JWSString <> 'A'")
                .arg(QLatin1String(tabelle)),
            {kassenId});
        const QDate d = v.isNull() ? QDate() : dm.dialekt().zeitLesen(v).date();
        if (d.isValid() && (!von.isValid() || d < von)) von = d;
    }
    if (!von.isValid()) throw Fehler(QStringLiteral("keine Daten für Export!"));
    // std::max keeps `bis` from falling before `von` when the first signed receipt is dated after
    // `heute`.
    return DepAuftragAus(e, datenordner, von, std::max(von, heute));
}

// Builds the JSON by hand so the keys keep a fixed order with CRLF line ends. QMap yields the
// serials in sorted order, and each serial serves as both key and id. An empty map closes as an
// empty object.
QByteArray Kryptomaterial(const QString& aesSchluessel, const QMap<QString, QString>& zertifikate) {
    // Keys in the order the verification rules write them.
    QByteArray j = "{\r\n  \"base64AESKey\": " + jsonText(aesSchluessel) + ",\r\n  \"certificateOrPublicKeyMap\": {";
    bool erster = true;
    for (auto it = zertifikate.cbegin(); it != zertifikate.cend(); ++it) {
        j += erster ? "\r\n" : ",\r\n";
        erster = false;
        j +=
            "    " + jsonText(it.key()) + ": {\"id\": " + jsonText(it.key()) +
            ", \"signatureDeviceType\": \"CERTIFICATE\", \"signatureCertificateOrPublicKey\": " + jsonText(it.value()) +
            "}";
    }
    j += erster ? "}\r\n}\r\n" : "\r\n  }\r\n}\r\n";
    return j;
}

DepExport::DepExport(data::Tdm_datenbank& dm) : m_dm(dm) {}

DepErgebnis DepExport::ausfuehren(const DepAuftrag& a) {
    // One row per receipt; an empty range throws before any file is written.
    const QList<data::Zeile> zeilen = m_dm.haupt().lesen(kBelege, bereich(a));
    if (zeilen.isEmpty()) throw Fehler(QStringLiteral("keine Daten für Export!"));
    // The folder must already exist, because no directory is created.
    if (!QFileInfo(a.datei).absoluteDir().exists())
        throw Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));

    DepErgebnis r;
    // A group per run of one certificate: the receipts stay in chain order.
    QByteArray j = "{ \"Belege-Gruppe\": [\r\n";
    QString gruppe;
    QMap<QString, QString> zertifikate;
    // A new group opens on the first row and whenever the certificate differs from the previous
    // row's. A certificate that returns after another one therefore opens a second group, so
    // `gruppen` counts runs, not certificates.
    for (qsizetype i = 0; i < zeilen.size(); ++i) {
        const data::Zeile& z = zeilen[i];
        const QString zertifikat = z[0].toString();
        if (i == 0 || zertifikat != gruppe) {
            // Closes the previous group's array and object before the next group opens.
            if (i > 0) j += "\r\n                       ]\r\n      },\r\n";
            j += "     {\r\n      \"Signaturzertifikat\":" + jsonText(zertifikat) +
                 ",\r\n      \"Zertifizierungsstellen\":[" + jsonText(z[1].toString()) +
                 "],\r\n      \"Belege-kompakt\":[\r\n";
            gruppe = zertifikat;
            ++r.gruppen;
        } else {
            j += ",\r\n";
        }
        const QString jws = z[4].toString();
        j += "                       " + jsonText(jws);
        ++r.belege;
        // The payload is the middle of three dot-separated parts. Only payloads that split into 13
        // fields at '_' add to the container, and the first certificate seen for a serial (field
        // 11) is kept.
        const QList<QByteArray> teile = jws.toLatin1().split('.');
        if (teile.size() == 3) {
            const QStringList f = QString::fromUtf8(base64UrlLesen(teile[1])).split(QLatin1Char('_'));
            if (f.size() == 13 && !zertifikate.contains(f[11])) zertifikate.insert(f[11], zertifikat);
        }
    }
    // Closes the last group and the outer array; kBelege returned at least one row, so a group is
    // always open here.
    j += "\r\n                       ]\r\n      }\r\n                   ]\r\n}\r\n";
    // The DEP must be on disk before the check: DepPruefen reads `a.datei` back rather than using
    // `j`.
    schreiben(a.datei, j);
    r.datei = a.datei;
    r.kryptodatei = KryptoDateiname(a.datei);
    schreiben(r.kryptodatei, Kryptomaterial(a.aesSchluessel, zertifikate));

    // The check uses the written file and the same query, so its result describes exactly the file
    // the user receives.
    r.pruefung = DepPruefen(m_dm, a);
    const QFileInfo i(a.datei);
    r.berichtdatei = i.dir().filePath(i.completeBaseName() + QStringLiteral("-Pruefbericht.txt"));
    schreiben(r.berichtdatei, r.pruefung
                                  .bericht(QStringLiteral("Prüfung DEP-Export %1 bis %2")
                                               .arg(a.von.toString(QStringLiteral("dd.MM.yyyy")),
                                                    a.bis.toString(QStringLiteral("dd.MM.yyyy"))))
                                  .toUtf8());
    r.meldung = QStringLiteral("Exportdatei DEPExport befindet sich im Ordner ") + i.absolutePath() + QLatin1Char('!');
    return r;
}

// Writes the container straight to `a.datei`, without KryptoDateiname. It covers every receipt of
// the register id regardless of date, taking one row per certificate with its smallest JWSString,
// which is split at '_' directly. A later certificate with the same serial replaces the earlier
// one in the map.
QString DepExport::kryptoSchreiben(const DepAuftrag& a) {
    if (!QFileInfo(a.datei).absoluteDir().exists())
        throw Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));
    QMap<QString, QString> zertifikate;
    data::Cursor c = m_dm.haupt().cursor(
        QStringLiteral("select Signaturzertifikat, min(JWSString) from (select Signaturzertifikat, JWSString from "
                       "Barverkaeufe where KassenID = ? union all select Signaturzertifikat, JWSString from "
                       "BarverkaeufeVerschieben where KassenID = ?) b where Signaturzertifikat <> '' and "
                       "Signaturzertifikat <> 'A' group by Signaturzertifikat"),
        {a.kassenId, a.kassenId});
    while (c.naechste()) {
        const QStringList f = c[1].toString().split(QLatin1Char('_'));
        if (f.size() == 13) zertifikate.insert(f[11], c[0].toString());
    }
    // Throws without writing when no row yields a 13-field string.
    if (zertifikate.isEmpty()) throw Fehler(QStringLiteral("keine Daten für Export!"));
    schreiben(a.datei, Kryptomaterial(a.aesSchluessel, zertifikate));
    return a.datei;
}

// Every finding is appended to `p.fehler` as text. Only an unreadable or unparsable file ends the
// check early, with that single entry.
Pruefergebnis DepPruefen(data::Tdm_datenbank& dm, const DepAuftrag& a) {
    Pruefergebnis p;
    auto fehler = [&p](const QString& t) { p.fehler << t; };
    QFile f(a.datei);
    if (!f.open(QIODevice::ReadOnly)) {
        fehler(QStringLiteral("DEP nicht lesbar: ") + a.datei);
        return p;
    }
    QJsonParseError pe;
    const QJsonDocument doc = QJsonDocument::fromJson(f.readAll(), &pe);
    if (doc.isNull()) {
        fehler(QStringLiteral("DEP ist kein gültiges JSON: ") + pe.errorString());
        return p;
    }

    // The receipts' rows, for the amounts they were signed with.
    QHash<QString, Zeilenbetrag> zeilen;
    int ersteId = -1;
    // Database amounts are doubles, turned into cents by Geld::ausDouble. Rows are keyed
    // "Periode_bv-Barverkauf_nr", the form payload field 3 must have for a receipt to be found.
    for (const data::Zeile& z : dm.haupt().lesen(kBelege, bereich(a))) {
        Zeilenbetrag b;
        b.gesamt = basis::Geld::ausDouble(z[6].toDouble()).wert();
        for (int k = 0; k < 4; ++k)
            b.klasse[k] = basis::Geld::ausDouble(z[7 + k].toDouble()).wert() +
                          basis::Geld::ausDouble(z[11 + k].toDouble()).wert();
        zeilen.insert(z[2].toString() + QLatin1Char('-') + z[3].toString(), b);
        // This is the first row in chain order; its id locates the signed receipt that precedes
        // the range.
        if (ersteId < 0) ersteId = z[5].toInt();
    }

    // Sales of the register after its start receipt that carry no signature: made while the mode was off.
    QVariant startId;
    // Finds the register's start receipt: the lowest id of a signed sale in either table.
    for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"}) {
        const QVariant v = dm.haupt().wert(
            QStringLiteral("select min(ID_Barverkaufspositionen) from %1 where KassenID = ? and JWSString <> '' and "
                           "JWSString <> 'A'")
                .arg(QLatin1String(tabelle)),
            {a.kassenId});
        if (!v.isNull() && (startId.isNull() || v.toLongLong() < startId.toLongLong())) startId = v;
    }
    // A register with no signed sale never started signing, so no gaps are reported for it.
    if (!startId.isNull()) {
        // Six bound values: the five of the range plus the start id.
        const QVariantList w{a.firma, a.vonKassa, a.bisKassa, QDateTime(a.von, QTime(0, 0)),
                             QDateTime(a.bis.addDays(1), QTime(0, 0)), startId};
        for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"})
            for (const data::Zeile& z : dm.haupt().lesen(
                     QStringLiteral("select Periode_bv, Barverkauf_nr from %1 where Firma = ? and Kassa between ? and ? "
                                    "and Erfassung >= ? and Erfassung < ? and ID_Barverkaufspositionen > ? and "
                                    "coalesce(JWSString, '') in ('', 'A') group by Periode_bv, Barverkauf_nr "
                                    "order by min(ID_Barverkaufspositionen)")
                         .arg(QLatin1String(tabelle)),
                     w))
                fehler(QStringLiteral("Beleg %1-%2: ohne Signatur gespeichert (RKSV war ausgeschaltet), fehlt in der "
                                      "Kette")
                           .arg(z[0].toString(), z[1].toString()));
    }

    const QByteArray aes = QByteArray::fromBase64(a.aesSchluessel.toLatin1());
    const rksv::TVorherigerBeleg vorher =
        ersteId >= 0 ? rksv::VorherigenSigniertenBelegLesen(dm.haupt(), a.kassenId, ersteId) : rksv::TVorherigerBeleg{};
    // The previous receipt's JWS seeds the chain. When there is none, the first receipt is chained
    // from its own field 2 instead.
    QByteArray vorige = vorher.gefunden ? vorher.JWSSignatur.toLatin1() : QByteArray();
    // The counter before the range: the chain starts in it, or the previous receipt kept it.
    std::optional<qint64> stand = vorher.gefunden ? vorher.Umsatzzaehler : 0;

    for (const QJsonValue& g : doc.object().value(QStringLiteral("Belege-Gruppe")).toArray()) {
        const QJsonObject gruppe = g.toObject();
        const QByteArray zertifikat =
            QByteArray::fromBase64(gruppe.value(QStringLiteral("Signaturzertifikat")).toString().toLatin1());
        // An empty serial is reported once per group. That group's receipts are still checked, but
        // their serial comparison is skipped.
        const QString serie = krypto::seriennummerHex(zertifikat);
        if (serie.isEmpty()) fehler(QStringLiteral("Gruppe ohne lesbares Zertifikat"));
        for (const QJsonValue& b : gruppe.value(QStringLiteral("Belege-kompakt")).toArray()) {
            ++p.belege;
            const QByteArray jws = b.toString().toLatin1();
            const QList<QByteArray> teile = jws.split('.');
            const QStringList feld =
                teile.size() == 3 ? QString::fromUtf8(base64UrlLesen(teile[1])).split(QLatin1Char('_')) : QStringList();
            // An unreadable receipt is named by its position rather than its number. It still
            // becomes the predecessor, so the next receipt is chained against its raw text.
            if (feld.size() != 13) {
                fehler(QStringLiteral("Beleg %1: keine lesbare Signatur").arg(p.belege));
                vorige = jws;
                continue;
            }
            const QString nr = feld[3];
            auto melden = [&](const QString& t) { fehler(QStringLiteral("Beleg %1: ").arg(nr) + t); };
            if (teile[0] != "eyJhbGciOiJFUzI1NiJ9") melden(QStringLiteral("Kopf der Signatur falsch"));
            if (teile[2] != kAusgefallen) {
                ++p.signaturen;
                // The signature is verified over "header.payload" exactly as written.
                if (!krypto::es256Pruefen(zertifikat, teile[0] + '.' + teile[1], base64UrlLesen(teile[2])))
                    melden(QStringLiteral("Signatur ungültig"));
            }
            // The group's serial in hex is left-padded with zeros to eight characters (1A2B
            // becomes 00001A2B) and must equal payload field 11.
            if (!serie.isEmpty() && feld[11] != serie.rightJustified(8, QLatin1Char('0')))
                melden(QStringLiteral("Zertifikatsseriennummer %1 statt %2").arg(feld[11], serie));
            // Recomputed from the predecessor's full JWS, or from field 2 at the start of a chain,
            // and compared with field 12.
            const QByteArray kette = verkettung(vorige.isEmpty() ? feld[2].toUtf8() : vorige);
            if (feld[12].toLatin1() != kette) melden(QStringLiteral("Verkettungswert passt nicht zum Vorgänger"));
            vorige = jws;

            qint64 summe = 0, betraege[5] = {};
            bool lesbar = true;
            // Fields 5 to 9 hold five amounts. The && stops parsing at the first unreadable field
            // and leaves the rest at zero, while the sum still adds every slot.
            for (int k = 0; k < 5; ++k)
                lesbar = lesbar && betragLesen(feld[5 + k], betraege[k]), summe += betraege[k];
            if (!lesbar) melden(QStringLiteral("Beträge unlesbar"));
            // Looked up by receipt number. The total is compared against all five amounts, the
            // rate columns only against the first four.
            const auto zeile = zeilen.constFind(nr);
            if (zeile == zeilen.constEnd()) {
                melden(QStringLiteral("nicht in der Datenbank"));
            } else {
                if (zeile->gesamt != summe)
                    melden(QStringLiteral("signiert %1, gespeichert %2")
                               .arg(basis::Geld::roh(summe).text(), basis::Geld::roh(zeile->gesamt).text()));
                for (int k = 0; k < 4; ++k)
                    if (zeile->klasse[k] != betraege[k])
                        melden(
                            QStringLiteral("Steuersatz %1: signiert %2, gespeichert %3")
                                .arg(k + 1)
                                .arg(basis::Geld::roh(betraege[k]).text(), basis::Geld::roh(zeile->klasse[k]).text()));
            }

            // The turnover counter: the running sum, cancellations counted, training receipts not.
            const QString feldZaehler = feld[10];
            // A counter field equal to VFJB neither adds to the running sum nor is decrypted; one
            // equal to U1RP adds to the sum but is not decrypted.
            if (feldZaehler == QLatin1String("VFJB")) continue;
            if (stand) *stand += summe;
            if (feldZaehler == QLatin1String("U1RP")) continue;
            // The IV is the first 16 bytes of SHA-256 over field 2 followed by the receipt number.
            // CTR decryption keeps the length, so a well-formed counter decrypts to exactly 8
            // bytes.
            const QByteArray iv = krypto::sha256((feld[2] + nr).toUtf8()).left(16);
            const QByteArray klar = krypto::aes256Ctr(aes, iv, QByteArray::fromBase64(feldZaehler.toLatin1()));
            if (klar.size() != 8) {
                melden(QStringLiteral("Umsatzzähler nicht entschlüsselbar"));
                continue;
            }
            quint64 w = 0;
            // Reads the 8 bytes big-endian: 00 00 00 00 00 00 04 E2 gives 0x4E2 = 1250 cents.
            for (char c : klar)
                w = (w << 8) | quint8(c);
            // The comparison uses the running sum, which already includes this receipt's amounts.
            if (!stand)
                stand = qint64(w); // the first counter of a range that continues a chain
            else if (*stand != qint64(w))
                melden(QStringLiteral("Umsatzzähler %1 statt %2").arg(qint64(w)).arg(*stand));
        }
    }
    return p;
}

// Sets up the generic exporter: the whole live sale table newest first, outside a transaction,
// with the table's column names as the header and Windows-1252 output. The archive table is not
// included.
maintenance::Laufergebnis Dep131Schreiben(data::Tdm_datenbank& dm, const QString& datei,
                                          const maintenance::Fortschrittsanzeige& f) {
    maintenance::TExportSqlAnAscii x;
    x.DateiSetzen(datei);
    x.verbindung = &dm.haupt();
    x.inTransaktion = false;
    x.sql = QStringLiteral("select * from Barverkaeufe order by ID_Barverkaufspositionen desc ");
    x.kopfzeile = dm.haupt().spalten(QStringLiteral("Barverkaeufe")).join(QLatin1Char(';'));
    x.zeichensatz = maintenance::Zeichensatz::Windows1252;
    x.fortschritt = f;
    x.abschlussmeldung = true;
    static const QRegularExpression isoZeit(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})[T ](\\d{2}:\\d{2}:\\d{2})(?:\\.\\d+)?$"));
    QLocale l = basis::Regional::locale();
    l.setNumberOptions(QLocale::DefaultNumberOptions); // "." between thousands
    // Formats each value by type: null as empty, bool as True/False, floating values with two
    // decimals in the regional locale, integers plain, ISO date-times as DD.MM.YYYY hh:mm:ss with
    // fractions dropped, and any other text quoted with inner quotes doubled. The row index is
    // ignored.
    x.zeilenschreiber = [l](const data::Zeile& z, int) {
        QStringList felder;
        for (const QVariant& w : z.werte()) {
            switch (w.isNull() ? QMetaType::UnknownType : w.typeId()) {
            case QMetaType::UnknownType:
                felder << QString();
                break;
            case QMetaType::Bool:
                felder << (w.toBool() ? QStringLiteral("True") : QStringLiteral("False"));
                break;
            case QMetaType::Double:
            case QMetaType::Float:
                felder << l.toString(w.toDouble(), 'f', 2);
                break;
            case QMetaType::Int:
            case QMetaType::LongLong:
                felder << w.toString();
                break;
            default: {
                const QString t = w.toString();
                // Both the 'T' and the space separator match, so date-times converted either way
                // come out alike.
                const QRegularExpressionMatch m = isoZeit.match(t);
                if (m.hasMatch())
                    felder << m.captured(3) + QLatin1Char('.') + m.captured(2) + QLatin1Char('.') + m.captured(1) +
                                  QLatin1Char(' ') + m.captured(4);
                else
                    felder << QLatin1Char('"') + QString(t).replace(QLatin1Char('"'), QStringLiteral("\"\"")) +
                                  QLatin1Char('"');
            }
            }
        }
        return felder.join(QLatin1Char(';'));
    };
    return x.ausfuehren();
}

} // namespace exporte
