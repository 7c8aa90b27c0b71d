/*
 * Runs the German TSE device for the register: starting it, keeping its clock and self-test on
 * timers, and tying each sale to a TSE transaction. A transaction starts when the first position
 * is inserted, is finished with the receipt's process data in abschliessen, and its signed result
 * goes into the sale's row; storno and replacement receipts and cash movements use a transaction
 * of their own. Because a signature can exist while its database row never commits, a state file
 * keeps the open transaction (offen), signed but unstored ones (schwebend) and failed finishes
 * (nachholen); gespeichert, verworfen, nachStart and nachholen settle them, recording the
 * unsettled ones as abandoned receipts. Log texts raised inside a database transaction wait in
 * m_aufgeschoben until aufgeschobeneSchreiben runs outside it.
 */
#include "fiscal/tse/Betrieb.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Texte.h"
#include "data/Tdm_datenbank.h"
#include "data/Transaktion.h"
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
// Settings keys of the TSE page; kSchalter is the TSE switch, watched in the constructor and read
// by aktiv and the export.
const QString kSchalter = QStringLiteral("sw_kassensichv.StateOn");
const QString kLaufwerk = QStringLiteral("ed_laufwerk.Text");
const QString kPanel = QStringLiteral("pnl_tseeinstellungen.Enabled");
const QString kZeitAn = QStringLiteral("cb_zeitaktualisieren.Checked");
const QString kZeitIntervall = QStringLiteral("ed_zeitaktualisieren.Value");
const QString kSeriennummer = QStringLiteral("ed_seriennummer.Text");
// One day in milliseconds, the self-test interval.
constexpr int kEinTag = 86400000;

const char* const kNichtOk = "TSE NICHT OK";
const char* const kOk = "TSE OK";
} // namespace

Betrieb::Betrieb(basis::Einstellungen& e, data::Tdm_datenbank& dm, kasse::Fiskalzustand& fiskal,
                 kasse::Verkauf& verkauf, const QString& datenordner, std::function<bool()> beschaeftigt,
                 QObject* eltern)
    : QObject(eltern), m_e(e), m_dm(dm), m_fiskal(fiskal), m_verkauf(verkauf), m_datenordner(datenordner),
      m_beschaeftigt(std::move(beschaeftigt)) {
    // Both timers go through tick, so their work never runs while a completion is busy.
    connect(&m_zeitTimer, &QTimer::timeout, this, &Betrieb::zeitTick);
    connect(&m_selbsttestTimer, &QTimer::timeout, this, &Betrieb::selbsttestTick);
    connect(&m_verkauf, &kasse::Verkauf::positionEingefuegt, this,
            &Betrieb::tbl_barverkauferfassenAfterInsert);
    connect(&m_verkauf, &kasse::Verkauf::geaendert, this, &Betrieb::verkaufGeaendert);
    connect(&m_e, &basis::Einstellungen::geaendert, this,
            [this](const QString& schluessel, const QVariant& wert) {
                // The TSE logs cash-book entries too, so the cash book comes with it.
                if (schluessel == kSchalter && wert.toBool())
                    m_e.setzen(QStringLiteral("sw_kassenbuch.StateOn"), true);
                if (schluessel == kZeitIntervall) zeitintervallSetzen();
                // The clock timer follows the setting only once the self-test timer runs, i.e.
                // after timerEinrichten; before that the start decides.
                if (schluessel == kZeitAn && m_selbsttestTimer.isActive()) zeitTimerSchalten(wert.toBool());
            });
}

Betrieb::~Betrieb() = default;

QString Betrieb::bibliothekspfad() {
    // A non-blank environment variable overrides the library path; unset or blank falls back to
    // libWormAPI.so in the program folder.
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
    // Inside a sale's or an entry's transaction the entry would vanish with its rollback.
    if (m_dm.haupt().transaktionsTiefe() > 0)
        m_aufgeschoben << text;
    else
        m_dm.protokoll(text);
    // The signal goes out in both cases, so listeners see the text at once even when its log entry
    // waits.
    emit meldung(text);
}

