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
    const QFileInfo programm(m_programm.programm());
    if (!programm.isFile() || !programm.isExecutable())
        return QStringLiteral("Signaturkartenprogramm nicht gefunden: ") + programm.filePath();
    return {};
}

QString Signierer::Belegnummer(int periode, int nummer) {
    return QString::number(periode) + QLatin1Char('-') + QString::number(nummer);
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

    Signaturauftrag a;
    a.karteBereit = m_fiskal.bereit();
    a.aesSchluessel = m_e.text(QStringLiteral("ed_benutzerschluessel.Text")).trimmed();
    a.art = b.storno ? Belegart::Storno : b.startbeleg ? Belegart::Start : Belegart::Normal;
    a.vorherigeSignatur = vorher.JWSSignatur;
    a.seriennummerHex = m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")).trimmed();
    a.umsatzzaehler = vorher.Umsatzzaehler + b.gesamtbetrag.wert();
    for (int i = 0; i < 4; ++i)
        a.betraege[i] = b.mwst.brutto(i);
    a.datumZeit = b.zeit.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    a.belegnummer = Belegnummer(b.periode, b.nummer);
    a.kassenId = b.kassenId;
    a.zda = m_e.text(QStringLiteral("ed_zda.Text")).trimmed();

    const TSignJWS s = BelegSignieren(m_programm, a);
    if (!s.ok) throw basis::Fehler(QStringLiteral("Signierung fehlgeschlagen"));
    RksvDatenSpeichern(m_dm.haupt(), b.firma, b.periode, b.nummer, a.umsatzzaehler, s.Payload, s.JWS,
                       m_karte.zertifizierungsstellen(), m_karte.signaturzertifikat());
    if (nachSignieren) nachSignieren(b, s);
}

} // namespace rksv
