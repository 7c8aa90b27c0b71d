// The check of a written DSFinV-K folder before it is handed over: what the
// files say is read back and held against the database and the TSE's key.
#include "export/Csv.h"
#include "export/Dsfinvk.h"
#include "export/Krypto.h"

#include "basis/Geld.h"
#include "data/Tdm_datenbank.h"

#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QMap>
#include <QSet>

namespace exporte {

namespace {

// A file by its header's column names.
struct Datei {
    // Header name to column index. If a name appears twice, the later column wins, since insert
    // replaces.
    QHash<QString, int> spalte;
    // The data rows, without the header.
    QList<QStringList> zeilen;
    // True once the file gave at least one row. A file with only a header counts as present with
    // no rows.
    bool da = false;
    // An unknown column or a short row reads as an empty string. Missing data therefore looks like
    // an empty field, and pflicht reports it as such.
    QString wert(const QStringList& z, const char* name) const {
        const int i = spalte.value(QLatin1String(name), -1);
        return i >= 0 && i < z.size() ? z[i] : QString();
    }
};

// Whatever csv::lesen returns no rows for is treated as missing. The first row is taken as the
// header and never shows up among the data rows.
Datei lesen(const QDir& dir, const char* name) {
    Datei d;
    QList<QStringList> alle = csv::lesen(dir.filePath(QLatin1String(name)));
    if (alle.isEmpty()) return d;
    d.da = true;
    const QStringList kopf = alle.takeFirst();
    for (int i = 0; i < kopf.size(); ++i)
        d.spalte.insert(kopf[i], i);
    d.zeilen = alle;
    return d;
}

// Every caller here leaves out `ok`, so a failed parse is not reported on its own.
qint64 cent(const QString& t, bool* ok = nullptr) {
    qint64 c = 0;
    const bool gut = csv::cent(t, c);
    if (ok) *ok = gut;
    return c;
}

// A class whose receipts cancel out within a closing has no closing line.
QMap<QString, qint64> ohneNull(QMap<QString, qint64> m) {
    // Erasing through the iterator returned by erase keeps the loop valid. For example, {"1": 500,
    // "2": 0} becomes {"1": 500} and then compares equal to a map with only "1".
    for (auto it = m.begin(); it != m.end();)
        it = it.value() == 0 ? m.erase(it) : std::next(it);
    return m;
}

// A receipt is identified by closing and receipt id together. For example, Z_NR 12 and BON_ID 345
// give "12/345". The same key is built from every file and from the database rows.
QString schluessel(const QString& zNr, const QString& bon) {
    return zNr + QLatin1Char('/') + bon;
}

// The finish log message of a receipt's transaction, elements 1 to 7, as the device signed it.
QByteArray abschlussNachricht(const QString& clientId, const QByteArray& prozessdaten, const QString& art,
                              quint64 nummer, const QByteArray& serie, quint64 zaehler, quint64 zeit) {
    using namespace krypto;
    // The signature covers these exact bytes, so order and tags must stay as they are. Client id,
    // process data and type come from transactions_tse.csv; the serial is the raw bytes of
    // TSE_SERIAL's hex; the counter and time are TSE_TA_SIGZ and TSE_TA_ENDE in seconds.
    return derGanzzahl(2) + derOid(QStringLiteral("0.4.0.127.0.7.3.7.1.1")) +
           derTlv(0x80, QByteArrayLiteral("FinishTransaction")) + derTlv(0x81, clientId.toUtf8()) +
           derTlv(0x82, prozessdaten) + derTlv(0x83, art.toUtf8()) + derGanzzahl(nummer, 0x85) + derTlv(0x04, serie) +
           derTlv(0x30, derOid(QStringLiteral("0.4.0.127.0.7.1.1.4.1.4"))) + derGanzzahl(zaehler) + derGanzzahl(zeit);
}

// The amounts a process data text signs: the five anteile and the total.
bool prozessbetraege(const QString& daten, qint64 anteile[5], qint64& gesamt) {
    // Expects exactly three '^' parts, in the form a^b1_b2_b3_b4_b5^g:rest. The five b values
    // become anteile, and the text of g before its first ':' is the total.
    const QStringList t = daten.split(QLatin1Char('^'));
    if (t.size() != 3) return false;
    const QStringList s = t[1].split(QLatin1Char('_'));
    if (s.size() != 5) return false;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i)
        ok = csv::cent(s[i], anteile[i]);
    // section yields the whole third part when it holds no ':'.
    const QString summe = t[2].section(QLatin1Char(':'), 0, 0);
    return ok && csv::cent(summe, gesamt);
}

} // namespace