void Betrieb::aufgeschobeneSchreiben() noexcept {
    // Still inside a transaction: the texts wait for a later call. std::exchange empties the list
    // before writing, so each text is written once.
    if (m_dm.haupt().transaktionsTiefe() > 0) return;
    const QStringList texte = std::exchange(m_aufgeschoben, {});
    for (const QString& t : texte) m_dm.protokoll(t);
}

int Betrieb::kassa() const {
    return m_e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();
}

QString Betrieb::zustandsdatei() const {
    // Beside the local database: it belongs to this register and the sale being entered.
    const QString lokal = m_dm.lokalOffen() ? m_dm.lokal().db().databaseName() : QString();
    // Without an open local database the data folder holds the file.
    const QDir ordner = lokal.isEmpty() ? QDir(m_datenordner) : QFileInfo(lokal).dir();
    return ordner.filePath(QStringLiteral("TSE_Transaktionen.json"));
}

// Never throws: a failed write is reported through melden and the state stays in memory until the
// next write.
void Betrieb::zustandSichern() noexcept {
    try {
        m_zustand.sichern(zustandsdatei());
    } catch (const Fehler& f) {
        melden(f.text());
    }
}

// Stores the Vorgang in a transaction of its own on the main database; any exception, Fehler or
// not, is logged with the transaction number and turned into false so the caller can keep the
// entry for a later try.
bool Betrieb::aufzeichnen(const Vorgang& g) noexcept {
    try {
        data::Transaktion t(m_dm.haupt(), QStringLiteral("TSE-Transaktion"));
        VorgangSpeichern(m_dm.haupt(), g);
        t.commit();
        return true;
    } catch (const std::exception& e) {
        const auto* f = dynamic_cast<const Fehler*>(&e);
        m_dm.protokoll(QStringLiteral("TSE-Transaktion %1 nicht aufgezeichnet: %2")
                           .arg(g.daten.transaktionsnummer)
                           .arg(f ? f->text() : QString::fromLocal8Bit(e.what())));
        return false;
    }
}

// Client id, algorithm and public key come from the settings and the last start; signature
// counter, end time and signature come from the finish.
Transaktionsdaten Betrieb::daten(const QString& typ, const QString& prozessdaten, qint64 nummer, qint64 start,
                                 const TTransaktionEnde& ende) const {
    Transaktionsdaten t;
    t.clientId = clientId();
    t.vorgangsart = typ;
    t.prozessdaten = prozessdaten;
    t.transaktionsnummer = nummer;
    t.startzeit = start;
    t.signaturzaehler = ende.signaturzaehler;
    t.endzeit = ende.logzeit;
    t.algorithmus = m_e.text(QStringLiteral("ed_algorithmus.Text"));
    t.signatur = ende.signatur;
    t.publicKey = m_daten.publicKey;
    return t;
}

// Finishes an open transaction with the abandonment data. Returns false without a device, on a
// non-zero finish result or a thrown Fehler, and the caller then keeps it for nachholen; once the
// device has finished it the result is true, whatever aufzeichnen returns.
bool Betrieb::abbrechen(const Zustand::Offen& o, const QString& grund) noexcept {
    if (!m_geraet) return false;
    try {
        zeitAktualisieren();
        // An entry saved without client id uses the current one.
        const QString client = o.clientId.isEmpty() ? clientId() : o.clientId;
        const TTransaktionEnde ende =
            m_geraet->TransactionFinish(client, o.nummer, o.typ, QByteArray(kAbbruchdaten));
        if (ende.ergebnis != 0) return false;
        Vorgang g;
        g.art = Vorgang::Art::Abbruch;
        g.daten = daten(o.typ, QLatin1String(kAbbruchdaten), o.nummer, o.start, ende);
        g.daten.clientId = client;
        g.kassa = kassa();
        g.bemerkung = grund;
        m_dm.protokoll(QStringLiteral("TSE-Transaktion %1 als Belegabbruch beendet: %2").arg(o.nummer).arg(grund));
        aufzeichnen(g);
        return true;
    } catch (const Fehler& f) {
        melden(f.text());
        return false;
    }
}

