#include "shell/Tfrm_barverkauf.h"

#include "basis/Einstellungen.h"
#include "basis/Fehler.h"
#include "basis/Firmendaten.h"
#include "basis/Tfrm_strings.h"
#include "fiscal/tse/Betrieb.h"
#include "register/Fiskalzustand.h"
#include "shell/Fehlergrenze.h"
#include "shell/Hilfefenster.h"
#include "shell/Kasse.h"
#include "shell/KassenAnwendung.h"
#include "shell/Meldungen.h"
#include "shell/Reiter.h"
#include "shell/Tfrm_einrichtung.h"
#include "shell/Wartung.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

using namespace basis;

namespace shell {

Tfrm_barverkauf::Tfrm_barverkauf(Kasse& kasse, QWidget* eltern) : QWidget(eltern), m_kasse(kasse) {
    setObjectName(QStringLiteral("Tfrm_barverkauf"));
    setWindowTitle(Tfrm_strings::text("lbl_barverkauf"));
    aufbauen();
    qApp->installEventFilter(this);
    connect(&m_kasse, &Kasse::verwaltungsmodusGeaendert, this, [this] { ansichtAnzeigen(); });
    connect(&m_kasse, &Kasse::hinweis, this, [this](const QString& text) { Meldungen::fehler(this, text); });
    connect(&m_kasse, &Kasse::abschlussLaeuft, this, [this](bool an) { m_pcMain->tabBar()->setEnabled(!an); });
    // A close asked for while a sale is being stored waits for its end.
    connect(&m_kasse, &Kasse::leerlauf, this, [this] {
        if (!m_schliessenWartet) return;
        m_schliessenWartet = false;
        QTimer::singleShot(0, this, &QWidget::close);
    });
}

Tfrm_barverkauf::~Tfrm_barverkauf() {
    qApp->removeEventFilter(this);
    for (Reiter* r : m_reiter)
        r->schliessen();
    m_kasse.schliessen();
}

Reiter* Tfrm_barverkauf::reiter(const QString& name) const {
    for (Reiter* r : m_reiter)
        if (r->objectName() == name) return r;
    return nullptr;
}

QDialog* Tfrm_barverkauf::einrichtung() const {
    return m_einrichtung;
}

void Tfrm_barverkauf::aufbauen() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    m_pcMain = new QTabWidget(this);
    m_pcMain->setObjectName(QStringLiteral("pc_main"));
    layout->addWidget(m_pcMain, 1);
    for (const Reiterfabrik& fabrik : Hauptreiter()) {
        Reiter* r = fabrik(m_kasse);
        m_pcMain->addTab(r, r->titel());
        m_reiter << r;
        if (!r->nurVerwaltung() && !m_register) m_register = r;
        // Inner tabs (the settings pages) take part in start and close too.
        for (Reiter* innen : r->findChildren<Reiter*>())
            m_reiter << innen;
    }

    m_fuss = new QWidget(this);
    m_fuss->setObjectName(QStringLiteral("pnl_fuss2"));
    auto* fuss = new QHBoxLayout(m_fuss);
    auto* hilfe = new QPushButton(QStringLiteral("Hilfe"), m_fuss);
    hilfe->setObjectName(QStringLiteral("btn_hilfe"));
    hilfe->setMinimumHeight(48);
    fuss->addWidget(hilfe);
    connect(hilfe, &QPushButton::clicked, this, &Tfrm_barverkauf::btn_hilfeClick);
    fuss->addStretch();
    auto* schliessen = new QPushButton(QStringLiteral("Schliessen"), m_fuss);
    schliessen->setObjectName(QStringLiteral("btn_schliessen"));
    auto* shutdown = new QPushButton(QStringLiteral("Herunterfahren"), m_fuss);
    shutdown->setObjectName(QStringLiteral("btn_shutdown"));
    for (QPushButton* b : {schliessen, shutdown}) {
        b->setMinimumHeight(48);
        fuss->addWidget(b);
    }
    connect(schliessen, &QPushButton::clicked, this, &Tfrm_barverkauf::btn_schliessenClick);
    connect(shutdown, &QPushButton::clicked, this, &Tfrm_barverkauf::btn_shutdownClick);
    layout->addWidget(m_fuss);

    ansichtAnzeigen();
    // Whatever way a page change comes, the cashier view shows only the register.
    connect(m_pcMain, &QTabWidget::currentChanged, this, [this](int) {
        auto* aktuell = static_cast<Reiter*>(m_pcMain->currentWidget());
        if (!m_kasse.zustand().Verwaltungsmodus && aktuell != m_register) {
            m_pcMain->setCurrentWidget(m_register);
            return;
        }
        if (aktuell) sicher(this, [aktuell] { aktuell->betreten(); });
    });
}

