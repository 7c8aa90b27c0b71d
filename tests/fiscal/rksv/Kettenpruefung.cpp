/*
 * Reads every receipt row of one register from both the live table and the archive table, either
 * from a SQLite file opened read-only or from a PostgreSQL server given as a URL. Rows of the same
 * receipt are folded into one record, and rows whose signature data differ are reported. It then
 * walks the receipts in query order, adding each cash total to a running turnover in cents. For
 * each receipt it checks the stored counter, the JWS parts, the certificate and signature, the 13
 * payload fields, the chaining value built from the previous JWS, and the encrypted counter. Every
 * failure is collected as text in the report; none of them stops the walk.
 */
#include "Kettenpruefung.h"

#include "OpenSslPruefung.h"

#include <QSqlDatabase>
#include <QUrl>
#include <QUrlQuery>
#include <QSqlQuery>
#include <QVariant>
#include <cmath>

namespace {

// Rounds to the nearest cent, so a value like 1234.5 that is stored slightly off in binary still
// gives exactly 123450.
qint64 cent(double betrag) {
    return std::llround(betrag * 100.0);
}

// The sign is written separately and the absolute value is split, because % on a negative number
// would give a negative remainder: -123450 gives "-1234,50", and 5 gives "0,05".
QString betrag(qint64 c) {
    return QString::asprintf("%s%lld,%02lld", c < 0 ? "-" : "", std::llabs(c) / 100, std::llabs(c) % 100);
}

// Takes the first 8 bytes of the SHA-256 digest and encodes them in base64, which gives 12
// characters.
QByteArray verkettung(const QByteArray& text) {
    return ossl::base64(ossl::sha256(text).left(8));
}

// The IV is the first 16 bytes of SHA-256 over the register ID joined directly to the receipt
// number, and the field is decrypted with AES-256-CTR. Only an 8-byte plaintext sets ok. The bytes
// are read most significant first, so 00 00 00 00 00 00 01 00 gives 256.
qint64 zaehlerEntschluesseln(const QByteArray& schluessel, const QString& kassenId,
                             const QString& belegnummer, const QByteArray& feld, bool& ok) {
    const QByteArray iv = ossl::sha256((kassenId + belegnummer).toUtf8()).left(16);
    const QByteArray klar = ossl::aes256Ctr(ossl::base64Lesen(schluessel), iv, ossl::base64Lesen(feld));
    ok = klar.size() == 8;
    quint64 wert = 0;
    for (char c : klar)
        wert = (wert << 8) | quint8(c);
    return qint64(wert);
}

// One receipt built from its first row; amounts are in cents, and brutto holds tax plus net for
// each of the four rates in the order A to D.
struct Beleg {
    int periode = 0, nummer = 0;
    QString erfassung, jwsString, jws, zertifikat, aussteller;
    qint64 barBetrag = 0, zaehler = 0;
    qint64 brutto[4] = {};
};

} // namespace

