#include "fiscal/rksv/Kartenleser.h"

#include "basis/Einstellungen.h"
#include "fiscal/rksv/Kartenprogramm.h"

namespace rksv {

Kartenleser::Kartenleser(Kartenprogramm& programm, basis::Einstellungen& e, QObject* eltern)
    : QObject(eltern), m_programm(programm), m_e(e) {}

void Kartenleser::zuruecksetzen() {
    m_zertifikat = m_aussteller = QStringLiteral("A");
    m_gueltigkeit.clear();
    emit geaendert();
}

QString Kartenleser::gueltigBis() const {
    if (m_gueltigkeit.size() < 10) return {};
    return m_gueltigkeit.mid(8, 2) + QLatin1Char('.') + m_gueltigkeit.mid(5, 2) + QLatin1Char('.') +
           m_gueltigkeit.left(4);
}

QString Kartenleser::lesen(const QString& befehl, const QString& datei, bool ganzeDatei) {
    const int code = m_programm.ausfuehren(befehl + m_programm.ausgabe(datei), datei);
    if (code == 1) throw Kartenfehler(QStringLiteral("a.sign Client nicht initialisiert!"));
    if (code == 2) throw Kartenfehler(QStringLiteral("Fehler in a.sign Client!"));
    if (code != 0) throw Kartenfehler(QStringLiteral("Fehler in a.sign Client Fehlerkode: %1").arg(code));
    try {
        // Whole files come without a closing line break into the stored texts.
        return ganzeDatei ? m_programm.inhalt(datei).trimmed() : m_programm.ersteZeile(datei);
    } catch (const basis::Fehler& f) {
        throw Kartenfehler(f.text());
    }
}

void Kartenleser::pruefen() {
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
    bool neu = false;
    for (const auto& s : einmal) {
        const QString schluessel = QLatin1String(s.schluessel);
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
    m_zertifikat = lesen(QStringLiteral(" --certificate"), QStringLiteral("ATrustCertificate.txt"), true);
    m_gueltigkeit = lesen(QStringLiteral(" --gueltigkeit"), QStringLiteral("ATrustGueltigkeit.txt"), true);
    emit geaendert();
}

} // namespace rksv
