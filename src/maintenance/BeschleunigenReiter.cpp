/*
 * Maintenance tab with two groups: backing up and restoring the database, and moving old daily
 * closings into a backup table and back. The constructor builds the widgets, binds the backup
 * folder and a hidden checkbox to the settings, and routes each button through shell::sicher to
 * its click handler. Each handler first confirms or checks its input, then runs the long work
 * inside gesperrt and reports the returned Ergebnis as a note or an error. The move and restore
 * work reports progress through anzeigen, and starten presets the date before the tab is used.
 */
#include "maintenance/BeschleunigenReiter.h"
#include "basis/Einstellungen.h"
#include "maintenance/Beschleunigung.h"
#include "maintenance/Komprimierung.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"
#include "shell/Wartung.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace maintenance {

using shell::Meldungen::fehler;
using shell::Meldungen::frage;
using shell::Meldungen::zeigen;

namespace {
// Every button of the tab is made here, so all of them get an object name and a minimum height of
// 40 pixels.
QPushButton* knopf(QWidget* eltern, const QString& text, const char* name) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    b->setMinimumHeight(40);
    return b;
}
} // namespace

// The date, status label and progress bar are members because starten, anzeigen and the handlers
// reach them after construction.
BeschleunigenReiter::BeschleunigenReiter(shell::Kasse& kasse)
    : Reiter(QStringLiteral("ts_beschleunigen"), QStringLiteral("Kasse beschleunigen"), true), m_kasse(kasse),
      m_datum(new QDateEdit(this)), m_vorgang(new QLabel(this)), m_fortschritt(new QProgressBar(this)) {
    basis::Einstellungen& e = kasse.einstellungen();
    auto* l = new QVBoxLayout(this);

    auto* sicherung = new QGroupBox(QStringLiteral("Datenbank sichern"), this);
    auto* sl = new QHBoxLayout(sicherung);
    auto* ordner = new QLineEdit(sicherung);
    ordner->setObjectName(QStringLiteral("ed_datenbanksichern"));
    // The restore handler reads the setting "ed_datenbanksichern.Text", which matches this object
    // name and property.
    shell::EinstellungBinder::binden(ordner, e, "Text");
    auto* waehlen = new QToolButton(sicherung);
    waehlen->setText(QStringLiteral("…"));
    // The chooser opens at the folder in the field. Cancelling returns an empty string, which
    // leaves the field unchanged.
    connect(waehlen, &QToolButton::clicked, this, [this, ordner] {
        const QString gewaehlt =
            QFileDialog::getExistingDirectory(this, QStringLiteral("Datenbank sichern"), ordner->text());
        if (!gewaehlt.isEmpty()) ordner->setText(gewaehlt);
    });
    auto* sichern = knopf(sicherung, QStringLiteral("sichern"), "btn_sichern");
    auto* zurueck = knopf(sicherung, QStringLiteral("Sicherung wiederherstellen"), "btn_wiederherstellen");
    sl->addWidget(ordner, 1);
    sl->addWidget(waehlen);
    sl->addWidget(sichern);
    sl->addWidget(zurueck);
    l->addWidget(sicherung);

    auto* beschleunigen = new QGroupBox(QStringLiteral("Kasse beschleunigen"), this);
    auto* bl = new QVBoxLayout(beschleunigen);
    for (const char* text :
         {"Tagesabrechnungen, die älter als 2 Monate sind, werden in eine Sicherungstabelle verschoben.",
          "Die Tagesabrechnungen, das Artikeljournal und das Kassenbuch werden dadurch schneller.",
          "Mit \"Tagesabrechnungen zurückholen\" kommen alle verschobenen Daten wieder zurück.",
          "Sichern Sie die alte Datenbank vorher extern, zum Beispiel auf einem USB-Stick!"}) {
        // The texts are decoded as UTF-8 because they contain umlauts.
        auto* t = new QLabel(QString::fromUtf8(text), beschleunigen);
        t->setWordWrap(true);
        bl->addWidget(t);
    }
    auto* datumZeile = new QHBoxLayout;
    datumZeile->addWidget(new QLabel(QStringLiteral("Tagesabrechnungen älter  als  verschieben"), beschleunigen));
    m_datum->setObjectName(QStringLiteral("ed_beschleunigen"));
    m_datum->setCalendarPopup(true);
    m_datum->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    datumZeile->addWidget(m_datum);
    datumZeile->addStretch();
    bl->addLayout(datumZeile);
    auto* knoepfe = new QHBoxLayout;
    auto* los = knopf(beschleunigen, QStringLiteral("KASSE beschleunigen"), "btn_beschleunigen");
    auto* holen = knopf(beschleunigen, QStringLiteral("Tagesabrechnungen zurückholen"), "btn_datenzurueckholen");
    knoepfe->addWidget(los);
    knoepfe->addWidget(holen);
    knoepfe->addStretch();
    bl->addLayout(knoepfe);
    auto* transaktion = new QCheckBox(QStringLiteral("in Transaktion ausführen (ist sicherer aber kann bei zu großer "
                                                     "Datenmenge zu Fehlermeldung führen)"),
                                      beschleunigen);
    transaktion->setObjectName(QStringLiteral("cb_intransaktion"));
    shell::EinstellungBinder::binden(transaktion, e, "Checked");
    // The checkbox stays bound to its setting while hidden, so the stored value remains as it is.
    transaktion->setVisible(false);
    bl->addWidget(transaktion);
    auto* vorgang = new QHBoxLayout;
    vorgang->addWidget(new QLabel(QStringLiteral("Vorgang:"), beschleunigen));
    m_vorgang->setObjectName(QStringLiteral("lbl_vorgang"));
    vorgang->addWidget(m_vorgang, 1);
    bl->addLayout(vorgang);
    m_fortschritt->setObjectName(QStringLiteral("pb_beschleunigen"));
    m_fortschritt->setValue(0);
    bl->addWidget(m_fortschritt);
    l->addWidget(beschleunigen);
    l->addStretch();

    // gesperrt rethrows after unlocking the window, so exceptions from the work reach the
    // shell::sicher wrapper around each handler.
    connect(sichern, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_sichernClick(); }); });
    connect(zurueck, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_wiederherstellenClick(); }); });
    connect(los, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_beschleunigenClick(); }); });
    connect(holen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_datenzurueckholenClick(); }); });
}

