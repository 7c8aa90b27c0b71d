/*
 * Builds the article tab: a row of buttons that open the article, label, exhibitor and
 * database-reset forms, an import box whose fields are bound to the register's settings, and an
 * SQL panel that starts hidden. The exhibitor combo is filled from Ausstellerpflege on starten and
 * betreten, after the exhibitor form returns, and whenever the register emits stammdatenGeaendert.
 * The import button reads the import settings and takes exhibitor and character set from the
 * combos. It then runs Artikelimport with a progress callback, shows the protocol, the summary and
 * any message, and on success emits stammdatenGeaendert itself.
 */
#include "masterdata/ArtikelReiter.h"

#include "basis/Einstellungen.h"
#include "data/Tdm_datenbank.h"
#include "maintenance/SqlPanel.h"
#include "maintenance/Tfrm_datenbankinitialisieren.h"
#include "masterdata/Artikelimport.h"
#include "masterdata/Aussteller.h"
#include "masterdata/Tfrm_ArtikelEtiketten.h"
#include "masterdata/Tfrm_artikelgruppezuordnen.h"
#include "masterdata/Tfrm_artikelzuordnen.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace basis;

namespace masterdata {

namespace {
// Sets the widget's object name and hands the same pointer back, so each widget is created, named
// and stored in one expression.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

// Column choice for one import field: index 0 is "kein Feld gewählt", and index n from 1 to 20 is
// "Feld n", so a stored ItemIndex maps one-to-one onto these entries.
QComboBox* spaltenwahl(const char* name, QWidget* eltern) {
    auto* c = benannt(new QComboBox(eltern), name);
    c->addItem(QStringLiteral("kein Feld gewählt"));
    for (int i = 1; i <= 20; ++i)
        c->addItem(QStringLiteral("Feld%1").arg(i));
    return c;
}
} // namespace

ArtikelReiter::ArtikelReiter(shell::Kasse& kasse, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_artikel"), QStringLiteral("Artikel anlegen"), true, eltern),
      m_kasse(kasse) {
    Einstellungen& e = kasse.einstellungen();
    auto* l = new QVBoxLayout(this);

    auto* kopf = new QGroupBox(QStringLiteral("Artikel verwalten und Barcodes drucken"), this);
    auto* kl = new QHBoxLayout(kopf);
    auto* artikel = benannt(new QPushButton(QStringLiteral("Kassenartikel"), kopf), "btn_artikel");
    auto* barcodes = benannt(new QPushButton(QStringLiteral("Barcodes drucken"), kopf), "btn_barcodes");
    auto* aussteller = benannt(new QPushButton(QStringLiteral("Aussteller"), kopf), "btn_Austeller");
    for (QPushButton* b : {artikel, barcodes, aussteller}) {
        b->setMinimumHeight(48);
        kl->addWidget(b);
    }
    // Each button handler runs inside shell::sicher with this tab, the same wrapper used by
    // betreten and by the stammdatenGeaendert connection below.
    connect(artikel, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_artikelClick(); }); });
    connect(aussteller, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_AustellerClick(); }); });
    connect(barcodes, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_barcodesClick(); }); });
    kl->addStretch();
    auto* leeren =
        benannt(new QPushButton(QStringLiteral("Datenbank leeren für Neubeginn"), kopf), "btn_datenbankleeren");
    leeren->setMinimumHeight(48);
    kl->addWidget(leeren);
    connect(leeren, &QPushButton::clicked, this, [this] {
        shell::sicher(this, [this] { maintenance::Tfrm_datenbankinitialisieren::oeffnen(m_kasse, this); });
    });
    l->addWidget(kopf);

    auto* import = new QGroupBox(QStringLiteral("Artikel importieren"), this);
    auto* g = new QGridLayout(import);
    m_datei = benannt(new QLineEdit(import), "ed_artikeldatei");
    // The import does not read file, start line, separators or column choices from these widgets;
    // btn_uebergebenClick gets them through Importeinstellungen::aus from the same Einstellungen
    // these bindings use.
    shell::EinstellungBinder::binden(m_datei, e, "Text");
    auto* waehlen = benannt(new QToolButton(import), "btn_artikeldatei");
    waehlen->setText(QStringLiteral("…"));
    connect(waehlen, &QToolButton::clicked, this, &ArtikelReiter::dateiWaehlen);
    auto* dateizeile = new QHBoxLayout;
    dateizeile->addWidget(m_datei, 1);
    dateizeile->addWidget(waehlen);
    g->addWidget(new QLabel(QStringLiteral("Artikeldatei (CSV)"), import), 0, 0);
    g->addLayout(dateizeile, 0, 1, 1, 3);

    auto* ab = benannt(new QSpinBox(import), "ed_datensatzab");
    // Data may start at any file line from 1 to 100.
    ab->setRange(1, 100);
    shell::EinstellungBinder::binden(ab, e, "Value");
    auto* trenner = benannt(new QLineEdit(import), "ed_trennzeichen");
    // Field separator and thousands mark each hold at most one character.
    trenner->setMaxLength(1);
    shell::EinstellungBinder::binden(trenner, e, "Text");
    auto* tausender = benannt(new QLineEdit(import), "ed_tausender");
    tausender->setMaxLength(1);
    shell::EinstellungBinder::binden(tausender, e, "Text");
    m_zeichensatz = benannt(new QComboBox(import), "cb_zeichensatz");
    // Order matters: btn_uebergebenClick casts the index 0, 1 or 2 straight to
    // maintenance::Zeichensatz.
    m_zeichensatz->addItems(
        {QStringLiteral("erkennen"), QStringLiteral("UTF-8"), QStringLiteral("Windows-1252 (ANSI)")});
    shell::EinstellungBinder::binden(m_zeichensatz, e, "ItemIndex");
    g->addWidget(new QLabel(QStringLiteral("Daten ab Zeile"), import), 1, 0);
    g->addWidget(ab, 1, 1);
    g->addWidget(new QLabel(QStringLiteral("Zeichensatz"), import), 1, 2);
    g->addWidget(m_zeichensatz, 1, 3);
    g->addWidget(new QLabel(QStringLiteral("Feldtrennung"), import), 2, 0);
    g->addWidget(trenner, 2, 1);
    g->addWidget(new QLabel(QStringLiteral("Tausender"), import), 2, 2);
    g->addWidget(tausender, 2, 3);

    // Object name and label of each column choice; they fill grid rows 3 to 7, below the file,
    // start-line and separator rows.
    const struct {
        const char* name;
        const char* text;
    } spalten[] = {{"cb_artikelnummer", "Artikelnummer"},
                   {"cb_artikelname1", "Artikelbezeichnung"},
                   {"cb_barcode", "Barcode"},
                   {"cb_preis1", "Verkaufspreis"},
                   {"cb_mwst", "MwSt"}};
    int zeile = 3;
    for (const auto& s : spalten) {
        QComboBox* c = spaltenwahl(s.name, import);
        shell::EinstellungBinder::binden(c, e, "ItemIndex");
        g->addWidget(new QLabel(QString::fromUtf8(s.text), import), zeile, 0);
        g->addWidget(c, zeile++, 1);
    }
    // Not bound to settings: ausstellerLaden fills it with each exhibitor's name as text and its
    // Artikelgruppe as item data.
    m_aussteller = benannt(new QComboBox(import), "ed_artikelgruppe");
    g->addWidget(new QLabel(QStringLiteral("Aussteller"), import), zeile, 0);
    g->addWidget(m_aussteller, zeile++, 1);

    m_start = benannt(new QPushButton(QStringLiteral("Artikelimport starten"), import), "btn_uebergeben");
    m_start->setMinimumHeight(40);
    connect(m_start, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_uebergebenClick(); }); });
    m_fortschritt = benannt(new QProgressBar(import), "pb_fortschritt");
    m_fortschritt->setValue(0);
    m_satz = benannt(new QLabel(QStringLiteral("0"), import), "lbl_satz");
    m_satzanzahl = benannt(new QLabel(QStringLiteral("0"), import), "lbl_satzanzahl");
    m_status = benannt(new QLabel(import), "lbl_status");
    m_ergebnis = benannt(new QLabel(import), "lbl_ergebnis");
    m_ergebnis->setWordWrap(true);
    auto* lauf = new QHBoxLayout;
    lauf->addWidget(m_start);
    lauf->addWidget(m_fortschritt, 1);
    lauf->addWidget(m_satz);
    lauf->addWidget(new QLabel(QStringLiteral("von"), import));
    lauf->addWidget(m_satzanzahl);
    g->addLayout(lauf, zeile++, 0, 1, 4);
    g->addWidget(m_status, zeile++, 0, 1, 4);
    g->addWidget(m_ergebnis, zeile++, 0, 1, 4);
    // The protocol: rejected and updated articles of the last run.
    m_protokoll = benannt(new QPlainTextEdit(import), "me_protokoll");
    m_protokoll->setReadOnly(true);
    // Shown again only when a run leaves protocol lines.
    m_protokoll->setVisible(false);
    g->addWidget(m_protokoll, zeile++, 0, 1, 4);
    g->setColumnStretch(1, 1);
    g->setColumnStretch(3, 1);
    l->addWidget(import);

    m_sql = new maintenance::SqlPanel(kasse, this);
    m_sql->setVisible(false);
    l->addWidget(m_sql, 1);
    l->addStretch(0);

    // Any change of master data refills the exhibitor list, including the signal this tab emits
    // after its own successful import.
    connect(&kasse, &shell::Kasse::stammdatenGeaendert, this,
            [this] { shell::sicher(this, [this] { ausstellerLaden(); }); });
}

