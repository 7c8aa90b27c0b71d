#include "fiscal/tse/Betrieb.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Texte.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/tse/Belegdaten.h"
#include "fiscal/tse/TTSESwissBit.h"
#include "register/Fiskalzustand.h"
#include "register/Verkauf.h"

#include <QDir>
#include <QFileInfo>

using basis::Fehler;

namespace tse {

// "+Firma": without statistics SQLite would search by the company index, i.e.
// every row of the shop, while the sale's write lock is held.
const char* const qry_Barverkauf_KassenSichVUpdaten =
    "update Barverkaeufe set  hashTransactionItems=:phashTransactionItems, sig =:psig , "
    "JWSString =:pJWSString, Umsatzzaehler =:pUmsatzzaehler, JWSSignatur =:pJWSSignatur where "
    "+Barverkaeufe.Firma =:pfirma   and Barverkaeufe.Periode_bv =:pperiode  and "
    "Barverkaeufe.Barverkauf_nr =:pbarverkauf ";

namespace {
const QString kSchalter = QStringLiteral("sw_kassensichv.StateOn");
const QString kLaufwerk = QStringLiteral("ed_laufwerk.Text");
const QString kPanel = QStringLiteral("pnl_tseeinstellungen.Enabled");
const QString kZeitAn = QStringLiteral("cb_zeitaktualisieren.Checked");
const QString kZeitIntervall = QStringLiteral("ed_zeitaktualisieren.Value");
const QString kSeriennummer = QStringLiteral("ed_seriennummer.Text");
constexpr int kEinTag = 86400000;

const char* const kNichtOk = "TSE NICHT OK";
const char* const kOk = "TSE OK";
} // namespace

Betrieb::Betrieb(basis::Einstellungen& e, data::Tdm_datenbank& dm, kasse::Fiskalzustand& fiskal,
                 kasse::Verkauf& verkauf, const QString& datenordner, std::function<bool()> beschaeftigt,
                 QObject* eltern)
    : QObject(eltern), m_e(e), m_dm(dm), m_fiskal(fiskal), m_verkauf(verkauf), m_datenordner(datenordner),
      m_beschaeftigt(std::move(beschaeftigt)) {
    connect(&m_zeitTimer, &QTimer::timeout, this, &Betrieb::zeitTick);
    connect(&m_selbsttestTimer, &QTimer::timeout, this, &Betrieb::selbsttestTick);
    connect(&m_verkauf, &kasse::Verkauf::positionEingefuegt, this,
            &Betrieb::tbl_barverkauferfassenAfterInsert);
    connect(&m_e, &basis::Einstellungen::geaendert, this,
            [this](const QString& schluessel, const QVariant& wert) {
                // The TSE logs cash-book entries too, so the cash book comes with it.
                if (schluessel == kSchalter && wert.toBool())
                    m_e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), true);
                if (schluessel == kZeitIntervall) zeitintervallSetzen();
                if (schluessel == kZeitAn && m_selbsttestTimer.isActive()) zeitTimerSchalten(wert.toBool());
            });
}

Betrieb::~Betrieb() = default;

QString Betrieb::bibliothekspfad() {
    const QString eigener = QString::fromLocal8Bit(qgetenv("ORVENPOS_WORMAPI")).trimmed();
    if (!eigener.isEmpty()) return eigener;
    return QDir(basis::Datenordner::programmordner()).filePath(QStringLiteral("libWormAPI.so"));
}

bool Betrieb::deutsch() const {
    return m_fiskal.modus() == kasse::Fiskalmodus::Deutschland;
}

QString Betrieb::clientId() const {
    return m_e.text(QStringLiteral("ed_kassenID2.Text")).trimmed();
}

void Betrieb::melden(const QString& text) {
    m_dm.protokoll(text);
    emit meldung(text);
}

void Betrieb::geraetAnlegen() {
    if (m_geraet) return;
    m_geraet = std::make_unique<TTSESwissBit>(bibliothekspfad(), [this](const QString& t) { melden(t); });
}

Startbericht Betrieb::hochfahren() {
    Startbericht bericht = btn_neuekarte2Click();
    timerEinrichten();
    return bericht;
}

void Betrieb::timerEinrichten() {
    zeitintervallSetzen();
    const std::pair<const char*, const char*> ordner[] = {{"ed_tar.Text", "Sicherungen"},
                                                          {"ed_dsfinv.Text", "Finanzpruefung"}};
    for (const auto& [schluessel, unter] : ordner)
        if (m_e.text(QLatin1String(schluessel)).trimmed().isEmpty())
            m_e.setzen(QLatin1String(schluessel), QDir(m_datenordner).filePath(QLatin1String(unter)));
    zeitTimerSchalten(m_e.an(kZeitAn));
    m_selbsttestTimer.start(kEinTag);
}

