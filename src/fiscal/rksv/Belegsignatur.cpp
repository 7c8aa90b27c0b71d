/*
 * Builds and records the chained receipt signatures. The read helpers find a register's previous
 * receipt across the live table and its archive; BelegSignieren assembles the payload and drives
 * the external card program; RksvDatenSpeichern writes the result back. Signing runs in a fixed
 * order: turnover field (encrypted unless the receipt is a reversal), chaining value, payload
 * text, then either the card's signature or, with the card out, an outage JWS. Each step runs one
 * command through Kartenprogramm, reads the first line of its output file and throws on a nonzero
 * code.
 */
#include "fiscal/rksv/Belegsignatur.h"

#include "basis/Fehler.h"
#include "data/Verbindung.h"
#include "fiscal/rksv/Kartenprogramm.h"

#include <QCryptographicHash>

namespace rksv {

namespace {

// Column positions follow the select in neueste. Column 3, the row id, only decides which row is
// newest and is skipped here. No row gives gefunden false with every field empty.
TVorherigerBeleg beleg(const std::optional<data::Zeile>& z) {
    TVorherigerBeleg b;
    if (!z) return b;
    b.gefunden = true;
    b.JWSSignatur = (*z)[0].toString();
    b.JWSString = (*z)[1].toString();
    b.Umsatzzaehler = (*z)[2].toLongLong();
    b.Artikel = (*z)[4].toString();
    b.Signaturzertifikat = (*z)[5].toString();
    b.Zertifizierungsstellen = (*z)[6].toString();
    return b;
}

// Header {"alg":"ES256"}.
const char* const kKopf = "eyJhbGciOiJFUzI1NiJ9.";

// The newest matching row of the live table and of the speed-up's archive: a
// chain goes on after old days were moved. One indexed look-up per table.
std::optional<data::Zeile> neueste(data::Verbindung& db, const QString& bedingung, const QVariantList& werte) {
    std::optional<data::Zeile> beste;
    for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"}) {
        std::optional<data::Zeile> z = db.ersteZeile(
            QStringLiteral("select JWSSignatur, JWSString, Umsatzzaehler, ID_Barverkaufspositionen, Artikel, "
                           "Signaturzertifikat, Zertifizierungsstellen from %1 where %2 "
                           "order by ID_Barverkaufspositionen desc limit 1")
                .arg(QLatin1String(tabelle), bedingung),
            werte);
        // Keeps the row with the higher id. A tie stays with the live table because it is read
        // first. For example, live 120 against archive 95 picks the live row.
        if (z && (!beste || (*z)[3].toLongLong() > (*beste)[3].toLongLong())) beste = std::move(z);
    }
    return beste;
}

} // namespace

const char* const kAusfallSignatur = "U2ljaGVyaGVpdHNlaW5yaWNodHVuZyBhdXNnZWZhbGxlbg";

bool IstAusfallbeleg(const QString& jws) {
    // Trimming keeps a trailing newline from hiding the mark. Matching includes the dot, so only
    // the signature part counts.
    return jws.trimmed().endsWith(QLatin1Char('.') + QLatin1String(kAusfallSignatur));
}

QString AesPruefwert(const QString& aesSchluessel) {
    // Hashes the trimmed key text itself, not its decoded bytes. Three bytes give exactly four
    // Base64 characters.
    const QByteArray h =
        QCryptographicHash::hash(aesSchluessel.trimmed().toUtf8(), QCryptographicHash::Sha256).left(3);
    return QString::fromLatin1(h.toBase64(QByteArray::OmitTrailingEquals));
}

bool TVorherigerBeleg::signiert() const {
    const QString s = JWSString.trimmed();
    // An empty or "A" payload marks a receipt without signature data, the same two values
    // VorherigenSigniertenBelegLesen filters out in SQL.
    return gefunden && !s.isEmpty() && s != QLatin1String("A");
}

TVorherigerBeleg VorherigenBelegLesen(data::Verbindung& db, const QString& kassenId,
                                      std::optional<std::pair<int, int>> ohne) {
    // The receipt being signed is already stored. It is left out by period and number, or it would
    // be found as its own predecessor.
    if (ohne)
        return beleg(neueste(db, QStringLiteral("KassenID = ? and not (Periode_bv = ? and Barverkauf_nr = ?)"),
                             {kassenId, ohne->first, ohne->second}));
    return beleg(neueste(db, QStringLiteral("KassenID = ?"), {kassenId}));
}