ArtikelReiter::~ArtikelReiter() = default;

void ArtikelReiter::btn_barcodesClick() {
    // A window of its own beside the register (no child of it), never modal.
    if (!m_etiketten) m_etiketten = std::make_unique<Tfrm_ArtikelEtiketten>(m_kasse);
    // The window is created on the first click and kept; later clicks only show it, raise it and
    // give it focus.
    m_etiketten->show();
    m_etiketten->raise();
    m_etiketten->activateWindow();
}

void ArtikelReiter::starten() {
    // First fill of the list; unlike betreten, this call is not wrapped in shell::sicher.
    ausstellerLaden();
}

void ArtikelReiter::betreten() {
    shell::sicher(this, [this] { ausstellerLaden(); });
}

// Refills the combo and tries to keep the choice: first the previously selected group id, else the
// entry named "Allgemein", else Ausstellerpflege::kStandard, else index 0. With the main database
// closed it returns at once and the old list stays.
void ArtikelReiter::ausstellerLaden() {
    if (!m_kasse.datenbank().hauptOffen()) return;
    // Read before clear(), which drops the current item and its data.
    const QVariant vorher = m_aussteller->currentData();
    m_aussteller->clear();
    for (const Aussteller& a : Ausstellerpflege(m_kasse.datenbank()).liste())
        m_aussteller->addItem(a.Name_AG, a.Artikelgruppe);
    int i = vorher.isValid() ? m_aussteller->findData(vorher) : -1;
    if (i < 0) i = m_aussteller->findText(QStringLiteral("Allgemein"));
    if (i < 0) i = m_aussteller->findData(Ausstellerpflege::kStandard);
    m_aussteller->setCurrentIndex(std::max(0, i));
}