void Betrieb::beenden() {
    m_zeitTimer.stop();
    m_selbsttestTimer.stop();
    m_geraet.reset();
    if (m_fiskal.tseTransaktionOffen()) m_fiskal.tseTransaktionBeenden();
}

void Betrieb::zeitTimerSchalten(bool an) {
    if (an)
        m_zeitTimer.start();
    else
        m_zeitTimer.stop();
}

void Betrieb::zeitintervallSetzen() {
    m_zeitTimer.setInterval(std::clamp(m_e.zahl(kZeitIntervall), 10, 120) * 1000);
}

Startbericht Betrieb::btn_neuekarte2Click() {
    if (!deutsch()) throw Fehler(QStringLiteral("TSE muß zuerst aktiviert werden!"));
    Startbericht bericht;
    geraetAnlegen();
    const QString gefunden = TTSESwissBit::FindTseDrive(QStringLiteral("TSE_COMM.DAT"), m_e.text(kLaufwerk));
    if (!gefunden.isEmpty()) m_e.setzen(kLaufwerk, gefunden);
    m_e.setzen(kPanel, true);
    m_fiskal.statusSetzen(kasse::Geraetestatus::Gestoert, QLatin1String(kNichtOk));
    emit warten(QStringLiteral("TSE wird geladen"));
    try {
        bericht.ok = starten(bericht);
    } catch (const Fehler& f) {
        // A missing library or function.
        m_dm.protokoll(f.text());
        bericht.meldungen << f.text();
    }
    emit wartenEnde();
    if (bericht.ok) {
        m_fiskal.statusSetzen(kasse::Geraetestatus::Bereit, QLatin1String(kOk));
        m_e.setzen(kPanel, false);
        m_dm.protokoll(QStringLiteral("TSE gestartet"));
        // Switched on while the register runs: the timers come with the first good start.
        if (!m_selbsttestTimer.isActive()) timerEinrichten();
    }
    emit geaendert();
    return bericht;
}

bool Betrieb::starten(Startbericht& bericht) {
    TTSESwissBit& g = *m_geraet;
    auto fehler = [this, &bericht](const QString& text) {
        m_dm.protokoll(text);
        bericht.meldungen << text;
        return false;
    };
    auto name = [](int rc) { return TTSESwissBit::ErrorText(rc); };
    int rc = g.Init(m_e.text(kLaufwerk).trimmed());
    if (rc != 0) return fehler(QStringLiteral("Fehler tse_init:") + name(rc));
    if ((rc = g.RunSelfTest(clientId())) != 0)
        return fehler(QStringLiteral("Fehler tse_runSelfTest:") + name(rc));
    if ((rc = g.Login(WORM_USER_1, m_e.text(QStringLiteral("ed_pin.Text")).trimmed())) != 0)
        return fehler(QStringLiteral("Fehler Login:") + name(rc));
    if ((rc = g.ErsEnable()) != 0) return fehler(QStringLiteral("Fehler tse_ers_enable:") + name(rc));
    const TInfo info = g.Info();
    if (info.ergebnis != 0) return fehler(QStringLiteral("Fehler Info:") + name(info.ergebnis));

    m_daten.ablauf = info.zertifikatAblauf.date();
    m_daten.kapazitaet = info.kapazitaet;
    m_daten.belegt = info.groesse;
    if (QDate::currentDate().daysTo(m_daten.ablauf) < 20) {
        const QString warnung =
            QStringLiteral("TSE-Karte läuft in ein paar Tagen ab!\rExportieren Sie die TSE-Daten "
                           "und\rkaufen Sie eine neue TSE Einheit.");
        m_dm.protokoll(warnung);
        bericht.meldungen << warnung;
    }
    if (info.ersAktiv + info.initialisierung + info.selbsttestBestanden != 3)
        return fehler(QStringLiteral("Fehler TSE-Check:") + QString::number(info.ersAktiv) +
                      QString::number(info.initialisierung) + QString::number(info.selbsttestBestanden));
    if ((rc = g.UpdateTime(QDateTime::currentDateTime())) != 0)
        return fehler(QStringLiteral("Fehler settime:") + name(rc));

    m_daten.publicKey.clear();
    m_daten.publicKey = g.PublicKey();
    if (m_daten.publicKey.isEmpty())
        return fehler(QStringLiteral("Fehler :Es wurde kein Public Key gefunden!"));
    m_daten.seriennummer = g.SerialNumber();
    m_e.setzen(kSeriennummer, m_daten.seriennummer);
    if (m_daten.seriennummer.isEmpty())
        return fehler(QStringLiteral("Fehler :Es wurde keine Seriennummer gefunden!"));
    if ((rc = g.CtssEnable()) != 0) m_dm.protokoll(QStringLiteral("Fehler tse_ctss_enable:") + name(rc));
    m_daten.zertifikat.clear();
    m_daten.zertifikat = g.LogMessageCertificate();
    if (m_daten.zertifikat.isEmpty())
        return fehler(QStringLiteral("Fehler :Es wurde kein Zertifikat gefunden!"));
    return true;
}

