/*
 * Stores TSE transactions that are not receipts of their own in the table TseTransaktionen, turns
 * cash-book reasons into business-case codes, and keeps the restart state in a JSON file.
 * VorgangSpeichern writes one row per Vorgang under an id one above the table's largest.
 * Zustand::sichern turns the open, pending and to-be-caught-up transactions into JSON through the
 * alsJson helpers, and Zustand::laden reads them back through offenAus and schwebendAus, using the
 * same keys. sichern deletes the file when the state is empty, so laden then finds no file and
 * returns an empty state.
 */
#include "fiscal/tse/Vorgaenge.h"

#include "basis/Fehler.h"
#include "data/SqlDialect.h"
#include "data/Verbindung.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QFile>

namespace tse {

void VorgangSpeichern(data::Verbindung& v, const Vorgang& g) {
    const data::SqlDialect& d = v.dialekt();
    // On an empty table max() yields NULL, toInt() turns that into 0, and the first row gets id 1.
    const int id = v.wert(QStringLiteral("select max(ID_TseTransaktion) from TseTransaktionen")).toInt() + 1;
    const bool bewegung = g.art == Vorgang::Art::Kassenbewegung;
    const Transaktionsdaten& t = g.daten;
    // The 20 placeholders fill Firma through Erfassung in order. Angestellte is fixed to '',
    // Status and TagesabrechnungNummer to 0, and Tagesabrechnung gets the dialect's null time. A
    // cash movement is stored as Kassenbewegung/Beleg and anything else as Abbruch/AVBelegabbruch.
    // A negative kassenbuch becomes SQL NULL, gvName is cut to 40 and bemerkung to 150 characters,
    // and an invalid capture time is replaced by now. JWSString holds QrText of the transaction
    // data.
    v.ausfuehren(
        QStringLiteral("insert into TseTransaktionen (Firma, Kassa, ID_TseTransaktion, Art, BonTyp, ClientID, "
                       "TransaktionsNr, Vorgangsart, Prozessdaten, TseStart, TseEnde, Signaturzaehler, JWSString, "
                       "ID_Kassenbuch, GvTyp, GvName, Betrag, Umsatzsteuer, EnthalteneUmsatzsteuer, Erfassung, "
                       "Angestellte, Status, Tagesabrechnung, TagesabrechnungNummer, Bemerkung) values (?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '', 0, ?, 0, ?)"),
        {g.firma, g.kassa, id, bewegung ? QStringLiteral("Kassenbewegung") : QStringLiteral("Abbruch"),
         bewegung ? QStringLiteral("Beleg") : QStringLiteral("AVBelegabbruch"), t.clientId, t.transaktionsnummer,
         t.vorgangsart, t.prozessdaten, Zeittext(t.startzeit), Zeittext(t.endzeit), t.signaturzaehler, QrText(t),
         g.kassenbuch >= 0 ? QVariant(g.kassenbuch) : QVariant(), g.gvTyp, g.gvName.left(40), g.betrag.alsDouble(),
         g.satz.alsDouble(), g.mwst.alsDouble(), d.zeit(g.erfassung.isValid() ? g.erfassung : QDateTime::currentDateTime()),
         d.zeit(data::Nullzeit()), g.bemerkung.left(150)});
}

QString Geschaeftsvorfall(const QString& vorgang, bool einlage) {
    static const char* const faelle[] = {"Anfangsbestand", "Privatentnahme", "Privateinlage", "Geldtransit",
                                         "Lohnzahlung",    "Einzahlung",     "Auszahlung",    "DifferenzSollIst",
                                         "TrinkgeldAG",    "TrinkgeldAN"};
    // The cash book's plain words ("Differenz Soll/Ist", "Trinkgeld Arbeitgeber") or the codes themselves.
    QString t = vorgang.trimmed();
    // Trace: "Trinkgeld Arbeitgeber" becomes "Trinkgeld AG" here, then "TrinkgeldAG" once spaces
    // are removed; "Differenz Soll/Ist" becomes "DifferenzSollIst".
    t.replace(QStringLiteral("Arbeitgeber"), QStringLiteral("AG"), Qt::CaseInsensitive);
    t.replace(QStringLiteral("Arbeitnehmer"), QStringLiteral("AN"), Qt::CaseInsensitive);
    t.remove(QLatin1Char(' ')).remove(QLatin1Char('/')).remove(QLatin1Char('-'));
    // The match ignores case but returns the table's spelling, so "privatentnahme" gives
    // "Privatentnahme".
    for (const char* f : faelle)
        if (t.compare(QLatin1String(f), Qt::CaseInsensitive) == 0) return QLatin1String(f);
    // Any other text, empty text included, is classed only by direction.
    return einlage ? QStringLiteral("Einzahlung") : QStringLiteral("Auszahlung");
}

namespace {

// The keys written here are the ones offenAus reads back.
QJsonObject alsJson(const Zustand::Offen& o) {
    return {{QStringLiteral("client"), o.clientId},
            {QStringLiteral("nummer"), o.nummer},
            {QStringLiteral("start"), o.start},
            {QStringLiteral("typ"), o.typ}};
}

// Missing keys give -1 for number and start and kKassenbeleg for the type. laden uses the -1 to
// drop an open entry that has no number.
Zustand::Offen offenAus(const QJsonObject& o) {
    return {o.value(QStringLiteral("client")).toString(), o.value(QStringLiteral("nummer")).toInteger(-1),
            o.value(QStringLiteral("start")).toInteger(-1),
            o.value(QStringLiteral("typ")).toString(QLatin1String(kKassenbeleg))};
}

// Only the transaction data, firma, kassa and the amount are written. After a restart art,
// kassenbuch, gvTyp, gvName, satz, mwst, bemerkung and erfassung hold Vorgang's defaults. The
// amount is stored as its raw integer value.
QJsonObject alsJson(const Zustand::Schwebend& s) {
    const Transaktionsdaten& t = s.vorgang.daten;
    const Vorgang& g = s.vorgang;
    return {{QStringLiteral("client"), t.clientId},
            {QStringLiteral("vorgangsart"), t.vorgangsart},
            {QStringLiteral("prozessdaten"), t.prozessdaten},
            {QStringLiteral("nummer"), t.transaktionsnummer},
            {QStringLiteral("zaehler"), t.signaturzaehler},
            {QStringLiteral("start"), t.startzeit},
            {QStringLiteral("ende"), t.endzeit},
            {QStringLiteral("algorithmus"), t.algorithmus},
            {QStringLiteral("signatur"), t.signatur},
            {QStringLiteral("publicKey"), t.publicKey},
            {QStringLiteral("firma"), g.firma},
            {QStringLiteral("kassa"), g.kassa},
            {QStringLiteral("betrag"), g.betrag.wert()},
            {QStringLiteral("beleg"), s.beleg},
            {QStringLiteral("barverkauf"), s.barverkauf},
            {QStringLiteral("periode"), s.periode},
            {QStringLiteral("qr"), s.qr}};
}

// This mirrors alsJson. The amount is rebuilt with Geld::roh from the stored raw integer, firma
// and kassa fall back to 1, beleg to true and barverkauf to -1.
Zustand::Schwebend schwebendAus(const QJsonObject& o) {
    Zustand::Schwebend s;
    Transaktionsdaten& t = s.vorgang.daten;
    t.clientId = o.value(QStringLiteral("client")).toString();
    t.vorgangsart = o.value(QStringLiteral("vorgangsart")).toString();
    t.prozessdaten = o.value(QStringLiteral("prozessdaten")).toString();
    t.transaktionsnummer = o.value(QStringLiteral("nummer")).toInteger(-1);
    t.signaturzaehler = o.value(QStringLiteral("zaehler")).toInteger(-1);
    t.startzeit = o.value(QStringLiteral("start")).toInteger(-1);
    t.endzeit = o.value(QStringLiteral("ende")).toInteger(-1);
    t.algorithmus = o.value(QStringLiteral("algorithmus")).toString();
    t.signatur = o.value(QStringLiteral("signatur")).toString();
    t.publicKey = o.value(QStringLiteral("publicKey")).toString();
    s.vorgang.firma = o.value(QStringLiteral("firma")).toInt(1);
    s.vorgang.kassa = o.value(QStringLiteral("kassa")).toInt(1);
    s.vorgang.betrag = basis::Geld::roh(o.value(QStringLiteral("betrag")).toInteger());
    s.beleg = o.value(QStringLiteral("beleg")).toBool(true);
    s.barverkauf = o.value(QStringLiteral("barverkauf")).toInt(-1);
    s.periode = o.value(QStringLiteral("periode")).toInt();
    s.qr = o.value(QStringLiteral("qr")).toString();
    return s;
}

} // namespace

Zustand Zustand::laden(const QString& datei) {
    Zustand z;
    QFile f(datei);
    // A missing or unreadable file yields an empty state. Text that is not a JSON object parses to
    // an empty object, with the same result.
    if (!f.open(QIODevice::ReadOnly)) return z;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    if (o.contains(QStringLiteral("offen"))) z.offen = offenAus(o.value(QStringLiteral("offen")).toObject());
    for (const QJsonValue& n : o.value(QStringLiteral("schwebend")).toArray()) {
        const Schwebend s = schwebendAus(n.toObject());
        // Pending entries without a transaction number are skipped.
        if (s.vorgang.daten.transaktionsnummer >= 0) z.schwebend << s;
    }
    // Entries to catch up on are kept as read, even with number -1.
    for (const QJsonValue& n : o.value(QStringLiteral("nachholen")).toArray()) z.nachholen << offenAus(n.toObject());
    // For example, an "offen" object without "nummer" is read with -1 and discarded here.
    if (z.offen && z.offen->nummer < 0) z.offen.reset();
    return z;
}

void Zustand::sichern(const QString& datei) const {
    // An empty state removes the file instead of writing "{}", so the file exists only while
    // something is outstanding. If the removal fails, the error is thrown, because the next laden
    // would otherwise read the old entries again.
    if (leer()) {
        if (QFile::exists(datei) && !QFile::remove(datei))
            throw basis::Fehler(QStringLiteral("TSE-Zustand kann nicht geschrieben werden: ") + datei);
        return;
    }
    QJsonObject o;
    if (offen) o.insert(QStringLiteral("offen"), alsJson(*offen));
    QJsonArray sw;
    for (const Schwebend& x : schwebend) sw.append(alsJson(x));
    // Empty lists are left out; laden reads a missing key as an empty array.
    if (!sw.isEmpty()) o.insert(QStringLiteral("schwebend"), sw);
    QJsonArray n;
    for (const Offen& x : nachholen) n.append(alsJson(x));
    if (!n.isEmpty()) o.insert(QStringLiteral("nachholen"), n);
    // QSaveFile replaces the target only on commit(), so a failed write leaves the previous file
    // as it was. A failure at any step throws basis::Fehler.
    QSaveFile f(datei);
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw basis::Fehler(QStringLiteral("TSE-Zustand kann nicht geschrieben werden: ") + datei);
}

} // namespace tse