TVorherigerBeleg VorherigenSigniertenBelegLesen(data::Verbindung& db, const QString& kassenId, int vorId) {
    // The strict "less than" on the row id keeps the row vorId itself out.
    return beleg(neueste(db,
                         QStringLiteral("KassenID = ? and ID_Barverkaufspositionen < ? and JWSString <> '' and "
                                        "JWSString <> 'A'"),
                         {kassenId, vorId}));
}

TVorherigerBeleg LetztesZertifikatLesen(data::Verbindung& db, const QString& kassenId) {
    return beleg(neueste(db,
                         QStringLiteral("KassenID = ? and Signaturzertifikat <> '' and Signaturzertifikat <> 'A'"),
                         {kassenId}));
}

QString Betragstext(basis::Geld betrag) {
    const qint64 cent = betrag.wert();
    // Splits integer cents into euros and two-digit cents with a comma. The sign is added
    // separately, so -305 becomes "-3,05" rather than "-3,-5", and 1250 gives "12,50".
    const qint64 ab = cent < 0 ? -cent : cent;
    return QStringLiteral("%1%2,%3")
        .arg(cent < 0 ? QStringLiteral("-") : QString())
        .arg(ab / 100)
        .arg(ab % 100, 2, 10, QLatin1Char('0'));
}

QString SeriennummerFuerBeleg(const QString& seriennummerHex) {
    const QString s = seriennummerHex.trimmed();
    // A three-character serial "A1B" becomes "00000A1B". Serials of eight or more characters stay
    // unchanged.
    return s.size() < 8 ? s.rightJustified(8, QLatin1Char('0')) : s;
}

QString Nutzdaten(const Signaturauftrag& a, const QString& umsatzfeld, const QString& verkettung) {
    QStringList teile{QStringLiteral("_R1-") + a.zda, a.kassenId, a.belegnummer, a.datumZeit};
    for (const basis::Geld& b : a.betraege)
        teile << Betragstext(b);
    teile << umsatzfeld << SeriennummerFuerBeleg(a.seriennummerHex) << verkettung;
    return teile.join(QLatin1Char('_'));
}

QString UmsatzzaehlerVerschluesseln(Kartenprogramm& p, const QString& aesSchluessel, const QString& kassenId,
                                    qint64 zaehler, const QString& belegnummer) {
    // The counter goes to the program as decimal cents. The output file's name is passed both
    // inside the command through p.ausgabe and to ausfuehren.
    const QString zahl = QString::number(zaehler);
    const QString verschluesselt = QStringLiteral("ATrustUmsatzZaehlerEncoded.txt");
    int code =
        p.ausfuehren(QStringLiteral(" --aes_encrypt --aes_key ") + aesSchluessel +
                         QStringLiteral(" --umsatz ") + zahl + QStringLiteral(" --kassenid ") + kassenId +
                         QStringLiteral(" --belegnummer ") + belegnummer + p.ausgabe(verschluesselt),
                     verschluesselt);
    if (code != 0) throw basis::Fehler(QStringLiteral("Fehler bei aes_encrypt %1").arg(code));
    const QString wert = p.ersteZeile(verschluesselt);

    // Only a counter that decrypts back to itself goes on the receipt.
    const QString entschluesselt = QStringLiteral("ATrustUmsatzZaehlerDecoded.txt");
    // Decrypts the value just produced with the same key, register id and receipt number, then
    // compares it with the decimal text. A mismatch throws, so the counter is never stored
    // unchecked.
    code = p.ausfuehren(QStringLiteral(" --aes_decrypt --aes_key ") + aesSchluessel +
                            QStringLiteral(" --encrypted_data ") + wert + QStringLiteral(" --kassenid ") +
                            kassenId + QStringLiteral(" --belegnummer ") + belegnummer +
                            p.ausgabe(entschluesselt),
                        entschluesselt);
    if (code != 0) throw basis::Fehler(QStringLiteral("Fehler bei aes_encrypt %1").arg(code));
    if (p.ersteZeile(entschluesselt) != zahl)
        throw basis::Fehler(QStringLiteral("Umsatzzähler verschlüsseln und entschlüsseln fehlerhaft!"));
    return wert;
}

