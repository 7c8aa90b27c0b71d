/*
 * Ties the register's parts together and drives its start and close. The constructor builds
 * settings, database access, fiscal state, print system, customer display, sale, peripherals,
 * receipt and closing services, RKSV and TSE, handing later objects references to earlier ones and
 * sharing the register state m_zustand with several. A start runs datenbankenOeffnen, then
 * startAbschliessen; sales complete through abschliessen, which brackets the work with busy
 * signals. Setting changes are watched for fiscal mode, five-cent rounding and printer hints, and
 * schliessen, also run by the destructor, saves, logs and disconnects once.
 */
#include "shell/Kasse.h"

#include "basis/Datenordner.h"
#include "basis/Einstellungen.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "closing/Belegvorlagen.h"
#include "closing/Bondruck.h"
#include "closing/Bondrucker.h"
#include "closing/Kassenbuch.h"
#include "closing/Storno.h"
#include "closing/Tagesabrechnung.h"
#include "closing/Zahlungsartwechsel.h"
#include "data/Tdm_datenbank.h"
#include "fiscal/rksv/Rksv.h"
#include "fiscal/rksv/Signierer.h"
#include "fiscal/tse/Betrieb.h"
#include "peripherals/Kassenlade.h"
#include "peripherals/Kundendisplay.h"
#include "peripherals/Zahlungsterminal.h"
#include "register/Fiskalzustand.h"
#include "register/Kundenanzeige.h"
#include "register/Verkauf.h"
#include "report/Drucksystem.h"
#include "report/Rtf.h"
#include "shell/Startregeln.h"
#include "shell/Wartung.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSaveFile>

using namespace basis;