void Betrieb::tbl_barverkauferfassenAfterInsert() noexcept {
    if (!deutsch() || !m_fiskal.bereit() || !m_geraet || m_fiskal.tseTransaktionOffen()) return;
    try {
        m_geraet->UpdateTime(QDateTime::currentDateTime());
    } catch (const Fehler&) {
    }
    try {
        const TTransaktionStart s = m_geraet->TransactionStart(clientId(), {}, QLatin1String(kKassenbeleg));
        // -1 after a failed start: the next position tries again.
        m_fiskal.tseTransaktionSetzen(QString::number(s.transaktionsnummer), s.logzeit);
    } catch (const Fehler& f) {
        melden(f.text());
    }
}

void Betrieb::abschlussBeendet() noexcept {
    if (m_verkauf.positionen().isEmpty()) return;
    tbl_barverkauferfassenAfterInsert();
}

void Betrieb::zeitAktualisieren() noexcept {
    try {
        m_geraet->UpdateTime(QDateTime::currentDateTime());
    } catch (const Fehler&) {
    }
}

struct Betrieb::Eigene {
    TTransaktionStart start;
    TTransaktionEnde ende;
};

Betrieb::Eigene Betrieb::eigeneTransaktion(const QByteArray& startdaten, const QString& typ,
                                           const QString& prozessdaten) {
    if (!m_geraet) throw Fehler(QStringLiteral("TSE nicht bereit!"));
    zeitAktualisieren();
    Eigene t;
    t.start = m_geraet->TransactionStart(clientId(), startdaten, typ);
    if (t.start.transaktionsnummer < 0) throw Fehler(QStringLiteral("TSE-Transaktion starten fehlgeschlagen!"));
    t.ende = m_geraet->TransactionFinish(clientId(), t.start.transaktionsnummer, typ, prozessdaten.toUtf8());
    if (t.ende.ergebnis != 0)
        throw Fehler(QStringLiteral("TSE-Transaktion abschließen fehlgeschlagen!") + QString::number(t.ende.ergebnis));
    return t;
}

void Betrieb::abschliessen(const kasse::Beleg& beleg) {
    if (!m_geraet) throw Fehler(QStringLiteral("Abrechnung kann nicht durchgeführt werde wegen TSE!"));
    Transaktionsdaten t;
    t.clientId = clientId();
    t.prozessdaten = Prozessdaten(beleg.mwst, beleg.gesamtbetrag, beleg.zahlungsart);
    TTransaktionEnde ende;
    if (beleg.storno) {
        // The sale being entered keeps its open transaction.
        const Eigene e = eigeneTransaktion({}, QLatin1String(kKassenbeleg), t.prozessdaten);
        t.transaktionsnummer = e.start.transaktionsnummer;
        t.startzeit = e.start.logzeit;
        ende = e.ende;
    } else {
        zeitAktualisieren();
        t.transaktionsnummer = m_fiskal.tseTransaktion().trimmed().toLongLong();
        t.startzeit = m_fiskal.tseStartzeit();
        ende = m_geraet->TransactionFinish(t.clientId, t.transaktionsnummer, QLatin1String(kKassenbeleg),
                                           t.prozessdaten.toUtf8());
        if (ende.ergebnis != 0)
            throw Fehler(QStringLiteral("TSE-Transaktion abschließen fehlgeschlagen!") +
                         QString::number(ende.ergebnis));
    }
    t.signaturzaehler = ende.signaturzaehler;
    t.endzeit = ende.logzeit;
    t.algorithmus = m_e.text(QStringLiteral("ed_algorithmus.Text"));
    t.signatur = ende.signatur;
    t.publicKey = m_daten.publicKey;
    const QString qr = QrText(t);
    m_dm.haupt().ausfuehren(
        QLatin1String(qry_Barverkauf_KassenSichVUpdaten),
        {Zeittext(t.startzeit), Zeittext(t.endzeit), qr, 0, qr, beleg.firma, beleg.periode, beleg.nummer});
    if (!beleg.storno) m_fiskal.tseTransaktionBeenden();
}