void BeschleunigenReiter::starten() {
    // Preset to 90 days before today each time the tab starts; btn_beschleunigenClick checks
    // whatever date is chosen.
    m_datum->setDate(QDate::currentDate().addDays(-90));
}

void BeschleunigenReiter::anzeigen(const QString& status, int position, int maximum) {
    m_vorgang->setText(status);
    // The maximum is set first because QProgressBar ignores a value outside its current range:
    // with an old maximum of 10, position 50 of a new 100 would be dropped.
    m_fortschritt->setMaximum(maximum);
    m_fortschritt->setValue(position);
    // repaint() draws at once, since the work calling this runs inside gesperrt and keeps the
    // event loop from painting.
    m_vorgang->repaint();
    m_fortschritt->repaint();
}

// Blocks all input to the window and shows a wait cursor while the work runs. Both are undone on
// normal return and on exception, and the exception is then rethrown unchanged.
void BeschleunigenReiter::gesperrt(const std::function<void()>& arbeit) {
    QWidget* fenster = window();
    fenster->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        arbeit();
    } catch (...) {
        QApplication::restoreOverrideCursor();
        fenster->setEnabled(true);
        throw;
    }
    QApplication::restoreOverrideCursor();
    fenster->setEnabled(true);
}

void BeschleunigenReiter::btn_sichernClick() {
    Ergebnis e;
    // The result leaves the lambda through e; its ok flag picks between zeigen and fehler for the
    // message.
    gesperrt([&] { e = shell::sichernVonHand(m_kasse); });
    (e.ok ? zeigen : fehler)(this, e.meldung, {});
}

void BeschleunigenReiter::btn_wiederherstellenClick() {
    // The file dialog starts in the configured backup folder.
    const QString start = m_kasse.einstellungen().text(QStringLiteral("ed_datenbanksichern.Text")).trimmed();
    const QString archiv = QFileDialog::getOpenFileName(this, QStringLiteral("Sicherung wiederherstellen"), start,
                                                        shell::sicherungsfilter(m_kasse));
    // An empty name means the dialog was cancelled.
    if (archiv.isEmpty()) return;
    if (!frage(this, QStringLiteral("Die Datenbank durch die Sicherung %1 ersetzen?\rDie bisherige Datenbank wird "
                                    "daneben aufbewahrt.")
                         .arg(QFileInfo(archiv).fileName())))
        return;
    Ergebnis e;
    gesperrt([&] { e = shell::wiederherstellen(m_kasse, archiv); });
    // Master data is announced as changed only after a successful restore.
    if (e.ok) emit m_kasse.stammdatenGeaendert();
    (e.ok ? zeigen : fehler)(this, e.meldung, {});
}

void BeschleunigenReiter::btn_beschleunigenClick() {
    // The date is checked before asking, and a rejected date only shows a note.
    if (!Beschleunigung::datumErlaubt(m_datum->date(), QDate::currentDate())) {
        zeigen(this, QStringLiteral("Sie dürfen nur Tagesabrechnungen die schon älter als 2 Monate sind verschieben!"));
        return;
    }
    if (!frage(this, QStringLiteral("Beschleunigung wirklich starten?"))) return;
    Ergebnis e;
    gesperrt([&] {
        // Progress callbacks from the work are passed straight to anzeigen.
        e = shell::beschleunigen(m_kasse, m_datum->date(), jetcompPfad(),
                                 [this](const QString& s, int p, int m) { anzeigen(s, p, m); });
    });
    (e.ok ? zeigen : fehler)(this, e.meldung, {});
}

void BeschleunigenReiter::btn_datenzurueckholenClick() {
    if (!frage(this, QStringLiteral("Daten wirklich zurückholen?\r\rDies kann etwas dauern!\rWarten Sie deshalb bis "
                                    "die Abschlussmeldung kommt!")))
        return;
    Ergebnis e;
    gesperrt([&] {
        // Unlike the move, bringing the data back takes no date and uses the same progress path.
        e = shell::zurueckholen(m_kasse, jetcompPfad(), [this](const QString& s, int p, int m) { anzeigen(s, p, m); });
    });
    (e.ok ? zeigen : fehler)(this, e.meldung, {});
}

} // namespace maintenance
