#include "fiscal/rksv/Rksv.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Signierer.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Fiskalzustand.h"

namespace rksv {

Rksv::Rksv(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf,
           kasse::Fiskalzustand& fiskal, const QString& programmordner, const QString& datenordner,
           std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen)
    : m_dm(dm), m_e(e), m_fiskal(fiskal),
      m_programm(std::make_unique<Kartenprogramm>(programmordner, datenordner)),
      m_karte(std::make_unique<Kartenleser>(*m_programm, e)),
      m_signierer(std::make_unique<Signierer>(dm, e, fiskal, *m_programm, *m_karte)),
      m_sonder(std::make_unique<Sonderbelege>(dm, e, verkauf, fiskal, *m_programm, *m_karte, *m_signierer,
                                              datenordner, std::move(abschliessen))) {}

Rksv::~Rksv() = default;

QString Rksv::kartePruefen() {
    m_fiskal.statusSetzen(kasse::Geraetestatus::Warten, QStringLiteral("auf Kartenleser warten"));
    try {
        m_karte->pruefen();
    } catch (const Kartenfehler& f) {
        m_dm.protokoll(f.protokolltext());
        return f.text();
    }
    m_fiskal.statusSetzen(kasse::Geraetestatus::Bereit, QStringLiteral("Kartenleser betriebsbereit"));
    return {};
}

QString Rksv::neueKarte() {
    for (const char* k : {"ed_zda.Text", "ed_zertifikatseriennummer.Text",
                          "ed_zertifikatseriennummerhex.Text", "ed_benutzerschluessel.Text"})
        m_e.setzen(QLatin1String(k), QString());
    // On disk at once, so that no later start goes on with the old card's data.
    m_e.speichern();
    m_dm.protokoll(QStringLiteral("neue Karte wurde geklickt!"));
    return QStringLiteral(
        "Sie müssen das Programm neu starten und die neue Karte im Finanzonline registrieren!");
}

} // namespace rksv