void Tfrm_barverkauf::tabSichtbar(Reiter* r, bool sichtbar) {
    const int i = m_pcMain->indexOf(r);
    if (i < 0) return;
    // A hidden tab must not be reachable by keyboard either (Ctrl+Tab, arrow keys).
    m_pcMain->setTabEnabled(i, sichtbar);
    m_pcMain->setTabVisible(i, sichtbar);
}

void Tfrm_barverkauf::ansichtAnzeigen() {
    const bool verwaltung = m_kasse.zustand().Verwaltungsmodus;
    m_fuss->setVisible(verwaltung);
    for (Reiter* r : m_reiter)
        if (r->nurVerwaltung()) tabSichtbar(r, verwaltung);
    if (!verwaltung && m_register) m_pcMain->setCurrentWidget(m_register);
}

void Tfrm_barverkauf::resizeEvent(QResizeEvent* ereignis) {
    QWidget::resizeEvent(ereignis);
    // Fonts follow the window: 1024×768 is the smallest screen the register is laid out for.
    const double faktor = std::max(1.0, std::min(width() / 1024.0, height() / 768.0));
    for (Reiter* r : m_reiter)
        r->skalieren(faktor);
}

void Tfrm_barverkauf::showEvent(QShowEvent* ereignis) {
    QWidget::showEvent(ereignis);
    if (m_gestartet) return;
    m_gestartet = true;
    // Run once the window is on screen, so the start-up questions have a parent to sit on.
    QTimer::singleShot(0, this, [this] { FormShow(); });
}

std::optional<QString> Tfrm_barverkauf::pinFragen() {
    if (!m_kasse.pinNoetig()) return std::nullopt;
    return Meldungen::pinAbfragen(this);
}

void Tfrm_barverkauf::startAbbrechen(const QString& meldung, const QString& fehler) {
    Meldungen::fehler(this, meldung);
    // The driver's own words, as the global handler shows any database error.
    if (!fehler.isEmpty()) KassenAnwendung::globalerFehler(DatenbankFehler(fehler));
}

bool Tfrm_barverkauf::FormShow() {
    bool ok = false;
    sicher(this, [this, &ok] { ok = startAblauf(); });
    emit startBeendet(ok);
    return ok;
}

bool Tfrm_barverkauf::startAblauf() {
    m_kasse.informationstextLaden();
    const Startergebnis offen = m_kasse.datenbankenOeffnen(pinFragen());
    if (offen.art == Startergebnis::Art::Schliessen) {
        Meldungen::zeigen(this, offen.meldung);
        close();
        return false;
    }
    if (!offen.weiter()) {
        startAbbrechen(offen.meldung, offen.fehler);
        return false;
    }
    m_pcMain->setCurrentWidget(m_register);
    for (Reiter* r : m_reiter)
        r->starten();
    const Startergebnis ende = m_kasse.startAbschliessen();
    ansichtAnzeigen();
    for (const QString& hinweis : ende.hinweise)
        Meldungen::zeigen(this, hinweis);
    if (!ende.weiter()) {
        startAbbrechen(ende.meldung, ende.fehler);
        return false;
    }
    einrichtungAnbieten();
    return true;
}

void Tfrm_barverkauf::einrichtungAnbieten() {
    if (!Einrichtung::Noetig(m_kasse.einstellungen()) || m_einrichtung) return;
    // Nobody to answer the form: the gap is said, the register runs on.
    if (Meldungen::unbeaufsichtigt()) {
        Meldungen::zeigen(this, FirmendatenHinweis(m_kasse.einstellungen()));
        return;
    }
    auto* form = new Tfrm_einrichtung(m_kasse, this);
    form->setAttribute(Qt::WA_DeleteOnClose);
    m_einrichtung = form;
    // Not blocking the start: the register stands behind it, and a shutdown still closes everything.
    form->open();
}

void verwaltungUmschalten(QWidget* eltern, Kasse& kasse) {
    // Back to the cashier view needs no PIN: only the way in is guarded.
    if (!kasse.zustand().Verwaltungsmodus && kasse.verwaltungPinNoetig()) {
        const std::optional<QString> pin = Meldungen::pinAbfragen(eltern);
        if (!pin || !kasse.pinGueltig(*pin)) {
            Meldungen::zeigen(eltern, QStringLiteral("falscher PIN!"));
            return;
        }
    }
    kasse.verwaltungsmodusSetzen(!kasse.zustand().Verwaltungsmodus);
}

