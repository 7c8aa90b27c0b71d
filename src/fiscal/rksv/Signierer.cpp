/*
 * Performs the Austrian signing step of a sale's completion as a `kasse::Belegsignierer`.
 * `vorbereiten` runs first: it refuses a register id closed by its closing receipt and, while the
 * card is out, looks at it again. `signieren` then chains the receipt to the previous one, adds
 * its total to the turnover counter and has the card program sign it. If the card fails, it signs
 * with the outage mark instead. The callbacks set by the Austrian mode decide what counts as a
 * card failure and what happens after a signature. A message from an outage waits in `m_hinweis`
 * until `hinweisAbholen` takes it.
 */
#include "fiscal/rksv/Signierer.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "register/Fiskalzustand.h"

#include <QFileInfo>

namespace rksv {

Signierer::Signierer(data::Tdm_datenbank& dm, const basis::Einstellungen& e,
                     const kasse::Fiskalzustand& fiskal, Kartenprogramm& programm, const Kartenleser& karte)
    : m_dm(dm), m_e(e), m_fiskal(fiskal), m_programm(programm), m_karte(karte) {}

QString Signierer::konfigurationPruefen() const {
    // Only the path of the card program is checked: it must be an existing, executable file. An
    // empty return means the configuration is usable.
    const QFileInfo programm(m_programm.programm());
    if (!programm.isFile() || !programm.isExecutable())
        return QStringLiteral("Signaturkartenprogramm nicht gefunden: ") + programm.filePath();
    return {};
}

// Period and number joined by a dash: period 7, number 42 gives "7-42".
QString Signierer::Belegnummer(int periode, int nummer) {
    return QString::number(periode) + QLatin1Char('-') + QString::number(nummer);
}

QString Signierer::geschlossen(const TVorherigerBeleg& vorher, const QString& kassenId) {
    // Only a signed previous receipt whose article is "SCHLUSSBELEG" closes the id. Every other
    // case, including no previous receipt at all, returns empty.
    if (!vorher.signiert() || vorher.Artikel != QLatin1String("SCHLUSSBELEG")) return {};
    return QStringLiteral("Die Kasse %1 wurde mit dem Schlussbeleg außer Betrieb genommen.\rUnter dieser Kassen ID "
                          "kann kein Beleg mehr erstellt werden.")
        .arg(kassenId);
}

void Signierer::vorbereiten() {
    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    const QString text = geschlossen(VorherigenBelegLesen(m_dm.haupt(), kassenId), kassenId);
    if (!text.isEmpty()) {
        // The log gets the refusal on one line, with each carriage return turned into a space, cut
        // to 150 characters. The caller gets the full text.
        m_dm.protokoll(QString(text).replace(QLatin1Char('\r'), QLatin1Char(' ')).left(150));
        throw kasse::AbschlussAbgelehnt(text);
    }
    // While the card is out, every receipt first looks whether it is back.
    if (m_fiskal.status() == kasse::Geraetestatus::Gestoert && karteWiederPruefen) karteWiederPruefen();
}

QString Signierer::hinweisAbholen() {
    // Returns the waiting message and clears it, so each outage message is handed out only once.
    return std::exchange(m_hinweis, QString());
}

void Signierer::signieren(const kasse::Beleg& b) {
    // The rows of this receipt are written already: the previous one is the
    // register's newest receipt other than this.
    const TVorherigerBeleg vorher =
        VorherigenBelegLesen(m_dm.haupt(), b.kassenId, std::pair{b.periode, b.nummer});
    if (!vorher.signiert() && !b.startbeleg)
        throw basis::Fehler(
            QStringLiteral("Keinen vorherigen Beleg für Verknüpfung gefunden!\rEventuell Startbeleg "
                           "falls nicht vorhanden erstellen!"));
    if (const QString text = geschlossen(vorher, b.kassenId); !text.isEmpty()) throw basis::Fehler(text);

    Signaturauftrag a;
    a.karteBereit = m_fiskal.bereit();
    a.aesSchluessel = m_e.text(QStringLiteral("ed_benutzerschluessel.Text")).trimmed();
    // A cancellation wins over the start flag, and anything else is a normal receipt.
    a.art = b.storno ? Belegart::Storno : b.startbeleg ? Belegart::Start : Belegart::Normal;
    a.vorherigeSignatur = vorher.JWSSignatur;
    a.seriennummerHex = m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")).trimmed();
    // The counter continues the previous receipt's counter by this receipt's total in `Geld`
    // units, so a cancellation with a negative total lowers it.
    a.umsatzzaehler = vorher.Umsatzzaehler + b.gesamtbetrag.wert();
    for (int i = 0; i < 4; ++i)
        a.betraege[i] = b.mwst.brutto(i);
    a.datumZeit = b.zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    a.belegnummer = Belegnummer(b.periode, b.nummer);
    a.kassenId = b.kassenId;
    a.zda = m_e.text(QStringLiteral("ed_zda.Text")).trimmed();

    TSignJWS s;
    if (a.karteBereit) {
        try {
            s = BelegSignieren(m_programm, a);
        } catch (const Kartensignaturfehler&) {
            // Only a card that fails is an outage; any other fault rolls the receipt back.
            const QString grund = kartenfehlerBenennen ? kartenfehlerBenennen() : QString();
            // An empty name means the card itself is fine, so the original exception goes on and
            // the sale's transaction rolls back. Only a named card fault turns into an outage, and
            // the receipt then continues below unsigned.
            if (grund.isEmpty()) throw;
            if (ausfallBeginnen) ausfallBeginnen(grund);
            m_hinweis = QStringLiteral("Die Signaturkarte ist ausgefallen: %1\rDer Beleg wurde mit dem Vermerk "
                                       "\"Sicherheitseinrichtung ausgefallen\" gespeichert. Die Kasse prüft die "
                                       "Karte vor jedem Beleg und erstellt den Sammelbeleg, sobald sie wieder "
                                       "geht.")
                            .arg(grund);
            a.karteBereit = false;
        }
    }
    QString zertifikat = m_karte.signaturzertifikat(), aussteller = m_karte.zertifizierungsstellen();
    if (!a.karteBereit) {
        // The start receipt and the receipts of a card never read need the card itself.
        if (b.startbeleg)
            throw basis::Fehler(QStringLiteral("Der Startbeleg muss mit der Signaturkarte signiert werden: "
                                               "Signaturkarte nicht bereit!"));
        if (a.aesSchluessel.isEmpty() || a.seriennummerHex.isEmpty() || a.zda.isEmpty())
            throw basis::Fehler(QStringLiteral("Die Daten der Signaturkarte wurden noch nie gelesen: ohne sie kann "
                                               "kein Beleg erstellt werden."));
        // The same call with `karteBereit` false produces the outage-marked signature data instead
        // of a card signature.
        s = BelegSignieren(m_programm, a);
        // The receipt names the certificate of the card that is out; not read since the start, the
        // one the receipts before it name.
        if (zertifikat == QLatin1String("A") || zertifikat.isEmpty()) {
            const TVorherigerBeleg z = LetztesZertifikatLesen(m_dm.haupt(), b.kassenId);
            if (z.gefunden) zertifikat = z.Signaturzertifikat, aussteller = z.Zertifizierungsstellen;
        }
    }
    // This check covers both the card signature and the outage path. The data are written to the
    // receipt's rows only when the result is ok.
    if (!s.ok) throw basis::Fehler(QStringLiteral("Signierung fehlgeschlagen"));
    RksvDatenSpeichern(m_dm.haupt(), b.firma, b.periode, b.nummer, a.umsatzzaehler, s.Payload, s.JWS, aussteller,
                       zertifikat);
    // Runs last, after the rows are stored, so the hand-over files are written only for a receipt
    // that is saved.
    if (nachSignieren) nachSignieren(b, s);
}

} // namespace rksv
