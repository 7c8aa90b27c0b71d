/*
 * Tab that shows the article journal for a date and time range and an optional issuer group, with
 * totals, sorting by column title, printing and export. btn_journalneuClick builds a filter from
 * the controls, reads the journal, and fills the Journalmodell and the totals. Only then does it
 * keep the filter in m_filter. Printing and export return early while m_filter is empty, so they
 * work only on a journal that was read. Entering the tab reloads the groups and shows today; a
 * hide by the program drops the filter and the rows.
 */
#include "closing/JournalReiter.h"

#include "basis/Einstellungen.h"
#include "basis/Regional.h"
#include "basis/Tfrm_strings.h"
#include "closing/Abrechnungsberichte.h"
#include "closing/Berichtsausgabe.h"
#include "closing/Bondruck.h"
#include "closing/Exportdialog.h"
#include "closing/Listenmodelle.h"
#include "data/Tdm_datenbank.h"
#include "shell/EinstellungBinder.h"
#include "shell/Fehlergrenze.h"
#include "shell/Kasse.h"
#include "shell/Meldungen.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace basis;

namespace closing {

namespace {
// Sets the object name and returns the widget with its own type, so creation and naming fit in one
// expression.
template <typename W> W* benannt(W* w, const char* name) {
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton* knopf(const char* name, const QString& text, QWidget* eltern) {
    auto* b = benannt(new QPushButton(text, eltern), name);
    b->setMinimumHeight(36);
    return b;
}
} // namespace

JournalReiter::JournalReiter(shell::Kasse& k, QWidget* eltern)
    : shell::Reiter(QStringLiteral("ts_journal"), QStringLiteral("Artikeljournal"), true, eltern), m_kasse(k),
      m_modell(new Journalmodell(this)) {
    // Base size for skalieren; a font set in pixels reports a point size of -1, and 9 points is
    // used then.
    m_basisPunkte = font().pointSizeF() > 0 ? font().pointSizeF() : 9.0;
    Einstellungen& e = k.einstellungen();
    auto* haupt = new QVBoxLayout(this);
    haupt->setContentsMargins(4, 4, 4, 4);

    auto* filter = new QGridLayout;
    m_vonDatum = benannt(new QDateEdit(this), "ed_vondatumj");
    m_bisDatum = benannt(new QDateEdit(this), "ed_bisdatumj");
    for (QDateEdit* d : {m_vonDatum, m_bisDatum}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    }
    m_vonZeit = benannt(new QTimeEdit(this), "ed_vonzeit");
    m_bisZeit = benannt(new QTimeEdit(this), "ed_biszeit");
    for (QTimeEdit* t : {m_vonZeit, m_bisZeit}) {
        t->setDisplayFormat(QStringLiteral("HH:mm:ss"));
        // Both time edits are handed to EinstellungBinder with the property name Time.
        shell::EinstellungBinder::binden(t, e, "Time");
    }
    filter->addWidget(new QLabel(QStringLiteral("von"), this), 0, 0);
    filter->addWidget(m_vonDatum, 0, 1);
    filter->addWidget(m_vonZeit, 0, 2);
    filter->addWidget(new QLabel(QStringLiteral("bis"), this), 1, 0);
    filter->addWidget(m_bisDatum, 1, 1);
    filter->addWidget(m_bisZeit, 1, 2);
    filter->addWidget(new QLabel(QStringLiteral("nach Aussteller filtern"), this), 0, 3);
    m_gruppe = benannt(new QComboBox(this), "ed_gruppenwahl");
    m_gruppe->setMinimumWidth(220);
    filter->addWidget(m_gruppe, 1, 3);
    auto* heute = knopf("btn_heute", QStringLiteral("Heute"), this);
    auto* neu = knopf("btn_journalneu", QStringLiteral("Journaldaten neu anzeigen"), this);
    // Button and header clicks run their handler inside shell::sicher with this tab as parent.
    connect(heute, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_heuteClick(); }); });
    connect(neu, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_journalneuClick(); }); });
    filter->addWidget(heute, 0, 4);
    filter->addWidget(neu, 1, 4);
    filter->setColumnStretch(5, 1);
    haupt->addLayout(filter);

    m_grid = benannt(new QTableView(this), "gr_journal");
    m_grid->setModel(m_modell);
    m_grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->verticalHeader()->setVisible(false);
    // Every row is one line: the grid need not measure 50,000 rows.
    m_grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // A fixed row height of font height plus 6 fits the one-line rows without measuring them.
    m_grid->verticalHeader()->setDefaultSectionSize(m_grid->fontMetrics().height() + 6);
    m_grid->horizontalHeader()->setSectionsClickable(true);
    // No sort indicator until a title click has sorted the model.
    m_grid->horizontalHeader()->setSortIndicatorShown(false);
    m_grid->horizontalHeader()->setStretchLastSection(true);
    // Initial widths in order of the journal columns; kJournalspalten must not exceed these nine
    // entries.
    const int breiten[] = {160, 140, 90, 220, 120, 70, 90, 70, 70};
    for (int i = 0; i < kJournalspalten; ++i) m_grid->setColumnWidth(i, breiten[i]);
    connect(m_grid->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int spalte) { shell::sicher(this, [this, spalte] { gr_journalTitleClick(spalte); }); });
    haupt->addWidget(m_grid, 1);

    auto* unten = new QHBoxLayout;
    m_nurGruppensummen = benannt(new QCheckBox(QStringLiteral("nur Aussteller Gesamtsummen drucken"), this),
                                 "cb_nurgruppensummen");
    shell::EinstellungBinder::binden(m_nurGruppensummen, e, "Checked");
    unten->addWidget(m_nurGruppensummen);
    auto* vorschau = knopf("btn_kassajournalvorschau", QStringLiteral("Vorschau"), this);
    auto* drucken = knopf("btn_kassajournaldruck", QStringLiteral("Drucken"), this);
    auto* exportKnopf = knopf("btn_export", QStringLiteral("Export"), this);
    connect(vorschau, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { journalDrucken(true); }); });
    connect(drucken, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { journalDrucken(false); }); });
    connect(exportKnopf, &QPushButton::clicked, this, [this] { shell::sicher(this, [this] { btn_exportClick(); }); });
    unten->addWidget(vorschau);
    unten->addWidget(drucken);
    unten->addWidget(exportKnopf);
    unten->addStretch();
    // Adds a caption and a read-only, right-aligned field that takes no focus, used for the two
    // totals.
    auto feld = [this, unten](const char* name, const QString& titel) {
        unten->addWidget(new QLabel(titel, this));
        auto* f = benannt(new QLineEdit(this), name);
        f->setReadOnly(true);
        f->setAlignment(Qt::AlignRight);
        f->setFocusPolicy(Qt::NoFocus);
        unten->addWidget(f);
        return f;
    };
    m_gesamt = feld("ed_gesamt_journal", QStringLiteral("Gesamt"));
    m_gesamtMwSt = feld("ed_gesamt_mwst", QStringLiteral("Gesamt MwSt"));
    haupt->addLayout(unten);
}

