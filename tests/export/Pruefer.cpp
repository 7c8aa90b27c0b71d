/*
 * Checks register exports the way an outside auditor would, using only the published file layouts
 * and OpenSSL helpers. CsvLesen turns one semicolon file into a header, rows and a list of format
 * problems. DsfinvkOrdnerPruefen first parses index.xml to learn each table's declared column
 * types. It then reads every file named by VeroeffentlichteSpalten, checks headers, types and
 * lengths, cross-sums amounts per receipt and per closing, and verifies each TSE signature with
 * the key from tse.csv. DepPruefen walks a DEP JSON file receipt by receipt, carrying the previous
 * JWS and the running counter forward, so receipts are checked in file order. Findings are
 * collected as text rather than stopping the check.
 */
#include "Pruefer.h"

#include "OpenSslPruefung.h"
#include "TseChecks.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <optional>

namespace {

// Key columns that every DSFinV-K file starts with. The trailing semicolon lets this be put
// directly in front of each column list before splitting.
const QString kSchluessel = QStringLiteral("Z_KASSE_ID;Z_ERSTELLUNG;Z_NR;");

// Parses a point-decimal amount into cents, keeping only the first two fraction digits. "12.345"
// pads to "34500", giving 12*100+34 = 1234, and "-0.5" gives -50. Anything else returns 0, such as
// "1,50", an empty field or a leading plus, so a malformed amount shows up as a sum mismatch
// rather than as a parse error.
qint64 cent(const QString& t) {
    // Amounts are whole cents; more decimals are zeros.
    static const QRegularExpression m(QStringLiteral("^(-?)(\\d+)(?:\\.(\\d{1,5}))?$"));
    const QRegularExpressionMatch r = m.match(t);
    if (!r.hasMatch()) return 0;
    const QString bruch = (r.captured(3) + QStringLiteral("00000")).left(5);
    const qint64 c = r.captured(2).toLongLong() * 100 + bruch.left(2).toLongLong();
    // The sign is applied last, so "-0.05" yields -5 and the sign is not lost on a zero integer
    // part.
    return r.captured(1).isEmpty() ? c : -c;
}

// Declared type of one index.xml column. zahl marks a Numeric column, stellen holds its Accuracy
// in decimal places and laenge its MaxLength; values never declared stay 0.
struct Spaltentyp {
    bool zahl = false;
    int stellen = 0, laenge = 0;
};

} // namespace

// Looks the column up by header name on every call. An unknown column or a row that is too short
// yields an empty string, which callers treat like an empty field.
QString CsvDatei::wert(const QStringList& zeile, const QString& spalte) const {
    const qsizetype i = kopf.indexOf(spalte);
    return i >= 0 && i < zeile.size() ? zeile[i] : QString();
}

// Reads the whole file, decodes it as UTF-8 and splits it with a small state machine. Inside
// quotes, a doubled quote is one quote and semicolons or line breaks are kept; outside them, a
// semicolon ends a field and LF ends a row. Problems are collected, not fatal. A missing file, or
// one without any complete row, returns with an empty header.
CsvDatei CsvLesen(const QString& datei) {
    CsvDatei d;
    QFile f(datei);
    if (!f.open(QIODevice::ReadOnly)) {
        d.probleme << datei + QStringLiteral(": fehlt");
        return d;
    }
    const QByteArray roh = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(roh);
    if (utf8.hasError()) d.probleme << datei + QStringLiteral(": kein UTF-8");
    if (roh.isEmpty() || !roh.endsWith("\r\n")) d.probleme << datei + QStringLiteral(": letzte Zeile ohne CR LF");
    QList<QStringList> zeilen;
    QStringList felder;
    QString feld;
    // True while inside a quoted field; a closing quote switches back, and an unclosed quote
    // swallows the rest of the file into one field.
    bool anf = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (anf) {
            if (c == '"' && i + 1 < text.size() && text[i + 1] == '"')
                feld += c, ++i;
            else if (c == '"')
                anf = false;
            else
                feld += c;
        } else if (c == '"') {
            anf = true;
        } else if (c == ';') {
            felder << feld, feld.clear();
        } else if (c == '\r') {
            // CR is never stored. It only has to be followed by LF, so a lone CR is reported and
            // otherwise ignored.
            if (i + 1 >= text.size() || text[i + 1] != '\n') d.probleme << datei + QStringLiteral(": CR ohne LF");
        } else if (c == '\n') {
            // A bare LF is reported but still ends the row, so field splitting goes on as if the
            // line end were correct.
            if (i == 0 || text[i - 1] != '\r') d.probleme << datei + QStringLiteral(": LF ohne CR");
            felder << feld, feld.clear();
            zeilen << felder, felder.clear();
        } else {
            feld += c;
        }
    }
    // Characters after the last LF never form a row. A file that does not end in CR LF was already
    // reported above.
    if (zeilen.isEmpty()) {
        d.probleme << datei + QStringLiteral(": leer");
        return d;
    }
    d.kopf = zeilen.takeFirst();
    d.zeilen = zeilen;
    for (int n = 0; n < d.zeilen.size(); ++n)
        if (d.zeilen[n].size() != d.kopf.size())
            d.probleme << QStringLiteral("%1 Zeile %2: %3 Felder statt %4")
                              .arg(QFileInfo(datei).fileName())
                              .arg(n + 2)
                              .arg(d.zeilen[n].size())
                              .arg(d.kopf.size());
    return d;
}

