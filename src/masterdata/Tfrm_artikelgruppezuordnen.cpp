/*
 * Lists the exhibitors from Ausstellerpflege in a one-column grid and edits the selected one's
 * name and button place in the two fields below. A state of Anzeigen, Einfuegen or Bearbeiten
 * tells whether m_aktuell holds a pending change: bearbeitet copies typed values into it, and
 * posten hands it to the store, whose success refills the register through stammdatenGeaendert.
 * laden reloads the list and returns to Anzeigen, so the paths that move away from a pending
 * change call posten before it. m_fuellen is set around changes made by code, so the grid's and
 * spin box's signals do not count them as user actions.
 */
#include "masterdata/Tfrm_artikelgruppezuordnen.h"

#include "basis/Fehler.h"
#include "basis/Tfrm_strings.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

namespace masterdata {

namespace {
// Auto-default is switched off so no button becomes the dialog's default button that Return in a
// field would press.
QPushButton* knopf(const char* name, const QString& text, QWidget* eltern) {
    auto* b = new QPushButton(text, eltern);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setMinimumHeight(36);
    return b;
}
} // namespace

Tfrm_artikelgruppezuordnen::Tfrm_artikelgruppezuordnen(shell::Kasse& kasse, QWidget* eltern)
    : QDialog(eltern), m_kasse(kasse), m_pflege(kasse.datenbank()), m_grid(new QTableWidget(this)),
      m_name(new QLineEdit(this)), m_platz(new QSpinBox(this)) {
    setObjectName(QStringLiteral("Tfrm_artikelgruppezuordnen"));
    setWindowTitle(QStringLiteral("Aussteller"));
    // oeffnen holds the dialog on its stack, so closing must not delete it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(520, 560);

    m_grid->setObjectName(QStringLiteral("gr_artikelgruppen"));
    m_grid->setColumnCount(1);
    m_grid->setHorizontalHeaderLabels({QStringLiteral("Aussteller")});
    m_grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_grid->verticalHeader()->hide();
    m_grid->verticalHeader()->setDefaultSectionSize(28);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Selection changes made by laden and btn_neuClick run under m_fuellen and are ignored here;
    // only a user's row choice reaches zeileGewaehlt.
    connect(m_grid, &QTableWidget::itemSelectionChanged, this, [this] {
        if (!m_fuellen) shell::sicher(this, [this] { zeileGewaehlt(); });
    });

    m_name->setObjectName(QStringLiteral("ed_namegruppe"));
    m_name->setMaxLength(50);
    // textEdited fires only on typing, not on setText in zeigen, so this needs no m_fuellen check.
    connect(m_name, &QLineEdit::textEdited, this, [this] { bearbeitet(); });
    m_platz->setObjectName(QStringLiteral("ed_reihenfolge"));
    // -1 and 0 are allowed values; the tooltip says they keep the button off the register pages.
    m_platz->setRange(-1, 32767);
    m_platz->setToolTip(QStringLiteral(
        "Platz des Knopfes auf den Ausstellerseiten der Kasse (ab 1; 0 oder -1: nicht gezeigt)"));
    // valueChanged also fires for setValue in zeigen, hence the guard.
    connect(m_platz, &QSpinBox::valueChanged, this, [this] {
        if (!m_fuellen) bearbeitet();
    });

    auto* felder = new QFormLayout;
    felder->addRow(QStringLiteral("Bezeichnung Aussteller"), m_name);
    felder->addRow(QStringLiteral("Platz auf der Kasse"), m_platz);

    auto* neu = knopf("btn_neu", QStringLiteral("neuer Aussteller"), this);
    auto* loeschen = knopf("btn_loeschen", QStringLiteral("Aussteller löschen"), this);
    auto* abbrechen = knopf("btn_abbrechen", QStringLiteral("Abbrechen"), this);
    auto* schliessen = knopf("btn_cancel", QStringLiteral("Schliessen"), this);
    connect(neu, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_neuClick(); }); });
    connect(loeschen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_loeschenClick(); }); });
    connect(abbrechen, &QPushButton::clicked, this,
            [this] { shell::sicher(this, [this] { btn_abbrechenClick(); }); });
    // Closing goes through reject and so through done, which stores a pending change.
    connect(schliessen, &QPushButton::clicked, this, &QDialog::reject);

    auto* knoepfe = new QHBoxLayout;
    for (QPushButton* b : {neu, loeschen, abbrechen, schliessen})
        knoepfe->addWidget(b);
    auto* l = new QVBoxLayout(this);
    l->addWidget(m_grid, 1);
    l->addLayout(felder);
    l->addLayout(knoepfe);
}

// The dialog lives on the stack for the modal run and is destroyed when exec returns.
void Tfrm_artikelgruppezuordnen::oeffnen(shell::Kasse& kasse, QWidget* eltern) {
    Tfrm_artikelgruppezuordnen f(kasse, eltern);
    f.exec();
}

void Tfrm_artikelgruppezuordnen::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Loading happens on the first show only; later shows keep the current state.
    if (m_gezeigt) return;
    m_gezeigt = true;
    shell::sicher(this, [this] {
        // No row is selected, then a blank record is prepared in Einfuegen so a name can be typed
        // at once.
        laden(-1);
        btn_neuClick();
    });
}