// Scales from the size at construction, so repeated calls don't compound. Example: base 9 with
// factor 2 gives 18, factor 10 gives 90 and is cut to 48, factor 0.5 gives 4.5 and is raised to 8.
void JournalReiter::skalieren(double faktor) {
    QFont f = font();
    f.setPointSizeF(std::clamp(m_basisPunkte * faktor, 8.0, 48.0));
    setFont(f);
}

int JournalReiter::gruppenwahl() const {
    // The group number of the chosen entry; -1 both for the all entry and when the combo has no
    // items.
    return m_gruppe->currentIndex() < 0 ? -1 : m_gruppe->currentData().toInt();
}

void JournalReiter::gruppenLaden() {
    const int vorher = gruppenwahl();
    m_gruppe->clear();
    m_gruppe->addItem(QStringLiteral("-1  alle Aussteller"), -1);
    // Groups sorted by name and then number; each entry shows the number and the name and carries
    // the number as data.
    for (const data::Zeile& z : m_kasse.datenbank().haupt().lesen(
             QStringLiteral("select Artikelgruppe, Name_AG from Artikelgruppen order by Name_AG, Artikelgruppe")))
        m_gruppe->addItem(QStringLiteral("%1  %2").arg(z[0].toInt()).arg(z[1].toString()), z[0].toInt());
    // The previous group stays selected while it still exists; otherwise findData gives -1 and
    // std::max falls back to index 0, the all entry.
    m_gruppe->setCurrentIndex(std::max(0, m_gruppe->findData(vorher)));
}

