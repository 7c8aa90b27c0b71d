#pragma once
#include "masterdata/Aussteller.h"

#include <QDialog>

class QLineEdit;
class QSpinBox;
class QTableWidget;
namespace shell {
class Kasse;
}

namespace masterdata {

// The exhibitor form "Aussteller": list, new, rename, delete. It opens with a
// new exhibitor ready for its name; closing stores what was typed. Every
// stored change refills the register's group buttons.
class Tfrm_artikelgruppezuordnen : public QDialog {
    Q_OBJECT
  public:
    explicit Tfrm_artikelgruppezuordnen(shell::Kasse& kasse, QWidget* eltern = nullptr);
    // Opens the form modally and frees it afterwards.
    static void oeffnen(shell::Kasse& kasse, QWidget* eltern);

    void btn_neuClick();
    void btn_loeschenClick();
    void btn_abbrechenClick();
    // Stores a pending new or changed exhibitor; an empty name is dropped.
    void posten();

  protected:
    void showEvent(QShowEvent* e) override;
    void done(int ergebnis) override;

  private:
    enum class Zustand { Anzeigen, Einfuegen, Bearbeiten };
    void laden(int auswahl);
    void zeigen();
    void bearbeitet();
    void zeileGewaehlt();

    shell::Kasse& m_kasse;
    Ausstellerpflege m_pflege;
    QList<Aussteller> m_liste;
    Aussteller m_aktuell;
    Zustand m_zustand = Zustand::Anzeigen;
    bool m_fuellen = false;
    bool m_gezeigt = false;
    QTableWidget* m_grid;
    QLineEdit* m_name;
    QSpinBox* m_platz;
};

} // namespace masterdata
