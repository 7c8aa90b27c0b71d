#pragma once
#include <QDialog>

class QButtonGroup;
namespace shell {
class RadioGruppe;
}

namespace closing {

// The payment type dialog "Zahlungsart": six buttons of which one is down,
// "Übernehmen", and a hidden selector of who asked. The chosen type travels
// in GewaehlteZahlungsart: set by the caller before, taken over by
// "Übernehmen"; closing the dialog otherwise leaves it as it was.
class Tfrm_zahlungsart : public QDialog {
    Q_OBJECT
public:
    explicit Tfrm_zahlungsart(QWidget* eltern = nullptr);

    int GewaehlteZahlungsart = 0;

    // rg_aufrufer: 0 "keiner", 1 "Tagesabrechnung Shopkassa", 2 "Gastrokassa", 3 "Tagesabrechnung Gastrokassa".
    void aufruferSetzen(int index);
    int aufrufer() const;
    // Presses the button of a type down; a type outside 0 to 5 leaves the buttons as they are.
    void artDruecken(int zahlungsart);
    // The type of the button that is down.
    int gedrueckt() const;

    void btn_uebernehmenClick();

private:
    QButtonGroup* m_arten;
    shell::RadioGruppe* m_aufrufer;
};

} // namespace closing