void Betrieb::nachholen() noexcept {
    // Runs only with a device and a ready fiscal state. Each pending transaction is tried once and
    // those that fail stay; e.g. three pending and one finished leaves two and rewrites the file,
    // while none finished leaves the file untouched.
    if (m_zustand.nachholen.isEmpty() || !m_geraet || !m_fiskal.bereit()) return;
    QList<Zustand::Offen> bleiben;
    for (const Zustand::Offen& o : std::as_const(m_zustand.nachholen))
        if (!abbrechen(o, QStringLiteral("Abschluss war fehlgeschlagen"))) bleiben << o;
    if (bleiben.size() == m_zustand.nachholen.size()) return;
    m_zustand.nachholen = bleiben;
    zustandSichern();
}

void Betrieb::nachStart() noexcept {
    // Settles the signed but unstored entries oldest first; each is removed and the file rewritten
    // only once it is found stored or recorded as abandoned, so a database error or a failed
    // recording stops the loop and keeps the rest for the next start.
    while (!m_zustand.schwebend.isEmpty()) {
        // Did the database transaction that held the signed data commit before the program ended?
        const Zustand::Schwebend& s = m_zustand.schwebend.first();
        const Transaktionsdaten& t = s.vorgang.daten;
        bool gespeichert = false;
        try {
            // A receipt counts as stored when its sale row carries this QR text; a cash movement
            // when its TSE record exists under this client id and number.
            gespeichert = s.beleg ? m_dm.haupt()
                                        .ersteZeile(QStringLiteral("select 1 from Barverkaeufe where Barverkauf_nr = ? "
                                                                   "and Periode_bv = ? and Firma = ? and JWSString = ?"),
                                                    {s.barverkauf, s.periode, s.vorgang.firma, s.qr})
                                        .has_value()
                                  : m_dm.haupt()
                                        .ersteZeile(QStringLiteral("select 1 from TseTransaktionen where ClientID = ? "
                                                                   "and TransaktionsNr = ?"),
                                                    {t.clientId, t.transaktionsnummer})
                                        .has_value();
        } catch (const Fehler&) {
            return; // the database answers later; the state stays
        }
        if (!gespeichert) {
            Vorgang g = s.vorgang;
            g.art = Vorgang::Art::Abbruch;
            g.bemerkung = QStringLiteral("Programmende vor dem Speichern");
            m_dm.protokoll(QStringLiteral("TSE-Transaktion %1 signiert, aber nicht gespeichert: als Belegabbruch "
                                          "aufgezeichnet")
                               .arg(t.transaktionsnummer));
            if (!aufzeichnen(g)) return;
        }
        m_zustand.schwebend.removeFirst();
        zustandSichern();
    }
    // An open transaction from the last run that the fiscal state has not taken over: positions in
    // the local database mean the sale goes on with it; otherwise it is ended as abandoned, or
    // moved to nachholen when the device refuses.
    if (m_zustand.offen && !m_fiskal.tseTransaktionOffen()) {
        const Zustand::Offen o = *m_zustand.offen;
        bool positionen = false;
        try {
            // A failing query counts as no positions.
            positionen = m_dm.lokalOffen() &&
                         m_dm.lokal().wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt() > 0;
        } catch (const Fehler&) {
        }
        if (positionen) {
            // The sale left at the last end goes on with its own transaction.
            m_fiskal.tseTransaktionSetzen(QString::number(o.nummer), o.start);
        } else if (abbrechen(o, QStringLiteral("Verkauf beim Start nicht mehr vorhanden"))) {
            m_zustand.offen.reset();
        } else {
            m_zustand.nachholen << o;
            m_zustand.offen.reset();
        }
    }
    zustandSichern();
    nachholen();
}

void Betrieb::verkaufGeaendert() noexcept {
    // Acts only in German mode with a transaction open and the sale emptied; a busy completion or
    // positions still in the local table keep the transaction.
    if (!deutsch() || !m_fiskal.tseTransaktionOffen() || !m_verkauf.positionen().isEmpty()) return;
    if (m_beschaeftigt && m_beschaeftigt()) return;
    try {
        if (m_dm.lokalOffen() &&
            m_dm.lokal().wert(QStringLiteral("select count(*) from Artikelpositionen")).toInt() > 0)
            return;
    } catch (const Fehler&) {
        return;
    }
    offeneAbbrechen(QStringLiteral("Verkauf abgebrochen"));
}