void ArtikelReiter::btn_artikelClick() {
    Tfrm_artikelzuordnen::pflegen(m_kasse, this);
}

void ArtikelReiter::btn_AustellerClick() {
    Tfrm_artikelgruppezuordnen::oeffnen(m_kasse, this);
    try {
        // Read at once so a new or renamed exhibitor shows up without leaving the tab.
        ausstellerLaden();
    } catch (...) {
        // the list is read again when the tab is entered
    }
}

void ArtikelReiter::dateiWaehlen() {
    // The dialog opens in the folder of the path currently in the field.
    const QString start = QFileInfo(m_datei->text()).absolutePath();
    const QString datei =
        QFileDialog::getOpenFileName(this, QStringLiteral("Artikeldatei"), start,
                                     QStringLiteral("Alle Dateien (*.*);;CSV Dateien (*.csv)"));
    // Cancel returns an empty string, which leaves the field as it was.
    if (!datei.isEmpty()) m_datei->setText(datei);
}

void ArtikelReiter::btn_uebergebenClick() {
    // The previous run's protocol, result and bar are reset first, so nothing old stays on screen
    // if this run throws.
    m_protokoll->clear();
    m_protokoll->setVisible(false);
    m_ergebnis->clear();
    m_fortschritt->setValue(0);
    Importeinstellungen s = Importeinstellungen::aus(m_kasse.einstellungen());
    // With no entry selected (index -1), the exhibitor from the settings stays.
    if (m_aussteller->currentIndex() >= 0) s.aussteller = m_aussteller->currentData().toInt();
    // The clamp keeps the cast inside the three listed sets; for example an empty combo's -1
    // becomes 0, "erkennen".
    s.zeichensatz = maintenance::Zeichensatz(std::clamp(m_zeichensatz->currentIndex(), 0, 2));

    // The bar and the counters follow every line; the screen is repainted a few times a second.
    QElapsedTimer neuZeichnen;
    neuZeichnen.start();
    // max(1, gesamt) keeps the bar's maximum above zero. processEvents runs only after more than
    // 100 ms or on the last line, so 5000 lines in 2 s repaint about 20 times, not 5000. User
    // input stays queued in the meantime.
    auto anzeigen = [this, &neuZeichnen](const maintenance::Fortschritt& f) {
        m_fortschritt->setMaximum(std::max(1, f.gesamt));
        m_fortschritt->setValue(f.aktuell);
        m_satz->setText(QString::number(f.aktuell));
        m_satzanzahl->setText(QString::number(f.gesamt));
        m_status->setText(f.status);
        if (neuZeichnen.elapsed() > 100 || f.aktuell == f.gesamt) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            neuZeichnen.restart();
        }
    };
    // Disabled for the run and enabled again on both exits; the catch rethrows so the exception
    // still reaches the caller, which is shell::sicher for the button.
    m_start->setEnabled(false);
    Importergebnis r;
    try {
        r = Artikelimport(m_kasse.datenbank(), m_kasse.einstellungen()).ausfuehren(s, anzeigen);
    } catch (...) {
        m_start->setEnabled(true);
        throw;
    }
    m_start->setEnabled(true);

    // The import's protocol lines come first, then a blank line, a heading and one line
    // "Dateizeile n: text – reason" per rejected row.
    QStringList zeilen = r.protokoll;
    if (!r.abgelehnt.isEmpty()) {
        zeilen << QString() << QStringLiteral("Abgelehnte Zeilen:");
        for (const AbgelehnteZeile& a : r.abgelehnt)
            zeilen << QStringLiteral("Dateizeile %1: %2  –  %3").arg(a.dateizeile).arg(a.text, a.grund);
    }
    m_protokoll->setPlainText(zeilen.join(QLatin1Char('\n')));
    m_protokoll->setVisible(!zeilen.isEmpty());
    // On failure the result line says nothing was stored and gives the line number in
    // r.lauf.zeile.
    m_ergebnis->setText(
        r.lauf.erfolgreich
            ? r.zusammenfassung()
            : QStringLiteral("Nichts wurde gespeichert (Fehler in Zeile %1).").arg(r.lauf.zeile));
    // Only a successful run signals the change, and through the constructor's connection this also
    // reloads this tab's exhibitor list.
    if (r.lauf.erfolgreich) emit m_kasse.stammdatenGeaendert();
    // The run's message appears as information on success and as an error otherwise; an empty
    // message shows no dialog.
    if (!r.lauf.meldung.isEmpty()) {
        if (r.lauf.erfolgreich)
            shell::Meldungen::zeigen(this, r.lauf.meldung);
        else
            shell::Meldungen::fehler(this, r.lauf.meldung);
    }
}

} // namespace masterdata
