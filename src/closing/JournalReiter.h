#pragma once
#include "closing/Artikeljournal.h"
#include "shell/Reiter.h"

#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTableView;
class QTimeEdit;

namespace closing {

class Journalmodell;

// The article journal tab "Artikeljournal" (ts_journal): the positions of a
// period with their totals, sorted by a title click, printed as the journal
// report and exported as the grid shows them.
class JournalReiter : public shell::Reiter {
    Q_OBJECT
public:
    explicit JournalReiter(shell::Kasse& kasse, QWidget* eltern = nullptr);

    // Every visit: the exhibitor list read again, then "Heute".
    void betreten() override;
    void skalieren(double faktor) override;

    void btn_heuteClick();
    void btn_journalneuClick();
    void journalDrucken(bool vorschau);
    void btn_exportClick();
    void gr_journalTitleClick(int spalte);

    Journalmodell& modell() const { return *m_modell; }
    // The article group chosen in ed_gruppenwahl, -1 for all.
    int gruppenwahl() const;

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void gruppenLaden();
    shell::Kasse& m_kasse;
    Journalmodell* m_modell;
    std::optional<Journalfilter> m_filter; // set while the journal is open
    QTableView* m_grid;
    QDateEdit *m_vonDatum, *m_bisDatum;
    QTimeEdit *m_vonZeit, *m_bisZeit;
    QComboBox* m_gruppe;
    QCheckBox* m_nurGruppensummen;
    QLineEdit *m_gesamt, *m_gesamtMwSt;
    double m_basisPunkte = 9;
};

} // namespace closing