// Built once on the first call as a function-local static. Each list gets the three key columns in
// front, so vat.csv becomes Z_KASSE_ID, Z_ERSTELLUNG, Z_NR, UST_SCHLUESSEL, UST_SATZ, UST_BESCHR.
// QMap keeps the file names sorted, and that is the order in which files are read and problems
// reported.
const QMap<QString, QStringList>& VeroeffentlichteSpalten() {
    static const QMap<QString, QStringList> spalten = [] {
        QMap<QString, QString> m{
            {"cashpointclosing.csv", "Z_BUCHUNGSTAG;TAXONOMIE_VERSION;Z_START_ID;Z_ENDE_ID;NAME;STRASSE;PLZ;ORT;LAND;"
                                     "STNR;USTID;Z_SE_ZAHLUNGEN;Z_SE_BARZAHLUNGEN"},
            {"location.csv", "LOC_NAME;LOC_STRASSE;LOC_PLZ;LOC_ORT;LOC_LAND;LOC_USTID"},
            {"cashregister.csv", "KASSE_BRAND;KASSE_MODELL;KASSE_SERIENNR;KASSE_SW_BRAND;KASSE_SW_VERSION;"
                                 "KASSE_BASISWAEH_CODE;KEINE_UST_ZUORDNUNG"},
            {"slaves.csv", "TERMINAL_ID;TERMINAL_BRAND;TERMINAL_MODELL;TERMINAL_SERIENNR;TERMINAL_SW_BRAND;"
                           "TERMINAL_SW_VERSION"},
            {"pa.csv", "AGENTUR_ID;AGENTUR_NAME;AGENTUR_STRASSE;AGENTUR_PLZ;AGENTUR_ORT;AGENTUR_LAND;AGENTUR_STNR;"
                       "AGENTUR_USTID"},
            {"tse.csv", "TSE_ID;TSE_SERIAL;TSE_SIG_ALGO;TSE_ZEITFORMAT;TSE_PD_ENCODING;TSE_PUBLIC_KEY;"
                        "TSE_ZERTIFIKAT_I;TSE_ZERTIFIKAT_II"},
            {"vat.csv", "UST_SCHLUESSEL;UST_SATZ;UST_BESCHR"},
            {"businesscases.csv", "GV_TYP;GV_NAME;AGENTUR_ID;UST_SCHLUESSEL;Z_UMS_BRUTTO;Z_UMS_NETTO;Z_UST"},
            {"payment.csv", "ZAHLART_TYP;ZAHLART_NAME;Z_ZAHLART_BETRAG"},
            {"cash_per_currency.csv", "ZAHLART_WAEH;ZAHLART_BETRAG_WAEH"},
            {"transactions.csv", "BON_ID;BON_NR;BON_TYP;BON_NAME;TERMINAL_ID;BON_STORNO;BON_START;BON_ENDE;"
                                 "BEDIENER_ID;BEDIENER_NAME;UMS_BRUTTO;KUNDE_NAME;KUNDE_ID;KUNDE_TYP;KUNDE_STRASSE;"
                                 "KUNDE_PLZ;KUNDE_ORT;KUNDE_LAND;KUNDE_USTID;BON_NOTIZ"},
            {"datapayment.csv", "BON_ID;ZAHLART_TYP;ZAHLART_NAME;ZAHLWAEH_CODE;ZAHLWAEH_BETRAG;BASISWAEH_BETRAG"},
            {"lines.csv", "BON_ID;POS_ZEILE;GUTSCHEIN_NR;ARTIKELTEXT;POS_TERMINAL_ID;GV_TYP;GV_NAME;INHAUS;P_STORNO;"
                          "AGENTUR_ID;ART_NR;GTIN;WARENGR_ID;WARENGR;MENGE;FAKTOR;EINHEIT;STK_BR"},
            {"itemamounts.csv", "BON_ID;POS_ZEILE;TYP;UST_SCHLUESSEL;PF_BRUTTO;PF_NETTO;PF_UST"},
            {"subitems.csv", "BON_ID;POS_ZEILE;ZI_ART_NR;ZI_GTIN;ZI_NAME;ZI_WARENGR_ID;ZI_WARENGR;ZI_MENGE;ZI_FAKTOR;"
                             "ZI_EINHEIT;ZI_UST_SCHLUESSEL;ZI_BASISPREIS_BRUTTO;ZI_BASISPREIS_NETTO;ZI_BASISPREIS_UST"},
            {"transactions_tse.csv", "BON_ID;TSE_ID;TSE_TANR;TSE_TA_START;TSE_TA_ENDE;TSE_TA_VORGANGSART;TSE_TA_SIGZ;"
                                     "TSE_TA_SIG;TSE_TA_FEHLER;TSE_VORGANGSDATEN"},
            {"transactions_vat.csv", "BON_ID;UST_SCHLUESSEL;BON_BRUTTO;BON_NETTO;BON_UST"},
            {"lines_vat.csv", "BON_ID;POS_ZEILE;UST_SCHLUESSEL;POS_BRUTTO;POS_NETTO;POS_UST"},
            {"allocation_groups.csv", "BON_ID;ABRECHNUNGSKREIS"},
            {"references.csv", "BON_ID;POS_ZEILE;REF_TYP;REF_NAME;REF_DATUM;REF_Z_KASSE_ID;REF_Z_NR;REF_BON_ID"},
        };
        QMap<QString, QStringList> l;
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            l.insert(it.key(), (kSchluessel + it.value()).split(';'));
        return l;
    }();
    return spalten;
}