void JournalReiter::betreten() {
    gruppenLaden();
    btn_heuteClick();
}

void JournalReiter::hideEvent(QHideEvent* e) {
    shell::Reiter::hideEvent(e);
    // Spontaneous hides come from the window system, such as minimizing, and keep the rows; a hide
    // by the program, as when another tab is shown, drops the filter and empties the model.
    if (e->spontaneous()) return;
    m_filter.reset();
    m_modell->setzen({});
}

void JournalReiter::btn_heuteClick() {
    const QDate heute = QDate::currentDate();
    m_vonDatum->setDate(heute);
    // The end date is the next day, so together with the time edits the range reaches into
    // tomorrow.
    m_bisDatum->setDate(heute.addDays(1));
    btn_journalneuClick();
}

void JournalReiter::btn_journalneuClick() {
    const QString symbol = m_kasse.zustand().Waehrungssymbol;
    // Totals are cleared and the filter reset first, so if reading throws the tab shows zero
    // totals and printing and export stay disabled.
    m_gesamt->setText(Regional::waehrung(Geld(), symbol));
    m_gesamtMwSt->setText(Regional::waehrung(Geld(), symbol));
    m_filter.reset();
    const Journalfilter f = JournalZeitraum(m_kasse.zustand().Firmennummer, m_kasse.zustand().Kassennummer,
                                            m_vonDatum->date(), m_vonZeit->time(), m_bisDatum->date(),
                                            m_bisZeit->time(), gruppenwahl());
    // Grid updates are off while the model is refilled; the destructor of Wieder turns them on
    // again on every exit, including an exception from JournalLesen.
    m_grid->setUpdatesEnabled(false);
    struct Wieder {
        QTableView* g;
        ~Wieder() { g->setUpdatesEnabled(true); }
    } wieder{m_grid};
    Journal j = JournalLesen(m_kasse.datenbank(), f);
    m_gesamt->setText(Regional::waehrung(j.gesamt, symbol));
    m_gesamtMwSt->setText(Regional::waehrung(j.gesamtMwSt, symbol));
    m_modell->setzen(std::move(j));
    // Stored only after a successful read; printing reuses exactly this filter.
    m_filter = f;
    if (m_modell->rowCount() > 0) m_grid->setCurrentIndex(m_modell->index(0, 0));
}

void JournalReiter::gr_journalTitleClick(int spalte) {
    // When the model does not accept the sort, message sm_19 is shown and the indicator keeps its
    // previous state.
    if (!m_modell->titelKlicken(spalte)) {
        shell::Meldungen::zeigen(this, Tfrm_strings::text("sm_19"));
        return;
    }
    const Journalsortierung& s = m_modell->sortierung();
    m_grid->horizontalHeader()->setSortIndicatorShown(true);
    m_grid->horizontalHeader()->setSortIndicator(spalte, s.absteigend() ? Qt::DescendingOrder : Qt::AscendingOrder);
}

void JournalReiter::journalDrucken(bool vorschau) {
    // Needs a successful read; the report gets the journal held by the model, the filter it was
    // read with and the totals-only box.
    if (!m_filter) return;
    Abrechnungsberichte b(m_kasse.datenbank(), m_kasse.einstellungen(), m_kasse.zustand(), m_kasse.bondruck().vorlagen(),
                          m_kasse.drucksystem());
    berichtAusgeben(m_kasse, this, Vorlage::Artikeljournal,
                    b.journal(m_modell->journal(), *m_filter, m_nurGruppensummen->isChecked()), vorschau);
}

void JournalReiter::btn_exportClick() {
    // Nothing happens without a read journal or when it has no rows.
    if (!m_filter || m_modell->rowCount() == 0) return;
    // Grid updates stay off while the modal dialog runs and the file is written from the model;
    // Wieder turns them on when the method ends.
    m_grid->setUpdatesEnabled(false);
    struct Wieder {
        QTableView* g;
        ~Wieder() { g->setUpdatesEnabled(true); }
    } wieder{m_grid};
    Exportdialog::exportieren(this, *m_modell, QStringLiteral("Export Artikeljournal"), QStringLiteral("Artikeljournal"),
                              m_kasse.datenordner());
}

} // namespace closing