bool Betrieb::aktiv() const {
    return m_e.an(kSchalter) && deutsch() && m_fiskal.bereit() && m_geraet;
}

QString Betrieb::Kassenbewegungsdaten(basis::Geld betrag, basis::Prozent satz, const basis::TMwStSaetze& saetze) {
    // Slots as in a receipt: A, B, C, a fixed empty one, D.
    QStringList betraege(5, QStringLiteral("0.00"));
    const int platz[] = {0, 1, 2, 4};
    for (int band = 0; band < 4; ++band)
        if (saetze.satz(band + 1) == satz) {
            betraege[platz[band]] = Betragstext(betrag);
            break;
        }
    return QStringLiteral("Beleg^") + betraege.join(QLatin1Char('_')) + QLatin1Char('^') + Betragstext(betrag) +
           QStringLiteral(":Bar");
}

void Betrieb::protokollieren(basis::Geld betrag, basis::Prozent satz) {
    static const QString kSonstiger = QStringLiteral("SonstigerVorgang");
    eigeneTransaktion("Beleg^0.00_0.00_0.00_0.00_0.00^0.00:Bar", kSonstiger,
                      Kassenbewegungsdaten(betrag, satz, m_e.MwStSaetzeLesen()));
}

void Betrieb::ti_zeitaktualisierenTimer() noexcept {
    if (!m_geraet) return;
    try {
        m_geraet->UpdateTime(QDateTime::currentDateTime());
    } catch (const Fehler&) {
    }
}

void Betrieb::ti_SelfTestTimer() noexcept {
    if (!m_geraet) return;
    try {
        const int rc = m_geraet->RunSelfTest(clientId());
        if (rc != 0) {
            m_dm.protokoll(QStringLiteral("Fehler tse_runSelfTest:") + TTSESwissBit::ErrorText(rc));
            return;
        }
    } catch (const Fehler&) {
    }
    ti_zeitaktualisierenTimer();
}

// A tick never runs inside a completion (a message box or the card terminal
// may keep the event loop going there); it comes again shortly after.
void Betrieb::tick(bool& nachholen, void (Betrieb::*aktion)() noexcept) {
    if (m_beschaeftigt && m_beschaeftigt()) {
        if (nachholen) return;
        nachholen = true;
        QTimer::singleShot(kNachholenMs, this, [this, &nachholen, aktion] {
            nachholen = false;
            tick(nachholen, aktion);
        });
        return;
    }
    (this->*aktion)();
}

void Betrieb::zeitTick() {
    tick(m_zeitNachholen, &Betrieb::ti_zeitaktualisierenTimer);
}

void Betrieb::selbsttestTick() {
    tick(m_selbsttestNachholen, &Betrieb::ti_SelfTestTimer);
}

QStringList Betrieb::btn_tse_exportClick() {
    if (!m_e.an(kSchalter)) throw Fehler(QStringLiteral("TSE muß zuerst aktiviert werden!"));
    const QString ordner =
        basis::AnfuehrungszeichenEntfernen(m_e.text(QStringLiteral("ed_tar.Text"))).trimmed();
    if (ordner.isEmpty() || !QFileInfo(ordner).isDir())
        throw Fehler(QStringLiteral("Ordner für Exportablage existiert nicht!"));
    geraetAnlegen();
    const Exportergebnis r = m_geraet->ExportTar(ordner);
    if (!r.ok()) {
        // Nothing is deleted: the TSE still holds the only copy.
        const QString text =
            r.schreibfehler.isEmpty()
                ? QStringLiteral("TSE-Export fehlgeschlagen! Fehler:") + TTSESwissBit::ErrorText(r.ergebnis)
                : QStringLiteral("TSE-Export konnte nicht geschrieben werden: ") + r.schreibfehler;
        m_dm.protokoll(text);
        throw Fehler(text);
    }
    QStringList meldungen{QStringLiteral("Die Datei Export_DatumZeit.tar finden Sie im Ordner: ") + ordner};
    if (m_e.an(QStringLiteral("cb_tse_leeren.Checked"))) {
        const int rc = m_geraet->DeleteStoredData();
        if (rc != 0) {
            meldungen << QStringLiteral("Löschung der TSE-Daten fehlgeschalgen! Fehler:") +
                             QString::number(rc);
            m_dm.protokoll(meldungen.last());
        }
    }
    m_dm.protokoll(QStringLiteral("TSE-Export: ") + r.datei);
    return meldungen;
}

} // namespace tse