// Order matters here. index.xml is parsed first because the per-file type checks use its declared
// columns, and all files are loaded into d before the cross-file sums and signature checks read
// them.
DsfinvkBefund DsfinvkOrdnerPruefen(const QString& ordner) {
    DsfinvkBefund b;
    QStringList& p = b.probleme;
    const QDir dir(ordner);

    // index.xml: the DTD named and beside it, every table with its columns.
    QFile index(dir.filePath("index.xml"));
    // Declared columns per table URL, which is the file name, in declaration order. The type
    // checks pair them with CSV fields by position, not by name.
    QHash<QString, QList<std::pair<QString, Spaltentyp>>> deklariert;
    if (!index.open(QIODevice::ReadOnly)) {
        p << "index.xml fehlt";
    } else {
        const QByteArray xml = index.readAll();
        // Byte-level checks on the raw file: a UTF-8 byte order mark at the very start and the
        // exact DOCTYPE line.
        if (!xml.startsWith("\xEF\xBB\xBF")) p << "index.xml ohne BOM";
        if (!xml.contains("<!DOCTYPE DataSet SYSTEM \"gdpdu-01-09-2004.dtd\">")) p << "index.xml ohne DTD-Verweis";
        if (!dir.exists("gdpdu-01-09-2004.dtd")) p << "DTD fehlt";
        QXmlStreamReader r(xml);
        // The parser keeps only the name of the innermost open element and fills these variables
        // as text arrives. element is cleared at every end tag, so text that follows a closed
        // element is not credited to it.
        QString url, name, element;
        Spaltentyp typ;
        bool utf8 = false;
        QString dezimal;
        while (!r.atEnd()) {
            r.readNext();
            if (r.isStartElement()) {
                element = r.name().toString();
                // A new Table resets its URL and format flags, so one table's settings never carry
                // into the next.
                if (element == "Table") url.clear(), utf8 = false, dezimal.clear();
                if (element == "VariableColumn") typ = Spaltentyp{}, name.clear();
                if (element == "Numeric") typ.zahl = true;
                if (element == "UTF8") utf8 = true;
            } else if (r.isCharacters() && !r.isWhitespace()) {
                const QString t = r.text().toString();
                if (element == "URL") url = t;
                // A Name seen before the first URL, such as the data set's own, is ignored. Inside
                // a table, each VariableColumn start clears name, so every column keeps only its
                // own Name.
                if (element == "Name" && !url.isEmpty()) name = t;
                if (element == "Accuracy") typ.stellen = t.toInt();
                if (element == "MaxLength") typ.laenge = t.toInt();
                if (element == "DecimalSymbol") dezimal = t;
                if (element == "RecordDelimiter" && t != "\r\n") p << url + ": RecordDelimiter";
            } else if (r.isEndElement()) {
                // Each column is filed under its table's URL at the column's end tag, when both
                // its name and its type are complete.
                if (r.name() == u"VariableColumn") deklariert[url] << std::pair{name, typ};
                // Each table must declare UTF8 and a point as decimal symbol. A table without
                // DecimalSymbol leaves dezimal empty and is reported as well.
                if (r.name() == u"Table" && (!utf8 || dezimal != ".")) p << url + ": UTF8/DecimalSymbol";
                element.clear();
            }
        }
        if (r.hasError()) p << "index.xml: " + r.errorString();
    }

    QHash<QString, CsvDatei> d;
    // Every published file is read even when it is missing. A missing file then yields a "fehlt"
    // problem plus header mismatches instead of stopping the run.
    for (auto it = VeroeffentlichteSpalten().cbegin(); it != VeroeffentlichteSpalten().cend(); ++it) {
        CsvDatei c = CsvLesen(dir.filePath(it.key()));
        p += c.probleme;
        QStringList kopf = c.kopf;
        if (it.key() == "tse.csv") // further certificate columns as the standard extends them
            while (kopf.size() > it.value().size() && kopf.last().startsWith("TSE_ZERTIFIKAT_"))
                kopf.removeLast();
        // Only the trimmed header is compared with the published list, so extra certificate
        // columns in tse.csv pass here.
        if (kopf != it.value()) p << it.key() + ": Kopf " + c.kopf.join(';');
        QStringList namen;
        for (const auto& [n, t] : deklariert.value(it.key()))
            namen << n;
        // index.xml must name exactly the file's untrimmed header, so any extra TSE_ZERTIFIKAT_
        // columns must be declared there too.
        if (namen != c.kopf) p << it.key() + ": index.xml nennt " + namen.join(';');
        // Types and lengths as declared.
        const auto spalten = deklariert.value(it.key());
        // Fields beyond the declared columns, and declared columns beyond the row, are not
        // checked. Empty fields pass every check.
        for (const QStringList& z : c.zeilen)
            for (int i = 0; i < z.size() && i < spalten.size(); ++i) {
                const Spaltentyp& t = spalten[i].second;
                if (z[i].isEmpty()) continue;
                // With Accuracy 2 the pattern accepts "-3.5" and "12.50" but rejects "3.505" and
                // "1,00"; with Accuracy 0 only integers pass.
                const QString muster =
                    t.stellen ? QStringLiteral("^-?\\d+(\\.\\d{1,%1})?$").arg(t.stellen) : QStringLiteral("^-?\\d+$");
                if (t.zahl && !QRegularExpression(muster).match(z[i]).hasMatch())
                    p << QStringLiteral("%1 %2: '%3' ist keine Zahl mit %4 Stellen")
                             .arg(it.key(), spalten[i].first, z[i])
                             .arg(t.stellen);
                // Text columns are limited to MaxLength. A column declared without one keeps
                // laenge 0, so any non-empty value in it is reported.
                if (!t.zahl && z[i].size() > t.laenge)
                    p << QStringLiteral("%1 %2: länger als %3").arg(it.key(), spalten[i].first).arg(t.laenge);
                // Any column whose name ends in LAND needs exactly three capital letters, whatever
                // its declared type.
                if (spalten[i].first.endsWith("LAND") && !QRegularExpression("^[A-Z]{3}$").match(z[i]).hasMatch())
                    p << it.key() + ": Land " + z[i];
            }
        d.insert(it.key(), c);
    }

    // Sums across the files, per receipt and per closing.
    auto k = [](const CsvDatei& c, const QStringList& z) { return c.wert(z, "Z_NR") + '/' + c.wert(z, "BON_ID"); };
    // Per-receipt totals in cents, keyed by k. k joins Z_NR and BON_ID because a receipt id alone
    // can repeat across closings: closing 5, receipt 17 gives "5/17".
    QHash<QString, qint64> ums, zahl, pos, ust;
    // zNrVon maps a receipt key back to its closing for the per-closing sums; typ keeps BON_TYP
    // for the signed-amount check below.
    QHash<QString, QString> zNrVon, typ;
    const CsvDatei& tr = d["transactions.csv"];
    for (const QStringList& z : tr.zeilen) {
        ums[k(tr, z)] = cent(tr.wert(z, "UMS_BRUTTO"));
        zNrVon[k(tr, z)] = tr.wert(z, "Z_NR");
        // Start and end are compared as strings, so both must use one ISO timestamp layout for
        // string order to match time order.
        if (tr.wert(z, "BON_START").isEmpty() || tr.wert(z, "BON_START") > tr.wert(z, "BON_ENDE"))
            p << "transactions.csv: Start/Ende von " + k(tr, z);
        // A receipt is known by its number, a TSE transaction without a receipt by "T" and its number.
        if (tr.wert(z, "BON_NR") != tr.wert(z, "BON_ID") && "T" + tr.wert(z, "BON_NR") != tr.wert(z, "BON_ID"))
            p << "transactions.csv: BON_NR von " + k(tr, z);
        typ[k(tr, z)] = tr.wert(z, "BON_TYP");
    }
    b.belege = int(tr.zeilen.size());
    // Payments, line VAT amounts and receipt VAT rows are added up per receipt key, since a
    // receipt can have several of each.
    for (const QStringList& z : d["datapayment.csv"].zeilen)
        zahl[k(d["datapayment.csv"], z)] += cent(d["datapayment.csv"].wert(z, "BASISWAEH_BETRAG"));
    for (const QStringList& z : d["lines_vat.csv"].zeilen)
        pos[k(d["lines_vat.csv"], z)] += cent(d["lines_vat.csv"].wert(z, "POS_BRUTTO"));
    QHash<QString, qint64> ustJeZ;
    for (const QStringList& z : d["transactions_vat.csv"].zeilen) {
        const qint64 c = cent(d["transactions_vat.csv"].wert(z, "BON_BRUTTO"));
        ust[k(d["transactions_vat.csv"], z)] += c;
        ustJeZ[d["transactions_vat.csv"].wert(z, "Z_NR")] += c;
    }
    // Only the row counts of the two line files are compared here, not their keys.
    if (d["lines.csv"].zeilen.size() != d["lines_vat.csv"].zeilen.size())
        p << "lines.csv und lines_vat.csv ungleich lang";
    QHash<QString, qint64> umsJeZ;
    // Each receipt's UMS_BRUTTO must equal the sum of its payments, of its line amounts and of its
    // VAT rows; a receipt with none of these compares against 0. Receipts that appear only in the
    // other files are never visited by this loop.
    for (auto it = ums.cbegin(); it != ums.cend(); ++it) {
        if (zahl.value(it.key()) != it.value()) p << "Zahlungen ≠ Umsatz: " + it.key();
        if (pos.value(it.key()) != it.value()) p << "Positionen ≠ Umsatz: " + it.key();
        if (ust.value(it.key()) != it.value()) p << "USt-Zeilen ≠ Umsatz: " + it.key();
        umsJeZ[zNrVon.value(it.key())] += it.value();
    }
    // Closing-level sums from payment types, business cases and cash per currency, each keyed by
    // Z_NR.
    QHash<QString, qint64> zahlartJeZ, gvJeZ, waehJeZ;
    for (const QStringList& z : d["payment.csv"].zeilen)
        zahlartJeZ[d["payment.csv"].wert(z, "Z_NR")] += cent(d["payment.csv"].wert(z, "Z_ZAHLART_BETRAG"));
    for (const QStringList& z : d["businesscases.csv"].zeilen)
        gvJeZ[d["businesscases.csv"].wert(z, "Z_NR")] += cent(d["businesscases.csv"].wert(z, "Z_UMS_BRUTTO"));
    for (const QStringList& z : d["cash_per_currency.csv"].zeilen)
        waehJeZ[d["cash_per_currency.csv"].wert(z, "Z_NR")] +=
            cent(d["cash_per_currency.csv"].wert(z, "ZAHLART_BETRAG_WAEH"));
    const CsvDatei& ab = d["cashpointclosing.csv"];
    b.abschluesse = int(ab.zeilen.size());
    // Z_SE_ZAHLUNGEN must match four sums of that closing: its receipts, payment types, business
    // cases and VAT rows. Z_SE_BARZAHLUNGEN must match the cash per currency. One message lists
    // the values side by side.
    for (const QStringList& z : ab.zeilen) {
        const QString n = ab.wert(z, "Z_NR");
        const qint64 s = cent(ab.wert(z, "Z_SE_ZAHLUNGEN"));
        // The currencies hold the cash of the closing.
        if (s != umsJeZ.value(n) || s != zahlartJeZ.value(n) || s != gvJeZ.value(n) ||
            cent(ab.wert(z, "Z_SE_BARZAHLUNGEN")) != waehJeZ.value(n) || s != ustJeZ.value(n))
            p << QStringLiteral("Abschluss %1: Summen %2 / Belege %3 / Zahlarten %4 / GV %5 / Währung %6")
                     .arg(n)
                     .arg(s)
                     .arg(umsJeZ.value(n))
                     .arg(zahlartJeZ.value(n))
                     .arg(gvJeZ.value(n))
                     .arg(waehJeZ.value(n));
        // Each closing needs at least one tax identifier.
        if (ab.wert(z, "STNR").isEmpty() && ab.wert(z, "USTID").isEmpty()) p << "Abschluss ohne STNR und USTID: " + n;
    }

    // Every signature against tse.csv's key, the finish message rebuilt as the TSE signs it.
    const CsvDatei& tse = d["tse.csv"];
    // Only the first row of tse.csv supplies the key and the serial. With no rows, value(0)
    // returns an empty list, so every field reads empty.
    const QStringList t0 = tse.zeilen.value(0);
    const tsecheck::Bytes punkt = [&] {
        const QByteArray b64 = QByteArray::fromBase64(tse.wert(t0, "TSE_PUBLIC_KEY").toLatin1());
        return tsecheck::Bytes(b64.begin(), b64.end());
    }();
    const QByteArray serieRoh = QByteArray::fromHex(tse.wert(t0, "TSE_SERIAL").toLatin1());
    // The key is built only when tse.csv has rows. Otherwise it stays null and every signature
    // below is reported invalid. The key is owned here and freed after the loop.
    EVP_PKEY* schluessel = tse.zeilen.isEmpty() ? nullptr : tsecheck::publicKeyFromPoint(punkt);
    // The serial must be the uppercase hex SHA-256 of the public key point taken from
    // TSE_PUBLIC_KEY.
    if (!tse.zeilen.isEmpty() &&
        tsecheck::hexUpper(tsecheck::sha256(punkt)) != tse.wert(t0, "TSE_SERIAL").toStdString())
        p << "TSE_SERIAL ist nicht SHA-256 des Schlüssels";
    const CsvDatei& tt = d["transactions_tse.csv"];
    for (const QStringList& z : tt.zeilen) {
        // Rows without a signature are skipped and are not counted in b.signaturen.
        if (tt.wert(z, "TSE_TA_SIG").isEmpty()) continue;
        // The finish message is rebuilt field by field from the row and the serial bytes, then
        // verified as a plain SHA-384 signature with the tse.csv key.
        tsecheck::FinishValues v;
        v.clientId = tt.wert(z, "Z_KASSE_ID").toStdString();
        const QByteArray pd = tt.wert(z, "TSE_VORGANGSDATEN").toUtf8();
        v.processData.assign(pd.begin(), pd.end());
        v.processType = tt.wert(z, "TSE_TA_VORGANGSART").toStdString();
        v.transactionNumber = tt.wert(z, "TSE_TANR").toULongLong();
        v.serial.assign(serieRoh.begin(), serieRoh.end());
        v.signatureCounter = tt.wert(z, "TSE_TA_SIGZ").toULongLong();
        // logTime comes from TSE_TA_ENDE in whole seconds since the epoch, so the end time must
        // parse as an ISO date-time.
        v.logTime = quint64(QDateTime::fromString(tt.wert(z, "TSE_TA_ENDE"), Qt::ISODateWithMs).toSecsSinceEpoch());
        const QByteArray sig = QByteArray::fromBase64(tt.wert(z, "TSE_TA_SIG").toLatin1());
        ++b.signaturen;
        if (!schluessel || !tsecheck::verifyPlainSha384(schluessel, tsecheck::finishSignedData(v),
                                                        tsecheck::Bytes(sig.begin(), sig.end())))
            p << "TSE-Signatur ungültig: " + k(tt, z);
        // The signed total is the exported one; an abandoned transaction sold nothing.
        if (typ.value(k(tt, z)) == "AVBelegabbruch") continue;
        // The amount is the text after the second '^' up to the first ':'. For "x^y^12.50:Bar"
        // this is "12.50", which is 1250 cents and must equal the receipt's UMS_BRUTTO.
        const QString signiert = tt.wert(z, "TSE_VORGANGSDATEN").section('^', 2).section(':', 0, 0);
        if (cent(signiert) != ums.value(k(tt, z))) p << "signierter Betrag ≠ UMS_BRUTTO: " + k(tt, z);
    }
    // Freed after the loop; EVP_PKEY_free accepts the null key left when tse.csv has no rows.
    EVP_PKEY_free(schluessel);
    return b;
}