void Tfrm_barverkauf::lbl_betragDblClick() {
    verwaltungUmschalten(this, m_kasse);
}

void Tfrm_barverkauf::btn_schliessenClick() {
    close();
}

void Tfrm_barverkauf::btn_hilfeClick() {
    // One help window, opened on its start page in the chosen language.
    if (!m_hilfe) m_hilfe = new Hilfefenster(this);
    m_hilfe->startseiteSetzen(hilfeseite(m_kasse));
    m_hilfe->show();
    m_hilfe->raise();
    m_hilfe->activateWindow();
}

void Tfrm_barverkauf::btn_shutdownClick() {
    m_kasse.zustand().HerunterfahrenBeimSchliessen = true;
    close();
}

void Tfrm_barverkauf::closeEvent(QCloseEvent* ereignis) {
    if (m_kasse.beschaeftigt()) {
        // Never cut a sale in half: close once it is stored or rolled back.
        m_schliessenWartet = true;
        ereignis->ignore();
        return;
    }
    // An unanswered set-up changes nothing; it comes again at the next start.
    if (m_einrichtung) m_einrichtung->reject();
    for (Reiter* r : m_reiter)
        r->schliessen();
    m_kasse.schliessen();
    ereignis->accept();
}

void Tfrm_barverkauf::verstecktesUmschalten(const QString& schluessel) {
    Einstellungen& e = m_kasse.einstellungen();
    e.setzen(schluessel, !e.an(schluessel));
}

bool Tfrm_barverkauf::eventFilter(QObject* objekt, QEvent* ereignis) {
    const bool druck = ereignis->type() == QEvent::KeyPress;
    const bool los = ereignis->type() == QEvent::KeyRelease;
    if ((!druck && !los) || !objekt->isWidgetType() || !isActiveWindow()) return QWidget::eventFilter(objekt, ereignis);
    auto* taste = static_cast<QKeyEvent*>(ereignis);
    if (taste->isAutoRepeat()) return QWidget::eventFilter(objekt, ereignis);
    // F4: the scanner announces a code; the barcode field takes it.
    if (druck && taste->key() == Qt::Key_F4 && !(taste->modifiers() & Qt::ShiftModifier) &&
        m_pcMain->currentWidget() == m_register) {
        if (QWidget* feld = m_register->findChild<QWidget*>(QStringLiteral("ed_barcode"))) {
            if (auto* zeile = qobject_cast<QLineEdit*>(feld)) zeile->clear();
            feld->setFocus();
        }
        return true;
    }
    if (druck && taste->key() == Qt::Key_F2 && (taste->modifiers() & Qt::ShiftModifier)) {
        // Service: end the open TSE transaction (as abandoned, never left open) and show the clock and
        // failure-print options.
        m_kasse.tse().offeneAbbrechen(QStringLiteral("vom Service beendet"));
        for (const char* name : {"cb_zeitaktualisieren", "ed_zeitaktualisieren", "cb_fehlfunktionaufrechnung"})
            if (QWidget* w = findChild<QWidget*>(QLatin1String(name))) w->setVisible(true);
        return true;
    }
    if (!(taste->modifiers() & Qt::ShiftModifier) || !los) return QWidget::eventFilter(objekt, ereignis);
    // The window sees these keys before its controls; consuming them stops the
    // event from travelling on to the parents and acting twice.
    switch (taste->key()) {
    case Qt::Key_F2:
        for (const char* name : {"btn_upgrade", "btn_rksvfuellen", "pnl_sql", "gb_kassenlade",
                                 "sp_ZeitspanneZwischenZweiTasten", "lbl_zeitspanne"})
            if (QWidget* b = findChild<QWidget*>(QLatin1String(name))) b->setVisible(b->isHidden());
        verstecktesUmschalten(QStringLiteral("ed_display1.Visible"));
        return true;
    case Qt::Key_F3:
        verstecktesUmschalten(QStringLiteral("sw_kassenbuch.Enabled"));
        // The SQL panel's write option and its button show and hide together.
        for (const char* name : {"cb_live", "btn_update"})
            if (QWidget* b = findChild<QWidget*>(QLatin1String(name))) b->setVisible(b->isHidden());
        return true;
    case Qt::Key_F4:
        verstecktesUmschalten(QStringLiteral("ed_netzlaufwerkordner.Visible"));
        verstecktesUmschalten(QStringLiteral("lbl_netzlaufwerkordner.Visible"));
        return true;
    default:
        return QWidget::eventFilter(objekt, ereignis);
    }
}

} // namespace shell