namespace shell {

namespace {
// Logged and returned as the start's abort message when RKSV is on and the stored VAT rates fail
// the order check.
const char* const kMwStReihenfolge = "MwSt Reihenfolge (soll 20%,10%,13%,0 sein) stimmt nicht für RKSV 2017!\r"
                                     "Bitte wenden Sie sich an Ihren Kassenbetreuer.";

// An abort result with the message for the user, an optional technical detail and no hints.
Startergebnis abbruch(const QString& meldung, const QString& fehler = {}) {
    return {Startergebnis::Art::Abbruch, meldung, fehler, {}};
}

// What the register shows its customers until the shop writes its own text.
QStringList kundenanleitung() {
    return {QStringLiteral("1) Artikel nacheinander einscannen"),
            QStringLiteral("   oder über Aussteller und Artikel wählen"),
            QStringLiteral("2) untenhalb der Artikel mittels"),
            QStringLiteral("   Menge, Preis oder Rabatt ändern"),
            QStringLiteral("3) erhaltenen Betrag eingeben und"),
            QStringLiteral("   mit der Zahlungsart abschließen"),
            QString(),
            QStringLiteral("Hinweise:"),
            QStringLiteral("- Rabatt gilt für die markierte Position"),
            QStringLiteral("- bei Kartenzahlung dem Terminal folgen")};
}
} // namespace

// The body builds each object after those it takes references to (display before sale, receipt
// printing before its printer, completion before RKSV, Storno last); moving a make_unique earlier
// would hand out references through still-empty pointers.
Kasse::Kasse(const QString& datenordner, const QString& iniDatei, QObject* eltern)
    : QObject(eltern), m_datenordner(datenordner), m_einstellungen(std::make_unique<Einstellungen>(iniDatei)),
      m_dm(std::make_unique<data::Tdm_datenbank>()), m_fiskal(std::make_unique<kasse::Fiskalzustand>()),
      m_drucksystem(std::make_unique<report::PdfDrucksystem>(datenordner)) {
    // Stored settings come back before anything reads them.
    m_einstellungen->laden();
    m_anzeige = std::make_unique<peripherals::Kundendisplay>(
        *m_einstellungen, *m_dm, *m_drucksystem, QDir(datenordner).filePath(QStringLiteral("Reports")),
        QDir(Datenordner::programmordner()).filePath(QStringLiteral("Reports")));
    m_anzeige->beschaeftigtPruefen([this] { return beschaeftigt(); });
    // leerlauf fires when a completion ends, letting the display catch up on its log entries then.
    connect(this, &Kasse::leerlauf, m_anzeige.get(), &peripherals::Kundendisplay::protokollNachholen);
    m_verkauf = std::make_unique<kasse::Verkauf>(*m_dm, *m_einstellungen, *m_anzeige);
    m_lade = std::make_unique<peripherals::Kassenlade>(*m_einstellungen, *m_drucksystem, *m_dm);
    m_zahlungsterminal = std::make_unique<peripherals::Zahlungsterminal>(*m_dm, *m_einstellungen);
    m_vorlagen = std::make_unique<closing::Belegvorlagen>(
        *m_dm, QDir(datenordner).filePath(QStringLiteral("Reports")),
        QDir(Datenordner::programmordner()).filePath(QStringLiteral("Reports")));
    m_bondruck = std::make_unique<closing::Bondruck>(*m_dm, *m_einstellungen, m_zustand, *m_fiskal, *m_drucksystem,
                                                     *m_vorlagen, datenordner);
    m_bondrucker = std::make_unique<closing::Bondrucker>(*m_bondruck, *m_einstellungen);
    m_kassenbuch = std::make_unique<closing::Kassenbuch>(*m_dm, *m_einstellungen, m_zustand);
    m_abschluss = std::make_unique<kasse::Abschluss>(*m_dm, *m_einstellungen, m_zustand, *m_verkauf, *m_fiskal);
    // RKSV gets callbacks instead of the completion object: completing a sale through
    // abschliessen, so the busy signals fire, writing a null receipt, and the busy check.
    m_rksv = std::make_unique<rksv::Rksv>(
        *m_dm, *m_einstellungen, *m_verkauf, *m_fiskal, Datenordner::programmordner(), datenordner,
        [this](kasse::Zahlknopf knopf) { return abschliessen(knopf); },
        [this](const QString& artikel) { return m_abschluss->nullbelegSchreiben(artikel); },
        [this] { return beschaeftigt(); });
    m_tse = std::make_unique<tse::Betrieb>(*m_einstellungen, *m_dm, *m_fiskal, *m_verkauf, datenordner,
                                           [this] { return beschaeftigt(); });
    connect(this, &Kasse::abschlussLaeuft, m_tse.get(), [this](bool an) {
        if (!an) m_tse->abschlussBeendet();
    });
    // The ports are filled only once every device and service they point to exists, then handed to
    // the completion in one call.
    kasse::Abschlussports ports;
    ports.lade = m_lade.get();
    ports.kartenterminal = m_zahlungsterminal.get();
    kassenschnittSetzen(m_zahlungsterminal.get());
    ports.drucker = m_bondrucker.get();
    ports.kassenbuch = m_kassenbuch.get();
    ports.signierer = &m_rksv->signierer();
    ports.tse = m_tse.get();
    m_abschluss->portsSetzen(ports);
    m_kassenbuch->protokollSetzen(m_tse.get());
    m_storno = std::make_unique<closing::Storno>(*m_dm, *m_einstellungen, *m_fiskal, *m_abschluss, *m_bondruck);
    // Reacts per changed key: either fiscal switch re-reads the fiscal mode; those switches or the
    // banknote option re-run the five-cent check and emit its text as a hint; the printer name
    // re-checks only after a first check; switching the cash book off is logged.
    connect(m_einstellungen.get(), &Einstellungen::geaendert, this, [this](const QString& schluessel) {
        if (schluessel == QLatin1String("sw_rksv2017.StateOn") || schluessel == QLatin1String("sw_kassensichv.StateOn"))
            fiskalmodusUebernehmen();
        if (schluessel == QLatin1String("rg_banknoten.ItemIndex") ||
            schluessel == QLatin1String("sw_rksv2017.StateOn") || schluessel == QLatin1String("sw_kassensichv.StateOn"))
            if (const QString text = fuenfCentPruefen(); !text.isEmpty()) emit hinweis(text);
        if (schluessel == QLatin1String("cb_drucker.Text") && m_druckerGeprueft) druckerPruefen();
        if (schluessel == QLatin1String("sw_kassenbuch.StateOn") && !m_einstellungen->an(schluessel))
            m_dm->protokoll(QStringLiteral("Kassenbuch Off"));
    });
}

Kasse::~Kasse() {
    schliessen();
}

kasse::Kundenanzeige& Kasse::kundenanzeige() {
    return *m_anzeige;
}

// If reading the mode throws, the previous mode stays; whenever the resulting mode is not Germany
// the TSE is ended.
void Kasse::fiskalmodusUebernehmen() {
    try {
        m_fiskal->modusSetzen(kasse::FiskalmodusLesen(*m_einstellungen));
    } catch (const Fehler&) {
        // Both switches on: the completion and the start refuse with their message.
    }
    if (m_fiskal->modus() != kasse::Fiskalmodus::Deutschland) m_tse->beenden(true);
}

// Returns an empty string unless rounding option 1 is chosen while a fiscal mode is active; then
// it resets the option to 0 and returns the notice. E.g. option 1 with RKSV on gives the notice,
// option 0 or no fiscal mode gives nothing.
QString Kasse::fuenfCentPruefen() {
    if (m_einstellungen->zahl(QStringLiteral("rg_banknoten.ItemIndex")) != 1) return {};
    kasse::Fiskalmodus modus = kasse::Fiskalmodus::Keiner;
    try {
        modus = kasse::FiskalmodusLesen(*m_einstellungen);
    } catch (const Fehler&) {
        modus = kasse::Fiskalmodus::Deutschland; // both on: fiscal either way
    }
    if (modus == kasse::Fiskalmodus::Keiner) return {};
    m_einstellungen->setzen(QStringLiteral("rg_banknoten.ItemIndex"), 0);
    const QString text = QStringLiteral("Die Rundung auf 5 Cent ist mit RKSV oder TSE nicht zulässig: ein signierter "
                                        "Betrag muss dem gespeicherten gleichen. Sie wurde ausgeschaltet.");
    // The check also runs from the settings handler, possibly before the main database is open, so
    // logging waits for an open database.
    if (m_dm->haupt().offen()) m_dm->protokoll(QStringLiteral("5-Cent-Rundung ausgeschaltet (Fiskalmodus)"));
    return text;
}

bool Kasse::pinNoetig() const {
    return m_einstellungen->an(QStringLiteral("cb_login.Checked")) &&
           m_einstellungen->an(QStringLiteral("cb_login.Visible"));
}

bool Kasse::verwaltungPinNoetig() const {
    return m_einstellungen->an(QStringLiteral("cb_login.Visible")) &&
           (m_einstellungen->an(QStringLiteral("cb_login.Checked")) ||
            m_einstellungen->an(QStringLiteral("cb_verwaltungspin.Checked")));
}

// Replacing the pointer destroys the previous print system, so the drawer, the display and receipt
// printing are pointed at the new one at once.
void Kasse::drucksystemSetzen(std::unique_ptr<report::Drucksystem> drucksystem) {
    m_drucksystem = std::move(drucksystem);
    m_lade->druckerSetzen(*m_drucksystem);
    m_anzeige->druckerSetzen(*m_drucksystem);
    m_bondruck->druckerSetzen(*m_drucksystem);
    if (m_druckerGeprueft) druckerPruefen();
}

void Kasse::druckerPruefen() {
    m_druckerGeprueft = true;
    const QString hinweis = m_bondrucker->konfigurationPruefen();
    // An unchanged hint is neither logged nor emitted again, so repeated checks report a missing
    // printer once; a change back to empty is emitted but not logged.
    if (hinweis == m_druckerhinweis) return;
    m_druckerhinweis = hinweis;
    // Never silently: a receipt printer that is not there is said once, then the PDF printer takes the
    // receipts.
    if (!hinweis.isEmpty()) m_dm->protokoll(hinweis);
    emit druckerhinweisGeaendert(hinweis);
}

bool Kasse::pinGueltig(const QString& pin) const {
    return Startregeln::PinGueltig(pin, m_einstellungen->text(QStringLiteral("ed_login.Text")));
}

Startergebnis Kasse::datenbankenOeffnen(const std::optional<QString>& pin) {
    Einstellungen& e = *m_einstellungen;
    // A needed PIN that is absent or wrong ends with Schliessen before any database is touched.
    if (pinNoetig() && (!pin || !pinGueltig(*pin)))
        return {Startergebnis::Art::Schliessen, QStringLiteral("falscher PIN!"), {}, {}};
    m_zustand.Firmennummer = 1;
    // A register number that is not a whole number becomes 0 through toInt.
    m_zustand.Kassennummer = e.text(QStringLiteral("ed_kassanummer.Text")).trimmed().toInt();

    m_dm->Trennen();
    try {
        m_dm->HauptdatenbankOeffnen(Startregeln::HauptdatenbankDatei(e, m_datenordner));
    } catch (const Fehler& f) {
        // Only the main database's failure sets this flag; a failing local database aborts without
        // it.
        m_zustand.DatenbankFehlgeschlagen = true;
        return abbruch(Tfrm_strings::text("sm_2"), f.text());
    }
    try {
        m_dm->LokaleDatenbankOeffnen(Startregeln::LokaleDatenbankDatei(m_datenordner));
    } catch (const Fehler& f) {
        return abbruch(Tfrm_strings::text("sm_3"), f.text());
    }

    // Only with the local switch off does the database row count, and it can turn RKSV on but
    // never off.
    if (!e.an(QStringLiteral("sw_rksv2017.StateOn"))) {
        const data::TEinstellungen zeile = m_dm->EinstellungenLesen();
        if (zeile.RKSV == 1) e.setzen(QStringLiteral("sw_rksv2017.StateOn"), true);
        // An empty id in a fresh database must not wipe the configured one.
        if (!zeile.KassenID.trimmed().isEmpty()) e.setzen(QStringLiteral("ed_kassenID.Text"), zeile.KassenID);
    }
    const bool rksv = e.an(QStringLiteral("sw_rksv2017.StateOn"));
    if (rksv && !Startregeln::RksvMwStReihenfolgeGueltig(e.MwStSaetzeLesen())) {
        m_dm->protokoll(QString::fromUtf8(kMwStReihenfolge));
        return abbruch(QString::fromUtf8(kMwStReihenfolge));
    }
    try {
        // Reading the mode throws when both fiscal switches are on; the start then logs the text
        // and aborts with it.
        m_fiskal->modusSetzen(kasse::FiskalmodusLesen(e));
    } catch (const Fehler& f) {
        m_dm->protokoll(f.text());
        return abbruch(f.text());
    }
    m_zustand.HerunterfahrenBeimSchliessen = false;
    m_zustand.Waehrungssymbol = Startregeln::Waehrungssymbol(e.text(QStringLiteral("ed_waehrung.Text")));
    // Austria writes the symbol first, Germany (and a register without a fiscal mode) after the amount.
    Regional::symbolNachSetzen(m_fiskal->modus() != kasse::Fiskalmodus::Oesterreich);
    m_zustand.Periode = 20120101;
    // Before the register shows its first sale: the display's layout, its cursor off.
    m_anzeige->starten();
    return {};
}

// Runs after a successful datenbankenOeffnen: it hands today's date to the log clean-up, updates
// the schema, logs the start and checks the printer before the fiscal checks.
Startergebnis Kasse::startAbschliessen() {
    m_dm->ProtokollBereinigen(QDate::currentDate());
    m_dm->SchemaAktualisieren();
    // Closings of an older version (or another tool) get their sums once.
    closing::Tagesabrechnung(*m_dm, *m_einstellungen).summenNachtragen();
    m_dm->protokoll(QStringLiteral("KASSENSTART"));
    druckerPruefen();
    const kasse::Fiskalmodus modus = m_fiskal->modus();
    if (modus == kasse::Fiskalmodus::Oesterreich && m_dm->FirmenAnzahl() > 1) {
        const QString text = QStringLiteral("RKSV 2017 Funktion geht nur mit einer Firma!");
        m_dm->protokoll(text);
        return abbruch(text);
    }
    // Any fiscal mode starts its device status as waiting; without one the status is off with no
    // text.
    if (modus != kasse::Fiskalmodus::Keiner)
        m_fiskal->statusSetzen(kasse::Geraetestatus::Warten, QStringLiteral("auf Kartenleser warten"));
    else
        m_fiskal->statusSetzen(kasse::Geraetestatus::Aus, QString());
    Startergebnis ergebnis;
    if (const QString text = fuenfCentPruefen(); !text.isEmpty()) ergebnis.hinweise << text;
    if (modus == kasse::Fiskalmodus::Oesterreich) {
        // A card that fails stops no start: the register sells with the outage mark and says so.
        if (const QString text = m_rksv->kartePruefen(); !text.isEmpty()) ergebnis.hinweise << text;
        ergebnis.hinweise << m_rksv->hinweise(QDateTime::currentDateTime());
    }
    // For Germany the TSE is started here and its start-up messages are returned as the hints.
    if (modus == kasse::Fiskalmodus::Deutschland) ergebnis.hinweise = m_tse->hochfahren().meldungen;
    return ergebnis;
}

// The local Ende object's destructor runs on every exit, return or exception, clearing the flag
// and emitting abschlussLaeuft(false) and leerlauf; meanwhile beschaeftigt() reports true.
kasse::Beleg Kasse::abschliessen(kasse::Zahlknopf knopf) {
    m_abschlussLaeuft = true;
    emit abschlussLaeuft(true);
    struct Ende {
        Kasse& k;
        ~Ende() {
            k.m_abschlussLaeuft = false;
            emit k.abschlussLaeuft(false);
            emit k.leerlauf();
        }
    } ende{*this};
    return m_abschluss->abschliessen(knopf);
}

// With a counted amount the cash book must be on, and the count is booked against the next closing
// number so its expected amount goes along; without one both stay empty. A completed closing
// resets ed_e1..ed_e10 and ed_ei1..ed_ei10 to 0.
closing::Tagesabrechnung::Lauf Kasse::kasseAbrechnen(const QDateTime& zeit, std::optional<Geld> gezaehlt) {
    closing::Tagesabrechnung t(*m_dm, *m_einstellungen);
    std::optional<Geld> soll;
    if (gezaehlt) {
        if (!m_einstellungen->an(QStringLiteral("sw_kassenbuch.StateOn")))
            throw Fehler(QStringLiteral("Die Kassenzählung vergleicht mit dem Kassenbuch: bitte das Kassenbuch in den "
                                        "Einstellungen einschalten."));
        const int nummer = t.NaechsteTagesabrechnungNummer(m_zustand.Firmennummer);
        const closing::Kassenbuch::Zaehlung z = m_kassenbuch->zaehlen(m_zustand.Firmennummer, nummer, *gezaehlt);
        soll = z.soll;
    }
    const closing::Tagesabrechnung::Lauf l =
        t.kasseAbrechnen(m_zustand.Firmennummer, m_zustand.Kassennummer, zeit, m_kassenschnitt, soll, gezaehlt);
    if (l.abgerechnet)
        for (int i = 1; i <= 10; ++i) {
            m_einstellungen->setzen(QStringLiteral("ed_e%1.Value").arg(i), 0.0);
            m_einstellungen->setzen(QStringLiteral("ed_ei%1.Value").arg(i), 0.0);
        }
    return l;
}

// Outside Germany the payment type is changed in place. With the TSE, the type on the row with
// Status 0 is looked up first; an equal one ends here, a different or missing one goes through
// Storno's check and switch, whose print error text is returned.
QString Kasse::zahlungsartAendern(int firma, int periode, int nummer, int zahlungsart) {
    if (m_fiskal->modus() != kasse::Fiskalmodus::Deutschland) {
        closing::Zahlungsartwechsel(*m_dm).aendern(firma, periode, nummer, zahlungsart);
        return {};
    }
    // The same type again signs nothing new.
    const QVariant alt =
        m_dm->haupt().wert(QStringLiteral("select Zahlungsart from Barverkaeufe where Barverkauf_nr = ? "
                                          "and Periode_bv = ? and Firma = ? and Status = 0"),
                           {nummer, periode, firma});
    if (alt.isValid() && alt.toInt() == zahlungsart) return {};
    m_storno->pruefen(firma, periode, nummer);
    return m_storno->zahlungsartWechseln(firma, periode, nummer, zahlungsart, QDateTime::currentDateTime()).druckfehler;
}

bool Kasse::beschaeftigt() const {
    return m_abschlussLaeuft || m_dm->beschaeftigt();
}

void Kasse::verwaltungsmodusSetzen(bool an) {
    m_zustand.Verwaltungsmodus = an;
    emit verwaltungsmodusGeaendert(an);
}

// The RTF file in the data folder wins; otherwise the stored lines are used, and if they join to
// blank text, e.g. {"", "  "}, the built-in instructions.
void Kasse::informationstextLaden() {
    QFile datei(QDir(m_datenordner).filePath(QStringLiteral("Information.rtf")));
    if (datei.open(QIODevice::ReadOnly)) {
        Rtf::lesen(datei.readAll(), m_information);
        return;
    }
    // No file (yet): the text kept with the settings, else the instructions a new register starts with.
    QStringList zeilen = m_einstellungen->zeilen(QStringLiteral("me_zusatztext.Lines"));
    if (zeilen.join(QString()).trimmed().isEmpty()) zeilen = kundenanleitung();
    m_information.setPlainText(zeilen.join(QLatin1Char('\n')));
}

// noexcept and swallowing everything, so it can run during schliessen and the destructor. The
// lines go to the settings first; QSaveFile replaces the RTF file only on commit, and if opening
// fails only the settings hold the text.
void Kasse::informationstextSpeichern() noexcept {
    try {
        m_einstellungen->setzen(QStringLiteral("me_zusatztext.Lines"),
                                m_information.toPlainText().split(QLatin1Char('\n')));
        QSaveFile datei(QDir(m_datenordner).filePath(QStringLiteral("Information.rtf")));
        if (datei.open(QIODevice::WriteOnly)) {
            datei.write(Rtf::schreiben(m_information));
            datei.commit();
        }
    } catch (...) {
        // Losing the information text must not stop the close.
    }
}

// Runs at most once, whether called directly or from the destructor. Order: information text and
// settings saved, two values copied to the database, TSE ended, backup made, display closed and
// its log caught up, KASSENENDE logged, then disconnect.
void Kasse::schliessen() noexcept {
    if (m_geschlossen) return;
    m_geschlossen = true;
    informationstextSpeichern();
    try {
        m_einstellungen->speichern();
    } catch (const Fehler& f) {
        qWarning("%s", qPrintable(f.text()));
    }
    if (m_dm->hauptOffen()) {
        // Two settings also live in the shared database, so a new installation finds them.
        try {
            m_dm->KassenIDSpeichern(m_einstellungen->text(QStringLiteral("ed_kassenID.Text")));
            m_dm->RKSVSpeichern(m_einstellungen->an(QStringLiteral("sw_rksv2017.StateOn")));
        } catch (const Fehler& f) {
            qWarning("%s", qPrintable(f.text()));
        }
    }
    m_tse->beenden(); // the device is free for the next start
    if (m_sicherungBeimSchliessen && m_dm->hauptOffen()) wochentagsSicherung(*this);
    m_anzeige->schliessen();
    m_anzeige->protokollNachholen();
    m_dm->protokoll(QStringLiteral("KASSENENDE"));
    m_dm->Trennen();
    if (m_zustand.HerunterfahrenBeimSchliessen) {
        // The shutdown command comes from ORVENPOS_HERUNTERFAHREN, else systemctl poweroff; it is
        // split like a shell line into program and arguments and started detached.
        QString befehl = QString::fromLocal8Bit(qgetenv("ORVENPOS_HERUNTERFAHREN"));
        if (befehl.isEmpty()) befehl = QStringLiteral("systemctl poweroff");
        QStringList teile = QProcess::splitCommand(befehl);
        const QString programm = teile.takeFirst();
        QProcess::startDetached(programm, teile);
    }
}

} // namespace shell