void Tfrm_artikelgruppezuordnen::laden(int auswahl) {
    // Reloads from the store each time, so just-stored changes appear; m_aktuell is replaced
    // below, so callers post a pending change first.
    m_liste = m_pflege.liste();
    m_fuellen = true;
    m_grid->setRowCount(int(m_liste.size()));
    int zeile = -1;
    for (int i = 0; i < m_liste.size(); ++i) {
        auto* item = new QTableWidgetItem(m_liste.at(i).Name_AG);
        // The exhibitor number rides along with each row; the row to select is found by this
        // number, not by position.
        item->setData(Qt::UserRole, m_liste.at(i).Artikelgruppe);
        m_grid->setItem(i, 0, item);
        if (m_liste.at(i).Artikelgruppe == auswahl) zeile = i;
    }
    if (zeile >= 0)
        m_grid->selectRow(zeile);
    else
        m_grid->clearSelection();
    m_fuellen = false;
    m_zustand = Zustand::Anzeigen;
    // Example: auswahl 3 with exhibitors 1, 3 and 7 selects row 1 and shows that record; auswahl
    // -1 or a number no longer listed shows an empty Aussteller.
    if (zeile >= 0)
        m_aktuell = m_liste.at(zeile);
    else
        m_aktuell = Aussteller{};
    zeigen();
}

void Tfrm_artikelgruppezuordnen::zeigen() {
    // Guarded because setValue fires valueChanged, which would otherwise start an edit.
    m_fuellen = true;
    m_name->setText(m_aktuell.Name_AG);
    m_platz->setValue(m_aktuell.Reihenfolge);
    m_fuellen = false;
}

void Tfrm_artikelgruppezuordnen::bearbeitet() {
    if (m_fuellen) return;
    if (m_zustand == Zustand::Anzeigen) {
        // With no row selected and no new record, typed values are not copied to m_aktuell and are
        // lost at the next laden.
        if (m_grid->selectionModel()->selectedRows().isEmpty()) return; // nothing to change
        m_zustand = Zustand::Bearbeiten;
    }
    m_aktuell.Name_AG = m_name->text();
    m_aktuell.Reihenfolge = m_platz->value();
}

void Tfrm_artikelgruppezuordnen::zeileGewaehlt() {
    const QModelIndexList z = m_grid->selectionModel()->selectedRows();
    if (z.isEmpty()) return;
    // The number is read from m_liste before posten and laden replace it, so the clicked exhibitor
    // is reselected after the reload.
    const int nummer = m_liste.at(z.first().row()).Artikelgruppe;
    // Moving to another row stores the pending change first.
    if (m_zustand != Zustand::Anzeigen) posten();
    laden(nummer);
}

void Tfrm_artikelgruppezuordnen::posten() {
    if (m_zustand == Zustand::Anzeigen) return;
    const bool neu = m_zustand == Zustand::Einfuegen;
    // The state is reset before the store is tried, so a store that throws does not leave the form
    // in Bearbeiten or Einfuegen.
    m_zustand = Zustand::Anzeigen;
    if (m_pflege.speichern(m_aktuell, neu)) emit m_kasse.stammdatenGeaendert();
}

void Tfrm_artikelgruppezuordnen::btn_neuClick() {
    if (m_zustand != Zustand::Anzeigen) {
        posten();
        // Reloads so the stored exhibitor shows in the list, selected by its number.
        laden(m_aktuell.Artikelgruppe);
    }
    m_aktuell = m_pflege.neu();
    m_fuellen = true;
    // Clearing under m_fuellen keeps zeileGewaehlt from reloading and replacing the fresh record.
    m_grid->clearSelection();
    m_fuellen = false;
    m_zustand = Zustand::Einfuegen;
    zeigen();
    m_name->setFocus();
}

void Tfrm_artikelgruppezuordnen::btn_abbrechenClick() {
    if (m_zustand == Zustand::Anzeigen) return;
    // A cancelled edit reselects that exhibitor as stored; a cancelled new one leaves no row
    // selected.
    const int nummer = m_zustand == Zustand::Bearbeiten ? m_aktuell.Artikelgruppe : -1;
    m_zustand = Zustand::Anzeigen;
    laden(nummer);
}

void Tfrm_artikelgruppezuordnen::btn_loeschenClick() {
    const QModelIndexList z = m_grid->selectionModel()->selectedRows();
    if (m_liste.isEmpty() || z.isEmpty()) return;
    const int nummer = m_liste.at(z.first().row()).Artikelgruppe;
    // The question comes before the standard check, so the standard exhibitor is refused only
    // after the user confirms.
    if (!shell::Meldungen::frage(this, basis::Tfrm_strings::text("sm_41"))) return;
    if (nummer == Ausstellerpflege::kStandard) {
        shell::Meldungen::zeigen(this, QStringLiteral("Aussteller Standard darf nicht gelöscht werden!"));
        return;
    }
    // A pending edit is dropped without storing.
    m_zustand = Zustand::Anzeigen;
    m_pflege.loeschen(nummer, QString());
    emit m_kasse.stammdatenGeaendert();
    laden(-1);
}

void Tfrm_artikelgruppezuordnen::done(int ergebnis) {
    // Closing stores a typed name; a failing store drops the change.
    try {
        posten();
    } catch (...) {
        // Any exception is swallowed, so the dialog still closes and the unsaved change is lost.
        m_zustand = Zustand::Anzeigen;
    }
    QDialog::done(ergebnis);
}

} // namespace masterdata