void Betrieb::offeneAbbrechen(const QString& grund) noexcept {
    if (!m_fiskal.tseTransaktionOffen()) return;
    const Zustand::Offen o{clientId(), m_fiskal.tseTransaktion().trimmed().toLongLong(), m_fiskal.tseStartzeit(),
                           QLatin1String(kKassenbeleg)};
    // The fiscal state and the saved open entry are cleared before the finish, so the transaction
    // is never both open and pending; a failed finish moves it to nachholen.
    m_fiskal.tseTransaktionBeenden();
    m_zustand.offen.reset();
    if (!abbrechen(o, grund)) m_zustand.nachholen << o;
    zustandSichern();
}

void Betrieb::geraetAnlegen() {
    if (m_geraet) return;
    // Every step that changes the state needs the device: what the last run left is read first.
    if (!m_zustandGeladen) {
        m_zustand = Zustand::laden(zustandsdatei());
        m_zustandGeladen = true;
    }
    // Device messages go through melden, so those raised inside a database transaction wait for
    // its end.
    m_geraet = std::make_unique<TTSESwissBit>(bibliothekspfad(), [this](const QString& t) { melden(t); });
}

Startbericht Betrieb::hochfahren() {
    Startbericht bericht = btn_neuekarte2Click();
    timerEinrichten();
    return bericht;
}

void Betrieb::timerEinrichten() {
    zeitintervallSetzen();
    // Empty export folders default to subfolders of the data folder: ed_tar to Sicherungen,
    // ed_dsfinv to Finanzpruefung.
    const std::pair<const char*, const char*> ordner[] = {{"ed_tar.Text", "Sicherungen"},
                                                          {"ed_dsfinv.Text", "Finanzpruefung"}};
    for (const auto& [schluessel, unter] : ordner)
        if (m_e.text(QLatin1String(schluessel)).trimmed().isEmpty())
            m_e.setzen(QLatin1String(schluessel), QDir(m_datenordner).filePath(QLatin1String(unter)));
    zeitTimerSchalten(m_e.an(kZeitAn));
    // Runs daily; its being active also marks that the timers are set up, which
    // btn_neuekarte2Click and the constructor's handler check.
    m_selbsttestTimer.start(kEinTag);
}

void Betrieb::beenden(bool abgeschaltet) {
    m_zeitTimer.stop();
    m_selbsttestTimer.stop();
    // Switched off with a sale open: its transaction must not stay open in the TSE.
    if (abgeschaltet) offeneAbbrechen(QStringLiteral("TSE abgeschaltet"));
    // Without the switch-off flag the open transaction is only ended in the fiscal state, not in
    // the device; the device is released either way.
    if (m_fiskal.tseTransaktionOffen()) m_fiskal.tseTransaktionBeenden();
    m_geraet.reset();
}

void Betrieb::zeitTimerSchalten(bool an) {
    if (an)
        m_zeitTimer.start();
    else
        m_zeitTimer.stop();
}

void Betrieb::zeitintervallSetzen() {
    // Seconds from the setting, clamped to 10 to 120: 5 gives 10000 ms, 300 gives 120000 ms.
    m_zeitTimer.setInterval(std::clamp(m_e.zahl(kZeitIntervall), 10, 120) * 1000);
}

Startbericht Betrieb::btn_neuekarte2Click() {
    // Only the wrong fiscal mode throws; every other failure lands in the Startbericht.
    if (!deutsch()) throw Fehler(QStringLiteral("TSE muß zuerst aktiviert werden!"));
    Startbericht bericht;
    geraetAnlegen();
    const QString gefunden = TTSESwissBit::FindTseDrive(QStringLiteral("TSE_COMM.DAT"), m_e.text(kLaufwerk));
    if (!gefunden.isEmpty()) m_e.setzen(kLaufwerk, gefunden);
    m_e.setzen(kPanel, true);
    // The status starts as disturbed and the settings panel enabled; in this code only a good
    // start sets it ready and locks the panel.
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
        // The command-line export writes them without starting the device.
        m_e.setzen(QStringLiteral("me_publickey.Text"), m_daten.publicKey);
        m_e.setzen(QStringLiteral("me_zertifikat.Text"), m_daten.zertifikat);
        // What the last run left is settled only after a good start, when the device answers.
        nachStart();
        // Switched on while the register runs: the timers come with the first good start.
        if (!m_selbsttestTimer.isActive()) timerEinrichten();
    }
    emit geaendert();
    return bericht;
}

