/*
 * Runs the dialog that empties groups of tables for a fresh start. Each group from alleGruppen()
 * gets a button and a disabled checkbox that only marks completion. A click asks a catalogue
 * question, deletes through a freshly built Datenbankinitialisierung and ticks the box. oeffnen is
 * the entry point: it confirms, writes an audit entry, takes a backup, shows the dialog modally
 * and signals changed master data when it closes.
 */
#include "maintenance/Tfrm_datenbankinitialisieren.h"
#include "basis/Anwendung.h"
#include "basis/Tfrm_strings.h"
#include "data/Tdm_datenbank.h"
#include "register/Fiskalzustand.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"
#include "shell/Wartung.h"

#include <QCheckBox>
#include <QDate>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace maintenance {

using shell::Meldungen::frage;
using shell::Meldungen::zeigen;

namespace {
// The catalogue's question and done message of a group: sm_48.. and sm_27.., in the groups' order.
QString katalog(int erste, Loeschgruppe g) {
    // Example: erste 48 with the group third in alleGruppen() gives the key 'sm_50'.
    return basis::sm(QStringLiteral("sm_%1").arg(erste + alleGruppen().indexOf(g)).toLatin1().constData());
}
} // namespace

Tfrm_datenbankinitialisieren::Tfrm_datenbankinitialisieren(shell::Kasse& kasse, QWidget* eltern)
    : QDialog(eltern), m_kasse(kasse) {
    setObjectName(QStringLiteral("Tfrm_datenbankinitialisieren"));
    setWindowTitle(QStringLiteral("Datenbank leeren"));
    setModal(true);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("Hier können sie die Datenbank für einen Neuanfang initialisieren."), this));
    auto* g = new QGridLayout;
    int zeile = 0;
    for (Loeschgruppe gruppe : alleGruppen()) {
        const Gruppentexte t = gruppentexte(gruppe);
        auto* knopf = new QPushButton(t.titel, this);
        knopf->setObjectName(QLatin1String(t.knopf));
        auto* haken = new QCheckBox(this);
        haken->setObjectName(QLatin1String(t.haken));
        // The box is disabled so the user cannot tick it; only a completed deletion does.
        haken->setEnabled(false);
        knopf->setVisible(t.sichtbar);
        haken->setVisible(t.sichtbar);
        // Keyed by group so that gruppeLaufen and allesLoeschen can find the box.
        m_haken[gruppe] = haken;
        // A heading sits in column 0 of the Erfassungen row and of the Artikel row.
        if (gruppe == Loeschgruppe::Erfassungen)
            g->addWidget(new QLabel(QStringLiteral("Barverkäufe"), this), zeile, 0);
        if (gruppe == Loeschgruppe::Artikel)
            g->addWidget(new QLabel(QStringLiteral("Artikel und Artikelgruppen"), this), zeile, 0);
        g->addWidget(knopf, zeile, 1);
        // The row advances once per group, after both widgets are placed.
        g->addWidget(haken, zeile++, 2);
        connect(knopf, &QPushButton::clicked, this,
                [this, gruppe] { shell::sicher(this, [this, gruppe] { gruppeLaufen(gruppe); }); });
    }
    l->addLayout(g);
    for (const char* text :
         {"Achtung: Wenn sie die Initialisierung starten werden", "alle oben angeführten Daten von 1-2 gelöscht!",
          "Nachdem sie die Daten hier gelöscht haben können sie ihre Daten erfassen."})
        l->addWidget(new QLabel(QString::fromUtf8(text), this));
    auto* alles = new QPushButton(QStringLiteral("Alle Daten löschen"), this);
    alles->setObjectName(QStringLiteral("btn_initialisieren"));
    auto* schliessen = new QPushButton(QStringLiteral("Schliessen"), this);
    schliessen->setObjectName(QStringLiteral("btn_schliessen"));
    auto* unten = new QHBoxLayout;
    unten->addWidget(alles);
    unten->addStretch();
    unten->addWidget(schliessen);
    l->addLayout(unten);
    connect(alles, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { allesLoeschen(); }); });
    connect(schliessen, &QPushButton::clicked, this, &QDialog::accept);
}

Datenbankinitialisierung Tfrm_datenbankinitialisieren::initialisierung() {
    // Built anew for each use from the current company number and whether a fiscal mode is active.
    return Datenbankinitialisierung(m_kasse.datenbank(), m_kasse.zustand().Firmennummer,
                                    m_kasse.fiskal().modus() != kasse::Fiskalmodus::Keiner);
}

void Tfrm_datenbankinitialisieren::gruppeLaufen(Loeschgruppe g) {
    if (!frage(this, katalog(48, g))) return;
    // If loeschen throws, the box stays unticked and no done message appears.
    initialisierung().loeschen(g, QDate::currentDate());
    m_haken[g]->setChecked(true);
    zeigen(this, katalog(27, g));
}

void Tfrm_datenbankinitialisieren::allesLoeschen() {
    if (!frage(this, basis::sm("sm_54"))) return;
    Datenbankinitialisierung d = initialisierung();
    // Groups run in alleGruppen() order; a throw stops the loop, with the earlier groups already
    // deleted and ticked.
    for (Loeschgruppe g : alleGruppen()) {
        d.loeschen(g, QDate::currentDate());
        m_haken[g]->setChecked(true);
    }
    zeigen(this, basis::sm("sm_33"));
}

void Tfrm_datenbankinitialisieren::oeffnen(shell::Kasse& kasse, QWidget* eltern) {
    if (!frage(eltern, basis::sm("sm_47"))) return;
    // The audit entry is written before the backup is taken.
    kasse.datenbank().protokoll(QStringLiteral("Datenbank wurde entleert"));
    shell::sichernMitProtokoll(kasse, QString());
    Tfrm_datenbankinitialisieren form(kasse, eltern);
    form.exec();
    // Signalled after the dialog closes, whether or not anything was deleted.
    emit kasse.stammdatenGeaendert();
}

} // namespace maintenance