// Compares only on the same database range the export used, so `a` must be the order the folder
// was written for.
Pruefergebnis DsfinvkPruefen(data::Tdm_datenbank& dm, const DsfinvkAuftrag& a) {
    Pruefergebnis p;
    const QDir dir(a.ordner);
    auto fehler = [&p](const QString& text) { p.fehler << text; };

    const Datei trans = lesen(dir, "transactions.csv"), pay = lesen(dir, "datapayment.csv"),
                posVat = lesen(dir, "lines_vat.csv"), bonVat = lesen(dir, "transactions_vat.csv"),
                tseTrans = lesen(dir, "transactions_tse.csv"), abschluss = lesen(dir, "cashpointclosing.csv"),
                gv = lesen(dir, "businesscases.csv"), zahl = lesen(dir, "payment.csv"), tse = lesen(dir, "tse.csv"),
                waehrung = lesen(dir, "cash_per_currency.csv");
    // Pairs each file with its name, for the message when it is missing.
    const std::pair<const Datei*, const char*> dateien[] = {{&trans, "transactions.csv"},
                                                            {&pay, "datapayment.csv"},
                                                            {&posVat, "lines_vat.csv"},
                                                            {&bonVat, "transactions_vat.csv"},
                                                            {&tseTrans, "transactions_tse.csv"},
                                                            {&abschluss, "cashpointclosing.csv"},
                                                            {&gv, "businesscases.csv"},
                                                            {&zahl, "payment.csv"},
                                                            {&tse, "tse.csv"},
                                                            {&waehrung, "cash_per_currency.csv"}};
    for (const auto& [d, name] : dateien)
        if (!d->da) fehler(QStringLiteral("Datei fehlt: ") + QLatin1String(name));
    // Any missing file ends the check here, since the sums below would only produce follow-up
    // errors.
    if (!p.ok()) return p;
    auto bonName = [](const QString& bon, const QString& zNr) {
        return QStringLiteral("Beleg %1 (Abschluss %2)").arg(bon, zNr);
    };

    // Fields the standard makes mandatory.
    auto pflicht = [&](const Datei& d, const QStringList& z, std::initializer_list<const char*> namen,
                       const QString& wer, const char* datei) {
        // A value of only spaces counts as empty too.
        for (const char* n : namen)
            if (d.wert(z, n).trimmed().isEmpty())
                fehler(wer + QStringLiteral(": %1 leer in %2").arg(QLatin1String(n), QLatin1String(datei)));
    };
    for (const QStringList& z : trans.zeilen)
        pflicht(trans, z,
                {"Z_KASSE_ID", "Z_ERSTELLUNG", "Z_NR", "BON_ID", "BON_NR", "BON_TYP", "BON_START", "BON_ENDE",
                 "BEDIENER_ID", "UMS_BRUTTO"},
                bonName(trans.wert(z, "BON_ID"), trans.wert(z, "Z_NR")), "transactions.csv");
    for (const QStringList& z : tseTrans.zeilen)
        // A receipt the TSE could not sign says why instead.
        if (tseTrans.wert(z, "TSE_TA_FEHLER").trimmed().isEmpty())
            pflicht(tseTrans, z,
                    {"BON_ID", "TSE_ID", "TSE_TANR", "TSE_TA_START", "TSE_TA_ENDE", "TSE_TA_VORGANGSART", "TSE_TA_SIGZ",
                     "TSE_TA_SIG"},
                    bonName(tseTrans.wert(z, "BON_ID"), tseTrans.wert(z, "Z_NR")), "transactions_tse.csv");
    for (const QStringList& z : tse.zeilen)
        for (auto it = tse.spalte.cbegin(); it != tse.spalte.cend(); ++it)
            // A certificate fills as many of its parts as it needs, at least the first.
            if ((!it.key().startsWith(QLatin1String("TSE_ZERTIFIKAT_")) || it.key() == QLatin1String("TSE_ZERTIFIKAT_I")) &&
                (it.value() >= z.size() || z[it.value()].trimmed().isEmpty()))
                fehler(QStringLiteral("Abschluss %1: %2 leer in tse.csv").arg(tse.wert(z, "Z_NR"), it.key()));

    // What the files say per receipt.
    struct Steuer {
        // Gross and VAT of one VAT key. The defaulted == compares both.
        qint64 brutto = 0, ust = 0;
        bool operator==(const Steuer&) const = default;
    };
    // All keyed by schluessel. `ust` sums the gross of the VAT lines, so it is compared against
    // the receipt total.
    QHash<QString, qint64> umsatz, zahlungen, positionen, ust;
    QHash<QString, QString> bonTyp;
    QHash<QString, QStringList> zahlarten;
    QHash<QString, QMap<QString, qint64>> ustJeSchluessel;
    QHash<QString, QMap<QString, Steuer>> posJeSchluessel, bonJeSchluessel;
    QSet<QString> tseNummern;
    for (const QStringList& z : trans.zeilen) {
        const QString k = schluessel(trans.wert(z, "Z_NR"), trans.wert(z, "BON_ID"));
        umsatz.insert(k, cent(trans.wert(z, "UMS_BRUTTO")));
        bonTyp.insert(k, trans.wert(z, "BON_TYP"));
    }
    // A receipt paid in several kinds has one row per kind. The amounts add up, and each kind is
    // kept for the check against the signed payment kind.
    for (const QStringList& z : pay.zeilen) {
        const QString k = schluessel(pay.wert(z, "Z_NR"), pay.wert(z, "BON_ID"));
        zahlungen[k] += cent(pay.wert(z, "BASISWAEH_BETRAG"));
        zahlarten[k] << pay.wert(z, "ZAHLART_TYP");
    }
    for (const QStringList& z : posVat.zeilen) {
        const QString k = schluessel(posVat.wert(z, "Z_NR"), posVat.wert(z, "BON_ID"));
        positionen[k] += cent(posVat.wert(z, "POS_BRUTTO"));
        Steuer& s = posJeSchluessel[k][posVat.wert(z, "UST_SCHLUESSEL")];
        s.brutto += cent(posVat.wert(z, "POS_BRUTTO")), s.ust += cent(posVat.wert(z, "POS_UST"));
    }
    for (const QStringList& z : bonVat.zeilen) {
        const QString k = schluessel(bonVat.wert(z, "Z_NR"), bonVat.wert(z, "BON_ID"));
        const qint64 b = cent(bonVat.wert(z, "BON_BRUTTO"));
        ust[k] += b;
        ustJeSchluessel[k][bonVat.wert(z, "UST_SCHLUESSEL")] += b;
        Steuer& s = bonJeSchluessel[k][bonVat.wert(z, "UST_SCHLUESSEL")];
        s.brutto += b, s.ust += cent(bonVat.wert(z, "BON_UST"));
    }
    // One set for all closings: a transaction number found in any row of transactions_tse.csv
    // counts as present.
    for (const QStringList& z : tseTrans.zeilen)
        if (!tseTrans.wert(z, "TSE_TANR").isEmpty()) tseNummern.insert(tseTrans.wert(z, "TSE_TANR"));

    // A record of the database against the files: totals, payments, positions, VAT, its TSE transaction.
    QHash<QString, qint64> jeAbschluss, barJeAbschluss; // Z_NR -> counted receipts and movements, their cash
    // Z_NR, then VAT key, to the gross that the counted receipts carry in transactions_vat.csv.
    QMap<QString, QMap<QString, qint64>> abschlussJeSchluessel;
    int belege = 0;
    // Returns false only when the receipt is missing from transactions.csv. Such a receipt is then
    // kept out of its closing's sums. Every other mismatch is recorded, and the receipt still
    // counts.
    auto vergleichen = [&](const QString& zNr, const QString& bon, qint64 betrag, const QString& qr,
                           const QString& tseNummer) {
        ++belege;
        const QString k = schluessel(zNr, bon), name = bonName(bon, zNr);
        if (!umsatz.contains(k)) {
            fehler(name + QStringLiteral(": fehlt in transactions.csv"));
            return false;
        }
        if (umsatz.value(k) != betrag)
            fehler(name + QStringLiteral(": UMS_BRUTTO %1 statt %2")
                              .arg(csv::zahl(umsatz.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
        if (zahlungen.value(k) != betrag)
            fehler(name + QStringLiteral(": Zahlungen %1 statt %2")
                              .arg(csv::zahl(zahlungen.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
        // A total may differ from its positions by rounding to five cents. For example, if
        // RundenAufFuenfCent of the position sum equals the total, nothing is reported.
        const qint64 pos = positionen.value(k);
        const bool positionenGleich = pos == betrag;
        if (!positionenGleich && basis::RundenAufFuenfCent(basis::Geld::roh(pos)).wert() != betrag)
            fehler(name +
                   QStringLiteral(": Positionen %1 statt %2").arg(csv::zahl(pos, 2, 2), csv::zahl(betrag, 2, 2)));
        if (ust.value(k) != betrag)
            fehler(name + QStringLiteral(": Umsatzsteuerzeilen %1 statt %2")
                              .arg(csv::zahl(ust.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
        // The positions of a VAT class add up to the receipt's line of that class.
        const QMap<QString, Steuer> jePosition = posJeSchluessel.value(k), jeBeleg = bonJeSchluessel.value(k);
        // The union of both sides' keys, so a key that only one side has is compared against
        // zeros.
        QSet<QString> klassen;
        for (auto it = jePosition.cbegin(); it != jePosition.cend(); ++it)
            klassen << it.key();
        for (auto it = jeBeleg.cbegin(); it != jeBeleg.cend(); ++it)
            klassen << it.key();
        // After rounding, only the VAT must agree per key. The gross per key is compared only when
        // the positions match the total exactly.
        for (const QString& s : klassen) {
            const Steuer x = jePosition.value(s), y = jeBeleg.value(s);
            if (x.ust != y.ust || (positionenGleich && x.brutto != y.brutto))
                fehler(name + QStringLiteral(": Positionen zu Steuerschlüssel %1 brutto %2, USt %3; Beleg brutto %4, "
                                             "USt %5")
                                  .arg(s, csv::zahl(x.brutto, 2, 2), csv::zahl(x.ust, 2, 2), csv::zahl(y.brutto, 2, 2),
                                       csv::zahl(y.ust, 2, 2)));
        }
        // The payment kind the TSE signed is the one exported.
        const QStringList f = qr.split(QLatin1Char(';'));
        // Reads only QR texts with at least twelve ';' fields that start with V0. The signed kind
        // is the text after the last ':' of the fourth field. An error arises when exactly one of
        // the signed kind and an exported kind is "Bar", and only if the signed kind is "Bar" or
        // "Unbar". For example, signed "Bar" with exported "Unbar" is reported.
        if (f.size() >= 12 && f[0] == QLatin1String("V0")) {
            const QString signiert = f[3].section(QLatin1Char(':'), -1);
            const QStringList arten = zahlarten.value(k);
            for (const QString& art : arten)
                if ((signiert == QLatin1String("Bar")) != (art == QLatin1String("Bar")) &&
                    (signiert == QLatin1String("Bar") || signiert == QLatin1String("Unbar")))
                    fehler(name + QStringLiteral(": signiert als %1, in datapayment.csv %2").arg(signiert, art));
        }
        // Records without a TSE transaction number, such as those without a V0 QR text, skip this
        // check.
        if (!tseNummer.isEmpty() && !tseNummern.contains(tseNummer))
            fehler(name + QStringLiteral(": TSE-Transaktion %1 fehlt in transactions_tse.csv").arg(tseNummer));
        return true;
    };
    // Adds a record to its closing: its total, its cash and its gross per VAT key from
    // transactions_vat.csv.
    auto abschlussZaehlen = [&](const QString& zNr, const QString& bon, qint64 betrag, qint64 bar) {
        jeAbschluss[zNr] += betrag;
        barJeAbschluss[zNr] += bar;
        const QMap<QString, qint64> jeSchluessel = ustJeSchluessel.value(schluessel(zNr, bon));
        for (auto it = jeSchluessel.cbegin(); it != jeSchluessel.cend(); ++it)
            abschlussJeSchluessel[zNr][it.key()] += it.value();
    };
    {
        // One row per receipt. The grouping folds a receipt's several sale rows into one, and
        // min() takes one value of each column from them.
        data::Cursor c = dm.haupt().cursor(
            QStringLiteral("select b.TagesabrechnungNummer, b.Barverkauf_nr, min(b.BarBetrag), min(b.Zahlungsart), "
                           "min(b.JWSString), min(b.Barbetrag2) from %1 group by b.Kassa, b.Tagesabrechnung, "
                           "b.TagesabrechnungNummer, b.Periode_bv, b.Barverkauf_nr")
                .arg(DsfinvkVerkaeufe()),
            DsfinvkVerkaeufeWerte(a));
        while (c.naechste()) {
            const QString zNr = c[0].toString(), bon = c[1].toString(), qr = c[4].toString().trimmed();
            const qint64 betrag = basis::Geld::ausDouble(c[2].toDouble()).wert();
            const QStringList f = qr.split(QLatin1Char(';'));
            // The fifth field of a V0 QR text is the receipt's TSE transaction number.
            const QString nummer = f.size() >= 12 && f[0] == QLatin1String("V0") ? f[4] : QString();
            if (!vergleichen(zNr, bon, betrag, qr, nummer)) continue;
            const int art = c[3].toInt();
            // Only payment kinds 0 to 5 count toward the closing's sums. Other kinds are still
            // compared above. The cash part comes from Barbetrag2.
            if (art >= 0 && art <= 5) abschlussZaehlen(zNr, bon, betrag, basis::Geld::ausDouble(c[5].toDouble()).wert());
        }
    }
    {
        data::Cursor c = dm.haupt().cursor(
            QStringLiteral("select t.TagesabrechnungNummer, t.TransaktionsNr, t.Art, t.Betrag, t.JWSString from "
                           "TseTransaktionen t where %1")
                .arg(DsfinvkTseBereich()),
            DsfinvkBereichWerte(a));
        while (c.naechste()) {
            // The key assumes the file names these rows "T" followed by the transaction number.
            const QString zNr = c[0].toString(), bon = QStringLiteral("T") + c[1].toString();
            const bool bewegung = c[2].toString() == QLatin1String("Kassenbewegung");
            // An abandoned transaction moved no money.
            const qint64 betrag = bewegung ? basis::Geld::ausDouble(c[3].toDouble()).wert() : 0;
            // Only cash movements get a QR text for the payment-kind check and enter the closing
            // sums, with their whole amount as cash. Other types still need their TSE transaction
            // in transactions_tse.csv.
            if (vergleichen(zNr, bon, betrag, bewegung ? c[4].toString().trimmed() : QString(), c[1].toString()) &&
                bewegung)
                abschlussZaehlen(zNr, bon, betrag, betrag);
        }
    }
    p.belege = belege;
    // Catches rows in transactions.csv that no database record matched.
    if (trans.zeilen.size() != belege)
        fehler(QStringLiteral("transactions.csv: %1 Belege statt %2").arg(trans.zeilen.size()).arg(belege));

    // Every closing: its sums against its receipts.
    QHash<QString, qint64> zahlartJeAbschluss, waehrungJeAbschluss;
    for (const QStringList& z : zahl.zeilen)
        zahlartJeAbschluss[zahl.wert(z, "Z_NR")] += cent(zahl.wert(z, "Z_ZAHLART_BETRAG"));
    for (const QStringList& z : waehrung.zeilen)
        waehrungJeAbschluss[waehrung.wert(z, "Z_NR")] += cent(waehrung.wert(z, "ZAHLART_BETRAG_WAEH"));
    QMap<QString, QMap<QString, qint64>> gvJeSchluessel;
    for (const QStringList& z : gv.zeilen)
        gvJeSchluessel[gv.wert(z, "Z_NR")][gv.wert(z, "UST_SCHLUESSEL")] += cent(gv.wert(z, "Z_UMS_BRUTTO"));
    // Each closing's row is held against the sums gathered per Z_NR from its receipts and from
    // payment.csv, cash_per_currency.csv and businesscases.csv.
    for (const QStringList& z : abschluss.zeilen) {
        ++p.abschluesse;
        const QString zNr = abschluss.wert(z, "Z_NR");
        const qint64 summe = cent(abschluss.wert(z, "Z_SE_ZAHLUNGEN")), bar = cent(abschluss.wert(z, "Z_SE_BARZAHLUNGEN"));
        const QString name = QStringLiteral("Abschluss %1").arg(zNr);
        pflicht(abschluss, z, {"Z_KASSE_ID", "Z_ERSTELLUNG", "Z_NR"}, name, "cashpointclosing.csv");
        if (summe != jeAbschluss.value(zNr))
            fehler(name + QStringLiteral(": Z_SE_ZAHLUNGEN %1, Summe der Belege %2")
                              .arg(csv::zahl(summe, 2, 2), csv::zahl(jeAbschluss.value(zNr), 2, 2)));
        if (zahlartJeAbschluss.value(zNr) != summe)
            fehler(name + QStringLiteral(": Zahlarten %1 statt %2")
                              .arg(csv::zahl(zahlartJeAbschluss.value(zNr), 2, 2), csv::zahl(summe, 2, 2)));
        // Cash includes the cash movements, so it can differ from the receipts' cash payments.
        if (bar != barJeAbschluss.value(zNr))
            fehler(name + QStringLiteral(": Z_SE_BARZAHLUNGEN %1, Bargeld der Belege und Bewegungen %2")
                              .arg(csv::zahl(bar, 2, 2), csv::zahl(barJeAbschluss.value(zNr), 2, 2)));
        if (waehrungJeAbschluss.value(zNr) != bar)
            fehler(name + QStringLiteral(": cash_per_currency.csv %1 statt Z_SE_BARZAHLUNGEN %2")
                              .arg(csv::zahl(waehrungJeAbschluss.value(zNr), 2, 2), csv::zahl(bar, 2, 2)));
        if (abschluss.wert(z, "STNR").isEmpty() && abschluss.wert(z, "USTID").isEmpty())
            fehler(name + QStringLiteral(": weder Steuernummer noch USt-IdNr. (Einstellung Firmennummer)"));
        // Zero entries are dropped on both sides first. For example, a key whose receipts add up
        // to 0.00 has no line in businesscases.csv, and that is not reported.
        if (ohneNull(gvJeSchluessel.value(zNr)) != ohneNull(abschlussJeSchluessel.value(zNr)))
            fehler(name + QStringLiteral(": Umsätze je Steuersatz weichen von den Belegen ab"));
    }

    // Every TSE record: its signature against the key in tse.csv, its amounts against the record.
    const QStringList tseZeile = tse.zeilen.value(0);
    // Only the first tse.csv row supplies the key and serial for every signature. The serial check
    // runs only when a key is present.
    const QByteArray punkt = QByteArray::fromBase64(tse.wert(tseZeile, "TSE_PUBLIC_KEY").toLatin1());
    const QByteArray serie = QByteArray::fromHex(tse.wert(tseZeile, "TSE_SERIAL").toLatin1());
    if (!punkt.isEmpty() && krypto::sha256(punkt) != serie)
        fehler(QStringLiteral("tse.csv: TSE_SERIAL ist nicht der Hashwert des öffentlichen Schlüssels"));
    for (const QStringList& z : tseTrans.zeilen) {
        const QString zNr = tseTrans.wert(z, "Z_NR"), bon = tseTrans.wert(z, "BON_ID");
        const QString name = bonName(bon, zNr);
        const QString sig = tseTrans.wert(z, "TSE_TA_SIG");
        if (sig.isEmpty()) continue;
        const QString daten = tseTrans.wert(z, "TSE_VORGANGSDATEN");
        // The end time is read back as ISO with milliseconds and enters the message in whole
        // seconds.
        const QDateTime ende = QDateTime::fromString(tseTrans.wert(z, "TSE_TA_ENDE"), Qt::ISODateWithMs);
        const QByteArray nachricht =
            abschlussNachricht(tseTrans.wert(z, "Z_KASSE_ID"), daten.toUtf8(), tseTrans.wert(z, "TSE_TA_VORGANGSART"),
                               tseTrans.wert(z, "TSE_TANR").toULongLong(), serie,
                               tseTrans.wert(z, "TSE_TA_SIGZ").toULongLong(), quint64(ende.toSecsSinceEpoch()));
        // Counts every signature checked, whether it verifies or not.
        ++p.signaturen;
        // Amounts are compared only for signatures that verify.
        if (!krypto::plainPruefen(punkt, nachricht, QByteArray::fromBase64(sig.toLatin1()))) {
            fehler(name + QStringLiteral(": TSE-Signatur ungültig"));
            continue;
        }
        const QString k = schluessel(zNr, bon);
        // What an abandoned transaction signed was never sold.
        if (bonTyp.value(k) == QLatin1String("AVBelegabbruch")) continue;
        qint64 anteile[5] = {}, gesamt = 0;
        if (!prozessbetraege(daten, anteile, gesamt)) {
            fehler(name + QStringLiteral(": Vorgangsdaten unlesbar"));
            continue;
        }
        if (gesamt != umsatz.value(k))
            fehler(name + QStringLiteral(": signiert %1, exportiert %2")
                              .arg(csv::zahl(gesamt, 2, 2), csv::zahl(umsatz.value(k), 2, 2)));
        const QMap<QString, qint64> jeSchluessel = ustJeSchluessel.value(k);
        // The slot of 0 % holds the tax-free sales (6) and what is no taxable turnover at all (7).
        const std::pair<int, QStringList> slotSchluessel[] = {
            {0, {"1"}}, {1, {"2"}}, {2, {"3"}}, {4, {"6", "7"}}};
        for (const auto& [slot, s] : slotSchluessel) {
            qint64 exportiert = 0;
            for (const QString& x : s)
                exportiert += jeSchluessel.value(x);
            if (anteile[slot] != exportiert)
                fehler(name + QStringLiteral(": signiert für Steuerschlüssel %1: %2, exportiert %3")
                                  .arg(s.join(QLatin1Char('/')), csv::zahl(anteile[slot], 2, 2),
                                       csv::zahl(exportiert, 2, 2)));
        }
    }
    // A result with errors is still returned normally. Only Pruefergebnis::ok tells the caller
    // that the check failed.
    return p;
}

} // namespace exporte