// Runs the start steps in order: init on the drive, self-test, login with the PIN, ERS enable,
// info, time, public key, serial number, CTSS enable, certificate. The first failing step logs its
// text, adds it to the report and returns false, and later steps do not run; a failing CTSS enable
// is only logged.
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
    // Fewer than 20 days left, or a past date giving a negative count, only warns; the start goes
    // on.
    if (QDate::currentDate().daysTo(m_daten.ablauf) < 20) {
        const QString warnung =
            QStringLiteral("TSE-Karte läuft in ein paar Tagen ab!\rExportieren Sie die TSE-Daten "
                           "und\rkaufen Sie eine neue TSE Einheit.");
        m_dm.protokoll(warnung);
        bericht.meldungen << warnung;
    }
    // With flags of 0 or 1 the sum 3 means all three are set; the error text appends the three
    // values, e.g. "101".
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
    // The serial number is written to the settings before the empty check, so an empty one also
    // clears the stored setting.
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
    // Starts the sale's transaction on the first inserted position: only in German mode, ready,
    // with a device and no transaction open yet; later positions return here.
    if (!deutsch() || !m_fiskal.bereit() || !m_geraet || m_fiskal.tseTransaktionOffen()) return;
    // Pending finishes are retried before a new transaction begins.
    nachholen();
    try {
        m_geraet->UpdateTime(QDateTime::currentDateTime());
    } catch (const Fehler&) {
    }
    try {
        const TTransaktionStart s = m_geraet->TransactionStart(clientId(), {}, QLatin1String(kKassenbeleg));
        // -1 after a failed start: the next position tries again.
        m_fiskal.tseTransaktionSetzen(QString::number(s.transaktionsnummer), s.logzeit);
        if (s.transaktionsnummer >= 0) {
            // Kept with the local sale: a restart goes on with it or ends it as abandoned.
            m_zustand.offen = Zustand::Offen{clientId(), s.transaktionsnummer, s.logzeit, QLatin1String(kKassenbeleg)};
            zustandSichern();
        }
    } catch (const Fehler& f) {
        melden(f.text());
    }
}

void Betrieb::abschlussBeendet() noexcept {
    // After a completion with positions still in the sale, a new transaction is started for them.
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
    // Starts and at once finishes a transaction of its own under the current client id. A start
    // without a number throws; a finish that fails or throws puts the transaction in nachholen and
    // throws with the result code, -1 for a thrown error.
    if (!m_geraet) throw Fehler(QStringLiteral("TSE nicht bereit!"));
    zeitAktualisieren();
    Eigene t;
    t.start = m_geraet->TransactionStart(clientId(), startdaten, typ);
    if (t.start.transaktionsnummer < 0) throw Fehler(QStringLiteral("TSE-Transaktion starten fehlgeschlagen!"));
    try {
        t.ende = m_geraet->TransactionFinish(clientId(), t.start.transaktionsnummer, typ, prozessdaten.toUtf8());
    } catch (const Fehler&) {
        t.ende.ergebnis = -1;
    }
    if (t.ende.ergebnis != 0) {
        // Started and not finished: it is finished as abandoned as soon as the TSE lets it.
        m_zustand.nachholen << Zustand::Offen{clientId(), t.start.transaktionsnummer, t.start.logzeit, typ};
        zustandSichern();
        throw Fehler(QStringLiteral("TSE-Transaktion abschließen fehlgeschlagen!") + QString::number(t.ende.ergebnis));
    }
    return t;
}