// Returns a report whose fehler list is empty when the whole chain holds; with no rows the report
// simply counts zero receipts.
Kettenbericht KettePruefen(const QString& hauptdatei, const QString& kassenId,
                           const QList<AesAb>& schluessel) {
    Kettenbericht b;
    QList<Beleg> belege;
    {
        // A file, or the shared database on a server (its time stamps read as the file's text).
        const bool server = hauptdatei.startsWith(QLatin1String("postgresql://"));
        // The connection gets a fixed name so that removeDatabase below can drop it once the inner
        // scope has released db and q.
        QSqlDatabase db = QSqlDatabase::addDatabase(server ? QStringLiteral("QPSQL") : QStringLiteral("QSQLITE"),
                                                    QStringLiteral("kettenpruefung"));
        if (server) {
            const QUrl url(hauptdatei);
            db.setHostName(QUrlQuery(url).queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
            db.setUserName(url.userName());
            db.setDatabaseName(url.path().mid(1));
        } else {
            db.setDatabaseName(hauptdatei);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        }
        // A failed open is recorded, but the query still runs and finds no rows.
        if (!db.open()) b.fehler << QStringLiteral("Datenbank nicht lesbar");
        QSqlQuery q(db);
        // On a server the time is formatted as text, so it compares the same way as the file's
        // text. "order by 18" sorts both tables together by ID_Barverkaufspositionen, and the
        // folding below relies on a receipt's rows coming out next to each other in that order.
        q.prepare(QStringLiteral(
            "select Periode_bv, Barverkauf_nr, %1, BarBetrag, MWSTABetrag, MWSTBBetrag, MWSTCBetrag, "
            "MWSTDBetrag, NettoABetrag, NettoBBetrag, NettoCBetrag, NettoDBetrag, JWSString, JWSSignatur, "
            "Umsatzzaehler, Signaturzertifikat, Zertifizierungsstellen, ID_Barverkaufspositionen from Barverkaeufe "
            "where KassenID = ? union all select Periode_bv, Barverkauf_nr, %1, BarBetrag, MWSTABetrag, "
            "MWSTBBetrag, MWSTCBetrag, MWSTDBetrag, NettoABetrag, NettoBBetrag, NettoCBetrag, NettoDBetrag, "
            "JWSString, JWSSignatur, Umsatzzaehler, Signaturzertifikat, Zertifizierungsstellen, "
            "ID_Barverkaufspositionen from BarverkaeufeVerschieben where KassenID = ? order by 18")
                      .arg(server ? QStringLiteral("to_char(Erfassung, 'YYYY-MM-DD HH24:MI:SS')")
                                  : QStringLiteral("Erfassung")));
        // The ID is bound twice, once for each half of the union.
        q.addBindValue(kassenId);
        q.addBindValue(kassenId);
        q.exec();
        while (q.next()) {
            Beleg z;
            z.periode = q.value(0).toInt();
            z.nummer = q.value(1).toInt();
            z.erfassung = q.value(2).toString();
            z.barBetrag = cent(q.value(3).toDouble());
            for (int i = 0; i < 4; ++i)
                z.brutto[i] = cent(q.value(4 + i).toDouble()) + cent(q.value(8 + i).toDouble());
            z.jwsString = q.value(12).toString();
            z.jws = q.value(13).toString();
            z.zaehler = q.value(14).toLongLong();
            z.zertifikat = q.value(15).toString();
            z.aussteller = q.value(16).toString();
            // A row with the same period and number as the previous kept receipt is a further line
            // of that receipt. Only the first row is kept, and the others are just compared
            // against it.
            if (!belege.isEmpty() && belege.last().periode == z.periode && belege.last().nummer == z.nummer) {
                const Beleg& v = belege.last();
                // Every row of a receipt carries the receipt's signature data.
                if (v.jws != z.jws || v.jwsString != z.jwsString || v.zaehler != z.zaehler ||
                    v.zertifikat != z.zertifikat || v.aussteller != z.aussteller ||
                    v.barBetrag != z.barBetrag)
                    b.fehler
                        << QStringLiteral("Beleg %1: Zeilen tragen verschiedene Signaturdaten").arg(z.nummer);
                continue;
            }
            belege << z;
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("kettenpruefung"));

    // Holds the previous receipt's JWS. It is empty before the first receipt, so the first
    // chaining value is built from the register ID.
    QString vorige;
    bool nachAusfall = false;
    for (const Beleg& z : belege) {
        ++b.belege;
        // Period and number joined with a hyphen, for example "1-17", which is the form the
        // payload's receipt-number field must take.
        const QString nr = QString::number(z.periode) + QLatin1Char('-') + QString::number(z.nummer);
        auto fehler = [&b, &nr](const QString& text) { b.fehler << nr + QStringLiteral(": ") + text; };
        b.umsatz += z.barBetrag;
        // The stored counter must equal the running total that already includes this receipt.
        if (z.zaehler != b.umsatz)
            fehler(QStringLiteral("gespeicherter Zähler %1 statt %2").arg(z.zaehler).arg(b.umsatz));

        const QList<QByteArray> teile = z.jws.toLatin1().split('.');
        // Without three dot-separated parts, the remaining checks are skipped, but vorige is still
        // set so the next receipt chains from this one.
        if (teile.size() != 3) {
            fehler(QStringLiteral("keine JWS: ") + z.jws.left(40));
            vorige = z.jws;
            continue;
        }
        // The header part must match this fixed text byte for byte.
        if (teile[0] != "eyJhbGciOiJFUzI1NiJ9")
            fehler(QStringLiteral("Kopf ") + QString::fromLatin1(teile[0]));
        if (ossl::base64UrlLesen(teile[1]) != z.jwsString.toUtf8())
            fehler(QStringLiteral("Nutzdaten ≠ JWSString"));

        auto zertifikat = ossl::zertifikatAusBase64Der(z.zertifikat.toLatin1());
        auto aussteller = ossl::zertifikatAusBase64Der(z.aussteller.toLatin1());
        // base64url of "Sicherheitseinrichtung ausgefallen"
        const bool ausgefallen = ossl::base64UrlLesen(teile[2]) == "Sicherheitseinrichtung ausgefallen";
        if (ausgefallen) {
            ++b.ausgefallen;
            nachAusfall = true;
        }
        // The signature is checked only when the certificate is signed by the issuer and the
        // receipt carries no outage mark.
        if (!zertifikat || !aussteller || !ossl::signiertVon(zertifikat.get(), aussteller.get()))
            fehler(QStringLiteral("Zertifikat nicht von der Zertifizierungsstelle"));
        else if (!ausgefallen && !ossl::es256Pruefen(zertifikat.get(), teile[0] + '.' + teile[1],
                                                     ossl::base64UrlLesen(teile[2])))
            fehler(QStringLiteral("Signatur ungültig"));
        // The first signed receipt after any run of outage receipts must have a zero cash total
        // and all four gross amounts zero. This clears the flag, so only that one receipt is held
        // to the rule.
        if (!ausgefallen && nachAusfall) {
            nachAusfall = false;
            bool null = true;
            for (qint64 x : z.brutto)
                null = null && x == 0;
            if (!null || z.barBetrag != 0) fehler(QStringLiteral("nach dem Ausfall kein Sammelbeleg (Nullbeleg)"));
        }
        if (!b.zertifikate.contains(z.zertifikat)) b.zertifikate << z.zertifikat;

        const QStringList f = z.jwsString.split(QLatin1Char('_'));
        // The payload begins with an underscore, so splitting gives an empty first field and 13
        // fields in all.
        if (f.size() != 13 || !f[0].isEmpty() || !f[1].startsWith(QLatin1String("R1-"))) {
            fehler(QStringLiteral("Aufbau: ") + z.jwsString);
            vorige = z.jws;
            continue;
        }
        if (f[2] != kassenId) fehler(QStringLiteral("Kassen-ID ") + f[2]);
        if (f[3] != nr) fehler(QStringLiteral("Belegnummer ") + f[3]);
        // The stored time separates date and time with a space, while the payload uses a T.
        if (f[4] != QString(z.erfassung).replace(QLatin1Char(' '), QLatin1Char('T')))
            fehler(QStringLiteral("Zeit %1 statt %2").arg(f[4], z.erfassung));
        for (int i = 0; i < 4; ++i)
            if (f[5 + i] != betrag(z.brutto[i]))
                fehler(QStringLiteral("Betrag %1: %2 statt %3").arg(i).arg(f[5 + i], betrag(z.brutto[i])));
        if (f[9] != QLatin1String("0,00")) fehler(QStringLiteral("Besonderer Steuersatz ") + f[9]);
        if (zertifikat) {
            // The certificate serial in hex is padded to at least 8 digits, so "1a2b" becomes
            // "00001a2b".
            const QString serie = ossl::seriennummerHex(zertifikat.get()).rightJustified(8, QLatin1Char('0'));
            if (f[11] != serie) fehler(QStringLiteral("Seriennummer %1 statt %2").arg(f[11], serie));
        }
        const QByteArray kette = verkettung(vorige.isEmpty() ? kassenId.toUtf8() : vorige.toLatin1());
        if (f[12].toLatin1() != kette)
            fehler(QStringLiteral("Verkettung %1 statt %2").arg(f[12], QString::fromLatin1(kette)));

        // Any field 10 other than this fixed marker is taken to be an encrypted counter, and it
        // must decrypt to the running total.
        if (f[10] != QLatin1String("U1RP")) {
            QByteArray aes;
            // The last entry whose abNummer is not above the receipt number wins, so the list is
            // expected in ascending order. When no entry matches, the key stays empty.
            for (const AesAb& s : schluessel)
                if (z.nummer >= s.abNummer) aes = s.schluessel;
            bool ok = false;
            const qint64 zaehler = zaehlerEntschluesseln(aes, kassenId, nr, f[10].toLatin1(), ok);
            if (!ok || zaehler != b.umsatz)
                fehler(QStringLiteral("Umsatzzähler entschlüsselt %1 statt %2").arg(zaehler).arg(b.umsatz));
        }
        vorige = z.jws;
    }
    return b;
}
