/*
 * Joins the card check, signing, special receipts and outage tracking for the register. The
 * constructor builds the program wrapper, the card reader on top of it, and the Signierer and
 * Sonderbelege that share both. It also creates the Ausfall record in RKSV/Ausfall.json and gives
 * the Signierer callbacks into this object. In pruefen a failure starts or continues an outage and
 * the one-minute timer. A success stops the timer, reports a changed card and, after an outage,
 * makes the collective receipt before the outage ends. hinweise builds reminders, and ausschalten
 * switches signing off behind the login PIN once a certificate exists.
 */
#include "fiscal/rksv/Rksv.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Ausfall.h"
#include "fiscal/rksv/Belegsignatur.h"
#include "fiscal/rksv/Kartenleser.h"
#include "fiscal/rksv/Kartenprogramm.h"
#include "fiscal/rksv/Signierer.h"
#include "fiscal/rksv/Sonderbelege.h"
#include "register/Fiskalzustand.h"

#include <QDir>

namespace rksv {

// Used both as the device status text and as the message of a good check.
const char* const kKarteBereit = "Kartenleser betriebsbereit";
const char* const kKarteNichtBereit = "Signaturkarte nicht bereit";

namespace {
// The same three keys that Kartenleser clears on a card change; neueKarte restores them by index
// in this order.
const char* const kKartendaten[] = {"ed_zda.Text", "ed_zertifikatseriennummer.Text",
                                    "ed_zertifikatseriennummerhex.Text"};
QString zeitText(const QDateTime& t) {
    return t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}
QString einzeilig(QString t) {
    // Line breaks become blanks and the text is cut to 150 characters, so each log entry stays one
    // line.
    return t.replace(QLatin1Char('\r'), QLatin1Char(' ')).left(150);
}
} // namespace

Rksv::Rksv(data::Tdm_datenbank& dm, basis::Einstellungen& e, kasse::Verkauf& verkauf,
           kasse::Fiskalzustand& fiskal, const QString& programmordner, const QString& datenordner,
           std::function<kasse::Beleg(kasse::Zahlknopf)> abschliessen,
           std::function<kasse::Beleg(const QString&)> nullbeleg, std::function<bool()> beschaeftigt)
    : m_dm(dm), m_e(e), m_fiskal(fiskal), m_nullbeleg(std::move(nullbeleg)),
      m_beschaeftigt(std::move(beschaeftigt)),
      m_programm(std::make_unique<Kartenprogramm>(programmordner, datenordner)),
      m_karte(std::make_unique<Kartenleser>(*m_programm, e)),
      m_signierer(std::make_unique<Signierer>(dm, e, fiskal, *m_programm, *m_karte)),
      m_sonder(std::make_unique<Sonderbelege>(dm, e, verkauf, fiskal, *m_programm, *m_karte, *m_signierer,
                                              datenordner, std::move(abschliessen))),
      m_ausfall(std::make_unique<Ausfall>(QDir(datenordner).filePath(QStringLiteral("RKSV/Ausfall.json")))) {
    // The Signierer reaches back into this object through these; each lambda captures this.
    m_signierer->karteWiederPruefen = [this] { karteWiederPruefen(); };
    m_signierer->kartenfehlerBenennen = [this] { return kartenfehlerBenennen(); };
    m_signierer->ausfallBeginnen = [this](const QString& grund) { ausfallBeginnen(grund); };
    // While the card is out it is looked at every minute, between sales.
    m_takt.setInterval(60 * 1000);
    // The timer is only started by ausfallBeginnen and by a failed collective receipt.
    QObject::connect(&m_takt, &QTimer::timeout, [this] { pruefenAusDemTakt(); });
}

Rksv::~Rksv() = default;

void Rksv::ausfallBeginnen(const QString& grund) {
    // The status is set on every call, but the start time and the log entry only when no outage is
    // active, so repeated failures keep the first start time.
    m_fiskal.statusSetzen(kasse::Geraetestatus::Gestoert, QString::fromUtf8(kKarteNichtBereit));
    if (!m_ausfall->aktiv()) {
        m_ausfall->beginnen(QDateTime::currentDateTime(), grund);
        m_dm.protokoll(einzeilig(QStringLiteral("Signaturkarte ausgefallen: ") + grund));
    }
    // Restarting a running QTimer moves the next tick to a full minute after the latest failure.
    m_takt.start();
}

QString Rksv::kartePruefen() {
    m_fiskal.statusSetzen(kasse::Geraetestatus::Warten, QStringLiteral("auf Kartenleser warten"));
    // Passing true logs the failure even when an outage is already active.
    const Pruefung p = pruefen(true);
    if (!p.bereit)
        return p.meldung + QStringLiteral("\r\rDie Kasse arbeitet weiter: jeder Beleg trägt den Vermerk "
                                          "\"Sicherheitseinrichtung ausgefallen\". Sobald die Karte wieder geht, "
                                          "erstellt die Kasse den Sammelbeleg.");
    QStringList text;
    // When the card is ready and nothing else happened, the result is an empty string.
    if (!p.kartenwechsel.isEmpty()) text << p.kartenwechsel;
    if (p.sammelbeleg) text << p.meldung;
    return text.join(QStringLiteral("\r\r"));
}

QString Rksv::kartenfehlerBenennen() {
    // Runs without a result file; -1 means ausfuehren could not start the program. An empty return
    // means the card answered.
    switch (const int code = m_programm->ausfuehren(QStringLiteral(" --check_card"))) {
    case 0:
        return {};
    case 1:
        return QStringLiteral("Die Signaturkarte ist deaktiviert (keine aktivierte Karte gefunden).");
    case 2:
        return QStringLiteral("Keine Signaturkarte gefunden: die Karte fehlt oder der Kartenleser ist getrennt.");
    case -1:
        return QStringLiteral("Das Signaturkartenprogramm kann nicht gestartet werden.");
    default:
        return QStringLiteral("Die Signaturkarte antwortet nicht (Fehlerkode %1).").arg(code);
    }
}

Rksv::Pruefung Rksv::karteWiederPruefen() {
    return pruefen(false);
}

Rksv::Pruefung Rksv::pruefen(bool start) {
    Pruefung p;
    // Guard against nested checks from the timer or the Signierer callbacks: a nested call returns
    // a Pruefung with bereit false and an empty meldung. The destructor of Ende clears the flag on
    // every exit, including exceptions.
    if (m_prueft) return p;
    m_prueft = true;
    struct Ende {
        bool& b;
        ~Ende() { b = false; }
    } ende{m_prueft};
    try {
        m_karte->pruefen();
    } catch (const Kartenfehler& f) {
        // Every start says it; while the card stays out, the checks between receipts do not repeat it.
        if (start || !m_ausfall->aktiv()) m_dm.protokoll(f.protokolltext().left(150));
        // The short log text becomes the outage reason, without the advice lines.
        ausfallBeginnen(f.protokolltext());
        p.meldung = f.text();
        return p;
    }
    m_takt.stop();
    m_fiskal.statusSetzen(kasse::Geraetestatus::Bereit, QString::fromUtf8(kKarteBereit));
    p.bereit = true;
    p.meldung = QString::fromUtf8(kKarteBereit);
    if (m_karte->karteGewechselt()) {
        const QString serie =
            SeriennummerFuerBeleg(m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")));
        m_dm.protokoll(QStringLiteral("andere Signaturkarte erkannt: Seriennummer %1, AES-Schlüssel der Kasse bleibt")
                           .arg(serie));
        p.kartenwechsel = QStringLiteral("Eine andere Signaturkarte (Seriennummer %1) ist gesteckt und wird "
                                         "verwendet; der AES-Schlüssel der Kasse bleibt.\rSie müssen die neue Karte "
                                         "im Finanzonline registrieren!")
                              .arg(serie);
        // A failure here does not fail the check; its text is added to the card-change notice.
        try {
            m_sonder->uebergabeSchreiben();
        } catch (const basis::Fehler& f) {
            p.kartenwechsel += QStringLiteral("\rDie Daten für den Steuerberater konnten nicht geschrieben werden: ") +
                               f.text();
        }
    }
    if (!m_ausfall->aktiv()) return p;

    // Back after an outage: the signed collective receipt closes the gap before anything else.
    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    const QString seit = zeitText(m_ausfall->seit());
    // The collective receipt is made only when the callback is set and the register's previous
    // receipt reports signed; otherwise the outage ends without one.
    if (m_nullbeleg && VorherigenBelegLesen(m_dm.haupt(), kassenId).signiert()) {
        try {
            m_sonder->artikelSicherstellen(Nullbelegart::Neu);
            p.sammelbeleg = m_nullbeleg(QStringLiteral("NEUBELEG"));
        } catch (const basis::Fehler& f) {
            // The next receipt tries again first.
            m_fiskal.statusSetzen(kasse::Geraetestatus::Gestoert, QString::fromUtf8(kKarteNichtBereit));
            m_takt.start();
            p.bereit = false;
            p.meldung = QStringLiteral("Die Signaturkarte geht wieder, der Sammelbeleg konnte aber nicht erstellt "
                                       "werden: ") +
                        f.text();
            m_dm.protokoll(einzeilig(p.meldung));
            return p;
        }
    }
    m_dm.protokoll(einzeilig(
        p.sammelbeleg
            ? QStringLiteral("Signaturkarte wieder betriebsbereit (ausgefallen seit %1): Sammelbeleg Nr. %2 erstellt")
                  .arg(seit)
                  .arg(Signierer::Belegnummer(p.sammelbeleg->periode, p.sammelbeleg->nummer))
            : QStringLiteral("Signaturkarte wieder betriebsbereit (ausgefallen seit %1)").arg(seit)));
    // Without a receipt, meldung stays the ready text from above.
    if (p.sammelbeleg)
        p.meldung = QStringLiteral("Die Signaturkarte ist wieder betriebsbereit (ausgefallen seit %1).\rDer "
                                   "Sammelbeleg Nr. %2 wurde erstellt.")
                        .arg(seit, Signierer::Belegnummer(p.sammelbeleg->periode, p.sammelbeleg->nummer));
    // Ended only after the receipt step, so a failed receipt keeps the outage.
    m_ausfall->beenden();
    return p;
}

void Rksv::pruefenAusDemTakt() {
    // The timer stops itself once the status is no longer Gestoert or the mode is no longer
    // Oesterreich.
    if (m_fiskal.status() != kasse::Geraetestatus::Gestoert || m_fiskal.modus() != kasse::Fiskalmodus::Oesterreich) {
        m_takt.stop();
        return;
    }
    // A busy register skips this tick; the next one comes a minute later.
    if (m_beschaeftigt && m_beschaeftigt()) return;
    try {
        karteWiederPruefen();
    } catch (...) {
        // A timer never lets an error into the event loop; the next receipt looks again.
    }
}

QString Rksv::neueKarte() {
    m_dm.protokoll(QStringLiteral("neue Karte wurde geklickt!"));
    // The old card's data stay until the new card is read: receipts made
    // meanwhile name the card they belong to.
    QStringList alt;
    // alt keeps the values in the same order as kKartendaten, so the loop below can restore them
    // by index.
    for (const char* k : kKartendaten) {
        alt << m_e.text(QLatin1String(k));
        m_e.setzen(QLatin1String(k), QString());
    }
    // With the keys empty, Kartenleser finds no stored serial, does no comparison, and reads all
    // three from the inserted card.
    const Pruefung p = karteWiederPruefen();
    if (!p.bereit) {
        // The old card's data return and are saved, so a failed read does not leave them empty. An
        // error from saving passes to the caller.
        for (int i = 0; i < 3; ++i)
            m_e.setzen(QLatin1String(kKartendaten[i]), alt[i]);
        m_e.speichern();
        return QStringLiteral("Die neue Karte kann nicht gelesen werden:\r") + p.meldung +
               QStringLiteral("\rStecken Sie die neue Karte an und drücken Sie \"neue Karte\" noch einmal.");
    }
    m_e.speichern();
    const QString seriennummer = m_e.text(QStringLiteral("ed_zertifikatseriennummerhex.Text")).trimmed();
    m_dm.protokoll(QStringLiteral("neue Karte übernommen: Seriennummer %1, AES-Schlüssel der Kasse bleibt")
                       .arg(seriennummer));
    QString text = QStringLiteral("Die neue Karte (Seriennummer %1) ist übernommen; der AES-Schlüssel der Kasse "
                                  "bleibt.\rSie müssen die neue Karte im Finanzonline registrieren!")
                       .arg(SeriennummerFuerBeleg(seriennummer));
    try {
        m_sonder->uebergabeSchreiben();
        text += QStringLiteral("\r\rIm Ordner ") + m_sonder->sicherungsordner() +
                QStringLiteral("\rfinden Sie die Datei Fuer_Steuerberater.cab mit den Daten der neuen Karte.");
    } catch (const basis::Fehler& f) {
        text += QStringLiteral("\r\rDie Daten für den Steuerberater konnten nicht geschrieben werden: ") + f.text();
    }
    return text;
}

QStringList Rksv::hinweise(const QDateTime& jetzt) {
    QStringList h;
    // The notice is added on every call, but the log entry only once per outage, through gemeldet
    // and meldungVermerken.
    if (m_ausfall->aktiv() && Ausfall::meldepflichtig(m_ausfall->seit(), jetzt)) {
        h << QStringLiteral("Die Signaturkarte ist seit %1 ausgefallen, länger als 48 Stunden.\rDer Ausfall muss "
                            "dem Finanzamt gemeldet werden (FinanzOnline)!")
                 .arg(zeitText(m_ausfall->seit()));
        if (!m_ausfall->gemeldet()) {
            m_dm.protokoll(QStringLiteral("Ausfall der Signaturkarte seit %1 länger als 48 Stunden: dem Finanzamt "
                                          "melden")
                               .arg(zeitText(m_ausfall->seit())));
            m_ausfall->meldungVermerken();
        }
    }

    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    // Latest Erfassung of a signed receipt, where JWSString is neither empty nor "A", across both
    // tables. bedingung is appended to the where clause.
    auto letzte = [&](const QString& bedingung) {
        QDateTime t;
        for (const char* tabelle : {"Barverkaeufe", "BarverkaeufeVerschieben"}) {
            const QVariant v = m_dm.haupt().wert(
                QStringLiteral("select max(Erfassung) from %1 where KassenID = ? and JWSString <> '' and "
                               "JWSString <> 'A' %2")
                    .arg(QLatin1String(tabelle), bedingung),
                {kassenId});
            const QDateTime z = v.isNull() ? QDateTime() : m_dm.dialekt().zeitLesen(v);
            if (z.isValid() && (!t.isValid() || z > t)) t = z;
        }
        return t;
    };
    const QDateTime beleg = letzte(QString());
    if (!beleg.isValid()) return h; // no chain yet: the start receipt comes first
    const QDateTime monatsbeleg =
        letzte(QStringLiteral("and Artikel in ('MONATSBELEG', 'JAHRESBELEG', 'SCHLUSSBELEG')"));
    const QString app = QStringLiteral("Der Jahresbeleg muss mit der BMF Belegcheck-App geprüft werden (bis 15. "
                                       "Februar).");
    const QDate tag = beleg.date();
    // Open when there is no monthly, yearly or closing receipt, or when it is older than the
    // latest receipt.
    const bool offen = !monatsbeleg.isValid() || monatsbeleg < beleg;
    // Months are counted as year * 12 + month, so the year boundary works: year 7, month 12 gives
    // 96 and year 8, month 1 gives 97, so a receipt from December is missing in January.
    if (offen && (tag.year() * 12 + tag.month()) < (jetzt.date().year() * 12 + jetzt.date().month())) {
        // A missing receipt for December is the yearly receipt, and the app check line is added.
        const bool jahr = tag.month() == 12;
        h << QStringLiteral("Der %1 für %2 fehlt: bitte jetzt, vor dem nächsten Verkauf, unter \"Null- Belege\" "
                            "erstellen.")
                     .arg(jahr ? QStringLiteral("Jahresbeleg") : QStringLiteral("Monatsbeleg"),
                          tag.toString(QStringLiteral("MM.yyyy"))) +
                 (jahr ? QStringLiteral("\r") + app : QString());
    } else if (jetzt.date().day() == jetzt.date().daysInMonth()) {
        const bool jahr = jetzt.date().month() == 12;
        h << QStringLiteral("Heute ist %1: nach dem letzten Verkauf unter \"Null- Belege\" den %2 erstellen.")
                     .arg(jahr ? QStringLiteral("Jahresende") : QStringLiteral("Monatsende"),
                          jahr ? QStringLiteral("Jahresbeleg") : QStringLiteral("Monatsbeleg")) +
                 (jahr ? QStringLiteral("\r") + app : QString());
    }
    return h;
}

bool Rksv::ausschaltenGesperrt() {
    // Locked once any certificate is found for this register id.
    return LetztesZertifikatLesen(m_dm.haupt(), m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed()).gefunden;
}

QString Rksv::ausschaltenFrage() {
    return QStringLiteral(
        "Diese Kasse hat bereits signierte Belege (Startbeleg).\rOhne RKSV werden Belege weder signiert noch "
        "verkettet: das widerspricht der Registrierkassensicherheitsverordnung, und die Prüfung des DEP-Exports "
        "nennt jeden solchen Verkauf.\rWird die Kasse endgültig außer Betrieb genommen, erstellen Sie stattdessen "
        "den Schlussbeleg und melden die Kasse in FinanzOnline ab.\r\rRKSV 2017 wirklich ausschalten?");
}

void Rksv::ausschalten(const QString& pin) {
    const QString kassenId = m_e.text(QStringLiteral("ed_kassenID.Text")).trimmed();
    if (ausschaltenGesperrt()) {
        const QString richtig = m_e.text(QStringLiteral("ed_login.Text"));
        // An empty stored login refuses every PIN.
        if (richtig.isEmpty() || pin != richtig) {
            m_dm.protokoll(
                QStringLiteral("RKSV 2017 ausschalten verweigert (Kassen ID %1): falscher PIN").arg(kassenId));
            throw basis::Fehler(QStringLiteral("Falscher PIN: RKSV 2017 bleibt eingeschaltet."));
        }
        m_dm.protokoll(QStringLiteral("RKSV 2017 nach dem Startbeleg ausgeschaltet (Kassen ID %1): Belege werden "
                                      "nicht signiert")
                           .arg(kassenId));
    } else {
        m_dm.protokoll(QStringLiteral("RKSV 2017 ausgeschaltet"));
    }
    // Only the setting changes here; saving it is left to whoever saves the settings.
    m_e.setzen(QStringLiteral("sw_rksv2017.StateOn"), false);
    m_takt.stop();
}

} // namespace rksv