// Signs the receipt and writes the result into its sale row within the caller's database
// transaction. Storno and replacement receipts use a transaction of their own; any other receipt
// finishes the sale's open one, whose number and start time the fiscal state holds. The Schwebend
// entry is saved to the file before the row update, so a stop between signing and commit is found
// by nachStart; gespeichert or verworfen settle it after the caller's commit or rollback.
void Betrieb::abschliessen(const kasse::Beleg& beleg) {
    if (!m_geraet) throw Fehler(QStringLiteral("Abrechnung kann nicht durchgeführt werde wegen TSE!"));
    const QString prozessdaten = Prozessdaten(beleg.mwst, beleg.gesamtbetrag, beleg.zahlungsart);
    const QString typ = QLatin1String(kKassenbeleg);
    Transaktionsdaten t;
    const bool eigene = beleg.storno || beleg.ersatz;
    if (eigene) {
        // The sale being entered keeps its open transaction.
        const Eigene e = eigeneTransaktion({}, typ, prozessdaten);
        t = daten(typ, prozessdaten, e.start.transaktionsnummer, e.start.logzeit, e.ende);
    } else {
        zeitAktualisieren();
        const qint64 nummer = m_fiskal.tseTransaktion().trimmed().toLongLong();
        const TTransaktionEnde ende = m_geraet->TransactionFinish(clientId(), nummer, typ, prozessdaten.toUtf8());
        if (ende.ergebnis != 0)
            throw Fehler(QStringLiteral("TSE-Transaktion abschließen fehlgeschlagen!") + QString::number(ende.ergebnis));
        t = daten(typ, prozessdaten, nummer, m_fiskal.tseStartzeit(), ende);
    }
    const QString qr = QrText(t);
    // Signed from here on: if the rows below never commit, the transaction is recorded as abandoned.
    Zustand::Schwebend s;
    s.vorgang.daten = t;
    s.vorgang.firma = beleg.firma;
    s.vorgang.kassa = beleg.kassa;
    s.vorgang.betrag = beleg.gesamtbetrag;
    s.vorgang.erfassung = beleg.zeit;
    s.barverkauf = beleg.nummer;
    s.periode = beleg.periode;
    s.qr = qr;
    m_zustand.schwebend << s;
    if (!eigene) {
        m_fiskal.tseTransaktionBeenden();
        m_zustand.offen.reset();
    }
    zustandSichern();
    // hashTransactionItems and sig get the start and end times, JWSString and JWSSignatur both the
    // QR text, Umsatzzaehler 0.
    m_dm.haupt().ausfuehren(
        QLatin1String(qry_Barverkauf_KassenSichVUpdaten),
        {Zeittext(t.startzeit), Zeittext(t.endzeit), qr, 0, qr, beleg.firma, beleg.periode, beleg.nummer});
}

void Betrieb::gespeichert() noexcept {
    if (!m_zustand.schwebend.isEmpty()) {
        // After the commit every pending entry is in the database, so all are dropped together.
        m_zustand.schwebend.clear();
        zustandSichern();
    }
    aufgeschobeneSchreiben();
}

QString Betrieb::verworfen(const QString& grund) noexcept {
    aufgeschobeneSchreiben();
    QStringList nummern;
    // Records each pending entry as an abandoned receipt, oldest first, and collects its number;
    // the first failure stops and leaves that entry and the rest for nachStart.
    while (!m_zustand.schwebend.isEmpty()) {
        Vorgang g = m_zustand.schwebend.first().vorgang;
        g.art = Vorgang::Art::Abbruch;
        // The reason is cut to 150 characters.
        g.bemerkung = grund.left(150);
        const qint64 nummer = g.daten.transaktionsnummer;
        m_dm.protokoll(QStringLiteral("TSE-Transaktion %1 signiert, Speichern zurückgesetzt: als Belegabbruch "
                                      "aufgezeichnet")
                           .arg(nummer));
        // Kept for the next start when even this fails.
        if (!aufzeichnen(g)) break;
        m_zustand.schwebend.removeFirst();
        nummern << QString::number(nummer);
    }
    zustandSichern();
    if (nummern.isEmpty()) return {};
    // One number gives the singular message; several are joined with ", ", e.g. "12, 13".
    return nummern.size() == 1
               ? QStringLiteral("Die TSE hatte die Transaktion Nr. %1 bereits signiert; sie ist als abgebrochener "
                                "Beleg aufgezeichnet.")
                     .arg(nummern.first())
               : QStringLiteral("Die TSE hatte die Transaktionen Nr. %1 bereits signiert; sie sind als abgebrochene "
                                "Belege aufgezeichnet.")
                     .arg(nummern.join(QStringLiteral(", ")));
}

