/*
 * Runs the start-up check of the signature card through the card program and keeps the card's data
 * in the settings. pruefen first resets the texts to "A", then checks the client software and the
 * card, and turns every non-zero exit code into a Kartenfehler. If a serial is already stored, it
 * compares that serial with the one parsed from the certificate just read, and clears the card
 * data when they differ. It then fills each empty setting through lesen, saves at once, and reads
 * issuers and validity before emitting geaendert.
 */
#include "fiscal/rksv/Kartenleser.h"

#include "basis/Einstellungen.h"
#include "fiscal/rksv/Kartenprogramm.h"

namespace rksv {

Kartenleser::Kartenleser(Kartenprogramm& programm, basis::Einstellungen& e, QObject* eltern)
    : QObject(eltern), m_programm(programm), m_e(e) {}

QString Kartenleser::SeriennummerAusZertifikat(const QString& base64Der) {
    const QByteArray d = QByteArray::fromBase64(base64Der.toLatin1());
    qsizetype pos = 0;
    // One DER element at `pos`: its tag, and where its content begins and ends.
    auto element = [&d](qsizetype at, quint8& tag, qsizetype& anfang, qsizetype& ende) {
        // A tag byte and at least one length byte must remain, otherwise the element is rejected.
        if (at + 2 > d.size()) return false;
        tag = quint8(d[at]);
        qsizetype laenge = quint8(d[at + 1]);
        anfang = at + 2;
        // Long form: the low seven bits count the length bytes that follow. Only 1 to 4 are
        // accepted, so 0x80 and longer lengths fail. Example: 0x82 0x01 0x0A gives n = 2, laenge =
        // 0x010A = 266, and the content starts at at + 4.
        if (laenge & 0x80) {
            const int n = laenge & 0x7f;
            if (n < 1 || n > 4 || anfang + n > d.size()) return false;
            laenge = 0;
            for (int i = 0; i < n; ++i)
                laenge = (laenge << 8) | quint8(d[anfang + i]);
            anfang += n;
        }
        // ende is exclusive, and the whole content must lie inside the decoded bytes.
        ende = anfang + laenge;
        return ende <= d.size();
    };
    quint8 tag = 0;
    qsizetype anfang = 0, ende = 0;
    // Certificate ::= SEQUENCE { tbsCertificate SEQUENCE { [0] version OPTIONAL, serialNumber INTEGER, ...
    if (!element(pos, tag, anfang, ende) || tag != 0x30) return {};
    // Starts at the outer content, so this reads tbsCertificate; anfang and ende now describe its
    // content, and pos is set to its first field.
    if (!element(anfang, tag, anfang, ende) || tag != 0x30) return {};
    pos = anfang;
    if (!element(pos, tag, anfang, ende)) return {};
    // When the first field is the context tag [0] (version), the element right after it at ende
    // must be the integer; without a version the first field itself must be.
    if (tag == 0xA0 && !element(ende, tag, anfang, ende)) return {};
    if (tag != 0x02) return {};
    // Content bytes of the INTEGER as upper-case hex. Example: 00 9A 3F gives "009A3F", which the
    // loop cuts to "9A3F". At least one digit stays, so a serial 00 gives "0".
    QString hex = QString::fromLatin1(d.mid(anfang, ende - anfang).toHex().toUpper());
    while (hex.size() > 1 && hex.startsWith(QLatin1Char('0')))
        hex.remove(0, 1);
    return hex;
}

void Kartenleser::zuruecksetzen() {
    // "A" marks "not read"; pruefen reads the certificate later only while m_zertifikat is still
    // "A".
    m_zertifikat = m_aussteller = QStringLiteral("A");
    m_gueltigkeit.clear();
    emit geaendert();
}

QString Kartenleser::gueltigBis() const {
    // Characters 0 to 3 are the year, 5 to 6 the month and 8 to 9 the day; shorter texts give an
    // empty result.
    if (m_gueltigkeit.size() < 10) return {};
    return m_gueltigkeit.mid(8, 2) + QLatin1Char('.') + m_gueltigkeit.mid(5, 2) + QLatin1Char('.') +
           m_gueltigkeit.left(4);
}

QString Kartenleser::lesen(const QString& befehl, const QString& datei, bool ganzeDatei) {
    // ausgabe appends " --outfile" with the same file name that ausfuehren deletes first, so only
    // this run's output can be read.
    const int code = m_programm.ausfuehren(befehl + m_programm.ausgabe(datei), datei);
    if (code == 1) throw Kartenfehler(QStringLiteral("a.sign Client nicht initialisiert!"));
    if (code == 2) throw Kartenfehler(QStringLiteral("Fehler in a.sign Client!"));
    // Any other code, including -1 when the program could not start, is shown with its number.
    if (code != 0) throw Kartenfehler(QStringLiteral("Fehler in a.sign Client Fehlerkode: %1").arg(code));
    try {
        // Whole files come without a closing line break into the stored texts.
        return ganzeDatei ? m_programm.inhalt(datei).trimmed() : m_programm.ersteZeile(datei);
    } catch (const basis::Fehler& f) {
        // Rewrapped so that callers catching only Kartenfehler also see a missing result file.
        throw Kartenfehler(f.text());
    }
}

void Kartenleser::pruefen() {
    // A failed check then leaves no certificate data from an earlier start, and observers are told
    // at once.
    zuruecksetzen();

    switch (const int code = m_programm.ausfuehren(QStringLiteral(" --check_software"))) {
    case 0:
        break;
    case 2:
        throw Kartenfehler(
            QStringLiteral("Registry Einträge des a.sign Client fehlen. Fehlerhafte Installation?"));
    case 3:
        throw Kartenfehler(QStringLiteral("a.sign Client Version nicht ausreichend, bitte aktualisieren!"));
    case 4:
        throw Kartenfehler(
            QStringLiteral("a.sign Client kann nicht geladen werden. Fehlerhafte Installation?"));
    case 5:
        throw Kartenfehler(QStringLiteral("Allgemeiner Fehler a.sign Client Check !"),
                           QStringLiteral("Allgemeiner Fehler a.sign Client Check!"));
    default:
        throw Kartenfehler(QStringLiteral("a.sign Client Check Fehlerkode: %1").arg(code));
    }

    const QString finanzamt =
        QStringLiteral("\rFalls Sie dennoch die Kasse weiterverwenden\rteilen Sie den Ausfall der "
                       "Karte unbedingt dem Finanzamt mit!");
    // Reached only when the software check returned 0. The Finanzamt advice goes only into the
    // user text; the log text stays short.
    switch (const int code = m_programm.ausfuehren(QStringLiteral(" --check_card"))) {
    case 0:
        break;
    case 1:
        throw Kartenfehler(QStringLiteral("Keine aktivierte Karte gefunden!") + finanzamt,
                           QStringLiteral("Keine aktivierte Karte gefunden!"));
    case 2:
        throw Kartenfehler(QStringLiteral("Keine Karte gefunden!") + finanzamt,
                           QStringLiteral("Keine Karte gefunden!"));
    default:
        throw Kartenfehler(QStringLiteral("a.sign Karten Check Fehlerkode: %1").arg(code));
    }

    // Read once per card: they stay in the settings until "neue Karte".
    const struct {
        const char* schluessel;
        const char* befehl;
        const char* datei;
    } einmal[] = {
        {"ed_zertifikatseriennummer.Text", " --certserial", "ATrustSeriennummer.txt"},
        {"ed_zertifikatseriennummerhex.Text", " --certserialhex", "ATrustSeriennummerhex.txt"},
        {"ed_benutzerschluessel.Text", " --aes_generate", "ATrustAes.txt"},
        {"ed_zda.Text", " --zdaid", "ATrustZDA.txt"},
    };
    // Set when any setting is filled below, which decides whether to save.
    bool neu = false;
    // Cleared on every call, so karteGewechselt reports only this check.
    m_gewechselt = false;
    // Another card than the one whose data were kept: its serials and provider
    // are read anew; the register's key stays (it belongs to the register id).
    const QString bekannt = m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")).trimmed();
    // Nothing is stored on the first start, so nothing is compared; the certificate is then read
    // at the end.
    if (!bekannt.isEmpty()) {
        const QString zertifikat =
            lesen(QStringLiteral(" --certificate"), QStringLiteral("ATrustCertificate.txt"), true);
        // Both serials are compared without leading zeros and case-insensitively, so "009a3f"
        // matches "9A3F".
        QString ohneNullen = bekannt;
        while (ohneNullen.size() > 1 && ohneNullen.startsWith(QLatin1Char('0')))
            ohneNullen.remove(0, 1);
        const QString gelesen = SeriennummerAusZertifikat(zertifikat);
        // An unreadable certificate gives an empty serial and does not count as a card change.
        if (!gelesen.isEmpty() && gelesen.compare(ohneNullen, Qt::CaseInsensitive) != 0) {
            // Cleared keys are read again by the loop below; ed_benutzerschluessel is not among
            // them, so the AES key is kept.
            for (const char* k : {"ed_zda.Text", "ed_zertifikatseriennummer.Text", "ed_zertifikatseriennummerhex.Text"})
                m_e.setzen(QLatin1String(k), QString());
            m_gewechselt = true;
        }
        // Kept so the certificate is not read a second time at the end.
        m_zertifikat = zertifikat;
    }
    for (const auto& s : einmal) {
        const QString schluessel = QLatin1String(s.schluessel);
        // Filled settings are skipped; each empty one costs one program run and sets neu.
        if (!m_e.text(schluessel).trimmed().isEmpty()) continue;
        m_e.setzen(schluessel, lesen(QLatin1String(s.befehl), QLatin1String(s.datei), false));
        neu = true;
    }
    // Stored at once, not only at close: after a crash a second key would be
    // generated, and the counters signed with the first could not be read.
    if (neu) {
        try {
            m_e.speichern();
        } catch (const basis::Fehler& f) {
            throw Kartenfehler(f.text());
        }
    }

    // Read at every start.
    m_aussteller =
        lesen(QStringLiteral(" --issuer"), QStringLiteral("ATrustZertifizierungsstellen.txt"), true);
    if (m_zertifikat == QLatin1String("A"))
        m_zertifikat = lesen(QStringLiteral(" --certificate"), QStringLiteral("ATrustCertificate.txt"), true);
    m_gueltigkeit = lesen(QStringLiteral(" --gueltigkeit"), QStringLiteral("ATrustGueltigkeit.txt"), true);
    emit geaendert();
}

} // namespace rksv
