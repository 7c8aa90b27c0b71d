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

namespace exporte {

namespace {

// A file by its header's column names.
struct Datei {
    QHash<QString, int> spalte;
    QList<QStringList> zeilen;
    bool da = false;
    QString wert(const QStringList& z, const char* name) const {
        const int i = spalte.value(QLatin1String(name), -1);
        return i >= 0 && i < z.size() ? z[i] : QString();
    }
};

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

qint64 cent(const QString& t, bool* ok = nullptr) {
    qint64 c = 0;
    const bool gut = csv::cent(t, c);
    if (ok) *ok = gut;
    return c;
}

// A class whose receipts cancel out within a closing has no closing line.
QMap<QString, qint64> ohneNull(QMap<QString, qint64> m) {
    for (auto it = m.begin(); it != m.end();)
        it = it.value() == 0 ? m.erase(it) : std::next(it);
    return m;
}

QString schluessel(const QString& zNr, const QString& bon) {
    return zNr + QLatin1Char('/') + bon;
}

// The finish log message of a receipt's transaction, elements 1 to 7, as the device signed it.
QByteArray abschlussNachricht(const QString& clientId, const QByteArray& prozessdaten, const QString& art,
                              quint64 nummer, const QByteArray& serie, quint64 zaehler, quint64 zeit) {
    using namespace krypto;
    return derGanzzahl(2) + derOid(QStringLiteral("0.4.0.127.0.7.3.7.1.1")) +
           derTlv(0x80, QByteArrayLiteral("FinishTransaction")) + derTlv(0x81, clientId.toUtf8()) +
           derTlv(0x82, prozessdaten) + derTlv(0x83, art.toUtf8()) + derGanzzahl(nummer, 0x85) + derTlv(0x04, serie) +
           derTlv(0x30, derOid(QStringLiteral("0.4.0.127.0.7.1.1.4.1.4"))) + derGanzzahl(zaehler) + derGanzzahl(zeit);
}

// The amounts a process data text signs: the five anteile and the total.
bool prozessbetraege(const QString& daten, qint64 anteile[5], qint64& gesamt) {
    const QStringList t = daten.split(QLatin1Char('^'));
    if (t.size() != 3) return false;
    const QStringList s = t[1].split(QLatin1Char('_'));
    if (s.size() != 5) return false;
    bool ok = true;
    for (int i = 0; i < 5 && ok; ++i)
        ok = csv::cent(s[i], anteile[i]);
    const QString summe = t[2].section(QLatin1Char(':'), 0, 0);
    return ok && csv::cent(summe, gesamt);
}

} // namespace

Pruefergebnis DsfinvkPruefen(data::Tdm_datenbank& dm, const DsfinvkAuftrag& a) {
    Pruefergebnis p;
    const QDir dir(a.ordner);
    auto fehler = [&p](const QString& text) { p.fehler << text; };

    const Datei trans = lesen(dir, "transactions.csv"), pay = lesen(dir, "datapayment.csv"),
                posVat = lesen(dir, "lines_vat.csv"), bonVat = lesen(dir, "transactions_vat.csv"),
                tseTrans = lesen(dir, "transactions_tse.csv"), abschluss = lesen(dir, "cashpointclosing.csv"),
                gv = lesen(dir, "businesscases.csv"), zahl = lesen(dir, "payment.csv"), tse = lesen(dir, "tse.csv");
    const std::pair<const Datei*, const char*> dateien[] = {{&trans, "transactions.csv"},
                                                            {&pay, "datapayment.csv"},
                                                            {&posVat, "lines_vat.csv"},
                                                            {&bonVat, "transactions_vat.csv"},
                                                            {&tseTrans, "transactions_tse.csv"},
                                                            {&abschluss, "cashpointclosing.csv"},
                                                            {&gv, "businesscases.csv"},
                                                            {&zahl, "payment.csv"},
                                                            {&tse, "tse.csv"}};
    for (const auto& [d, name] : dateien)
        if (!d->da) fehler(QStringLiteral("Datei fehlt: ") + QLatin1String(name));
    if (!p.ok()) return p;

    // What the files say per receipt.
    QHash<QString, qint64> umsatz, zahlungen, positionen, ust;
    QHash<QString, QMap<QString, qint64>> ustJeSchluessel;
    for (const QStringList& z : trans.zeilen)
        umsatz.insert(schluessel(trans.wert(z, "Z_NR"), trans.wert(z, "BON_ID")), cent(trans.wert(z, "UMS_BRUTTO")));
    for (const QStringList& z : pay.zeilen)
        zahlungen[schluessel(pay.wert(z, "Z_NR"), pay.wert(z, "BON_ID"))] += cent(pay.wert(z, "BASISWAEH_BETRAG"));
    for (const QStringList& z : posVat.zeilen)
        positionen[schluessel(posVat.wert(z, "Z_NR"), posVat.wert(z, "BON_ID"))] += cent(posVat.wert(z, "POS_BRUTTO"));
    for (const QStringList& z : bonVat.zeilen) {
        const QString k = schluessel(bonVat.wert(z, "Z_NR"), bonVat.wert(z, "BON_ID"));
        const qint64 b = cent(bonVat.wert(z, "BON_BRUTTO"));
        ust[k] += b;
        ustJeSchluessel[k][bonVat.wert(z, "UST_SCHLUESSEL")] += b;
    }

    // Every receipt of the range, as the database holds it.
    QHash<QString, qint64> jeAbschluss; // Z_NR -> sum of its counted receipts
    QMap<QString, QMap<QString, qint64>> abschlussJeSchluessel;
    int belege = 0;
    {
        data::Cursor c = dm.haupt().cursor(
            QStringLiteral("select b.TagesabrechnungNummer, b.Barverkauf_nr, min(b.BarBetrag), min(b.Zahlungsart) "
                           "from Barverkaeufe b where %1 group by b.Tagesabrechnung, b.TagesabrechnungNummer, "
                           "b.Periode_bv, b.Barverkauf_nr")
                .arg(DsfinvkBereich()),
            DsfinvkBereichWerte(a));
        while (c.naechste()) {
            ++belege;
            const QString zNr = c[0].toString(), bon = c[1].toString(), k = schluessel(zNr, bon);
            const qint64 betrag = basis::Geld::ausDouble(c[2].toDouble()).wert();
            const QString name = QStringLiteral("Beleg %1 (Abschluss %2)").arg(bon, zNr);
            if (!umsatz.contains(k)) {
                fehler(name + QStringLiteral(": fehlt in transactions.csv"));
                continue;
            }
            if (umsatz.value(k) != betrag)
                fehler(name + QStringLiteral(": UMS_BRUTTO %1 statt %2")
                                  .arg(csv::zahl(umsatz.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
            if (zahlungen.value(k) != betrag)
                fehler(name + QStringLiteral(": Zahlungen %1 statt %2")
                                  .arg(csv::zahl(zahlungen.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
            const qint64 pos = positionen.value(k);
            if (pos != betrag && basis::RundenAufFuenfCent(basis::Geld::roh(pos)).wert() != betrag)
                fehler(name +
                       QStringLiteral(": Positionen %1 statt %2").arg(csv::zahl(pos, 2, 2), csv::zahl(betrag, 2, 2)));
            if (ust.value(k) != betrag)
                fehler(name + QStringLiteral(": Umsatzsteuerzeilen %1 statt %2")
                                  .arg(csv::zahl(ust.value(k), 2, 2), csv::zahl(betrag, 2, 2)));
            const int art = c[3].toInt();
            if (art >= 0 && art <= 5) {
                jeAbschluss[zNr] += betrag;
                const QMap<QString, qint64> jeSchluessel = ustJeSchluessel.value(k);
                for (auto it = jeSchluessel.cbegin(); it != jeSchluessel.cend(); ++it)
                    abschlussJeSchluessel[zNr][it.key()] += it.value();
            }
        }
    }
    p.belege = belege;
    if (trans.zeilen.size() != belege)
        fehler(QStringLiteral("transactions.csv: %1 Belege statt %2").arg(trans.zeilen.size()).arg(belege));

    // Every closing: its sums against its receipts.
    QHash<QString, qint64> zahlartJeAbschluss;
    for (const QStringList& z : zahl.zeilen)
        zahlartJeAbschluss[zahl.wert(z, "Z_NR")] += cent(zahl.wert(z, "Z_ZAHLART_BETRAG"));
    QMap<QString, QMap<QString, qint64>> gvJeSchluessel;
    for (const QStringList& z : gv.zeilen)
        gvJeSchluessel[gv.wert(z, "Z_NR")][gv.wert(z, "UST_SCHLUESSEL")] += cent(gv.wert(z, "Z_UMS_BRUTTO"));
    for (const QStringList& z : abschluss.zeilen) {
        ++p.abschluesse;
        const QString zNr = abschluss.wert(z, "Z_NR");
        const qint64 summe = cent(abschluss.wert(z, "Z_SE_ZAHLUNGEN"));
        const QString name = QStringLiteral("Abschluss %1").arg(zNr);
        if (summe != jeAbschluss.value(zNr))
            fehler(name + QStringLiteral(": Z_SE_ZAHLUNGEN %1, Summe der Belege %2")
                              .arg(csv::zahl(summe, 2, 2), csv::zahl(jeAbschluss.value(zNr), 2, 2)));
        if (zahlartJeAbschluss.value(zNr) != summe)
            fehler(name + QStringLiteral(": Zahlarten %1 statt %2")
                              .arg(csv::zahl(zahlartJeAbschluss.value(zNr), 2, 2), csv::zahl(summe, 2, 2)));
        if (abschluss.wert(z, "STNR").isEmpty() && abschluss.wert(z, "USTID").isEmpty())
            fehler(name + QStringLiteral(": weder Steuernummer noch USt-IdNr. (Einstellung Firmennummer)"));
        if (ohneNull(gvJeSchluessel.value(zNr)) != ohneNull(abschlussJeSchluessel.value(zNr)))
            fehler(name + QStringLiteral(": Umsätze je Steuersatz weichen von den Belegen ab"));
    }

    // Every TSE receipt: its signature against the key in tse.csv, its amounts against the receipt.
    const QStringList tseZeile = tse.zeilen.value(0);
    const QByteArray punkt = QByteArray::fromBase64(tse.wert(tseZeile, "TSE_PUBLIC_KEY").toLatin1());
    const QByteArray serie = QByteArray::fromHex(tse.wert(tseZeile, "TSE_SERIAL").toLatin1());
    if (!punkt.isEmpty() && krypto::sha256(punkt) != serie)
        fehler(QStringLiteral("tse.csv: TSE_SERIAL ist nicht der Hashwert des öffentlichen Schlüssels"));
    int ohneTse = 0;
    for (const QStringList& z : tseTrans.zeilen) {
        const QString zNr = tseTrans.wert(z, "Z_NR"), bon = tseTrans.wert(z, "BON_ID");
        const QString name = QStringLiteral("Beleg %1 (Abschluss %2)").arg(bon, zNr);
        const QString sig = tseTrans.wert(z, "TSE_TA_SIG");
        if (sig.isEmpty()) {
            ++ohneTse;
            continue;
        }
        const QString daten = tseTrans.wert(z, "TSE_VORGANGSDATEN");
        const QDateTime ende = QDateTime::fromString(tseTrans.wert(z, "TSE_TA_ENDE"), Qt::ISODateWithMs);
        const QByteArray nachricht =
            abschlussNachricht(tseTrans.wert(z, "Z_KASSE_ID"), daten.toUtf8(), tseTrans.wert(z, "TSE_TA_VORGANGSART"),
                               tseTrans.wert(z, "TSE_TANR").toULongLong(), serie,
                               tseTrans.wert(z, "TSE_TA_SIGZ").toULongLong(), quint64(ende.toSecsSinceEpoch()));
        ++p.signaturen;
        if (!krypto::plainPruefen(punkt, nachricht, QByteArray::fromBase64(sig.toLatin1()))) {
            fehler(name + QStringLiteral(": TSE-Signatur ungültig"));
            continue;
        }
        qint64 anteile[5] = {}, gesamt = 0;
        const QString k = schluessel(zNr, bon);
        if (!prozessbetraege(daten, anteile, gesamt)) {
            fehler(name + QStringLiteral(": Vorgangsdaten unlesbar"));
            continue;
        }
        if (gesamt != umsatz.value(k))
            fehler(name + QStringLiteral(": signiert %1, exportiert %2")
                              .arg(csv::zahl(gesamt, 2, 2), csv::zahl(umsatz.value(k), 2, 2)));
        const QMap<QString, qint64> jeSchluessel = ustJeSchluessel.value(k);
        const std::pair<int, const char*> slotSchluessel[] = {{0, "1"}, {1, "2"}, {2, "3"}, {4, "6"}};
        for (const auto& [slot, s] : slotSchluessel)
            if (anteile[slot] != jeSchluessel.value(QLatin1String(s)))
                fehler(name + QStringLiteral(": signiert für Steuerschlüssel %1: %2, exportiert %3")
                                  .arg(QLatin1String(s), csv::zahl(anteile[slot], 2, 2),
                                       csv::zahl(jeSchluessel.value(QLatin1String(s)), 2, 2)));
    }
    Q_UNUSED(ohneTse);
    return p;
}

} // namespace exporte