bool Betrieb::aktiv() const {
    // Active only with the switch on, German mode, a ready fiscal state and a device.
    return m_e.an(kSchalter) && deutsch() && m_fiskal.bereit() && m_geraet;
}

// The whole amount goes into the slot of the first band whose rate equals satz, bands 1 to 4
// mapping to slots 0, 1, 2, 4. E.g. 10.00 at band 2's rate gives
// "Beleg^0.00_10.00_0.00_0.00_0.00^10.00:Bar"; with no matching rate all slots stay 0.00 while the
// total still shows the amount.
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

// Logs a cash movement in a transaction of its own, started with all-zero process data, and stores
// its record in the caller's transaction; the Schwebend entry with beleg false lets nachStart look
// it up in TseTransaktionen.
void Betrieb::protokollieren(const closing::Kassenbewegung& b) {
    const QString typ = QLatin1String(kSonstigerVorgang);
    const QString prozessdaten = Kassenbewegungsdaten(b.betrag, b.satz, m_e.MwStSaetzeLesen());
    const Eigene e = eigeneTransaktion("Beleg^0.00_0.00_0.00_0.00_0.00^0.00:Bar", typ, prozessdaten);
    Zustand::Schwebend s;
    Vorgang& g = s.vorgang;
    g.art = Vorgang::Art::Kassenbewegung;
    g.daten = daten(typ, prozessdaten, e.start.transaktionsnummer, e.start.logzeit, e.ende);
    g.firma = b.firma;
    g.kassa = kassa();
    g.kassenbuch = b.kassenbuch;
    g.gvTyp = Geschaeftsvorfall(b.vorgang, b.einlage);
    g.gvName = b.vorgang;
    g.betrag = b.betrag;
    g.satz = b.satz;
    g.mwst = b.mwst;
    g.erfassung = b.zeit;
    s.beleg = false;
    m_zustand.schwebend << s;
    zustandSichern();
    // In the entry's transaction: the entry and its TSE record are stored together.
    VorgangSpeichern(m_dm.haupt(), g);
}

void Betrieb::ti_zeitaktualisierenTimer() noexcept {
    if (!m_geraet) return;
    try {
        m_geraet->UpdateTime(QDateTime::currentDateTime());
    } catch (const Fehler&) {
    }
    // Each clock tick also retries pending finishes.
    nachholen();
}

void Betrieb::ti_SelfTestTimer() noexcept {
    if (!m_geraet) return;
    try {
        // A non-zero code is logged and ends the tick; a thrown error still goes on to the clock
        // update.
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
    // While busy, one retry is scheduled after kNachholenMs; the flag keeps later ticks from
    // scheduling more, and the retry clears it and checks again. The flag is captured by
    // reference, so it must outlive the timer, as the member flags passed by zeitTick and
    // selbsttestTick do.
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
    // Quotes are removed from the folder setting, which must name an existing folder.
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
    QStringList meldungen{QStringLiteral("Die Datei %1 finden Sie im Ordner: %2")
                              .arg(QFileInfo(r.datei).fileName(), QDir::toNativeSeparators(ordner))};
    // Deleting after the export is optional; a failure is reported among the messages rather than
    // thrown, since the export itself succeeded.
    if (m_e.an(QStringLiteral("cb_tse_leeren.Checked"))) {
        const int rc = m_geraet->DeleteStoredData();
        if (rc != 0) {
            meldungen << QStringLiteral("Löschung der TSE-Daten fehlgeschlagen! Fehler:") + QString::number(rc);
            m_dm.protokoll(meldungen.last());
        }
    }
    m_dm.protokoll(QStringLiteral("TSE-Export: ") + r.datei);
    return meldungen;
}

} // namespace tse