// Checks receipts strictly in file order. Each chain value depends on the JWS before it, and each
// decrypted counter on the running sum of all amounts so far, starting from vorherigeJws and
// vorherigerZaehler.
DepBefund DepPruefen(const QString& depDatei, const QString& kryptoDatei, const QString& vorherigeJws,
                     qint64 vorherigerZaehler) {
    DepBefund b;
    // Reads one file as JSON. A missing or invalid file is reported and yields an empty object, so
    // later lookups simply find no groups and no keys.
    auto json = [&b](const QString& datei) {
        QFile f(datei);
        QJsonParseError e;
        const QJsonDocument d =
            f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll(), &e) : QJsonDocument();
        if (d.isNull()) b.probleme << datei + ": kein JSON " + e.errorString();
        return d.object();
    };
    const QJsonObject dep = json(depDatei), krypto = json(kryptoDatei);
    const QByteArray aes = ossl::base64Lesen(krypto.value("base64AESKey").toString().toLatin1());
    const QJsonObject karte = krypto.value("certificateOrPublicKeyMap").toObject();
    QByteArray vorige = vorherigeJws.toLatin1();
    qint64 umsatz = vorherigerZaehler;
    // Set by an outage receipt and cleared by the next signed one, which must then be a zero
    // receipt.
    bool nachAusfall = false;
    for (const QJsonValue& g : dep.value("Belege-Gruppe").toArray()) {
        ++b.gruppen;
        const QJsonObject gruppe = g.toObject();
        const QString zert = gruppe.value("Signaturzertifikat").toString();
        auto x = ossl::zertifikatAusBase64Der(zert.toLatin1());
        const QJsonArray stellen = gruppe.value("Zertifizierungsstellen").toArray();
        auto ca = ossl::zertifikatAusBase64Der(stellen.first().toString().toLatin1());
        // Each group's signing certificate must be signed by the first listed certification
        // authority. An unreadable certificate or authority is reported the same way.
        if (!x || !ca || !ossl::signiertVon(x.get(), ca.get()))
            b.probleme << "Zertifikat nicht von der Zertifizierungsstelle";
        for (const QJsonValue& v : gruppe.value("Belege-kompakt").toArray()) {
            ++b.belege;
            const QByteArray jws = v.toString().toLatin1();
            // A compact JWS has three dot-separated parts, and its payload decodes to 13 fields
            // separated by '_'. Anything else is reported and skipped without touching the chain
            // or the counter.
            const QList<QByteArray> t = jws.split('.');
            const QStringList f =
                t.size() == 3 ? QString::fromUtf8(ossl::base64UrlLesen(t[1])).split('_') : QStringList();
            if (f.size() != 13) {
                b.probleme << "keine JWS: " + v.toString().left(40);
                continue;
            }
            // Field 3 is the receipt number used in messages and in the counter IV; field 2 seeds
            // both the first chain value and the IV.
            const QString nr = f[3];
            // An outage receipt carries that text in place of a signature. Only the other receipts
            // are verified as ES256 over header and payload.
            const bool ausgefallen = ossl::base64UrlLesen(t[2]) == "Sicherheitseinrichtung ausgefallen";
            if (ausgefallen) {
                ++b.ausgefallen;
                nachAusfall = true;
            } else if (!x || !ossl::es256Pruefen(x.get(), t[0] + '.' + t[1], ossl::base64UrlLesen(t[2]))) {
                b.probleme << nr + ": Signatur";
            }
            // The container names the certificate by the serial the receipt carries.
            if (karte.value(f[11]).toObject().value("signatureCertificateOrPublicKey").toString() != zert)
                b.probleme << nr + ": Zertifikat " + f[11] + " fehlt im Container";
            // The chain value is the first 8 bytes of SHA-256 over the previous full JWS, or over
            // field 2 when there is none, in base64; it must equal field 12. The current JWS
            // becomes the previous one even when its chain check failed.
            const QByteArray kette = ossl::base64(ossl::sha256(vorige.isEmpty() ? f[2].toUtf8() : vorige).left(8));
            if (f[12].toLatin1() != kette) b.probleme << nr + ": Verkettung";
            vorige = jws;
            // Fields 5 to 9 are amounts with a decimal comma, read as cents by dropping '-' and
            // ',': "-12,50" gives -1250. They are added before any skip below, so the running sum
            // covers every receipt.
            qint64 summe = 0;
            for (int i = 5; i <= 9; ++i) {
                QString s = f[i];
                summe += (s.startsWith('-') ? -1 : 1) * (s.remove('-').remove(',').toLongLong());
            }
            umsatz += summe;
            // Only the first signed receipt after an outage run is checked, and all five of its
            // amounts must read exactly "0,00".
            if (!ausgefallen && nachAusfall) {
                nachAusfall = false;
                bool null = true;
                for (int i = 5; i <= 9; ++i)
                    null = null && f[i] == "0,00";
                if (!null) b.probleme << nr + ": nach dem Ausfall kein Sammelbeleg (Nullbeleg)";
            }
            // A counter field holding this fixed value is not decrypted, but its amounts still
            // count in umsatz.
            if (f[10] == "U1RP") continue;
            // The IV is the first 16 bytes of SHA-256 over field 2 followed by the receipt number.
            // AES-256 in CTR mode with the container's key, applied to the base64-decoded field
            // 10, yields the counter.
            const QByteArray iv = ossl::sha256((f[2] + nr).toUtf8()).left(16);
            const QByteArray klar = ossl::aes256Ctr(aes, iv, ossl::base64Lesen(f[10].toLatin1()));
            // The plaintext is read as a big-endian number, so bytes 00 00 00 00 00 00 04 B0 give
            // 1200. It must be exactly 8 bytes and equal the running sum in cents.
            quint64 w = 0;
            for (char c : klar)
                w = (w << 8) | quint8(c);
            if (klar.size() != 8 || qint64(w) != umsatz)
                b.probleme << QStringLiteral("%1: Umsatzzähler %2 statt %3").arg(nr).arg(qint64(w)).arg(umsatz);
        }
    }
    // The last running counter, so a later check can continue the chain from here.
    b.umsatz = umsatz;
    return b;
}