// The text is the previous JWS, or the register id for a start receipt. The program computes the
// chaining value from it.
QString SigVorigerBelegBilden(Kartenprogramm& p, const QString& text) {
    const QString datei = QStringLiteral("ATrustVorigerBeleg.txt");
    const int code =
        p.ausfuehren(QStringLiteral(" --hash_sig_voriger_beleg ") + text + p.ausgabe(datei), datei);
    if (code != 0) throw basis::Fehler(QStringLiteral("Fehler bei hash_sig_voriger_beleg! %1").arg(code));
    return p.ersteZeile(datei);
}

TSignJWS BelegSignieren(Kartenprogramm& p, const Signaturauftrag& a) {
    TSignJWS ergebnis;
    // A reversal puts a fixed marker in the turnover field instead of the encrypted counter, so it
    // skips both encryption calls.
    const QString umsatzfeld =
        a.art == Belegart::Storno
            ? QStringLiteral("U1RP")
            : UmsatzzaehlerVerschluesseln(p, a.aesSchluessel, a.kassenId, a.umsatzzaehler, a.belegnummer);
    const QString verkettung =
        SigVorigerBelegBilden(p, a.art == Belegart::Start ? a.kassenId : a.vorherigeSignatur);
    const QString payload = Nutzdaten(a, umsatzfeld, verkettung);

    if (a.karteBereit) {
        const QString datei = QStringLiteral("ATrustSignJWS.txt");
        const int code = p.ausfuehren(QStringLiteral(" --signjws ") + payload + p.ausgabe(datei), datei);
        // Every failure of the card's own step throws Kartensignaturfehler, so callers can tell it
        // apart from the other failures and treat it as an outage.
        if (code == 1) throw Kartensignaturfehler(QStringLiteral("a.sign Client nicht initialisiert!"));
        if (code == 2) throw Kartensignaturfehler(QStringLiteral("Fehler beim Signieren!"));
        if (code != 0)
            throw Kartensignaturfehler(QStringLiteral("Fehler beim Signieren Fehlerkode: %1").arg(code));
        ergebnis.JWS = p.ersteZeile(datei);
    } else {
        // The card is out: the receipt carries the failure mark instead of a signature.
        const QString datei = QStringLiteral("ATrustBase64Url.txt");
        const int code =
            p.ausfuehren(QStringLiteral(" --base64url_encode ") + payload + p.ausgabe(datei), datei);
        if (code == 1) throw basis::Fehler(QStringLiteral("Fehler base64url_encode!"));
        if (code != 0)
            throw basis::Fehler(QStringLiteral("Fehler base64url_encode! Fehlerkode: %1").arg(code));
        const QString kodiert = p.ersteZeile(datei);
        // The outage JWS is a fixed header, the base64url payload and the fixed outage signature.
        // An empty encoding leaves JWS empty and ok false instead of throwing.
        if (!kodiert.isEmpty())
            ergebnis.JWS = QLatin1String(kKopf) + kodiert + QLatin1Char('.') + QLatin1String(kAusfallSignatur);
    }
    ergebnis.Payload = payload;
    // With the card ready, an empty first line in the output also leaves ok false.
    ergebnis.ok = !ergebnis.JWS.isEmpty();
    return ergebnis;
}

QString QrCodeBildErzeugenRksv(Kartenprogramm& p, const QString& jws, int skalierung) {
    const QString datei = QStringLiteral("qrcode.bmp");
    const int code =
        p.ausfuehren(QStringLiteral(" --qrcode --qrdata_jws  \"") + jws +
                         QStringLiteral("\" --scalefactor ") + QString::number(qBound(1, skalierung, 4)) +
                         QStringLiteral(" --margin 2  --dpi 24") + p.ausgabe(datei),
                     datei);
    if (code != 0) throw basis::Fehler(QStringLiteral("Fehler bei QRCodebild erzeugen! %1").arg(code));
    return p.ergebnisdatei(datei);
}

void RksvDatenSpeichern(data::Verbindung& db, int firma, int periode, int nummer, qint64 zaehler,
                        const QString& payload, const QString& jws, const QString& zertifizierungsstellen,
                        const QString& signaturzertifikat) {
    // Matches on firma, period and number, so every position row of the receipt gets the same
    // signature data in one statement.
    db.ausfuehren(
        QStringLiteral("update Barverkaeufe set Signaturzertifikat = ?, Zertifizierungsstellen = ?, "
                       "JWSString = ?, Umsatzzaehler = ?, JWSSignatur = ? "
                       "where Firma = ? and Periode_bv = ? and Barverkauf_nr = ?"),
        {signaturzertifikat, zertifizierungsstellen, payload, zaehler, jws, firma, periode, nummer});
}

} // namespace rksv
