#pragma once
#include "closing/Tagesabrechnung.h"
#include "shell/Reiter.h"

#include <optional>

class QCheckBox;
class QDateEdit;
class QGroupBox;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QTableView;
class QVBoxLayout;

namespace closing {

class Abrechnungslistenmodell;
struct Bonwahl;
class Tfrm_zahlungsart;
class Ausstellerdiagramm;
class Bonlistenmodell;

// The closing tab "Tagesabrechnungen" (ts_tagesabrechnung): today's open
// receipts with "KASSE ABRECHNEN", the closings of a period with their totals
// and report, the receipts of the selected closing, and its sales by
// exhibitor as a chart.
class AbrechnungsReiter : public shell::Reiter {
    Q_OBJECT
public:
    explicit AbrechnungsReiter(shell::Kasse& kasse, QWidget* eltern = nullptr);

    // Every visit starts over: the last 30 days, this register, fresh lists.
    void betreten() override;
    void skalieren(double faktor) override;

    // Room for the buttons under "BON's heute " that work on the open receipts
    // (cancellation, payment type) and for the cash-book fields.
    QHBoxLayout* heuteKnoepfe() const { return m_heuteKnoepfe; }
    QVBoxLayout* kassenbuchBereich() const { return m_kassenbuchBereich; }
    // The current rows of the receipt lists and the closings list.
    std::optional<Bonzeile> aktuellerTagesbon() const;
    std::optional<Bonzeile> aktuellerAbrechnungsbon() const;
    std::optional<Bonwahl> bonwahl() const;
    std::optional<Abrechnungskopf> aktuelleAbrechnung() const;
    // Reopens the open receipts and their total (after a change to them).
    void tagesbonsNeu();

    void btn_kassa_abrechnenClick();
    void btn_neuanzeigenClick();
    void btn_tagesabrechnungClick();
    void btn_tagesabrechnung_wClick();
    void btn_tagesabrechnungenClick();

protected:
    void hideEvent(QHideEvent* e) override;

private:
    // A list of receipts with its total and the preview / print buttons ("btn_bonvorschau_" / "btn_bondrucken_"
    // + `knopfname`); `bon` is the receipt selected in it. Returns the group's layout for what follows.
    QVBoxLayout* bonliste(QGroupBox* gruppe, Bonlistenmodell* modell, const char* listenname, QTableView*& grid,
                          const char* gesamtname, QLineEdit*& gesamt, const char* knopfname,
                          std::optional<Bonzeile> (AbrechnungsReiter::*bon)() const);
    QWidget* heuteBereich();
    QWidget* abrechnungsBereich();
    QWidget* detailBereich();
    void abrechnungenNeu();
    void abrechnungGewaehlt();
    void diagrammZeigen();
    void bonAusgeben(const std::optional<Bonzeile>& bon, bool vorschau);
    void betragZeigen(QLineEdit* feld, basis::Geld betrag);

    shell::Kasse& m_kasse;
    Bonlistenmodell* m_tagesbons;
    Bonlistenmodell* m_details;
    Abrechnungslistenmodell* m_abrechnungen;
    QTableView *m_grTagesbons = nullptr, *m_grAbrechnungen = nullptr, *m_grDetails = nullptr;
    QDateEdit *m_von = nullptr, *m_bis = nullptr;
    QLineEdit* m_kassafilter = nullptr;
    QLineEdit* m_gezaehlt = nullptr; // the cash counted before the closing (empty: not counted)
    QLineEdit *m_gesamtHeute = nullptr, *m_gesamtAbrechnungen = nullptr, *m_gesamtAbrechnung = nullptr;
    QLineEdit* m_ust[4] = {};
    QCheckBox* m_diagrammZeitraum = nullptr;
    Ausstellerdiagramm* m_diagramm = nullptr;
    QHBoxLayout* m_heuteKnoepfe = nullptr;
    QVBoxLayout* m_kassenbuchBereich = nullptr;
    Tfrm_zahlungsart* m_zahlungsart = nullptr;
    double m_basisPunkte = 9;
};

} // namespace closing
